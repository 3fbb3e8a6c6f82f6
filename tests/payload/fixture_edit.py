#!/usr/bin/env python3
"""Derives broken and unusual fixtures from real archives made by tar and xz.

    fixture_edit.py cut IN OUT          the first half of IN
    fixture_edit.py concat OUT IN...    the files one after the other
    fixture_edit.py strip-end IN OUT    a tar stream without its trailing zero blocks
    fixture_edit.py xz IN OUT ARGS...   IN compressed by xz with ARGS
    fixture_edit.py bad-check IN OUT    a one-stream, one-block xz file with its block's check
                                        value changed (the data stays intact)
"""

import os
import subprocess
import sys


def write(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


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
    else:
        raise SystemExit(f"unknown mode {mode}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
