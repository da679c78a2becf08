"""Checks of the Windows files that ship: the setup program carries its own
version block and the app's icon and runs without administrator rights; the morvela.exe inside it is stripped,
names its debug file in a .gnu_debuglink section, and keeps the resources of
the unstripped build.

    pe_files.py <setup.exe> <version> <icon.ico> <shipped morvela.exe> <unstripped morvela.exe>
"""
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def version_strings(pe):
    found = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    found[key.decode()] = value.decode()
    return found


def resources(pe, kind):
    """{id: bytes} of every resource of one type (first language)."""
    out = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != kind:
            continue
        for name_entry in type_entry.directory.entries:
            data = name_entry.directory.entries[0].data.struct
            out[name_entry.id] = pe.get_data(data.OffsetToData, data.Size)
    return out


def icon_images(ico):
    count = struct.unpack_from("<HHH", ico)[2]
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        images.append(ico[offset:offset + size])
    return images


def check_setup(path, version, icon_path):
    pe = pefile.PE(path)
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(n) for n in version.split(".")] + [0]
    check([fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
           fixed.FileVersionLS & 0xFFFF] == numbers, f"setup file version is not {version}.0")
    strings = version_strings(pe)
    for key, value in {"ProductName": "morvela", "ProductVersion": version, "CompanyName": "morvela",
                       "FileDescription": "morvela Setup", "FileVersion": version}.items():
        check(strings.get(key) == value, f"setup {key} is {strings.get(key)!r}, expected {value!r}")
    with open(icon_path, "rb") as f:
        wanted = icon_images(f.read())
    shipped = sorted(resources(pe, RT_ICON).values())
    # Every image of the app's icon is in the setup program's icon group.
    check(sorted(wanted) == shipped, f"setup icons: {len(shipped)} images, none of them or not all "
          f"of the {len(wanted)} images of {icon_path}")
    check(len(resources(pe, RT_GROUP_ICON)) >= 1, "setup has no icon group")
    # No administrator rights: the manifest asks to run as the invoking user.
    manifest = b"".join(resources(pe, RT_MANIFEST).values())
    check(b'level="asInvoker"' in manifest, "the setup manifest does not ask for asInvoker")


def section_names(pe):
    """Section names, long ones ("/<offset>") read from the COFF string table."""
    header = pe.FILE_HEADER
    strings = header.PointerToSymbolTable + 18 * header.NumberOfSymbols
    names = {}
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode()
        if name.startswith("/") and header.PointerToSymbolTable:
            start = strings + int(name[1:])
            data = pe.__data__
            name = data[start:data.find(b"\0", start)].decode()
        names[name] = section
    return names


def check_shipped(path, unstripped_path):
    pe, full = pefile.PE(path), pefile.PE(unstripped_path)
    names = section_names(pe)
    check(not [n for n in names if n.startswith(".debug")], f"shipped morvela.exe keeps debug sections: {list(names)}")
    check(pe.FILE_HEADER.NumberOfSymbols == 0, "shipped morvela.exe keeps its symbols")
    link = names.get(".gnu_debuglink")
    check(link is not None and link.get_data().startswith(b"morvela.exe.debug\0"),
          "shipped morvela.exe does not link to morvela.exe.debug")
    check(".debug_info" in section_names(full), "the unstripped build has no debug information to keep")
    for kind in (RT_ICON, RT_GROUP_ICON, 16, RT_MANIFEST):  # icons, group, version, manifest
        check(resources(pe, kind) == resources(full, kind), f"resources of type {kind} differ from the build's")


def main():
    setup, version, icon, shipped, unstripped = sys.argv[1:6]
    check_setup(setup, version, icon)
    check_shipped(shipped, unstripped)
    for message in failures:
        print("FAIL:", message, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
