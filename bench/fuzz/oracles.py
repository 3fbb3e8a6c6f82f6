"""The host's own answers for the fuzz run (bench/fuzz/fuzz.py): what `untar` must give and
write for a stream, and whether a version line may name a folder. Both follow the launcher's
documented rules (the tar reader's description and src/payload/tar_reader.h, the plain names of
src/core/plain_name.h, whose lists are read from that header), not its code.

Python's tarfile is no such reader: it accepts a checksum summed over signed bytes, refuses an
octal field with other bytes in it, reads base-256 numbers over eleven bytes and negative ones,
and applies the "L", "K", "x" and "g" extension headers, where the launcher's rules differ. It
serves as a second opinion on the sound seed streams instead (check_against_tarfile).
"""

import io
import re
import tarfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PLAIN_NAME_HEADER = ROOT / "src" / "core" / "plain_name.h"

BLOCK = 512
MAX_OUTPUT_PATH = 255
# The host's file system, below Wine: one name is at most 255 bytes, of UTF-8.
HOST_NAME_BYTES = 255
# No stream of the run holds this much data: a size above it can only end the reading, and the
# description leaves open whether the reader refuses it before acting on its entry.
IMPOSSIBLE_SIZE = 2**62


# ---------------------------------------------------------------------------------------------
# Plain names, from the header's two lists.

def _wide_literal(text):
    """The characters of a C++ wide string literal's body (escapes \\", \\\\ and \\uXXXX)."""
    def escape(match):
        code = match.group(1)
        if code[0] == "u":
            return chr(int(code[1:], 16))
        if code in ('"', "\\"):
            return code
        raise ValueError("escape \\%s in %s" % (code, PLAIN_NAME_HEADER))
    return re.sub(r"\\(u[0-9A-Fa-f]{4}|.)", escape, text)


def _plain_name_lists(header):
    text = header.read_text("utf-8")
    literal = r'L"((?:[^"\\]|\\.)*)"'
    forbidden = re.search(r"plainNameForbiddenCharacters\s*=\s*" + literal, text)
    devices = re.search(r"reservedDeviceNames\s*=\s*\{([^}]*)\}", text)
    if not forbidden or not devices:
        raise SystemExit("cannot read the lists of plain names from %s" % header)
    names = [_wide_literal(n) for n in re.findall(literal, devices.group(1))]
    return set(_wide_literal(forbidden.group(1))), {_ascii_upper(n) for n in names}


def _ascii_upper(text):
    # The system matches device names in either case of the letters A to Z only.
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)


FORBIDDEN_CHARACTERS, DEVICE_NAMES = _plain_name_lists(PLAIN_NAME_HEADER)


def refused_component(component):
    """True when a name (one component of a path) is not a plain name: the rule of the tar
    reader's entry components and of the version line. Empty components of an entry path are
    not judged here (see refused_entry)."""
    if component in ("", ".", ".."):
        return True
    if len(component.encode("utf-16-le", "surrogatepass")) // 2 > 255:
        return True
    if component[-1] in ". ":
        return True
    if any(ord(c) < 0x20 or c in FORBIDDEN_CHARACTERS for c in component):
        return True
    stem = component.split(".", 1)[0].rstrip(" ")
    return _ascii_upper(stem) in DEVICE_NAMES


def refused_entry(entry):
    """An entry path that the reader must not write: absolute (a leading "/"), or with a refused
    component. Empty and "." components ("./a" as tar writes every name, "a//b", a folder's
    trailing "/") name no file and pass, as they always have."""
    return entry.startswith("/") or any(refused_component(c) for c in entry.split("/") if c not in ("", "."))


# What the reader does beside the component rule: a refusal, a selected regular file that
# cannot be created, and a folder entry (or a selected file named like a folder) that is not
# there as a folder once it was made, end the reading with 1 and a log line.
REFUSAL_IS_LOGGED = True
UNCREATABLE_FILE_ENDS_READING = True
UNMADE_FOLDER_ENDS_READING = True


def usable_version(version):
    """The version line names one folder: a plain name, and no "=" (compactPath.ini splits its
    lines at the first one)."""
    return not refused_component(version) and "=" not in version


# ---------------------------------------------------------------------------------------------
# The destination as the system sees it.

