# Every third-party piece comes from Debian's packages (see tools/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)

# Debian's lua5.1 pkg-config files would pull in plain Lua 5.1 next to LuaJIT, so the
# native modules' archives are linked directly; they speak the Lua 5.1 C API, which
# LuaJIT implements.
set(QUILL_LUA_MODULE_ARCHIVES)
foreach(lib lua5.1-cjson lua5.1-lpeg lua5.1-mime lua5.1-socket)
  find_library(QUILL_${lib}_ARCHIVE NAMES lib${lib}.a REQUIRED)
  list(APPEND QUILL_LUA_MODULE_ARCHIVES ${QUILL_${lib}_ARCHIVE})
endforeach()
find_path(QUILL_LUA_MODULE_INCLUDE lua-cjson.h PATH_SUFFIXES lua5.1 REQUIRED)
# The LuaJIT of the library, as a program: it checks the host's own .lua files at build time
# (quill_embed_lua).
find_program(QUILL_LUAJIT luajit REQUIRED)

find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
find_package(PNG REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# OpenGL ES and EGL through libepoxy's dispatch (the renderer).
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# glTF models: tinygltf's reader is compiled from Debian's header (src/engine/world); its
# packer of rectangles comes from stb, whose headers sit in an stb/ folder.
pkg_check_modules(TINYGLTF REQUIRED IMPORTED_TARGET tinygltf)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# libprotoc's parser compiles .proto text for the scripts' "protoc" module.
find_package(Protobuf REQUIRED)
if(QUILL_TESTS OR QUILL_BENCH)
  find_package(GTest REQUIRED)
endif()
if(QUILL_BENCH)
  find_package(benchmark REQUIRED)
endif()
