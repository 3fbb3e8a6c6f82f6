#!/usr/bin/env python3
"""Writes the benchmark's generated trees (deterministic, seeded).

    make_tree.py runtime DIR MEGABYTES   many files of mixed content, like an unpacked runtime
    make_tree.py payload DIR MEGABYTES   a few large files plus the small named entries
"""

import os
import random
import sys

WORDS = ("runtime solver mesh element boundary thermal stress module config version license "
         "library export import matrix vector node field value default").split()


def text_bytes(rng, size):
    out = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14))) + "\n"
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def binary_like(rng, size):
    """Code-like: stretches of random bytes between runs of zeros and repeated tables."""
    chunks = []
    total = 0
    while total < size:
        kind = rng.random()
        n = rng.randint(256, 16384)
        if kind < 0.45:
            chunk = rng.randbytes(n)
        elif kind < 0.65:
            chunk = bytes(n)
        else:
            chunk = (rng.randbytes(rng.randint(8, 64)) * (n // 8 + 1))[:n]
        chunks.append(chunk)
        total += n
    return b"".join(chunks)[:size]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def runtime_tree(root, megabytes):
    rng = random.Random(300)
    target = megabytes << 20
    total = 0
    index = 0
    while total < target:
        folder = f"plugins/p{index % 40:02d}/bin/win64" if index % 3 else f"resources/r{index % 25:02d}/data"
        kind = index % 5
        if kind == 0:
            size = rng.randint(200_000, 2_000_000)
            data, name = binary_like(rng, size), f"lib{index}.dll"
        elif kind == 1:
            size = rng.randint(2_000, 60_000)
            data, name = text_bytes(rng, size), f"file{index}.txt"
        elif kind == 2:
            size = rng.randint(50_000, 400_000)
            data, name = rng.randbytes(size), f"image{index}.png"
        elif kind == 3:
            size = rng.randint(100, 4_000)
            data, name = text_bytes(rng, size), f"settings{index}.ini"
        else:
            size = rng.randint(20_000, 300_000)
            data, name = binary_like(rng, size), f"module{index}.jar"
        write(os.path.join(root, *folder.split("/"), name), data)
        total += len(data)
        index += 1
    print(f"{index} files, {total >> 20} MiB")


def payload_tree(root, megabytes):
    rng = random.Random(1024)
    names = ["version.info", "license_runtime_en_US.txt", "Runtime_Library_Installer.exe"]
    for name in names:
        write(os.path.join(root, name), text_bytes(rng, 20_000))
    big = 64 << 20
    for i in range((megabytes << 20) // big):
        # The large archives sort after the small files and in between, as in a real payload.
        write(os.path.join(root, "data", "runtime", f"runtime_part{i:02d}.isa"), rng.randbytes(big))
    write(os.path.join(root, "zz_model.zqm"), text_bytes(rng, 50_000))


if __name__ == "__main__":
    {"runtime": runtime_tree, "payload": payload_tree}[sys.argv[1]](sys.argv[2], int(sys.argv[3]))