def utf16_length(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


def _simple_upper(c):
    # Unicode's simple upper case: the full one when that is one character, else the title case
    # when that is one (a Greek letter with a subscript iota), else none. Surrogate pairs (beyond
    # the Basic Multilingual Plane) have no case in the system's table.
    if ord(c) > 0xFFFF:
        return c
    return next((m for m in (c.upper(), c.title()) if len(m) == 1), c)


def _fold(name):
    # The system compares names without regard to case, one UTF-16 unit at a time.
    return "".join(map(_simple_upper, name))


def _components(entry):
    """The folders of an entry path as the system resolves it below the destination: "/" is a
    separator, empty and "." segments drop out (two separators are one), ".." goes up one, a
    segment ending in one dot loses it and the last one its trailing dots and blanks. None when
    it climbs above."""
    segments = entry.split("/")
    out = []
    for at, segment in enumerate(segments):
        if at == len(segments) - 1:
            segment = segment.rstrip(". ") if segment not in (".", "..") else segment
        elif segment.endswith(".") and segment not in (".", ".."):
            segment = segment[:-1]
        if segment in ("", "."):
            continue
        if segment == "..":
            if not out:
                return None
            out.pop()
        else:
            out.append(segment)
    return out


class Destination:
    """The destination folder's tree: each path under the names it was created with."""

    def __init__(self):
        self.nodes = {}  # folded path (tuple) -> [path as created (tuple), bytes or None for a folder]

    def _is_folder(self, key):
        return key == () or (key in self.nodes and self.nodes[key][1] is None)

    def _place(self, entry):
        parts = _components(entry)
        if not parts:
            return None
        key = tuple(_fold(p) for p in parts)
        if not self._is_folder(key[:-1]):
            return None
        return parts, key

    def _new(self, parts, key, content):
        if len(parts[-1].encode("utf-8", "surrogatepass")) > HOST_NAME_BYTES:
            return False
        parent = self.nodes[key[:-1]][0] if key[:-1] else ()
        self.nodes[key] = [parent + (parts[-1],), content]
        return True

    def is_folder(self, entry):
        """The entry's path names a folder: the destination itself, or one made."""
        parts = _components(entry)
        if parts is None:
            return False
        return self._is_folder(tuple(_fold(p) for p in parts))

    def make_folder(self, entry):
        """CreateDirectoryW: False when the folder is there already or its parent is not."""
        place = self._place(entry)
        if place is None or place[1] in self.nodes:
            return False
        return self._new(place[0], place[1], None)

    def open_file(self, entry):
        """Creating the file for writing (truncating one that is there): its key, or None."""
        if entry.endswith("/"):
            return None
        place = self._place(entry)
        if place is None:
            return None
        parts, key = place
        if key in self.nodes:
            if self.nodes[key][1] is None:
                return None
            self.nodes[key][1] = bytearray()
            return key
        return key if self._new(parts, key, bytearray()) else None

    def append(self, key, data):
        self.nodes[key][1] += data

    def listing(self):
        """{path with "\\" separators: None for a folder, (size, crc32) for a file}"""
        return {"\\".join(path): None if data is None else (len(data), zlib.crc32(bytes(data)))
                for path, data in self.nodes.values()}


def _with_parents(tree, entry, make):
    """The reader's retry: when make fails and the path holds a "/", the folders before its last
    "/" are made (createDirectoryRecursive) and make runs once more."""
    result = make(entry)
    if result or "/" not in entry:
        return result
    _make_folders(tree, entry[:entry.rindex("/")])
    return make(entry)


def _made_folder(tree, entry):
    """A folder entry: made with its parents' retry; true when it is there as a folder then,
    made or there already (or when an unmade folder does not end the reading)."""
    _with_parents(tree, entry, tree.make_folder)
    return tree.is_folder(entry) or not UNMADE_FOLDER_ENDS_READING


def _make_folders(tree, entry):
    if entry.endswith("/"):
        entry = entry[:-1]
    if tree.make_folder(entry) or "/" not in entry:
        return
    _make_folders(tree, entry[:entry.rindex("/")])
    tree.make_folder(entry)


# ---------------------------------------------------------------------------------------------
# The tar reader.

def parse_octal(field):
    """Leading bytes other than "0" to "7" are skipped, then octal digits are taken up to the
    next other byte; no digit gives 0."""
    at = 0
    while at < len(field) and not 0x30 <= field[at] <= 0x37:
        at += 1
    value = 0
    while at < len(field) and 0x30 <= field[at] <= 0x37:
        value = value * 8 + field[at] - 0x30
        at += 1
    return value


def _field_text(field):
    """A name field up to its first zero byte: UTF-8 when it is well-formed UTF-8, otherwise one
    character per byte (each field on its own)."""
    raw = bytes(field).split(b"\0", 1)[0]
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


class Outcome:
    def __init__(self, result, destination, why, needs_log=False):
        self.result, self.why, self.needs_log = result, why, needs_log
        self.listing = destination.listing()


def predict_untar(data, dest, names):
    """Every outcome that the documented rules allow for untar(data, dest, names): a list of
    Outcome (more than one where the rules leave a choice)."""
    tree = Destination()
    if utf16_length(dest) + 1 >= MAX_OUTPUT_PATH:
        return [Outcome(1, tree, "the destination leaves no room", needs_log=True)]
    outcomes = []
    at = 0
    while True:
        header = data[at:at + BLOCK]
        at += BLOCK
        if len(header) < BLOCK:
            return outcomes + [Outcome(1, tree, "short header")]
        if not any(header):
            return outcomes + [Outcome(0, tree, "end block")]
        checksum = sum(header[:148]) + 8 * 0x20 + sum(header[156:])
        if checksum % 2**32 != parse_octal(header[148:156]) % 2**32:
            return outcomes + [Outcome(1, tree, "checksum")]

        prefix = _field_text(header[345:500])
        entry = prefix + ("/" if prefix else "") + _field_text(header[0:100])
        path = dest + "\\" + entry
        size = int.from_bytes(header[128:136], "big") if header[124] == 0x80 else parse_octal(header[124:136])
        flag = header[156:157]
        regular = flag not in (b"1", b"2", b"3", b"4", b"5", b"6")
        selected = regular and (not names or any(n in path for n in names))
        acted_on = flag == b"5" or selected

        if refused_entry(entry):
            why = "refused entry %r" % entry
            if acted_on:
                return outcomes + [Outcome(1, tree, why, needs_log=REFUSAL_IS_LOGGED and size <= IMPOSSIBLE_SIZE)]
            # An entry that is passed over may be refused as well.
            outcomes.append(Outcome(1, tree, why))
        if size > IMPOSSIBLE_SIZE:
            outcomes.append(Outcome(1, tree, "impossible size %d" % size))

        if flag == b"5":
            if entry.endswith("/"):
                entry, path = entry[:-1], path[:-1]
            if utf16_length(path) <= MAX_OUTPUT_PATH and not _made_folder(tree, entry):
                return outcomes + [Outcome(1, tree, "folder %r not made" % entry, needs_log=True)]
            continue
        if not selected:
            at += (size + BLOCK - 1) // BLOCK * BLOCK
            continue
        if utf16_length(path) > MAX_OUTPUT_PATH:
            return outcomes + [Outcome(1, tree, "too long %r" % entry, needs_log=True)]
        if entry.endswith("/"):
            # A folder written as a file whose name ends in "/": the folder is made, no file.
            if not _made_folder(tree, entry[:-1]):
                return outcomes + [Outcome(1, tree, "folder %r not made" % entry[:-1], needs_log=True)]
            at += (size + BLOCK - 1) // BLOCK * BLOCK
            continue
        key = _with_parents(tree, entry, tree.open_file)
        if key is None:
            if UNCREATABLE_FILE_ENDS_READING:
                return outcomes + [Outcome(1, tree, "cannot create %r" % entry, needs_log=True)]
            at += (size + BLOCK - 1) // BLOCK * BLOCK
            continue
        while size > 0:
            block = data[at:at + BLOCK]
            at += BLOCK
            if len(block) < BLOCK:
                return outcomes + [Outcome(1, tree, "short data of %r" % entry)]
            tree.append(key, block[:min(size, BLOCK)])
            size -= min(size, BLOCK)


def judge_untar(data, dest, names, result, logged, listing):
    """None when what untar gave (its result, the number of lines it logged, the listing of the
    destination) is one of the predicted outcomes, else what differs."""
    def matches(o):
        return o.result == result and o.listing == listing and (logged > 0 or not o.needs_log)

    outcomes = predict_untar(data, dest, names)
    if any(matches(o) for o in outcomes):
        return None
    # The closest prediction names the difference.
    best = min(outcomes, key=lambda o: (o.result != result, o.listing != listing))
    if best.result != result:
        return "untar gave %d, predicted %d (%s)" % (result, best.result, best.why)
    if best.listing != listing:
        extra = sorted(set(listing) - set(best.listing))
        missing = sorted(set(best.listing) - set(listing))
        differing = sorted(p for p in set(listing) & set(best.listing) if listing[p] != best.listing[p])
        return "wrote other files than predicted (%s): unexpected %s, missing %s, other bytes %s" % (
            best.why, extra[:3], missing[:3], differing[:3])
    return "no log line for: %s" % best.why


def check_against_tarfile(stream):
    """For a sound stream, predict_untar (every entry, the shortest destination) writes the regular
    files that tarfile lists, with their bytes, and the folders it lists."""
    tree = {}
    with tarfile.open(fileobj=io.BytesIO(stream), format=tarfile.USTAR_FORMAT) as tar:
        for member in tar:
            parts = _components(member.name)
            if member.isdir() and parts:
                tree["\\".join(parts)] = None
            elif member.isreg():
                for depth in range(1, len(parts)):
                    tree.setdefault("\\".join(parts[:depth]), None)
                content = tar.extractfile(member).read()
                tree["\\".join(parts)] = (len(content), zlib.crc32(content))
    ours = predict_untar(stream, "C:", [])[-1]
    return ours.listing == tree and ours.result == 0, ours.why
