#!/usr/bin/env python3
"""CPU of an animating page: each contender shows a page with a 1 s timer
and a CSS animation for --seconds (60 by default); the runner reads the CPU
time (user + system) and the voluntary context switches of every process
of its tree over that window, after the page has loaded and settled.
Contenders alternate over --rounds; prints each round, the medians and the
ratios to the floor.

  bench/day/animation_cpu.py [--seconds S] [--settle S] [--rounds N] [--only NAME]... [--json FILE]

Run from the repository root on a Release tree built with
-DMORVELA_BUILD_BENCH=ON (VIREO_BENCH_BUILD names its bin folder)."""

import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import tree  # noqa: E402

PAGE = b"""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Vireo animation benchmark</title>
<style>
  body { font-family: sans-serif; margin: 2rem; }
  .spinner { width: 4rem; height: 4rem; border: 0.5rem solid #48c; border-top-color: transparent;
             border-radius: 50%; animation: spin 1.2s linear infinite; }
  @keyframes spin { to { transform: rotate(360deg); } }
</style></head>
<body><h1>Animating page</h1><div class="spinner"></div><p id="clock">0</p>
<script>
  var ticks = 0;
  setInterval(function () { document.getElementById("clock").textContent = String(++ticks); }, 1000);
</script></body></html>
"""

# Reports the load event, the runner's start mark.
REPORTER = r"""
addEventListener("load", function () {
  fetch("@@ORIGIN@@/event", { method: "POST", mode: "no-cors", body: JSON.stringify({ type: "loaded" }) });
});
"""


def totals(root):
    cpu, switches, by_role = 0.0, 0, {}
    for pid, role in tree.tree(root):
        c, s = tree.cpu_and_switches(pid)
        cpu += c
        switches += s
        r = by_role.setdefault(role, [0.0, 0])
        r[0] += c
        r[1] += s
    return cpu, switches, by_role


def run_one(name, display, args):
    events = tree.Events(page=PAGE)
    contender = tree.Contender(name, REPORTER.replace("@@ORIGIN@@", events.origin), display,
                               url=events.origin + "/")
    try:
        events.next(60, "load event")
        time.sleep(args.settle)  # a measurement window, not a wait for a condition
        cpu0, sw0, roles0 = totals(contender.proc.pid)
        time.sleep(args.seconds)
        cpu1, sw1, roles1 = totals(contender.proc.pid)
    finally:
        contender.close()
        events.close()
    roles = {r: {"cpu_s": v[0] - roles0.get(r, [0.0, 0])[0], "switches": v[1] - roles0.get(r, [0.0, 0])[1]}
             for r, v in roles1.items()}
    return {"cpu_s": cpu1 - cpu0, "switches": sw1 - sw0, "roles": roles}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--settle", type=float, default=3)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--only", action="append")
    p.add_argument("--json")
    args = p.parse_args()
    names = args.only or ["floor", "morvela"]
    display = tree.Display()
    results = {name: [] for name in names}
    try:
        for r in range(args.rounds):
            for name in names:
                x = run_one(name, display, args)
                results[name].append(x)
                web = x["roles"].get("web", {"cpu_s": 0, "switches": 0})
                print(f"round {r + 1} {name:8} cpu {x['cpu_s']:6.2f} s  voluntary switches {x['switches']:7d}"
                      f"  (web process: {web['cpu_s']:.2f} s, {web['switches']})", flush=True)
    finally:
        display.close()
    print(f"\nanimating page, {args.seconds:.0f} s, median of {args.rounds} round(s), whole tree:")
    floor = results.get("floor")
    for name in names:
        cpu = statistics.median(x["cpu_s"] for x in results[name])
        sw = statistics.median(x["switches"] for x in results[name])
        ratio = ""
        if floor:
            fc = statistics.median(x["cpu_s"] for x in floor)
            fs = statistics.median(x["switches"] for x in floor)
            ratio = f"  ({cpu / fc:.2f}x, {sw / fs:.2f}x floor)" if fc and fs else ""
        print(f"  {name:8} cpu {cpu:6.2f} s  voluntary switches {sw:8.0f}{ratio}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
