#!/usr/bin/env python3
"""Payload benchmark: unpacking a >= 300 MB runtime-like archive under Wine, packed in many blocks
(`xz -T0`) and in one (`xz -T1`), against the native `xz -dc -T1 | tar -x` and `xz -dc -T0 | tar -x`
pipelines and `xz -dc > /dev/null`, selective extraction from a >= 1 GiB payload against GNU tar,
and the unpack's peak memory. Generated data stays under the build folder.

    bench/payload/run_bench.py [--build build/mingw] [--rounds 5]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
SELECTED = ["version.info", "license_runtime_en_US.txt", "Runtime_Library_Installer.exe", "zz_model.zqm"]


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def timed(command, **kwargs):
    # Output through a file, not a pipe: Wine's own services inherit the handles and would keep
    # a pipe open long after the program ends.
    with tempfile.TemporaryFile("w+") as out:
        start = time.perf_counter()
        code = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, **kwargs).returncode
        elapsed = time.perf_counter() - start
        out.seek(0)
        text = out.read()
    if code != 0:
        sys.exit(f"failed: {command}\n{text}")
    return elapsed, text


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run(["sync"])


def prepare(data, bench_exe):
    runtime_tree = os.path.join(data, "runtime_tree")
    archives = {}
    # xz's default preset, check and dictionary; -T0 splits the stream into blocks that a
    # threaded decoder can share out, -T1 writes one block.
    for name, threads in (("runtime.isa", "-T0"), ("runtime_single.isa", "-T1")):
        archive = os.path.join(data, name)
        archives[name] = archive
        if os.path.exists(archive):
            continue
        if not os.path.isdir(runtime_tree):
            subprocess.run([sys.executable, os.path.join(HERE, "make_tree.py"), "runtime", runtime_tree, "320"], check=True)
        with open(archive + ".part", "wb") as out:
            tar = subprocess.Popen(["tar", "--format=ustar", "--sort=name", "-C", runtime_tree, "-cf", "-", "."],
                                   stdout=subprocess.PIPE)
            subprocess.run(["xz", threads, "-c"], stdin=tar.stdout, stdout=out, check=True)
            if tar.wait() != 0:
                sys.exit("tar failed")
        os.replace(archive + ".part", archive)
    payload_tree = os.path.join(data, "payload_tree")
    packed = os.path.join(data, "payload.exe")
    if not os.path.exists(packed):
        shutil.rmtree(payload_tree, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_tree.py"), "payload", payload_tree, "1088"], check=True)
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "pack-launcher"), "--launcher", bench_exe,
                        "--payload", payload_tree, "--out", packed, "--dat"], check=True)
    return archives, packed, os.path.join(data, "payload.dat")


def parse(output):
    """(seconds inside the program, peak working set KiB, max RSS KiB of the Wine process)."""
    m = re.search(r"ms=([\d.]+) peak_ws_kib=(\d+)", output)
    rss = re.search(r"^maxrss_kib=(\d+)$", output, re.M)
    return float(m.group(1)) / 1000, int(m.group(2)), int(rss.group(1)) if rss else 0


def with_rss(command):
    # GNU time (Debian package "time") adds the Wine process's maximum resident set.
    return ["/usr/bin/time", "-f", "maxrss_kib=%M", *command] if os.path.exists("/usr/bin/time") else command


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "mingw"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bench_exe = os.path.join(build, "bench", "payload_bench.exe")
    wine_run = os.path.join(build, "wine-run")
    if not os.path.exists(bench_exe):
        sys.exit(f"build payload_bench first: cmake --build {build} --target payload_bench")
    data = os.path.join(build, "bench", "payload_data")
    os.makedirs(data, exist_ok=True)
    archives, packed, dat = prepare(data, bench_exe)
    dest = os.path.join(data, "dest")

    env = dict(os.environ, WINEPREFIX=os.path.join(build, "wineprefix"), WINEDEBUG="-all")
    # A persistent server, so that each start costs milliseconds; one already running is kept.
    started = subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode == 0
    try:
        timed([wine_run, bench_exe, "idle"], env=env)  # warm the prefix
        kinds = {"runtime.isa": "multi", "runtime_single.isa": "single"}
        rows = {}
        for kind in kinds.values():
            for k in ("wine_unpack", "wine_unpack_inner", "native_T1", "native_T0"):
                rows[f"{kind}_{k}"] = []
        for k in ("xz_to_null", "wine_select", "wine_select_inner", "gnu_tar_select", "gnu_tar_select_noseek"):
            rows[k] = []
        peaks = {kind: [] for kind in kinds.values()}
        idle = []
        for _ in range(args.rounds):
            for name, kind in kinds.items():
                archive = archives[name]
                fresh(dest)
                wall, out = timed(with_rss([wine_run, bench_exe, "unpack", win(data), name, win(dest)]), env=env)
                inner, ws_kib, rss_kib = parse(out)
                rows[f"{kind}_wine_unpack"].append(wall)
                rows[f"{kind}_wine_unpack_inner"].append(inner)
                peaks[kind].append((ws_kib, rss_kib))
                for threads in ("T1", "T0"):
                    fresh(dest)
                    rows[f"{kind}_native_{threads}"].append(
                        timed(["sh", "-c", f'xz -dc -{threads} "$0" | tar -xf - -C "$1"', archive, dest])[0])
            rows["xz_to_null"].append(timed(["sh", "-c", 'xz -dc -T1 "$0" > /dev/null', archives["runtime.isa"]])[0])
            _, out = timed(with_rss([wine_run, bench_exe, "idle"]), env=env)
            idle.append(parse(out)[1:])

            fresh(dest)
            wall, out = timed([wine_run, bench_exe, "extract", win(packed), win(dest), *SELECTED], env=env)
            rows["wine_select"].append(wall)
            rows["wine_select_inner"].append(parse(out)[0])
            fresh(dest)
            rows["gnu_tar_select"].append(timed(["tar", "-xf", dat, "-C", dest, *SELECTED])[0])
            fresh(dest)
            rows["gnu_tar_select_noseek"].append(timed(["tar", "--no-seek", "-xf", dat, "-C", dest, *SELECTED])[0])
    finally:
        if started:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(dest, ignore_errors=True)

    med = {k: statistics.median(v) for k, v in rows.items()}
    print(f"archives {os.path.getsize(archives['runtime.isa']) / 1e6:.0f} MB in many blocks, "
          f"{os.path.getsize(archives['runtime_single.isa']) / 1e6:.0f} MB in one, "
          f"payload {os.path.getsize(dat) / 2**30:.2f} GiB, {args.rounds} rounds, medians in seconds, "
          f"{os.cpu_count()} cores, load {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    for k, v in med.items():
        print(f"  {k:28s} {v:8.3f}   (all: {', '.join(f'{x:.3f}' for x in rows[k])})")
    for kind in kinds.values():
        unpack = med[f"{kind}_wine_unpack"]
        print(f"  {kind}: unpack / native -T1 pipeline {unpack / med[f'{kind}_native_T1']:.2f}, "
              f"/ native -T0 pipeline {unpack / med[f'{kind}_native_T0']:.2f} "
              f"(inner time {med[f'{kind}_wine_unpack_inner'] / med[f'{kind}_native_T1']:.2f}, "
              f"{med[f'{kind}_wine_unpack_inner'] / med[f'{kind}_native_T0']:.2f})")
    print(f"  selective / GNU tar        {med['wine_select'] / med['gnu_tar_select']:.3f} "
          f"(inner time {med['wine_select_inner'] / med['gnu_tar_select']:.3f})")
    print(f"  selective / GNU tar --no-seek {med['wine_select'] / med['gnu_tar_select_noseek']:.3f} "
          f"(inner time {med['wine_select_inner'] / med['gnu_tar_select_noseek']:.3f})")
    idle_ws = statistics.median(i[0] for i in idle)
    idle_rss = statistics.median(i[1] for i in idle)
    for kind in kinds.values():
        ws = statistics.median(p[0] for p in peaks[kind]) - idle_ws
        rss = statistics.median(p[1] for p in peaks[kind]) - idle_rss
        print(f"  {kind}: peak memory above idle: working set {ws / 1024:.1f} MiB, max RSS {rss / 1024:.1f} MiB")

if __name__ == "__main__":
    main()
