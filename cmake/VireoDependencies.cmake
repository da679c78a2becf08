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
    # gmodule's flags carry -Wl,--export-dynamic, for programs that look up
    # their own functions by name at run time (GtkBuilder signal
    # autoconnection). Nothing loads symbols from our executables (the
    # web-process extension runs in the engine's own process and links only
    # the engine), so it only put about 1,000 names into the dynamic table.
    foreach(lib GTK WEBKIT WEBKIT_EXT GIO PIXBUF)
        get_target_property(options PkgConfig::${lib} INTERFACE_LINK_OPTIONS)
        if(options)
            list(REMOVE_ITEM options -Wl,--export-dynamic)
            set_target_properties(PkgConfig::${lib} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
        endif()
    endforeach()
endif()

# Host tools (build-time generators) need these on the build machine.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(OpenSSL REQUIRED COMPONENTS Crypto)
    find_package(PNG REQUIRED)
endif()

if(MORVELA_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
