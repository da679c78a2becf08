#!/usr/bin/env bash
# Measures morvela against the bare engine (bench/floor) and pywebview:
# start-up, memory, bridge round trip, scheme handler, binary size.
#   scripts/bench.sh [--quick] [--build-dir DIR] [--no-pywebview] [--rounds N] [--warmup N] [--json FILE]
# Builds build/bench (Release, main window at https://bench.morvela.test:47443/)
# unless --build-dir names a tree configured with -DMORVELA_BUILD_BENCH=ON.
# For the run it maps the main window's host name to 127.0.0.1 in /etc/hosts
# and trusts a throwaway certificate authority system-wide; both are removed
# again when the script ends, however it ends. Needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/bench
pywebview=1
runner_args=()
while (($#)); do
    case "$1" in
        --build-dir) build_dir="$2"; shift 2 ;;
        --no-pywebview) pywebview=0; runner_args+=("$1"); shift ;;
        *) runner_args+=("$1"); shift ;;
    esac
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

./scripts/deps.sh
if ((pywebview)) && ! dpkg-query -W -f='${Status}' python3-webview gir1.2-webkit2-4.0 2>/dev/null |
        grep -c "install ok installed" | grep -q 2; then
    # The GTK engine first, so python3-webview's alternatives are met by it
    # rather than by the Qt ones.
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        gir1.2-webkit2-4.0 python3-gi python3-gi-cairo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends python3-webview
fi

if [ "$build_dir" = build/bench ]; then
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVELA_BUILD_TESTS=OFF \
        -DMORVELA_BUILD_BENCH=ON -DMORVELA_APP_URL=https://bench.morvela.test:47443/ >/dev/null
fi
cmake --build "$build_dir" --target vireo_bench

# The host and port the main window loads, as the build compiled them in.
app_url=$(sed -n 's/^MORVELA_APP_URL:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
hostport=${app_url#https://}
hostport=${hostport%/}
host=${hostport%%:*}
port=443
[ "$hostport" = "$host" ] || port=${hostport##*:}

work=$(mktemp -d /tmp/vireo-bench.XXXXXX)
ca_name=vireo-bench-ca-$$
ca_file=/usr/local/share/ca-certificates/$ca_name.crt
marker="# vireo-bench $$"
cleanup() {
    $sudo sed -i "/$marker\$/d" /etc/hosts
    if [ -e "$ca_file" ]; then
        $sudo rm -f "$ca_file"
        $sudo update-ca-certificates --fresh >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A throwaway authority and a certificate for the host, valid for a day.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Vireo bench CA $$" \
    -keyout "$work/ca.key" -out "$work/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$host" >"$work/ext.cnf"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial -days 1 \
    -extfile "$work/ext.cnf" -out "$work/server.crt" 2>/dev/null

$sudo cp "$work/ca.crt" "$ca_file"
$sudo update-ca-certificates >/dev/null 2>&1
echo "127.0.0.1 $host $marker" | $sudo tee -a /etc/hosts >/dev/null

echo "load: $(uptime)" >&2
"$build_dir/bin/vireo_bench" --cert "$work/server.crt" --key "$work/server.key" --host "$host" --port "$port" \
    "${runner_args[@]}"
