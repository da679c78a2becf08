#!/usr/bin/python3
"""Checks the PE layout of morvela.exe: header, stack, imports and every
field of its resources (icons, icon group, version block, manifest).

usage: pe_check.py <morvela.exe> <icon.ico> <morvela.manifest>
"""
import os
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# DLLs every Windows installation has; nothing else may be imported.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "advapi32.dll", "bcrypt.dll", "msvcrt.dll", "shlwapi.dll", "version.dll",
}
COMCTL32_BY_NAME = {"TaskDialogIndirect", "SetWindowSubclass", "DefSubclassProc", "RemoveWindowSubclass"}
RESOURCE_LOADERS = {
    "LoadIconA", "LoadIconW", "LoadImageA", "LoadImageW", "FindResourceA", "FindResourceW",
    "FindResourceExA", "FindResourceExW", "LoadIconMetric", "LoadIconWithScaleDown",
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: {actual!r}, expected {expected!r}")


def read_ico(path):
    """The ICO file's directory entries and image bytes, in file order."""
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), "not an icon file"
    images = []
    for i in range(count):
        w, h, colours, res, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append({"w": w, "h": h, "colours": colours, "reserved": res, "planes": planes, "bpp": bpp,
                       "size": size, "data": data[offset:offset + size]})
    return images


