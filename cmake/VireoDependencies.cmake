# Third-party libraries, all from the system (Debian packages, or the
# cross-built copies named by the Windows toolchain file).
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)

if(NOT WIN32)
    pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
    pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
    pkg_check_modules(WEBKIT_EXT REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
    pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
    pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
endif()

# Host tools (build-time generators) need these on the build machine.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(OpenSSL REQUIRED COMPONENTS Crypto)
    find_package(PNG REQUIRED)
endif()

if(MORVELA_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
