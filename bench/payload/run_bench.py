#!/usr/bin/env python3
"""Payload benchmark: unpacking a >= 300 MB runtime-like archive under Wine against the native
`xz -dc | tar -x` pipeline and `xz -dc > /dev/null`, selective extraction from a >= 1 GiB payload
against GNU tar, and the unpack's peak memory. Generated data stays under the build folder.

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
    archive = os.path.join(data, "runtime.isa")
    if not os.path.exists(archive):
        shutil.rmtree(runtime_tree, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_tree.py"), "runtime", runtime_tree, "320"], check=True)
        # xz's default preset, check and dictionary; -T0 only splits the stream into blocks.
        with open(archive + ".part", "wb") as out:
            tar = subprocess.Popen(["tar", "--format=ustar", "--sort=name", "-C", runtime_tree, "-cf", "-", "."],
                                   stdout=subprocess.PIPE)
            subprocess.run(["xz", "-T0", "-c"], stdin=tar.stdout, stdout=out, check=True)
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
    return archive, packed, os.path.join(data, "payload.dat")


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
    archive, packed, dat = prepare(data, bench_exe)
    dest = os.path.join(data, "dest")

    env = dict(os.environ, WINEPREFIX=os.path.join(build, "wineprefix"), WINEDEBUG="-all")
    # A persistent server, so that each start costs milliseconds; one already running is kept.
    started = subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode == 0
    try:
        timed([wine_run, bench_exe, "idle"], env=env)  # warm the prefix
        rows = {k: [] for k in ("wine_unpack", "wine_unpack_inner", "native_pipeline", "xz_to_null",
                                "wine_select", "wine_select_inner", "gnu_tar_select", "gnu_tar_select_noseek")}
        peaks = []
        idle = []
        for _ in range(args.rounds):
            fresh(dest)
            wall, out = timed(with_rss([wine_run, bench_exe, "unpack", win(data), "runtime.isa", win(dest)]), env=env)
            inner, ws_kib, rss_kib = parse(out)
            rows["wine_unpack"].append(wall)
            rows["wine_unpack_inner"].append(inner)
            peaks.append((ws_kib, rss_kib))
            fresh(dest)
            rows["native_pipeline"].append(timed(["sh", "-c", 'xz -dc "$0" | tar -xf - -C "$1"', archive, dest])[0])
            rows["xz_to_null"].append(timed(["sh", "-c", 'xz -dc "$0" > /dev/null', archive])[0])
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
    size = os.path.getsize(archive)
    print(f"archive {size / 1e6:.0f} MB compressed, payload {os.path.getsize(dat) / 2**30:.2f} GiB, "
          f"{args.rounds} rounds, medians in seconds")
    for k, v in med.items():
        print(f"  {k:20s} {v:8.3f}   (all: {', '.join(f'{x:.3f}' for x in rows[k])})")
    print(f"  unpack / native pipeline   {med['wine_unpack'] / med['native_pipeline']:.2f} "
          f"(inner time {med['wine_unpack_inner'] / med['native_pipeline']:.2f})")
    print(f"  unpack / xz to /dev/null   {med['wine_unpack'] / med['xz_to_null']:.2f}")
    print(f"  selective / GNU tar        {med['wine_select'] / med['gnu_tar_select']:.3f} "
          f"(inner time {med['wine_select_inner'] / med['gnu_tar_select']:.3f})")
    print(f"  selective / GNU tar --no-seek {med['wine_select'] / med['gnu_tar_select_noseek']:.3f} "
          f"(inner time {med['wine_select_inner'] / med['gnu_tar_select_noseek']:.3f})")
    ws = statistics.median(p[0] for p in peaks) - statistics.median(i[0] for i in idle)
    rss = statistics.median(p[1] for p in peaks) - statistics.median(i[1] for i in idle)
    print(f"  peak memory above idle: working set {ws / 1024:.1f} MiB, max RSS {rss / 1024:.1f} MiB "
          f"(goal: dictionary 8 MiB + 16 MiB = 24 MiB)")

if __name__ == "__main__":
    main()
