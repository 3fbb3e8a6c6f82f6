#!/usr/bin/env python3
"""Derives broken and unusual fixtures from real archives made by tar and xz.

    fixture_edit.py cut IN OUT          the first half of IN
    fixture_edit.py concat OUT IN...    the files one after the other
    fixture_edit.py strip-end IN OUT    a tar stream without its trailing zero blocks
    fixture_edit.py xz IN OUT ARGS...   IN compressed by xz with ARGS
    fixture_edit.py bad-check IN OUT    a one-stream xz file with its last block's check value
                                        changed (the data stays intact)
    fixture_edit.py set-dict IN OUT PROP  a one-stream xz file of several blocks with its last
                                        block's LZMA2 dictionary byte set to PROP (30: 128 MiB,
                                        31: 192 MiB, 32: 256 MiB), its header's CRC32 made anew;
                                        the data, made with a smaller dictionary, stays decodable
    fixture_edit.py corrupt-block IN OUT  its last block's compressed data with one byte changed
    fixture_edit.py cut-block IN OUT    cut in the middle of its last block's compressed data
"""

import os
import subprocess
import sys
import zlib


def write(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def vli(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        value |= (byte & 0x7F) << shift
        pos += 1
        if not byte & 0x80:
            return value, pos
        shift += 7


def last_block(data):
    """(header start, header size, data start, compressed size) of the first stream's last block,
    whose headers must give the compressed size (xz -T2 writes them)."""
    check_size = {0x00: 0, 0x01: 4, 0x04: 8, 0x0A: 32}[data[7] & 0x0F]
    pos, found = 12, None
    while data[pos] != 0:
        size = (data[pos] + 1) * 4
        flags = data[pos + 1]
        if not flags & 0x40:
            raise SystemExit("a block header without its compressed size")
        compressed, _ = vli(data, pos + 2)
        found = (pos, size, pos + size, compressed)
        pos += size + (compressed + 3) // 4 * 4 + check_size
    if found is None or found[0] == 12:
        raise SystemExit("not a stream of several blocks")
    return found


def main(mode, args):
    if mode == "cut":
        data = read(args[0])
        write(args[1], data[: len(data) // 2])
    elif mode == "concat":
        write(args[0], b"".join(read(p) for p in args[1:]))
    elif mode == "strip-end":
        data = read(args[0])
        end = len(data)
        while end >= 512 and data[end - 512:end] == bytes(512):
            end -= 512
        write(args[1], data[:end])
    elif mode == "xz":
        write(args[1], subprocess.run(["xz", "-c", *args[2:], args[0]], check=True, stdout=subprocess.PIPE).stdout)
    elif mode == "bad-check":
        data = bytearray(read(args[0]))
        check_size = {0x01: 4, 0x04: 8, 0x0A: 32}[data[7] & 0x0F]
        # The footer's backward size gives the index start; the check ends just before it.
        backward = (int.from_bytes(data[-8:-4], "little") + 1) * 4
        index_start = len(data) - 12 - backward
        data[index_start - check_size] ^= 0x01
        write(args[1], bytes(data))
    elif mode == "set-dict":
        data = bytearray(read(args[0]))
        start, size, _, _ = last_block(data)
        flags = data[start + 1]
        pos = start + 2
        for present in (flags & 0x40, flags & 0x80):
            if present:
                _, pos = vli(data, pos)
        for _ in range((flags & 0x03) + 1):
            filter_id, pos = vli(data, pos)
            props_size, pos = vli(data, pos)
            if filter_id == 0x21:
                data[pos] = int(args[2])
            pos += props_size
        data[start + size - 4:start + size] = zlib.crc32(bytes(data[start:start + size - 4])).to_bytes(4, "little")
        write(args[1], bytes(data))
    elif mode == "corrupt-block":
        data = bytearray(read(args[0]))
        _, _, data_start, compressed = last_block(data)
        data[data_start + compressed // 2] ^= 0x55
        write(args[1], bytes(data))
    elif mode == "cut-block":
        data = read(args[0])
        _, _, data_start, compressed = last_block(data)
        write(args[1], data[:data_start + compressed // 2])
    else:
        raise SystemExit(f"unknown mode {mode}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
