#!/usr/bin/env bash
# Builds the installers (scripts/package.sh) and tests them the way users
# install them: the Debian package (deb_test.sh) and the Windows setup program
# under Wine (setup_test.sh, screenshots in build/package-windows/test-artefacts).
set -uo pipefail
cd "$(dirname "$0")/../.."
./scripts/package.sh || {
    echo "packaging: building the installers failed"
    exit 1
}
# The setup test reads the wizard's controls with this Windows program.
cmake --build --preset windows -j2 --target window_texts >/dev/null || {
    echo "packaging: building window_texts failed"
    exit 1
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION build/package)
app_url=$(cache MORVELA_APP_URL build/package)
arch=$(dpkg --print-architecture)

passed=0 failed=0
check() {
    local name=$1
    shift
    echo "--- $name"
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}
check "Debian package" tests/packaging/deb_test.sh "dist/morvela_${version}_$arch.deb" \
    "dist/morvela-dbgsym_${version}_$arch.ddeb" "$version" "$app_url"
check "Windows setup program" tests/packaging/setup_test.sh "dist/morvela-setup-$version-x64.exe" \
    build/package-windows/morvela.exe build/windows/bin/morvela.exe "$version" build/package-windows/test-artefacts \
    build/windows/bin/window_texts.exe
echo "packaging: $passed passed, $failed failed"
((failed == 0))
