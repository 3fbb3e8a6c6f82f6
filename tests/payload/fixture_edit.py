#!/usr/bin/env python3
"""Derives broken and unusual fixtures from real archives made by tar and xz.

    fixture_edit.py cut IN OUT          the first half of IN
    fixture_edit.py concat OUT IN...    the files one after the other
    fixture_edit.py strip-end IN OUT    a tar stream without its trailing zero blocks
    fixture_edit.py xz IN OUT ARGS...   IN compressed by xz with ARGS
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
    else:
        raise SystemExit(f"unknown mode {mode}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
