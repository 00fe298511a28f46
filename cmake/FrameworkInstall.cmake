# Installs the framework as a C++ user links it:
#   <prefix>/lib/libWyxExtensionFw_NoAds.so, <prefix>/lib/libZvPlatform.so (and its movie
#     reader, <prefix>/lib/ZvMovieReader)
#   <prefix>/include/WyxExtensionFw_NoAds/{framework,platform}/...
#   <prefix>/lib/cmake/WyxExtensionFw_NoAds/WyxExtensionFw_NoAdsConfig.cmake
#     (find_package(WyxExtensionFw_NoAds) -> WyxExtensionFw_NoAds::WyxExtensionFw_NoAds)
#   <prefix>/lib/pkgconfig/WyxExtensionFw_NoAds.pc
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZV_FW_PACKAGE WyxExtensionFw_NoAds)
set(ZV_FW_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${ZV_FW_PACKAGE})
set(ZV_FW_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/${ZV_FW_PACKAGE})

# The framework finds its platform library beside itself wherever the prefix goes.
set_target_properties(WyxExtensionFw_NoAds PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS WyxExtensionFw_NoAds ZvPlatform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The platform library's movie reader goes beside it, where the library looks for it.
install(TARGETS ZvMovieReader RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The framework's headers include one another and the platform stand-ins' by their path from
# the source root: the interface headers go in their source layout (the implementation's
# stay behind), the platform's whole. The desktop window is the host's alone.
foreach(header IN LISTS ZV_FW_HEADERS)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
  get_filename_component(rel_dir ${rel} DIRECTORY)
  install(FILES ${header} DESTINATION ${ZV_FW_INCLUDEDIR}/${rel_dir})
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/ DESTINATION ${ZV_FW_INCLUDEDIR}/platform
        FILES_MATCHING PATTERN "*.h" PATTERN "window" EXCLUDE)

# A library built with the sanitizers needs a program linked with their run-time libraries.
set(ZV_FW_LINK_OPTIONS "")
if(ZV_SANITIZE)
  set(ZV_FW_LINK_OPTIONS "-fsanitize=address,undefined")
endif()

# The installed headers include RapidJSON's (core/SaveFile.h) and OpenGL ES 1's
# (core/GLForwarderList.h): both the pkg-config file and the CMake package require them, by
# their pkg-config names.
set(ZV_FW_VERSION 1.0)
set(ZV_FW_REQUIRES RapidJSON glesv1_cm)
string(REPLACE ";" " " ZV_FW_REQUIRES_PC "${ZV_FW_REQUIRES}")

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/WyxExtensionFw_NoAdsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/${ZV_FW_PACKAGE}Config.cmake
  INSTALL_DESTINATION ${ZV_FW_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR ZV_FW_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${ZV_FW_PACKAGE}ConfigVersion.cmake
  VERSION ${ZV_FW_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZV_FW_PACKAGE}Config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/${ZV_FW_PACKAGE}ConfigVersion.cmake DESTINATION ${ZV_FW_CMAKEDIR})

# The pkg-config file finds the prefix from its own place, so the prefix may move.
file(RELATIVE_PATH ZV_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ZV_PC_TO_PREFIX "${ZV_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/WyxExtensionFw_NoAds.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${ZV_FW_PACKAGE}.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZV_FW_PACKAGE}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
