#!/usr/bin/env python3
"""Host side of the fuzz run (bench/fuzz/run starts it inside a Wine session).

Makes seeded mutations of real inputs, sends them one case at a time to the Windows driver
(bench/fuzz_driver.exe), and counts what comes back. A driver that dies during a case is a
crash, one that does not answer within the time limit is a hang; the driver itself reports
files written outside the scratch destination (escape) and results outside the documented ones
(unexpected), and the host's oracles (oracles.py) judge what it observed of the tar reader and
the version check. After a crash or a hang a new driver is started. A finding counts once a
fresh driver gives it again; every finding is saved under <build>/fuzz/ as a reproducer that
--replay runs again.

Case k of seed s depends on nothing but (s, k), so a run can be repeated exactly.
"""

import argparse
import io
import lzma
import os
import random
import re
import select
import signal
import subprocess
import sys
import tarfile
import time
import zlib
from pathlib import Path

import oracles

ROOT = Path(__file__).resolve().parents[2]
SEEDS = ROOT / "bench" / "fuzz" / "seeds"

# How often each reader is fed.
TARGET_WEIGHTS = {"tar": 30, "isa": 20, "info": 10, "size": 8, "ini": 10, "state": 12, "cmdline": 10}
STATE_FILES = ["location.ini", "compactPath.ini", "tamrix.prefs", "accept.dat", "isl.dat", "bw.dat"]
# Destination lengths around the reader's 255-character output path (0: a short one).
DEST_LENGTHS = [200, 240, 250, 252, 253, 254, 255, 256, 260, 300]
MAX_SAVED = 1000
PROGRESS_SECONDS = 2.0
REPRODUCER_MAGIC = b"tamrix-fuzz-case"

# ---------------------------------------------------------------------------------------------
# Dictionaries: what a hostile or broken input tends to hold.

PATH_PARTS = [b"..", b".", b"...", b".. ", b" ..", b"..\\", b"C:", b"C:\\x", b"\\", b"/", b"", b"a",
              b"dest", b"CON", b"aux.txt", b"NUL", b"x:y", b"a::$DATA", "\u00e9".encode(), b"\xff\xfe",
              b"\xc3", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xc0\xaf", b"%n%s", b"a" * 99, b"\x01",
              b"?", b"*", b"<>", b"\\\\?\\C:\\x", b"//server/share", b"~1", b"a.", b"a ", b"x\x00y",
              b"Z:", b"..%2f", b"mixed.ini", "COM\u00b9".encode(), b"conin$", b"CONOUT$.log", b"lpt9.txt",
              b"CON .txt", b"a|b", b'a"b', b"a\x1f", b"\x7f", b"./a", b"a//b", b"A", b"MIXED.TXT"]
TEXT_LINES = {
    "info": [b"compact", b"download", b"embeddedinstaller", b"cad", b"display", b"ask", b"0", b"-1",
             b"2147483647", b"2147483648", b"-2147483648", b"99999999999", b"  +3 sets", b"\xef\xbb\xbf1.0",
             b"CON", b"1.0.", b"..", b"a/b", b"C:\\x", b"\x1a", b"", b"\r", b"\xff\xfe", b"\xed\xa0\x80",
             b"8.0.0.1-demo=x", "COM\u00b2".encode(), b"conout$", b"nul.1.0", b"1.0 ", b" 1.0", b"a\tb", b"a\x7fb",
             b"1.0|2", b"x" * 300],
    "size": [b"0", b"-1", b"4294967295", b"4294967296", b"9223372036854775807", b"9223372036854775808",
             b"-9223372036854775808", b"18446744073709551616", b"x" * 64, b"A" * 64, b"", b"\x00", b"\xa0",
             b"-0", b"+1", b"+", b"-", b"-4294967295", b"\x85", b"\x0b", b"\x0c", b"a\rb"],
    "ini": [b"# Runtime Updated", b"# runtime updated", b"-Djava.security.manager", b"-Djava.security.policy=x",
            b"-Dtx.javasecurity=on", b"", b"\r", b"\x1a", b"-Xverify:none", b" -Djava.security.manager",
            b"\xef\xbb\xbf# Runtime Updated", b"# Runtime Updated "],
    "state": [b"", b"=", b"==", b"8.0.0.1-demo", b"8.0.0.1-demo=C:\\x", b"#tempfiles.tempfiles.tmpdir=x",
              b"tempfiles.tempfiles.tmpdir", b"tempfiles.tempfiles.tmpdir=C\\:\\\\x", b"graphics.mouse.3dmouse",
              b"graphics.mouse.3dmousex=y", b"\\", b"\\\\\\", b"x.runtime", b".runtime", b"\xff", b"\r", b"\x1a"],
}
CMDLINE_PARTS = ['"', "\t", " ", '""', "-tmpdir", "-s", "-h", '\\"', "\r\n", "\u00e9", "\ud800", "\uffff",
                 "\u0000", "-terrorGui", "-vm", " \t \t", '"a b"']
