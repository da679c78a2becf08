#!/usr/bin/env bash
# Runs an extracted morvela until its page answers a greet call. Meant to run
# inside private mount, network and PID namespaces (deb_test.sh starts it with
# unshare), where it maps the main window's host name to 127.0.0.1 and makes a
# throwaway certificate authority the only trusted one, by bind mounts that
# vanish with the namespace; a local https server plays the web application.
#
#   deb_run.sh <extracted root> <the root's libvireo-webext.so> <main window address> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1 webext=$2 app_url=$3 work=$4
mkdir -p "$work"
fail() {
    echo "FAIL: $*" >&2
    for log in server morvela; do
        [ ! -s "$work/$log.log" ] || { echo "--- $log:" >&2; tail -n 20 "$work/$log.log" >&2; }
    done
    exit 1
}

[[ $app_url =~ ^https://([^/:]+)(:([0-9]+))?/$ ]] || fail "unexpected address $app_url"
host=${BASH_REMATCH[1]}
port=${BASH_REMATCH[3]:-443}

ip link set lo up
# Name lookups with AI_ADDRCONFIG see no IPv4 unless some address other than
# 127.0.0.1 exists; a second loopback address is enough.
ip addr add 127.0.0.2/32 dev lo
echo "127.0.0.1 localhost $host" >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=morvela package test CA" \
    -addext basicConstraints=critical,CA:TRUE -keyout "$work/ca.key" -out "$work/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:%s\n' "$host" >"$work/san"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial -days 1 \
    -extfile "$work/san" -out "$work/server.crt" 2>/dev/null
mount --bind "$work/ca.crt" /etc/ssl/certs/ca-certificates.crt

/usr/bin/python3 "$here/greet_server.py" "$port" "$work/server.crt" "$work/server.key" "$work/result" \
    >"$work/server.log" 2>&1 &

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"

# A private home: the profile goes to $XDG_DATA_HOME/com.morvela.app.
mkdir -p "$work/home"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    XDG_CONFIG_HOME="$work/home/config" DISPLAY=":$(head -n1 "$work/display")" \
    "$root/usr/bin/morvela" >"$work/morvela.log" 2>&1 &
morvela=$!

for _ in $(seq 240); do
    [ -s "$work/result" ] && break
    kill -0 "$morvela" 2>/dev/null || fail "morvela ended before its page answered"
    sleep 0.25
done
[ -s "$work/result" ] || fail "no greet answer from the page within 60 s"
expected="ok:Hello, package! You've been greeted from C++!"
[ "$(cat "$work/result")" = "$expected" ] || fail "the page reported '$(cat "$work/result")', expected '$expected'"

# The web process loaded the extension of the extracted root, not some other copy.
found=""
for maps in /proc/[0-9]*/maps; do
    grep -qF "$webext" "$maps" 2>/dev/null && found=$maps
done
[ -n "$found" ] || fail "no process maps $webext"
echo "extracted morvela: greet answered; the web process loaded $webext"
