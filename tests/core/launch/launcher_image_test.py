#!/usr/bin/env python3
"""Checks the built launcher.exe on the host: a 64-bit GUI program that imports Windows
system DLLs only, with icon group 129 (16, 32, 48, 256 px at 32 bpp) and the manifest, shipped
stripped: no debug section and no symbol table."""
import re
import struct
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
    "comctl32.dll", "comdlg32.dll", "advapi32.dll", "msvcrt.dll", "ucrtbase.dll", "shlwapi.dll",
    "uxtheme.dll", "crypt32.dll", "bcrypt.dll", "version.dll", "ws2_32.dll", "shcore.dll",
    "ntdll.dll", "rpcrt4.dll", "userenv.dll", "imm32.dll", "winmm.dll", "dwmapi.dll",
}
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def resources(image):
    """{(type, id): bytes} of the first language of every resource."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    rva, _ = struct.unpack_from("<II", image, optional + 112 + 2 * 8)  # data directory 2: resources
    table = optional + optional_size
    section = None
    for i in range(sections):
        _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", image, table + 40 * i)
        if vaddr <= rva < vaddr + max(vsize, rsize):
            section = (vaddr, raw)
    if section is None:
        return {}
    vaddr, raw = section
    base = raw + (rva - vaddr)

    def entries(offset):
        named, ids = struct.unpack_from("<HH", image, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + offset + 16 + 8 * i)
            yield name, target

    found = {}
    for type_id, types in entries(0):
        for res_id, langs in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(langs & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", image, base + leaf)
                start = raw + (data_rva - vaddr)
                found.setdefault((type_id, res_id), image[start:start + size])
    return found


def main(path, objdump):
    dump = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    check("file format pei-x86-64" in dump, "not a PE32+ x86-64 image")
    check(re.search(r"^Magic\s+020b", dump, re.M) is not None, "optional header is not PE32+")
    check(re.search(r"^Subsystem\s+00000002", dump, re.M) is not None, "not a Windows GUI program")
    # The static C runtime and liblzma bring debug sections of their own; only stripping removes them.
    headers = subprocess.run([objdump, "-h", path], check=True, capture_output=True, text=True).stdout
    debug = re.findall(r"^\s*\d+\s+(\.z?debug\S*)", headers, re.M)
    check(not debug, f"carries debug sections: {', '.join(debug)}")
    dlls = [d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)]
    check(dlls, "no imports found")
    for dll in dlls:
        check(dll in SYSTEM_DLLS or dll.startswith("api-ms-win-"), f"imports a DLL that is not part of Windows: {dll}")

    with open(path, "rb") as f:
        image = f.read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    symbol_table, symbols = struct.unpack_from("<II", image, pe + 12)
    check(symbol_table == 0 and symbols == 0, f"carries a symbol table of {symbols} symbols")
    res = resources(image)
    group = res.get((RT_GROUP_ICON, 129))
    check(group is not None, "no icon group 129")
    if group:
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        check(kind == 1 and count == 4, f"icon group 129 holds {count} images, expected 4")
        sizes = []
        for i in range(count):
            width, height, _, _, _, bpp, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes.append(width or 256)
            check((width or 256) == (height or 256), f"image {i} is not square")
            check(bpp == 32, f"image {i} has {bpp} bits per pixel")
            check((RT_ICON, icon_id) in res, f"image {i} (icon {icon_id}) is missing")
        check(sorted(sizes) == [16, 32, 48, 256], f"icon sizes {sorted(sizes)}")
    manifest = res.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
    check('level="asInvoker"' in manifest, "manifest does not ask for asInvoker")
    check('uiAccess="false"' in manifest, "manifest does not refuse UI access")
    check(re.search(r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"', manifest) is not None,
          "manifest does not depend on common controls 6.0.0.0")

    for failure in failures:
        print("FAIL:", failure)
    print("imports:", ", ".join(dlls))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "x86_64-w64-mingw32-objdump"))
