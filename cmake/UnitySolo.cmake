# Sources compiled on their own in a batched build. A batch includes its sources one after
# another in one translation unit, so file-local names (anonymous namespaces, statics) of two
# sources of a target meet there: give each file-local helper a name of its own file, or share
# one copy through a header, before adding a file here. A file belongs here only when it cannot
# share a unit at all, with its reason beside it. None does today.
set(ZV_UNITY_SOLO
)
list(TRANSFORM ZV_UNITY_SOLO PREPEND ${CMAKE_SOURCE_DIR}/)
# Source properties belong to the directory that makes the target.
set(ZV_UNITY_TARGET_DIRS tools platform framework game game/engine game/emulation game/hostlink)
# The tests' folders exist in the build only when the tests are built.
if(ZV_BUILD_TESTS)
  list(APPEND ZV_UNITY_TARGET_DIRS tests tests/fuzz)
endif()
list(TRANSFORM ZV_UNITY_TARGET_DIRS PREPEND ${CMAKE_SOURCE_DIR}/)
set_source_files_properties(${ZV_UNITY_SOLO} DIRECTORY ${ZV_UNITY_TARGET_DIRS}
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
