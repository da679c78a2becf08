# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads:
# the win32-thread variant has no std::thread). Libraries come from the
# mingw sysroot and from the prefix that scripts/build-windows.sh fills with
# cross-built Brotli, GoogleTest and a view of nlohmann/json's headers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 6.0)

set(VIREO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VIREO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIREO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VIREO_MINGW_TRIPLE}-windres)

# Where build-windows.sh installs the cross-built dependencies.
if(NOT VIREO_WINDOWS_DEPS)
    get_filename_component(VIREO_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix" ABSOLUTE)
endif()
set(VIREO_WINDOWS_DEPS "${VIREO_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built Windows dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VIREO_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VIREO_MINGW_TRIPLE} ${VIREO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VIREO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Every executable is self-contained: no libstdc++, libgcc or winpthread DLL
# beside it. Subsystem and OS version 6.0 (Windows Vista and later).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0 -Wl,--major-os-version,6 -Wl,--minor-os-version,0")
