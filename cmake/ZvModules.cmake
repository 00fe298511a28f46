# Every module is a static library built from the sources of its folder (found again at
# every build, so a new file needs no edit here). A file named main.cpp belongs to a
# program, never to a library.
#
#   zv_module(<target> DIR <folder> | DIRS <folders...> [DEPS <targets...>] [EXCLUDE <sub-folders...>])
function(zv_module target)
  cmake_parse_arguments(A "" "DIR" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(srcs "")
  foreach(dir IN LISTS A_DIR A_DIRS)
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${A_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  endif()
endfunction()

# One GoogleTest program per test folder, registered with CTest under a label.
#
#   zv_test(<name> DIR <folder under tests/> LABEL <label> LIBS <targets...>
#           [EXCLUDE <sub-folders...>] [LAUNCHER <command...>])
function(zv_test name)
  cmake_parse_arguments(A "" "DIR;LABEL;TIMEOUT" "LIBS;EXCLUDE;LAUNCHER" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/${A_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${A_DIR}/*.c)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${A_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} zv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  zv_test_compile_flags(${name})
  target_precompile_headers(${name} REUSE_FROM zv_test_pch)
  add_test(NAME ${name} COMMAND ${A_LAUNCHER} $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    LABELS "${A_LABEL}"
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "ZV_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZV_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;ZV_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# Test programs are compiled for build speed: their own code is checked, not timed (the
# code under test keeps its optimisation; benchmarks live elsewhere). Most of a test's
# compile time is the test framework's templates and the standard library's headers: the
# headers are parsed once into a shared precompiled header, the templates left unoptimised.
function(zv_test_compile_flags target)
  target_compile_options(${target} PRIVATE -O0)
  # SDL's compile flags define _REENTRANT; every test defines it (glibc ignores it) so the
  # one precompiled header fits the window tests too.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
endfunction()
