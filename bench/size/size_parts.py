#!/usr/bin/env python3
"""The size of an executable per part: the stripped size, the sections that
are not code (dynamic symbols, unwind tables, read-only data), and the code
and data symbols grouped by what they belong to (each command group, the
JSON library, the standard library, the generated tables, ...).

  bench/size/size_parts.py [--limit BYTES] [--top N] EXECUTABLE

Run it on an unstripped build (the Release tree: build/release/bin/morvela,
or build/windows/bin/morvela.exe): symbols name the parts, and the stripped
size is measured on a stripped copy. With --limit it exits 1 when the
stripped size is over. Needs binutils (x86_64-w64-mingw32-* for a PE file)."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# First match wins; the demangled symbol name is matched.
GROUPS = [
    ("generated data (config, permission table, catalogue, assets, icon)", r"^morvela::generated::"),
    ("nlohmann::json", r"nlohmann::"),
    ("command group: window", r"vireo::Window(Group|Model)|window_group|WindowGroup"),
    ("command group: webview", r"Webview(Group)?|webview_group"),
    ("command group: menu", r"vireo::Menu|menu_group|menu_model"),
    ("command group: tray", r"vireo::Tray|tray_group"),
    ("command group: image", r"vireo::Image|image_group"),
    ("command group: path", r"vireo::Path|path_group|path_rules"),
    ("command group: event", r"vireo::Event|event_group|event_bus"),
    ("command group: app", r"vireo::App(Group)?\b|app_group"),
    ("command group: opener", r"opener|Opener"),
    ("bridge (message, key, gate, origins, arguments, reply)", r"vireo::(Gate|Bridge|Reply|Invoke|args|Key|Origin|Url|message)"),
    ("assets and app-local scheme", r"vireo::(Asset|Scheme|scheme)|[Bb]rotli"),
    ("backend (gtk / win32)", r"vireo::(gtk|win32)::"),
    ("C++ standard library instantiations", r"^(std::|__gnu_cxx::|__cxxabiv1|operator new|operator delete)|\bstd::"),
    ("rest of the shell (vireo::)", r"vireo::"),
]

NOT_CODE = {
    "dynamic symbols and their names": (".dynsym", ".dynstr", ".gnu.hash", ".hash", ".gnu.version", ".gnu.version_r",
                                        ".rela.dyn", ".rela.plt", ".plt", ".plt.got", ".got", ".got.plt", ".dynamic",
                                        ".idata"),
    "unwind tables": (".eh_frame", ".eh_frame_hdr", ".gcc_except_table", ".pdata", ".xdata"),
}


def tool(name, binary):
    with open(binary, "rb") as f:
        pe = f.read(2) == b"MZ"
    return ("x86_64-w64-mingw32-" + name) if pe else name


def sections(binary):
    out = subprocess.run([tool("objdump", binary), "-h", "-w", binary], capture_output=True, text=True,
                         check=True).stdout
    sizes = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) > 3 and parts[0].isdigit():
            sizes[parts[1]] = int(parts[2], 16)
    return sizes


def symbols(binary):
    out = subprocess.run([tool("nm", binary), "-C", "-S", "--size-sort", binary], capture_output=True, text=True,
                         check=True).stdout
    seen = set()  # aliases (a constructor's two names) share one address
    for line in out.splitlines():
        match = re.match(r"^([0-9a-f]+) ([0-9a-f]+) (\w) (.*)$", line)
        if match and match.group(3).lower() in "tdrbvw" and match.group(1) not in seen:
            seen.add(match.group(1))
            yield int(match.group(2), 16), match.group(4)


def stripped_size(binary):
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "stripped")
        subprocess.run([tool("strip", binary), "-o", copy, binary], check=True)
        return os.path.getsize(copy)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("executable")
    p.add_argument("--limit", type=int)
    p.add_argument("--top", type=int, default=0, help="also list the N largest symbols")
    args = p.parse_args()
    if not shutil.which(tool("nm", args.executable)):
        sys.exit(f"size_parts: {tool('nm', args.executable)} is not installed")

    size = stripped_size(args.executable)
    secs = sections(args.executable)
    print(f"{args.executable}: {size:,} bytes stripped ({size / 1024:.1f} KiB)")
    for name, wanted in NOT_CODE.items():
        total = sum(secs.get(s, 0) for s in wanted)
        print(f"  {total / 1024:8.1f} KiB  {name}")
    groups = {name: 0 for name, _ in GROUPS}
    groups["other symbols"] = 0
    largest = []
    for sym_size, name in symbols(args.executable):
        largest.append((sym_size, name))
        for group, pattern in GROUPS:
            if re.search(pattern, name):
                groups[group] += sym_size
                break
        else:
            groups["other symbols"] += sym_size
    for group, total in sorted(groups.items(), key=lambda item: -item[1]):
        print(f"  {total / 1024:8.1f} KiB  {group}")
    if args.top:
        print(f"largest {args.top} symbols:")
        for sym_size, name in sorted(largest, reverse=True)[:args.top]:
            print(f"  {sym_size:8,}  {name[:140]}")
    if args.limit is not None and size > args.limit:
        print(f"over the limit: {size:,} > {args.limit:,} bytes")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
