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
    # The engine's codecs (its own package only recommends them): plugins-bad has the
    # parsers Media Source Extensions needs (H.264, VP9, Opus) and the WebCodecs
    # encoders (OpenH264, AV1); libav decodes H.264 and AAC; gl paints video frames;
    # nice is WebRTC's connectivity. gstreamer1.0-tools makes the tests' clips.
    gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-gl gstreamer1.0-nice gstreamer1.0-tools
    nsis lintian desktop-file-utils file iproute2 openssl ca-certificates python3
    python3-gi  # the stand-in StatusNotifierWatcher of the tray tests (tests/e2e/fixtures)
    sway libwayland-dev libwayland-bin wayland-protocols  # the Wayland session of tests/e2e/wayland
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
