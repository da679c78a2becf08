#!/usr/bin/env python3
"""Start-up over a slow link, as a timeline: each contender loads a page on
loopback through a delaying TCP proxy (--delay ms added each way), under
strace, and the runner collects, in ms after the program's exec:

  x11       the first connection to the X server
  network   the engine's network process starts (exec)
  web       the engine's web process starts (exec)
  spelling  the first spelling dictionary (.dic/.aff) is opened
  tcp       the first TCP connection to the proxy (the proxy's accept)
  request   the request's first bytes reach the proxy
  response  the response's first bytes leave the server for the proxy
  load      the page's load event (its own clock)

Contenders alternate over --rounds; prints each run, the medians, and the
ratio of exec-to-load against the floor (median and paired).

  bench/day/startup_timeline.py [--delay MS] [--rounds N] [--only NAME]... [--no-strace] [--json FILE]

strace slows every system call a little, the same for both contenders; with
--no-strace only the proxy's and the page's marks are taken. Run from the
repository root on a Release tree built with -DMORVELA_BUILD_BENCH=ON
(VIREO_BENCH_BUILD names its bin folder)."""

import argparse
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import tree  # noqa: E402

MARKS = ["x11", "network", "web", "spelling", "tcp", "request", "response", "load"]

# The page reports its load event with its own wall clock (ms since the epoch).
REPORTER = r"""
addEventListener("load", function () {
  var t = performance.timeOrigin + performance.now();
  setTimeout(function () {
    fetch("/event", { method: "POST", body: JSON.stringify({ type: "loaded", t: t }) });
  }, 0);
});
"""


class DelayProxy:
    """Forwards 127.0.0.1:<port> to the page server, holding every chunk
    `delay` seconds in each direction; notes the first accept, the first
    client bytes and the first server bytes (wall clock)."""

    def __init__(self, target_port, delay):
        self.delay, self.target = delay, ("127.0.0.1", target_port)
        self.marks = {}
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.closed = False
        threading.Thread(target=self.accept, daemon=True).start()

    def mark(self, name):
        self.marks.setdefault(name, time.time())

    def accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.mark("tcp")
            server = socket.create_connection(self.target)
            # On a slow link the client's handshake takes a round trip before
            # it may send; the proxy answers it at once, so the connection's
            # first bytes are held back that much more.
            threading.Thread(target=self.pump, args=(client, server, "request", 2 * self.delay), daemon=True).start()
            threading.Thread(target=self.pump, args=(server, client, "response", 0), daemon=True).start()

    def pump(self, src, dst, name, handshake):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                self.mark(name)
                time.sleep(self.delay + handshake)  # the link's one-way delay (a measured window, not a wait)
                handshake = 0
                dst.sendall(data)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.closed = True
        self.listener.close()


def strace_marks(path):
    """Marks from an strace -f -ttt log, as epoch seconds."""
    marks = {}
    first = None
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r"^(?:\[pid\s+\d+\]\s+)?(\d+)\s+(\d+\.\d+)\s+(.*)$", line) or \
                re.match(r"^()(\d+\.\d+)\s+(.*)$", line)
            if not m:
                continue
            t, call = float(m.group(2)), m.group(3)
            if call.startswith("execve(") and first is None:
                first = t
            if call.startswith("execve(") and "WebKitNetworkProcess" in call:
                marks.setdefault("network", t)
            if call.startswith("execve(") and "WebKitWebProcess" in call:
                marks.setdefault("web", t)
            if call.startswith("connect(") and ".X11-unix" in call:
                marks.setdefault("x11", t)
            if call.startswith("openat(") and re.search(r"\.(dic|aff)\"", call) and "= -1" not in call:
                marks.setdefault("spelling", t)
    return first, marks


def run_one(name, display, args):
    events = tree.Events()
    server_port = int(events.origin.rsplit(":", 1)[1])
    proxy = DelayProxy(server_port, args.delay / 1000.0)
    url = f"http://127.0.0.1:{proxy.port}/"
    argv, env = tree.command(name, REPORTER, url)
    handle, log = tempfile.mkstemp(prefix="vireo-startup-strace.")
    os.close(handle)
    if args.strace:
        argv = ["strace", "-f", "-ttt", "-e", "trace=execve,connect,openat", "-o", log] + argv
    profile = tempfile.mkdtemp(prefix=f"vireo-startup-{name}.")
    full = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=profile + "/data", XDG_CACHE_HOME=profile + "/cache",
                XDG_CONFIG_HOME=profile + "/config", **env)
    started = time.time()
    proc = subprocess.Popen(argv, env=full, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _, body = events.next(60, "load event")
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        proxy.close()
        events.close()
        shutil.rmtree(profile, ignore_errors=True)
    marks = dict(proxy.marks)
    marks["load"] = body["t"] / 1000.0
    exec_time = started
    if args.strace:
        first, traced = strace_marks(log)
        exec_time = first or started
        marks.update(traced)
    os.unlink(log)
    return {m: (marks[m] - exec_time) * 1000.0 for m in MARKS if m in marks}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--delay", type=float, default=25, help="ms added each way (RTT = 2x)")
    p.add_argument("--rounds", type=int, default=9)
    p.add_argument("--only", action="append")
    p.add_argument("--no-strace", dest="strace", action="store_false")
    p.add_argument("--json")
    args = p.parse_args()
    names = args.only or ["floor", "morvela"]
    if args.strace and not shutil.which("strace"):
        sys.exit("startup_timeline: strace is not installed (apt-get install strace), or run with --no-strace")
    display = tree.Display()
    runs = {name: [] for name in names}
    try:
        for r in range(args.rounds):
            order = names if r % 2 == 0 else list(reversed(names))
            for name in order:
                x = run_one(name, display, args)
                runs[name].append(x)
                print(f"round {r + 1} {name:8} " + "  ".join(f"{m} {x[m]:5.0f}" for m in MARKS if m in x),
                      flush=True)
    finally:
        display.close()
    print(f"\nmedians, ms after exec, {args.delay:.0f} ms each way, {args.rounds} rounds:")
    for name in names:
        med = {m: statistics.median(x[m] for x in runs[name] if m in x) for m in MARKS
               if any(m in x for x in runs[name])}
        print(f"  {name:8} " + "  ".join(f"{m} {v:5.0f}" for m, v in med.items()))
    if "floor" in runs and len(names) > 1:
        fl = [x["load"] for x in runs["floor"]]
        for name in names:
            if name == "floor":
                continue
            mine = [x["load"] for x in runs[name]]
            paired = statistics.median(a / b for a, b in zip(mine, fl))
            print(f"  {name} exec to load: {statistics.median(mine) / statistics.median(fl):.2f}x floor "
                  f"(paired {paired:.2f}x)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(runs, f, indent=1)


if __name__ == "__main__":
    main()
