# The Debian packages of packages.txt, as targets named Pkg::NAME after their pkg-config names.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

foreach(name fmt nlohmann_json libutf8proc tbb spng libjpeg libtiff-4 OpenEXR stb libzip zlib libdeflate polyclipping libcurl tomlplusplus
             libsodium
             sdl2 x11 dbus-1 imgui freetype2 epoxy)
  pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${name})
  add_library(Pkg::${name} ALIAS PkgConfig::${name})
  # The C library has threads built in, and these two flags would make the precompiled headers unusable.
  list(REMOVE_ITEM ${name}_CFLAGS_OTHER -pthread -D_REENTRANT)
  set_property(TARGET PkgConfig::${name} PROPERTY INTERFACE_COMPILE_OPTIONS "${${name}_CFLAGS_OTHER}")
endforeach()

if(QM_TESTS)
  find_package(GTest CONFIG REQUIRED)
  find_package(benchmark CONFIG REQUIRED)
  include(GoogleTest)
endif()
