# Each external dependency is wrapped once as an imported target.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# utfcpp is header-only.
find_path(UTFCPP_INCLUDE_DIR utf8.h PATH_SUFFIXES utf8cpp REQUIRED)
add_library(kiv::utfcpp INTERFACE IMPORTED)
target_include_directories(kiv::utfcpp INTERFACE ${UTFCPP_INCLUDE_DIR})

# GLM is header-only: the engine's vector types.
find_path(GLM_INCLUDE_DIR glm/glm.hpp REQUIRED)
add_library(kiv::glm INTERFACE IMPORTED)
target_include_directories(kiv::glm INTERFACE ${GLM_INCLUDE_DIR})

# Protocol messages: protoc and the lite runtime.
find_package(Protobuf REQUIRED)

# LZO1X for the compressed resource container.
pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET GLOBAL lzo2)
add_library(kiv::lzo ALIAS PkgConfig::LZO2)

if(KIV_TESTS OR KIV_BENCH OR NOT KIV_FUZZ)
    find_package(OpenSSL REQUIRED)
    # cpp-httplib: the HTTPS server the network tests and benchmarks run in their own process, and
    # the local stand-in server that `make run` starts.
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
    add_library(kiv::httplib ALIAS PkgConfig::HTTPLIB)
endif()
if(KIV_TESTS AND NOT KIV_FUZZ)
    find_package(GTest REQUIRED)
endif()

# Benchmarks: Google Benchmark, and libplist as the reference XML plist parser (used only by
# the benchmark). The benchmarks build only without sanitizers (see the top CMakeLists.txt).
if(KIV_BENCH AND NOT KIV_FUZZ AND NOT KIV_SANITIZE AND NOT KIV_TSAN)
    find_package(benchmark REQUIRED)
    pkg_check_modules(LIBPLIST REQUIRED IMPORTED_TARGET GLOBAL libplist-2.0)
    add_library(kiv::libplist ALIAS PkgConfig::LIBPLIST)
    # libsndfile: the reference IMA ADPCM decoder of the sound benchmark.
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
    add_library(kiv::sndfile ALIAS PkgConfig::SNDFILE)
endif()

# libzip: the zip archives of the file module.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
add_library(kiv::zip ALIAS PkgConfig::LIBZIP)
# zlib, which libzip inflates with: the archive check's streamed checksums.
find_package(ZLIB REQUIRED)
add_library(kiv::zlib ALIAS ZLIB::ZLIB)

# libcurl with OpenSSL: the HTTP and file transports.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
add_library(kiv::curl ALIAS PkgConfig::CURL)

# libstrophe: the XMPP client of the chat transport.
pkg_check_modules(STROPHE REQUIRED IMPORTED_TARGET GLOBAL libstrophe)
add_library(kiv::strophe ALIAS PkgConfig::STROPHE)

# Lua 5.1 (the C build) with the bit32 library: the script host.
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
pkg_check_modules(LUA51_BIT32 REQUIRED IMPORTED_TARGET GLOBAL lua5.1-bit32)
add_library(kiv::lua INTERFACE IMPORTED)
target_link_libraries(kiv::lua INTERFACE PkgConfig::LUA51_BIT32 PkgConfig::LUA51)

# OpenAL Soft: the sound device.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET GLOBAL openal)
add_library(kiv::openal ALIAS PkgConfig::OPENAL)

# Platform layer on Linux: SDL2 for the window and input, OpenGL through GLEW, libuuid for UUIDs.
find_package(SDL2 REQUIRED CONFIG)
add_library(kiv::sdl2 INTERFACE IMPORTED)
target_link_libraries(kiv::sdl2 INTERFACE SDL2::SDL2)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
add_library(kiv::gl INTERFACE IMPORTED)
target_link_libraries(kiv::gl INTERFACE OpenGL::GL)
find_package(GLEW REQUIRED)
add_library(kiv::glew INTERFACE IMPORTED)
target_link_libraries(kiv::glew INTERFACE GLEW::GLEW)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET GLOBAL uuid)
add_library(kiv::uuid ALIAS PkgConfig::UUID)

# libpng and libwebp: the texture file decoders.
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
add_library(kiv::png ALIAS PkgConfig::LIBPNG)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp)
add_library(kiv::webp ALIAS PkgConfig::LIBWEBP)

# The text rasteriser: FreeType, FriBidi for right-to-left text, fontconfig to find the fonts.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
add_library(kiv::freetype ALIAS PkgConfig::FREETYPE)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET GLOBAL fribidi)
add_library(kiv::fribidi ALIAS PkgConfig::FRIBIDI)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET GLOBAL fontconfig)
add_library(kiv::fontconfig ALIAS PkgConfig::FONTCONFIG)
