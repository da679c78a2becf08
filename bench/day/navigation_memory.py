#!/usr/bin/env python3
"""Memory per navigation: each contender's page navigates within the site
thousands of times (one greet call per page, the history left to the
engine), and the USS of every process of its tree (smaps_rollup) is read
every --every navigations while the page waits. Prints the growth per
navigation of each process, the least-squares slope after the warm-up, and
its ratio to the floor's in the same run. Contenders run one after another
on one private display, alternating over --rounds.

  bench/day/navigation_memory.py [--navigations N] [--every N] [--warmup N]
                                 [--rounds N] [--only NAME]... [--packaged] [--isolated]
                                 [--json FILE]

The pages are served over http on 127.0.0.1 (a remote page to the shell);
with --packaged they are the packaged front-end on the app-local scheme.

Contenders: floor, "floor+scripts" (the floor with the shell's two page
scripts added as they are injected into every page) and morvela. Run from
the repository root on a Release tree built with -DMORVELA_BUILD_BENCH=ON
(VIREO_BENCH_BUILD names its bin folder; default build/release/bin)."""

import argparse
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(__file__))
import tree  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")

# Runs on every page: greets through whatever channel the host gives, reports
# every EVERY-th navigation and waits for the answer (the runner reads the
# memory meanwhile), then goes on to the next address.
NAVIGATOR = r"""
(function () {
  var match = /[?&]n=(\d+)/.exec(location.search);
  var n = match ? Number(match[1]) : 0;
  function greet() {
    if (window.__VIREO_INTERNALS__) return window.__VIREO_INTERNALS__.invoke("greet", { name: "Ada" });
    var channel = window.__floor_channel;
    if (typeof channel !== "function") return Promise.resolve();
    return new Promise(function (resolve) {
      channel(JSON.stringify({ cmd: "greet", callback: 2 * n, error: 2 * n + 1, key: "0123456789abcdefghij",
                               payload: { name: "Ada" } }), resolve);
    });
  }
  function next() {
    if (n >= @@TOTAL@@) return;
    location.href = location.origin + "/?n=" + (n + 1);
  }
  addEventListener("load", function () {
    greet().then(function () {
      if (n % @@EVERY@@ !== 0) return next();
      fetch("@@ORIGIN@@/event", { method: "POST", mode: "no-cors", body: JSON.stringify({ n: n }) }).then(next, next);
    });
  });
})();
"""


def shell_scripts():
    """The bridge and link-interception scripts as the shell injects them."""
    with open(os.path.join(ROOT, "vireo/js/bridge.js")) as f:
        bridge = f.read().replace("@@VIREO_KEY@@", "0123456789abcdefghij")
    with open(os.path.join(ROOT, "vireo/plugins/opener/link_interception.js")) as f:
        links = f.read()
    return [bridge, links]


def run_one(name, display, args):
    samples = []  # (n, {role: uss kB})
    state = {}

    def on_event(body):
        by_role = {}
        for pid, role in tree.tree(state["pid"]):
            by_role[role] = by_role.get(role, 0) + tree.uss_kb(pid)
        samples.append((body["n"], by_role))

    events = tree.Events(on_event, isolated=args.isolated)
    script = (NAVIGATOR.replace("@@TOTAL@@", str(args.navigations)).replace("@@EVERY@@", str(args.every))
              .replace("@@ORIGIN@@", events.origin))
    url = None if args.packaged else events.origin + "/"
    argv = None
    if name == "floor+scripts":
        # The floor runs its scripts in order: the shell's first, as in morvela.
        argv, _ = tree.command("floor", script, url)
        argv = argv[:1] + ["--user-script=" + s for s in shell_scripts()] + argv[1:]
    contender = tree.Contender(name, script, display, argv=argv, url=url)
    state["pid"] = contender.proc.pid
    try:
        while True:
            _, body = events.next(120, f"report after navigation {samples[-1][0] if samples else 0}")
            if body.get("n", -1) >= args.navigations - args.navigations % args.every:
                break
    finally:
        contender.close()
        events.close()
    kept = [(n, by) for n, by in samples if n >= args.warmup]
    roles = sorted({r for _, by in kept for r in by})
    xs = [n for n, _ in kept]
    growth = {r: tree.slope(xs, [by.get(r, 0) for _, by in kept]) for r in roles}
    growth["tree"] = tree.slope(xs, [sum(by.values()) for _, by in kept])
    return {"growth_kb": growth, "samples": samples}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--navigations", type=int, default=3000)
    p.add_argument("--every", type=int, default=100)
    p.add_argument("--warmup", type=int, default=300)
    p.add_argument("--rounds", type=int, default=1)
    p.add_argument("--only", action="append")
    p.add_argument("--packaged", action="store_true")
    p.add_argument("--isolated", action="store_true", help="serve the pages cross-origin isolated")
    p.add_argument("--json")
    args = p.parse_args()
    names = args.only or ["floor", "floor+scripts", "morvela"]
    display = tree.Display()
    results = {name: [] for name in names}
    try:
        for r in range(args.rounds):
            for name in names:
                result = run_one(name, display, args)
                results[name].append(result)
                g = result["growth_kb"]
                print(f"round {r + 1} {name:14} " + "  ".join(f"{k} {v:6.2f}" for k, v in sorted(g.items())) +
                      "  (KB per navigation)", flush=True)
    finally:
        display.close()
    floor = statistics.median(x["growth_kb"]["tree"] for x in results.get("floor", [])) if "floor" in results else None
    print(f"\nUSS growth per navigation, tree, median of {args.rounds} round(s), "
          f"{args.navigations} navigations, slope after {args.warmup}:")
    for name in names:
        value = statistics.median(x["growth_kb"]["tree"] for x in results[name])
        ratio = f"  {value / floor:.2f}x floor" if floor else ""
        print(f"  {name:14} {value:7.2f} KB{ratio}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
