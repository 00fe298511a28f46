# The system's libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisfile)
pkg_check_modules(WEBSOCKETS REQUIRED IMPORTED_TARGET libwebsockets)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# The media player stand-in decodes movies (pictures and sound) with the system's codecs, in
# the movie reader program alone: the container library brings the TLS and network libraries,
# and the codecs' code would stay resident, in a game process that must map neither.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale libswresample)
pkg_check_modules(LIBAVFORMAT REQUIRED libavformat)

# The run-time name of a library the program opens itself when it first needs it (the network's,
# see framework/netlib/NetLibraries.h), read from the library the build would link.
function(zv_soname var)
  find_library(_zv_lib_${var} NAMES ${ARGN} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_zv_lib_${var}} OUTPUT_VARIABLE dump)
  if(NOT dump MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "No run-time name in ${_zv_lib_${var}}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
zv_soname(ZV_CURL_SONAME curl)
zv_soname(ZV_SSL_SONAME ssl)
zv_soname(ZV_CRYPTO_SONAME crypto)
zv_soname(ZV_WEBSOCKETS_SONAME websockets)

# Header-only libraries.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_path(NLOHMANN_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
find_path(STB_INCLUDE_DIR stb_dxt.h PATHS /usr/include/stb REQUIRED)

add_library(zv_rapidjson INTERFACE)
target_include_directories(zv_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
add_library(zv_nlohmann INTERFACE)
target_include_directories(zv_nlohmann SYSTEM INTERFACE ${NLOHMANN_INCLUDE_DIR})
add_library(zv_stb INTERFACE)
target_include_directories(zv_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# The Metal backend's shader translation: GLSL front end, Metal shading-language back end,
# and the intermediate-code validator its tests run.
find_package(glslang CONFIG REQUIRED)
pkg_check_modules(SPIRV_CROSS REQUIRED IMPORTED_TARGET spirv-cross-c-shared)
pkg_check_modules(SPIRV_TOOLS REQUIRED IMPORTED_TARGET SPIRV-Tools)
