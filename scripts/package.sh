#!/usr/bin/env bash
# Builds morvela's installers into dist/:
#   morvela_<version>_<arch>.deb and its morvela-dbgsym_<version>_<arch>.ddeb,
#     from a RelWithDebInfo build in build/package (cpack -G DEB);
#   morvela-setup-<version>-x64.exe, the NSIS setup program wrapping the
#     Windows build's morvela.exe, stripped, with its debug information kept in
#     morvela.exe.debug (the stripped file links to it by name).
# The version is the CMake project version.
#
#   scripts/package.sh [deb] [windows]        (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dist=$root/dist
targets=("$@")
((${#targets[@]})) || targets=(deb windows)

project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }

build_deb() {
    local build=$root/build/package arch
    arch=$(dpkg --print-architecture)
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELA_BUILD_TESTS=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
    cmake --build "$build"
    rm -f "$build"/*.deb "$build"/*.ddeb
    (cd "$build" && cpack -G DEB >/dev/null)
    local version
    version=$(project_version "$build")
    mkdir -p "$dist"
    cp "$build/morvela_${version}_$arch.deb" "$build/morvela-dbgsym_${version}_$arch.ddeb" "$dist/"
    echo "built: dist/morvela_${version}_$arch.deb, dist/morvela-dbgsym_${version}_$arch.ddeb"
}

build_windows() {
    ./scripts/build-windows.sh --target morvela
    local build=$root/build/windows stage=$root/build/package-windows version
    version=$(project_version "$build")
    local objcopy=x86_64-w64-mingw32-objcopy
    rm -rf "$stage"
    mkdir -p "$stage" "$dist"
    "$objcopy" --only-keep-debug "$build/bin/morvela.exe" "$stage/morvela.exe.debug"
    "$objcopy" --strip-all "$build/bin/morvela.exe" "$stage/morvela.stripped.exe"
    "$objcopy" --add-gnu-debuglink="$stage/morvela.exe.debug" "$stage/morvela.stripped.exe" "$stage/morvela.exe"
    makensis -V2 -WX -DVERSION="$version" -DEXE="$stage/morvela.exe" -DICON="$root/native/icons/icon.ico" \
        -DOUTFILE="$dist/morvela-setup-$version-x64.exe" "$root/packaging/windows/morvela.nsi"
    cp "$stage/morvela.exe.debug" "$dist/"
    echo "built: dist/morvela-setup-$version-x64.exe, dist/morvela.exe.debug"
}

./scripts/deps.sh
for target in "${targets[@]}"; do
    case $target in
    deb) build_deb ;;
    windows) build_windows ;;
    *)
        echo "usage: $0 [deb] [windows]" >&2
        exit 2
        ;;
    esac
done
