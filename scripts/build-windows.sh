#!/usr/bin/env bash
# Cross-builds morvela for 64-bit Windows: installs the cross compiler and
# Wine when missing, builds the dependencies Debian has no mingw build of
# (Brotli from its Debian source package, GoogleTest from libgtest-dev's
# sources) into build/windows-deps/prefix, builds the host tools natively in
# build/host-tools, then the cross build in build/windows.
#
#   scripts/build-windows.sh [extra arguments for cmake --build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
njobs=${JOBS:-2}
deps=$root/build/windows-deps
prefix=$deps/prefix
triple=x86_64-w64-mingw32
toolchain=$root/cmake/toolchain-mingw64.cmake

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine wine64 python3-pefile dpkg-dev cmake ninja-build pkg-config libgtest-dev nlohmann-json3-dev \
    xvfb xdotool x11-utils imagemagick

cc=$triple-gcc-posix
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"

# --- Brotli: the Debian source package, cross-compiled as static libraries.
build_brotli() {
    local src
    src=$(find "$deps/src" -maxdepth 1 -type d -name 'brotli-*' 2>/dev/null | head -n1 || true)
    if [ -z "$src" ]; then
        mkdir -p "$deps/src"
        # A source entry mirroring the binary one, only for this download.
        local list=/etc/apt/sources.list.d/vireo-brotli-src.sources
        $sudo tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        trap '$sudo rm -f '"$list"'' EXIT
        $sudo apt-get update -qq
        (cd "$deps/src" && apt-get source -qq brotli)
        $sudo rm -f "$list"
        trap - EXIT
        $sudo apt-get update -qq
        src=$(find "$deps/src" -maxdepth 1 -type d -name 'brotli-*' | head -n1)
    fi
    local obj=$deps/brotli-obj
    rm -rf "$obj"
    mkdir -p "$obj"/{common,dec,enc}
    for part in common dec enc; do
        for c in "$src"/c/$part/*.c; do
            $cc -O2 -I"$src/c/include" -c "$c" -o "$obj/$part/$(basename "${c%.c}").o" &
            # Two compiles at a time: the machine is shared.
            if (($(jobs -rp | wc -l) >= njobs)); then wait -n; fi
        done
    done
    wait
    for part in common dec enc; do
        rm -f "$prefix/lib/libbrotli$part.a"
        $triple-ar rcs "$prefix/lib/libbrotli$part.a" "$obj/$part"/*.o
    done
    rm -rf "$prefix/include/brotli"
    cp -r "$src/c/include/brotli" "$prefix/include/"
    local version
    version=$(basename "$src" | sed 's/^brotli-//')
    for part in common dec enc; do
        local requires=""
        [ "$part" = common ] || requires="Requires.private: libbrotlicommon"
        cat >"$prefix/lib/pkgconfig/libbrotli$part.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libbrotli$part
Description: Brotli $part library (static, cross-built for Windows)
Version: $version
Libs: -L\${libdir} -lbrotli$part $([ "$part" = common ] || echo -lbrotlicommon)
$requires
Cflags: -I\${includedir}
EOF
    done
}
[ -f "$prefix/lib/libbrotlidec.a" ] && [ -f "$prefix/lib/libbrotlienc.a" ] || build_brotli

# --- nlohmann/json: header-only. The prefix gets its own view of the headers
# (not all of /usr/include) and the package's CMake files.
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
mkdir -p "$prefix/share/cmake/nlohmann_json"
cp /usr/share/cmake/nlohmann_json/*.cmake "$prefix/share/cmake/nlohmann_json/"

# --- GoogleTest from the sources libgtest-dev ships, for the unit tests.
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVIREO_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$deps/googletest" -j"$njobs"
    cmake --install "$deps/googletest" >/dev/null
fi

# --- Host tools, built natively and imported by the cross build.
cmake -S . -B build/host-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVELA_BUILD_TESTS=OFF >/dev/null
cmake --build build/host-tools -j"$njobs" --target \
    vireo-gen-config vireo-resolve-capabilities vireo-pack-assets vireo-decode-icon

# --- The cross build.
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$njobs" "$@"
echo "built: $root/build/windows/bin/morvela.exe"