def png_chunks(data):
    chunks, pos = [], 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        chunks.append((kind.decode("latin-1"), data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return chunks


def check_headers(pe):
    equal(pe.FILE_HEADER.Machine, 0x8664, "machine (x86-64)")
    equal(pe.OPTIONAL_HEADER.Magic, 0x20B, "optional header magic (PE32+)")
    equal(pe.OPTIONAL_HEADER.Subsystem, 2, "subsystem (Windows GUI)")
    equal((pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion), (6, 0),
          "subsystem version")
    equal(pe.OPTIONAL_HEADER.SizeOfStackReserve, 0x100000, "stack reserve")
    equal(pe.OPTIONAL_HEADER.SizeOfStackCommit, 0x1000, "stack commit")


def check_imports(pe, exe):
    imports = {}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        imports[entry.dll.decode().lower()] = entry.imports
    for dll in imports:
        check(dll in SYSTEM_DLLS, f"imports a DLL that is not part of Windows: {dll}")
    for dll, symbols in imports.items():
        for s in symbols:
            name = s.name.decode() if s.name else None
            check(name not in RESOURCE_LOADERS, f"imports the resource loader {name} from {dll}")
    comctl = imports.get("comctl32.dll", [])
    by_name = {s.name.decode() for s in comctl if s.name and not s.import_by_ordinal}
    for name in sorted(COMCTL32_BY_NAME):
        check(name in by_name, f"comctl32.dll: {name} is not imported by name")
    check(not any(s.import_by_ordinal for s in comctl), "comctl32.dll: an import by ordinal")
    beside = [f for f in os.listdir(os.path.dirname(os.path.abspath(exe))) if f.lower().endswith(".dll")]
    equal(beside, [], "DLLs beside the executable")


def resources(pe):
    """{type: {id: [(language, bytes)]}}"""
    out = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        check(rtype.name is None, f"resource type named {rtype.name}")
        for rid in rtype.directory.entries:
            check(rid.name is None, f"resource of type {rtype.id} named {rid.name}")
            for lang in rid.directory.entries:
                d = lang.data.struct
                blob = pe.get_data(d.OffsetToData, d.Size)
                language = lang.data.lang | (lang.data.sublang << 10)
                out.setdefault(rtype.id, {}).setdefault(rid.id, []).append((language, blob))
    return out


def check_icons(res, ico):
    equal(sorted(res.get(RT_ICON, {})), list(range(1, len(ico) + 1)), "icon resource ids")
    equal([(img["w"], img["h"]) for img in ico], [(32, 32), (16, 16), (24, 24), (48, 48), (64, 64), (0, 0)],
          "icon.ico image sizes in file order")
    for i, img in enumerate(ico, start=1):
        entries = res.get(RT_ICON, {}).get(i, [])
        equal(len(entries), 1, f"icon {i}: languages")
        if not entries:
            continue
        language, blob = entries[0]
        equal(language, LANG_EN_US, f"icon {i}: language")
        equal(blob, img["data"], f"icon {i}: bytes equal image {i} of icon.ico")
        check(blob.startswith(PNG_SIGNATURE), f"icon {i}: not a PNG stream")
        chunks = png_chunks(blob)
        equal([c[0] for c in chunks if c[0] != "IDAT"], ["IHDR", "IEND"], f"icon {i}: PNG chunks besides IDAT")
        ihdr = chunks[0][1] if chunks else b""
        if len(ihdr) == 13:
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
            equal((w, h), (img["w"] or 256, img["h"] or 256), f"icon {i}: PNG size")
            equal((depth, colour, interlace), (8, 6, 0), f"icon {i}: depth, colour type, interlace")

    groups = res.get(RT_GROUP_ICON, {})
    equal(sorted(groups), [32512], "icon group ids")
    entries = groups.get(32512, [])
    equal([lang for lang, _ in entries], [LANG_EN_US], "icon group 32512: languages")
    if not entries:
        return
    blob = entries[0][1]
    equal(struct.unpack_from("<HHH", blob, 0), (0, 1, len(ico)), "icon group: reserved, type, count")
    equal(len(blob), 6 + 14 * len(ico), "icon group: size")
    for i, img in enumerate(ico, start=1):
        w, h, colours, reserved, planes, bpp, size, rid = struct.unpack_from("<BBBBHHIH", blob, 6 + 14 * (i - 1))
        equal((w, h, colours, reserved, planes, bpp), (img["w"], img["h"], 0, 0, 1, 32),
              f"icon group entry {i}: width, height, colours, reserved, planes, bits")
        equal(size, len(img["data"]), f"icon group entry {i}: byte count")
        equal(rid, i, f"icon group entry {i}: icon id")


def version_node(blob, pos):
    """One VS_VERSIONINFO-style node: (key, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", blob, pos)
    end = pos + length
    key_start = pos + 6
    key_end = key_start
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[key_start:key_end].decode("utf-16-le")
    value_pos = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = blob[value_pos:value_pos + value_bytes]
    children, child = [], (value_pos + value_bytes + 3) & ~3
    while child < end:
        node = version_node(blob, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def check_version(res):
    entries = res.get(RT_VERSION, {})
    equal(sorted(entries), [1], "version resource ids")
    if 1 not in entries:
        return
    equal([lang for lang, _ in entries[1]], [LANG_EN_US], "version block: languages")
    key, value, children, _ = version_node(entries[1][0][1], 0)
    equal(key, "VS_VERSION_INFO", "version block key")
    fixed = struct.unpack("<13I", value) if len(value) == 52 else ()
    equal(fixed, (0xFEEF04BD, 0x00010000, 0x00010000, 0, 0x00010000, 0, 0x3F, 0, 0x00040004, 1, 0, 0, 0),
          "VS_FIXEDFILEINFO (signature, structure version, file 1.0.0.0, product 1.0.0.0, flags mask, flags, "
          "OS, type, subtype, date)")
    equal([c[0] for c in children], ["StringFileInfo", "VarFileInfo"], "version block children")
    by_key = {c[0]: c for c in children}
    tables = by_key.get("StringFileInfo", (None, None, []))[2]
    equal([t[0] for t in tables], ["000004b0"], "string tables")
    if tables:
        strings = [(s[0], s[1].decode("utf-16-le").rstrip("\0")) for s in tables[0][2]]
        equal(strings, [("CompanyName", "morvela"), ("FileDescription", "morvela"), ("FileVersion", "0.1.0"),
                        ("ProductName", "morvela"), ("ProductVersion", "0.1.0")], "string table")
    var = by_key.get("VarFileInfo", (None, None, []))[2]
    equal([(v[0], v[1]) for v in var], [("Translation", struct.pack("<HH", 0x0000, 0x04B0))], "VarFileInfo")


def check_manifest(res, manifest):
    entries = res.get(RT_MANIFEST, {})
    equal(sorted(entries), [1], "manifest resource ids")
    if 1 in entries:
        equal([lang for lang, _ in entries[1]], [LANG_EN_US], "manifest: languages")
        blob = entries[1][0][1]
        equal(len(blob), 334, "manifest size")
        equal(blob, manifest, "manifest bytes")
        check(not blob.startswith(b"\xef\xbb\xbf"), "manifest has a byte-order mark")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    exe, ico_path, manifest_path = sys.argv[1:]
    pe = pefile.PE(exe)
    check_headers(pe)
    check_imports(pe, exe)
    res = resources(pe)
    equal(sorted(res), [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST], "resource types")
    check_icons(res, read_ico(ico_path))
    check_version(res)
    check_manifest(res, open(manifest_path, "rb").read())
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("PE layout: ok")


if __name__ == "__main__":
    main()