NUMBER_EXTREMES = [b"0", b"-0", b"4294967295", b"4294967296", b"-1", b"9223372036854775807",
                   b"9223372036854775808", b"-9223372036854775809", b"18446744073709551616", b"2147483647",
                   b"2147483648", b"-2147483648", b"99999999999999999999999", b"1e400", b"0x7fffffff", b"+-1"]


def tar_size_extremes(data_length):
    values = [b"77777777777\0", b"00000000000\0", b"           \0", b"99999999999\0", b"\xff" * 12,
              b"%011o\0" % max(0, data_length + 1), b"%011o\0" % max(0, data_length - 1)]
    for n in [0, 1, 511, 512, 513, 2**31 - 1, 2**32, 2**63 - 513, 2**63 - 512, 2**63 - 1, 2**63, 2**64 - 1]:
        values.append(b"\x80\0\0\0" + n.to_bytes(8, "big"))
    return values


# ---------------------------------------------------------------------------------------------
# Formats: tar headers and xz headers, so that a rewritten field still gets past its checksum.

def parse_octal(field):
    digits = bytes(field).lstrip(b" \0").split(b"\0")[0].split(b" ")[0]
    try:
        return int(digits, 8) if digits else 0
    except ValueError:
        return 0


def tar_headers(data):
    """Offsets of the header blocks, walking the stream as a reader would (at most 64)."""
    offsets, at = [], 0
    while at + 512 <= len(data) and len(offsets) < 64:
        block = data[at:at + 512]
        if not any(block):
            break
        offsets.append(at)
        size = int.from_bytes(block[128:136], "big") if block[124] == 0x80 else parse_octal(block[124:136])
        if block[156] == ord("5"):
            size = 0
        at += 512 + (size + 511) // 512 * 512
    return offsets or ([0] if len(data) >= 512 else [])


def fix_tar_checksum(data, header):
    data[header + 148:header + 156] = b" " * 8
    data[header + 148:header + 156] = b"%06o\0 " % sum(data[header:header + 512])


def crc32le(data):
    return zlib.crc32(bytes(data)).to_bytes(4, "little")


def read_vli(data, pos):
    value, shift = 0, 0
    while pos < len(data) and shift < 63:
        byte = data[pos]
        value |= (byte & 0x7F) << shift
        pos += 1
        if not byte & 0x80:
            break
        shift += 7
    return value, pos


def xz_block_filters(data):
    """(header size, [(offset of filter id, offset of its properties, property size)]) of the first block."""
    if len(data) < 14 or data[12] == 0:
        return 0, []
    size = (data[12] + 1) * 4
    flags, pos, filters = data[13], 14, []
    if flags & 0x40:
        _, pos = read_vli(data, pos)
    if flags & 0x80:
        _, pos = read_vli(data, pos)
    for _ in range((flags & 3) + 1):
        id_at = pos
        _, pos = read_vli(data, pos)
        props_size, pos = read_vli(data, pos)
        filters.append((id_at, pos, props_size))
        pos += props_size
    return size, filters


# ---------------------------------------------------------------------------------------------
# Mutations. Each takes (rng, bytearray, context) and changes the bytes in place.

class Context:
    def __init__(self, target, seeds, kind=None):
        self.target, self.seeds, self.kind = target, seeds, kind


def flip_bits(r, data, ctx):
    for _ in range(r.randint(1, 8)):
        if data:
            data[r.randrange(len(data))] ^= 1 << r.randrange(8)


def insert_bytes(r, data, ctx):
    if ctx.target == "cmdline":
        piece = r.choice(CMDLINE_PARTS).encode("utf-16-le", "surrogatepass")
    elif r.random() < 0.5:
        piece = r.choice(PATH_PARTS + TEXT_LINES.get(ctx.target, []))
    else:
        piece = bytes(r.randrange(256) for _ in range(r.randint(1, 16)))
    at = r.randint(0, len(data))
    if ctx.target == "cmdline":
        at &= ~1
    data[at:at] = piece


def delete_bytes(r, data, ctx):
    if data:
        at = r.randrange(len(data))
        del data[at:at + r.randint(1, 64)]


def truncate(r, data, ctx):
    del data[r.randint(0, len(data)):]


