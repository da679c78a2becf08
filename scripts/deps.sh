#!/usr/bin/env bash
# Installs the Debian packages morvela needs to build, run and test.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config clang-format
    libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
    nlohmann-json3-dev libbrotli-dev libssl-dev libpng-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb openbox xdotool wmctrl x11-utils imagemagick dbus-x11 librsvg2-bin nodejs
    hunspell-en-us
    nsis lintian desktop-file-utils file iproute2 openssl ca-certificates python3
    python3-gi  # the stand-in StatusNotifierWatcher of the tray tests (tests/e2e/fixtures)
    at-spi2-core gir1.2-atspi-2.0  # the accessibility bus and the AT-SPI reader of the accessibility tests
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
