"""What the day benchmarks share: a private X display, the contenders
(morvela beside the floor, on the same packaged page), a loopback event
server the page reports to, and readings of a process tree from /proc
(USS from smaps_rollup, CPU time, voluntary context switches)."""

import http.server
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

BUILD = os.environ.get("VIREO_BENCH_BUILD", "build/release/bin")
FRONTEND = os.path.join(os.path.dirname(__file__), "..", "..", "src")


def free_display():
    for n in range(120, 400):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number between 120 and 400")


class Display:
    """Xvfb (and openbox when present) on a display of its own."""

    def __init__(self):
        self.number = free_display()
        self.name = f":{self.number}"
        self.procs = [subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.number}"), 10, "Xvfb's socket")
        if shutil.which("openbox"):
            self.procs.append(subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.name),
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
            p.wait(5)


def wait_for(check, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError(f"waited {seconds} s for {what}")


# The page the remote contenders load: the day benchmarks' page scripts do
# the work, the page itself is a plain document.
PAGE = b"""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Vireo day benchmark</title>
<style>body { font-family: sans-serif; margin: 2rem; }</style></head>
<body><h1>Day benchmark page</h1><p>Navigates, greets and reports; nothing else.</p></body></html>
"""


class Events:
    """A loopback HTTP server: serves the page at / (any query) and takes
    the page's reports, JSON POSTed to /event."""

    def __init__(self, on_event=None, page=PAGE, isolated=False):
        """on_event(body), if given, runs before the answer goes back, so a
        page that waits for the answer is held still meanwhile; `page` is
        the document served at /, cross-origin isolated (COOP + COEP) with
        `isolated`, as the start-up benchmark's page is."""
        self.queue = queue.Queue()
        events = self.queue

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                try:
                    value = json.loads(body)
                except ValueError:
                    value = None
                if value is not None and on_event is not None:
                    on_event(value)
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                if value is not None:
                    events.put((time.monotonic(), value))

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.send_header("Cache-Control", "no-store")
                if isolated:
                    self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                    self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def next(self, seconds, what):
        try:
            return self.queue.get(timeout=seconds)
        except queue.Empty:
            raise RuntimeError(f"waited {seconds} s for the page's {what}") from None

    def close(self):
        self.server.shutdown()


def command(name, script, url=None):
    """The argument list and environment that start a contender with
    `script` added at document start, on `url` (a page on loopback) or, with
    none, on the packaged page."""
    if name == "floor":
        where = [url] if url else ["--scheme-dir=" + FRONTEND, "vireo://localhost/"]
        return [f"{BUILD}/vireo_floor", "--user-script=" + script] + where, {}
    if name == "morvela":
        env = {"VIREO_BENCH_SCRIPT": script}
        if url:
            env["VIREO_BENCH_URL"] = url
        return [f"{BUILD}/morvela_packaged"], env
    raise ValueError(name)


class Contender:
    def __init__(self, name, script, display, extra_env=None, argv=None, url=None):
        default_argv, env = command(name.split("+")[0], script, url)
        argv = argv or default_argv
        self.name = name
        self.profile = tempfile.mkdtemp(prefix=f"vireo-day-{name.replace(' ', '-')}.")
        full = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=self.profile + "/data",
                    XDG_CACHE_HOME=self.profile + "/cache", XDG_CONFIG_HOME=self.profile + "/config",
                    **env, **(extra_env or {}))
        self.proc = subprocess.Popen(argv, env=full, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def children():
    """Parent pid -> child pids, from /proc."""
    out = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        out.setdefault(ppid, []).append(int(entry))
    return out


def tree(root):
    """The root and every descendant, as (pid, role)."""
    kids = children()
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(kids.get(pid, []))
    return [(pid, role(pid, root)) for pid in pids]


def role(pid, root):
    if pid == root:
        return "ui"
    try:
        with open(f"/proc/{pid}/comm") as f:
            comm = f.read().strip()
    except OSError:
        return "gone"
    if "WebProcess" in comm or "WebKitWebProces" in comm:
        return "web"
    if "Network" in comm:
        return "network"
    return comm


def uss_kb(pid):
    """Private_Clean + Private_Dirty + Private_Hugetlb of smaps_rollup, kB."""
    total = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Private_Clean", "Private_Dirty", "Private_Hugetlb"):
                    total += int(rest.split()[0])
    except OSError:
        return 0
    return total


def cpu_and_switches(pid):
    """(utime + stime in seconds, voluntary context switches) of a process,
    every thread included."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open(f"/proc/{pid}/status") as f:
            switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
    except (OSError, StopIteration):
        return 0.0, 0
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks, switches


def slope(xs, ys):
    """Least-squares slope of ys over xs."""
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else 0.0