def splice(r, data, ctx):
    other = r.choice(ctx.seeds)
    cut, join = r.randint(0, len(data)), r.randint(0, len(other))
    if ctx.target in ("tar", "isa") and r.random() < 0.5:
        cut, join = cut // 512 * 512, join // 512 * 512
    data[cut:] = other[join:]


def rewrite_tar_field(r, data, ctx):
    headers = tar_headers(data)
    if not headers:
        return insert_bytes(r, data, ctx)
    h = r.choice(headers)
    field = r.choice(["name", "prefix", "type", "link", "magic", "number", "checksum"])
    if field in ("name", "prefix", "link"):
        offset, width = {"name": (0, 100), "prefix": (345, 155), "link": (157, 100)}[field]
        value = b"/".join(r.choice(PATH_PARTS) for _ in range(r.randint(1, 4)))
        if r.random() < 0.25:  # a name that climbs, as far as the field holds
            value = b"../" * r.randint(1, width // 3) + r.choice([b"esc", b"esc/", value])
        elif r.random() < 0.2:
            value = (value + b"a" * width)[:width]  # fills the field: no terminating zero
        data[h + offset:h + offset + width] = (value + b"\0" * width)[:width]
    elif field == "type":
        data[h + 156] = r.choice(b"0123456789LKxgA\0 ") if r.random() < 0.8 else r.randrange(256)
    elif field == "magic":
        data[h + 257:h + 265] = r.choice([b"ustar\x0000", b"ustar  \0", bytes(r.randrange(256) for _ in range(8))])
    elif field == "number":  # mode, owner, group or time
        offset, width = r.choice([(100, 8), (108, 8), (116, 8), (136, 12)])
        data[h + offset:h + offset + width] = bytes(r.randrange(256) for _ in range(width))
    else:
        data[h + 148:h + 156] = bytes(r.randrange(256) for _ in range(8))
        return
    if r.random() < 0.85:
        fix_tar_checksum(data, h)


def tar_size_extreme(r, data, ctx):
    headers = tar_headers(data)
    if not headers:
        return truncate(r, data, ctx)
    h = r.choice(headers)
    data_length = len(data) - h - 512
    data[h + 124:h + 136] = r.choice(tar_size_extremes(data_length))
    if r.random() < 0.9:
        fix_tar_checksum(data, h)


def rewrite_xz_field(r, data, ctx):
    if len(data) < 12:
        return flip_bits(r, data, ctx)
    if r.random() < 0.4:  # stream flags: the check type
        data[7] = r.choice([0, 1, 4, 10, r.randrange(16)])
        if r.random() < 0.1:
            data[6] = r.randrange(256)
        if r.random() < 0.85:
            data[8:12] = crc32le(data[6:8])
        return
    size, filters = xz_block_filters(data)
    if not filters or 12 + size > len(data):
        return flip_bits(r, data, ctx)
    id_at, props_at, props_size = r.choice(filters)
    if props_size == 1 and props_at < len(data) and r.random() < 0.6:
        data[props_at] = r.choice(list(range(41)) + [41, 0xFF])  # the LZMA2 dictionary size
    elif id_at < len(data):
        data[id_at] = r.choice([0x21, 0x03, 0x04, 0x07, 0x08, 0x09, 0x01, r.randrange(0x80)])
    if r.random() < 0.85:
        data[12 + size - 4:12 + size] = crc32le(data[12:12 + size - 4])


def xz_size_extreme(r, data, ctx):
    """The footer's backward size, with its CRC fixed."""
    if len(data) < 24:
        return truncate(r, data, ctx)
    data[-8:-4] = r.choice([0, 1, 2**31 - 1, 2**32 - 1, r.randrange(2**32)]).to_bytes(4, "little")
    data[-12:-8] = crc32le(data[-8:-2])


def text_lines(data):
    return bytes(data).split(b"\n")


def rewrite_text_field(r, data, ctx):
    if ctx.target == "cmdline":
        return insert_bytes(r, data, ctx)
    lines = text_lines(data)
    lines[r.randrange(len(lines))] = r.choice(TEXT_LINES[ctx.target]) + (b"\r" if r.random() < 0.5 else b"")
    data[:] = b"\n".join(lines)


def text_size_extreme(r, data, ctx):
    if ctx.target == "cmdline":
        data[:] = (bytes(data) + (" " * r.choice([1, 1000, 40000])).encode("utf-16-le"))
        return
    runs, at = [], 0
    while at < len(data):
        if chr(data[at]).isdigit():
            end = at
            while end < len(data) and chr(data[end]).isdigit():
                end += 1
            runs.append((at, end))
            at = end
        else:
            at += 1
    start, end = r.choice(runs) if runs else (r.randint(0, len(data)),) * 2
    data[start:end] = r.choice(NUMBER_EXTREMES)


MUTATIONS = {
    "tar": [flip_bits, insert_bytes, delete_bytes, truncate, splice, rewrite_tar_field, tar_size_extreme],
    "xz": [flip_bits, insert_bytes, delete_bytes, truncate, splice, rewrite_xz_field, xz_size_extreme],
    "text": [flip_bits, insert_bytes, delete_bytes, truncate, splice, rewrite_text_field, text_size_extreme],
}
# Format-aware rewrites are the ones that get past the checksums: pick them more often.
MUTATION_WEIGHTS = [2, 1, 1, 1, 1, 3, 2]


def mutate(r, seed, ctx, family):
    data = bytearray(seed)
    for _ in range(1 + (r.random() < 0.4) + (r.random() < 0.15)):
        r.choices(MUTATIONS[family], MUTATION_WEIGHTS)[0](r, data, ctx)
    return bytes(data)


# ---------------------------------------------------------------------------------------------
# Seeds: the real inputs of each reader.

def special_tar():
    """A small stream with what the fixtures lack: UTF-8 names, links, a FIFO, a long prefix."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        def add(name, type_=tarfile.REGTYPE, data=b"", link=""):
            info = tarfile.TarInfo(name)
            info.type, info.size, info.linkname, info.mtime = type_, len(data), link, 0
            tar.addfile(info, io.BytesIO(data) if data else None)
        add("Mod\u00e8les", tarfile.DIRTYPE)
        add("Mod\u00e8les/\u00dcbersicht.zqm", data=b"model\n")
        add("Pl\u00fcgins_\u03a9mega.zip", data=b"PK\3\4" + bytes(600))
        add("link_to_etc", tarfile.SYMTYPE, link="/etc/hostname")
        add("hard", tarfile.LNKTYPE, link="Pl\u00fcgins_\u03a9mega.zip")
        add("fifo", tarfile.FIFOTYPE)
        add("p" * 90 + "/" + "q" * 60 + "/" + "n" * 95, data=b"deep\n")
        add("empty.txt")
    return out.getvalue()


# Path shapes: a handful of names, so that entries meet one another.
SHAPE_NAMES = ["q", "Q", "sub", "f.txt"]
SHAPE_SEPARATORS = ["/", "/", "//", "/./", "///"]


def tar_entry(name, flag, data=b""):
    """One ustar entry: its header with a right checksum, then its data in whole blocks."""
    header = bytearray(512)
    raw = name.encode()[:100]
    header[0:len(raw)] = raw
    header[100:108] = b"0000644\0"
    header[108:116] = header[116:124] = b"0000000\0"
    header[124:136] = b"%011o\0" % len(data)
    header[136:148] = b"00000000000\0"
    header[156] = ord(flag)
    header[257:265] = b"ustar\x0000"
    fix_tar_checksum(header, 0)
    return bytes(header) + data + bytes(-len(data) % 512)


def path_shapes_tar(r):
    """A sound stream of a few entries over a handful of names: a file where a later folder entry
    goes, a folder where a file goes, "//" and "/./" in paths whose parents have entries before
    them, after them or none; folders as type "5" and as the older form, a file named with "/"."""
    stream = b""
    for _ in range(r.randint(2, 6)):
        parts = [r.choice(SHAPE_NAMES) for _ in range(r.randint(1, 3))]
        path = ("./" if r.random() < 0.5 else "") + parts[0]
        for part in parts[1:]:
            path += r.choice(SHAPE_SEPARATORS) + part
        kind = r.choice(["folder", "folder", "file", "file", "older folder"])
        if kind == "file":
            stream += tar_entry(path, "0", b"%d\n" % len(stream))
        else:
            stream += tar_entry(path + r.choice(["/", "/", "//"]), "5" if kind == "folder" else "0")
    return stream + bytes(1024)


def packed_payload(build):
    """The tar stream that tools/pack-launcher writes into a ".dat" for a payload with non-ASCII names."""
    out = build / "fuzz" / "seeds"
    out.mkdir(parents=True, exist_ok=True)
    exe = out / "packed.exe"
    if not (out / "packed.dat").exists():
        subprocess.run([sys.executable, str(ROOT / "tools" / "pack-launcher"), "--launcher", str(build / "launcher.exe"),
                        "--payload", str(ROOT / "tests" / "tools" / "utf8_payload"), "--out", str(exe), "--dat"],
                       check=True, stdout=subprocess.DEVNULL)
    return (out / "packed.dat").read_bytes()


def without_dot_slash(stream):
    """The stream with the "./" that tar writes before every name taken off, so that the entries
    get past a reader that refuses "." components."""
    data = bytearray(stream)
    for h in tar_headers(data):
        # The prefix when there is one ("." or "./..."), else the name.
        offset, width = (345, 155) if data[h + 345] else (0, 100)
        name = bytes(data[h + offset:h + offset + width]).split(b"\0", 1)[0]
        if name == b"." or name.startswith(b"./"):
            data[h + offset:h + offset + width] = (name[2:] + bytes(width))[:width]
            fix_tar_checksum(data, h)
    return bytes(data)


def checked_tar_seeds(streams):
    """The streams, after the host's reader has read each one whose names it takes as tarfile
    does: a second opinion on the oracle."""
    for number, stream in enumerate(streams):
        names = [oracles.refused_entry(m.name) for m in tarfile.open(fileobj=io.BytesIO(stream))]
        if any(names):
            continue
        same, why = oracles.check_against_tarfile(stream)
        if not same:
            raise SystemExit("the host's tar reader and tarfile disagree on tar seed %d (%s)" % (number, why))
    return streams


def load_seeds(build):
    fixtures = build / "tests" / "payload_fixtures"
    # The archives of several blocks (8 KiB each, sizes in every header) go through the threaded
    # decoder; their mutations reach later block headers, the index and the blocks' sizes.
    isa_names = ["default", "crc32", "none", "arm", "second", "long_folder", "concat", "sha256", "x86",
                 "dict128", "noend", "cut", "blocks_default", "blocks_crc32", "blocks_none", "blocks_arm",
                 "blocks_sha256", "blocks_concat", "blocks_dict128", "blocks_dict256", "blocks_cut-block",
                 "blocks_corrupt-block"]
    isa = [(fixtures / (n + ".isa")).read_bytes() for n in isa_names]
    tar = [(fixtures / "tree.tar").read_bytes(), special_tar(), packed_payload(build)]
    for name in ["second", "long_folder"]:
        tar.append(lzma.decompress((fixtures / (name + ".isa")).read_bytes()))
    tar += [without_dot_slash(t) for t in tar if without_dot_slash(t) != t]
    return {
        "tar": checked_tar_seeds(tar),
        "isa": isa,
        "info": [p.read_bytes() for p in [ROOT / "tests/whole_launch/fixtures/embedded_version.info",
                                          ROOT / "scripts/demo_sample/version.info",
                                          ROOT / "tests/tools/utf8_payload/version.info",
                                          SEEDS / "download_version.info"]],
        "size": [(SEEDS / "size").read_bytes()],
        "ini": [p.read_bytes() for p in [ROOT / "tests/whole_launch/fixtures/tamrix.ini",
                                         ROOT / "scripts/demo_sample/core/bin/win64/tamrix.ini",
                                         SEEDS / "tamrix_marked.ini"]],
        "state": [(SEEDS / name).read_bytes() for name in STATE_FILES],
        "cmdline": [line.encode("utf-16-le") for line in (SEEDS / "cmdline.txt").read_text("utf-8").splitlines()],
    }


XZ_CHECKS = {lzma.CHECK_CRC64: "crc64", lzma.CHECK_CRC32: "crc32", lzma.CHECK_NONE: "none",
             lzma.CHECK_SHA256: "sha256"}


def xz_in_blocks(data, check, filters, block_size):
    """An xz stream of blocks of block_size bytes, each header with its sizes, made by the host's
    xz (Python's lzma writes one block); the same for the same input."""
    options = ["--check=" + XZ_CHECKS[check], "--block-size=%d" % block_size]
    options += ["--arm" if f["id"] == lzma.FILTER_ARM else "--x86" for f in filters[:-1]]
    options.append("--lzma2=preset=0")
    return subprocess.run(["xz", "-T2", "-c", *options], input=data, stdout=subprocess.PIPE, check=True).stdout


def make_case(seed, index, seeds):
    """(target, param, input) of case index: depends on nothing but the seed and the index."""
    r = random.Random("%d:%d" % (seed, index))
    target = r.choices(list(TARGET_WEIGHTS), list(TARGET_WEIGHTS.values()))[0]
    param = 0
    if target in ("tar", "isa"):
        if r.random() < 0.3:
            param = r.choice(DEST_LENGTHS)
        if target == "tar":
            param |= r.randrange(4) << 16  # which names select the files
    if target == "tar":
        if r.random() < 0.25:
            # Made whole more often than damaged: what the shapes test is the folders.
            data = path_shapes_tar(r)
            if r.random() < 0.3:
                data = mutate(r, data, Context("tar", seeds["tar"]), "tar")
        else:
            data = mutate(r, r.choice(seeds["tar"]), Context("tar", seeds["tar"]), "tar")
    elif target == "isa":
        if r.random() < 0.4:
            data = mutate(r, r.choice(seeds["isa"]), Context("isa", seeds["isa"]), "xz")
        else:
            # A sound xz stream around a damaged tar stream, so that the tar reader behind the
            # decoder gets the damage.
            tar = mutate(r, r.choice(seeds["tar"]), Context("tar", seeds["tar"]), "tar")
            check = r.choice([lzma.CHECK_CRC64, lzma.CHECK_CRC32, lzma.CHECK_NONE, lzma.CHECK_SHA256])
            filters = [{"id": lzma.FILTER_LZMA2, "preset": 0}]
            if r.random() < 0.1:
                filters.insert(0, {"id": r.choice([lzma.FILTER_ARM, lzma.FILTER_X86])})
            if r.random() < 0.5:
                data = lzma.compress(tar, format=lzma.FORMAT_XZ, check=check, filters=filters)
            else:
                data = xz_in_blocks(tar, check, filters, r.choice([512, 4096, 16384]))
    elif target == "state":
        param = r.randrange(len(STATE_FILES))
        data = mutate(r, seeds["state"][param], Context("state", [seeds["state"][param]]), "text")
    else:
        data = mutate(r, r.choice(seeds[target]), Context(target, seeds[target]), "text")
    return target, param, data


# ---------------------------------------------------------------------------------------------
# The driver under Wine.

class Driver:
    def __init__(self, build, stderr_path):
        self.command = [str(build / "wine-run"), str(build / "bench" / "fuzz_driver.exe")]
        self.stderr = open(stderr_path, "ab")
        self.process = None
        self.buffer = b""

    def start(self):
        self.process = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.stderr, start_new_session=True)
        self.buffer = b""
        line = self._line(120)
        if line != b"@fuzz ready":
            self.kill()
            raise RuntimeError("the fuzz driver did not start: %r" % line)

    def _read_until(self, enough, timeout, waiting):
        """Reads the driver's output into the buffer until enough(buffer) holds: "ok", or
        "time-out", or "end" when its output ended. Calls waiting() every PROGRESS_SECONDS while
        there is nothing to read."""
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while not enough(self.buffer):
            left = deadline - time.monotonic()
            if left <= 0:
                return "time-out"
            if not select.select([fd], [], [], min(left, PROGRESS_SECONDS))[0]:
                waiting()
                continue
            chunk = os.read(fd, 65536)
            if not chunk:
                return "end"
            self.buffer += chunk
        return "ok"

    def _bytes(self, count, timeout, waiting):
        """The next count bytes of the driver's output, None on a time-out or at its end."""
        if self._read_until(lambda b: len(b) >= count, timeout, waiting) != "ok":
            return None
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _line(self, timeout, waiting=lambda: None):
        """The next line of the driver, None on a time-out, b"" when its output ended."""
        state = self._read_until(lambda b: b"\n" in b, timeout, waiting)
        if state != "ok":
            return None if state == "time-out" else b""
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line

    def run(self, index, target, param, data, limit, waiting=lambda: None):
        """(kind, detail, what the case observed) of one case; starts a driver when none runs."""
        if self.process is None:
            self.start()
        stderr_at = self.stderr.tell()
        try:
            self.process.stdin.write(b"%d %s %d %d\n" % (index, target.encode(), param, len(data)) + data)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        seen = b""
        while True:
            line = self._line(limit, waiting)
            if line is None:
                self.kill()
                return "hang", "no answer within %g s" % limit, b""
            if line == b"":
                code = self.process.wait()
                self.process = None
                return "crash", "driver ended with exit code %d%s" % (code, self._stderr_since(stderr_at)), b""
            if line.startswith(b"@seen %d " % index):
                seen = self._bytes(int(line.split()[2]), limit, waiting)
                if seen is None:
                    self.kill()
                    return "hang", "no answer within %g s" % limit, b""
                continue
            if line.startswith(b"@fuzz %d " % index):
                parts = line.split(b" ", 3) + [b""]
                return parts[2].decode(), parts[3].decode("utf-8", "replace"), seen

    def _stderr_since(self, offset):
        self.stderr.flush()
        with open(self.stderr.name, "rb") as log:
            log.seek(offset)
            text = log.read()[-600:].decode("utf-8", "replace").strip()
        return (": " + " | ".join(text.splitlines()[-4:])) if text else ""

    def kill(self):
        if self.process is not None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
            self.process = None

    def stop(self):
        if self.process is not None:
            self.process.stdin.close()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                pass
            self.kill()


# ---------------------------------------------------------------------------------------------
# Findings and the run.

FINDINGS = ("crash", "hang", "escape", "unexpected")
# A finding is counted once a fresh driver has given it again: alone, or else after the cases
# that the first driver had run before it (at most this many of them).
REPLAYED_HISTORY = 1000
# After this many findings of one kind that came back alone, more of that kind (the same
# detail up to names and numbers) are counted without a replay of their own.
ENOUGH_REPLAYS = 20


def wide(hex_text):
    return "" if hex_text == "-" else bytes.fromhex(hex_text).decode("utf-16-le", "surrogatepass")


def parse_seen(seen):
    """The driver's observation: {key: [values]} and the listing of "D"/"F" lines."""
    fields, listing = {}, {}
    for line in seen.decode("ascii").splitlines():
        key, _, rest = line.partition(" ")
        if key == "D":
            listing[wide(rest)] = None
        elif key == "F":
            path, size, crc = rest.split()
            listing[wide(path)] = (int(size), int(crc, 16))
        else:
            fields.setdefault(key, []).append(rest)
    return fields, listing


def judge(target, data, kind, detail, seen):
    """The verdict after the host's oracles have looked at what the driver saw."""
    if kind != "ok" or not seen:
        return kind, detail
    fields, listing = parse_seen(seen)
    difference = None
    if target == "tar":
        difference = oracles.judge_untar(data, wide(fields["dest"][0]), [wide(n) for n in fields.get("select", [])],
                                         int(fields["result"][0]), int(fields["log"][0]), listing)
    elif target == "info":
        version, accepted = wide(fields["version"][0]), fields["accepted"][0] == "1"
        if accepted != oracles.usable_version(version):
            difference = "version %r %s, the plain-name rule %s it" % (
                version, "accepted" if accepted else "refused", "refuses" if accepted else "accepts")
        for name in map(wide, fields.get("refused", [])):
            # A set name is also the name of its ".isa" and ".tar" files (equally long).
            if not (oracles.refused_component(name) or oracles.refused_component(name + ".isa")):
                difference = "set name %r refused, the plain-name rule accepts it and its archive's" % name
    return ("unexpected", difference) if difference else (kind, detail)


def run_case(driver, index, case, limit, waiting=lambda: None):
    target, param, data = case
    kind, detail, seen = driver.run(index, target, param, data, limit, waiting)
    return judge(target, data, kind, detail, seen)


def replay(driver, cases, limit, waiting):
    """(kind, detail) of the last of the cases ((index, case) pairs), run after the others in a
    fresh driver."""
    try:
        for index, case in cases[:-1]:
            run_case(driver, index, case, limit, waiting)
        return run_case(driver, cases[-1][0], cases[-1][1], limit, waiting)
    finally:
        driver.stop()


def signature(target, kind, detail):
    return target, kind, re.sub(r"'[^']*'|\"[^\"]*\"|[0-9a-f]{8,}|\d+", "_", detail)[:120]


def save_reproducer(folder, target, param, data, seed, index, kind, detail):
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / ("%s-%s-s%d-c%d.case" % (kind, target, seed, index))
    header = "%s target=%s param=%d seed=%d case=%d finding=%s detail=%s\n" % (
        REPRODUCER_MAGIC.decode(), target, param, seed, index, kind, detail.replace("\n", " "))
    path.write_bytes(header.encode("utf-8", "replace") + data)
    return path


def read_reproducer(path):
    raw = Path(path).read_bytes()
    header, _, data = raw.partition(b"\n")
    if not header.startswith(REPRODUCER_MAGIC):
        raise SystemExit("%s is no reproducer of bench/fuzz/run" % path)
    fields = dict(f.split("=", 1) for f in header.decode("utf-8", "replace").split(" detail=")[0].split()[1:])
    return fields["target"], int(fields["param"]), data, int(fields["seed"]), int(fields["case"])


def summary(counts, cases, seconds):
    return "fuzz: cases %d, crashes %d, hangs %d, escapes %d, unexpected %d, not reproduced %d, seconds %d" % (
        cases, counts["crash"], counts["hang"], counts["escape"], counts["unexpected"], counts["unreproduced"],
        round(seconds))


def stop_on_term(signum, frame):
    raise KeyboardInterrupt


def main():
    # bench/fuzz/run passes an interruption on as SIGTERM: the run still ends with its summary.
    signal.signal(signal.SIGTERM, stop_on_term)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cases", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--replay", metavar="FILE", help="run the case saved in FILE once more")
    parser.add_argument("--first", type=int, default=0, help="index of the first case (to resume a run)")
    parser.add_argument("--targets", help="only these readers, comma-separated: " + ",".join(TARGET_WEIGHTS))
    parser.add_argument("--time-limit", type=float, default=10.0, help="seconds a case may take (default 10)")
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "mingw")
    args = parser.parse_args()

    out = args.build / "fuzz"
    out.mkdir(parents=True, exist_ok=True)
    driver = Driver(args.build, out / "driver-stderr.log")
    counts = dict.fromkeys(FINDINGS + ("unreproduced",), 0)
    start = time.monotonic()

    if args.replay:
        target, param, data, seed, index = read_reproducer(args.replay)
        kind, detail = run_case(driver, index, (target, param, data), args.time_limit)
        driver.stop()
        print("fuzz: replay of %s (%s, case %d of seed %d): %s %s" % (args.replay, target, index, seed, kind, detail))
        if kind in counts:
            counts[kind] += 1
        print(summary(counts, 1, time.monotonic() - start))
        return 1 if kind != "ok" else 0

    seeds = load_seeds(args.build)
    if args.targets:
        wanted = args.targets.split(",")
        unknown = set(wanted) - set(TARGET_WEIGHTS)
        if unknown:
            raise SystemExit("unknown targets: " + ", ".join(sorted(unknown)))
        for name in list(TARGET_WEIGHTS):
            if name not in wanted:
                del TARGET_WEIGHTS[name]
    saved = 0
    done = 0
    outcomes = {}
    came_back = {}
    last_progress = start

    def progress():
        nonlocal last_progress
        now = time.monotonic()
        if now - last_progress >= PROGRESS_SECONDS:
            last_progress = now
            print("fuzz: progress %d of %d cases, %d crashes, %d hangs, %d escapes, %d unexpected, "
                  "%d not reproduced, %d s, %.0f cases/s" % (
                      done, args.cases, counts["crash"], counts["hang"], counts["escape"], counts["unexpected"],
                      counts["unreproduced"], now - start, done / (now - start)), flush=True)

    def confirm(index, case, kind, detail, history):
        """How the finding came back in a fresh driver: a text, or None when it did not."""
        key = signature(case[0], kind, detail)
        if came_back.get(key, 0) >= ENOUGH_REPLAYS:
            return "not replayed (%d like it came back alone)" % ENOUGH_REPLAYS
        # One driver at a time: a second one would see the first one's folders come and go.
        driver.stop()
        fresh = Driver(args.build, out / "driver-stderr.log")
        if replay(fresh, [(index, case)], args.time_limit, progress)[0] == kind:
            came_back[key] = came_back.get(key, 0) + 1
            return "came back alone"
        before = [(i, make_case(args.seed, i, seeds)) for i in history[-REPLAYED_HISTORY:]]
        if before and replay(fresh, before + [(index, case)], args.time_limit, progress)[0] == kind:
            return "came back after the %d cases before it" % len(before)
        return None

    try:
        history = []  # the cases that the running driver has had, but the last
        for index in range(args.first, args.first + args.cases):
            case = make_case(args.seed, index, seeds)
            if driver.process is None:
                history = []
            # A case that takes long (up to a hang) still gets progress lines.
            kind, detail = run_case(driver, index, case, args.time_limit, progress)
            done += 1
            target, param, data = case
            if kind == "ok":
                outcomes[(target, detail)] = outcomes.get((target, detail), 0) + 1
                history.append(index)
            else:
                how = confirm(index, case, kind, detail, history)
                saved_as = kind if how else "unreproduced-" + kind
                counts[kind if how else "unreproduced"] += 1
                where = "not saved (more than %d findings)" % MAX_SAVED
                if saved < MAX_SAVED:
                    where = str(save_reproducer(out, target, param, data, args.seed, index, saved_as, detail))
                    saved += 1
                print("fuzz: %s in %s, case %d: %s; %s; %s" % (
                    kind, target, index, detail, how or "did not come back in a fresh driver", where), flush=True)
            progress()
    except KeyboardInterrupt:
        print("fuzz: interrupted", flush=True)
    finally:
        driver.stop()
    # Which ways the sound cases went: a reader that only ever refuses was not fuzzed deeply.
    for target in TARGET_WEIGHTS:
        ways = sorted((n, way) for (t, way), n in outcomes.items() if t == target)
        if ways:
            print("fuzz: %s: %s" % (target, ", ".join("%s %d" % (way, n) for n, way in reversed(ways))))
    print(summary(counts, done, time.monotonic() - start), flush=True)
    return 1 if any(counts[k] for k in FINDINGS + ("unreproduced",)) else 0


if __name__ == "__main__":
    sys.exit(main())
