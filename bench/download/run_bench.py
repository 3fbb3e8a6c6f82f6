#!/usr/bin/env python3
"""Download benchmark: one archive of >= 200 MB from the HTTPS test server on the loopback
address, through the launcher's loop under Wine (the probe, the Windows curl.exe from the
prefix's system folder, the CryptoAPI SHA-256 check) against the host's curl (probe and
download) followed by sha256sum. Several rounds, medians and their ratio. Data and the server's
files stay under the build folder; the server runs only while the benchmark does.

    bench/download/run_bench.py [--build build/mingw] [--rounds 5] [--mb 256]
"""

import argparse
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
SERVER = os.path.join(ROOT, "tests", "support", "download_test_server.py")
# The payload benchmark's helpers for running programs under Wine and timing them.
sys.path.insert(0, os.path.join(HERE, "..", "payload"))
from run_bench import timed, win  # noqa: E402

VERSION = "bench"
NAME = "runtime_bench.isa"


def make_archive(folder, megabytes):
    """Random bytes (as incompressible as a real .isa), and their size and SHA-256."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, NAME)
    digest_file = path + ".sha256"
    if not (os.path.exists(path) and os.path.getsize(path) == megabytes << 20 and os.path.exists(digest_file)):
        digest = hashlib.sha256()
        with open(path + ".part", "wb") as out:
            for _ in range(megabytes):
                block = os.urandom(1 << 20)
                digest.update(block)
                out.write(block)
        os.replace(path + ".part", path)
        with open(digest_file, "w") as f:
            f.write(digest.hexdigest())
    with open(digest_file) as f:
        return path, os.path.getsize(path), f.read().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "mingw"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--mb", type=int, default=256)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bench_exe = os.path.join(build, "bench", "download_bench.exe")
    wine_run = os.path.join(build, "wine-run")
    if not os.path.exists(bench_exe):
        sys.exit(f"build download_bench first: cmake --build {build} --target download_bench")
    prefix = os.path.join(build, "wineprefix")
    system_curl = os.path.join(prefix, "drive_c", "windows", "system32", "curl.exe")
    built_curl = os.path.join(ROOT, "build", "deps", "curl", "bin", "curl.exe")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        sys.exit(f"no Wine prefix in {build}: run scripts/test once for that build folder")
    if os.path.exists(built_curl) and not os.path.exists(system_curl):
        shutil.copy(built_curl, system_curl)

    data = os.path.join(build, "bench", "download_data")
    server_dir = os.path.join(data, "server")
    served = os.path.join(server_dir, "www", "netinstall", "download", VERSION)
    # Kept outside the served tree, which the server empties when it starts.
    source, size, digest = make_archive(os.path.join(data, "archive"), args.mb)
    dest = os.path.join(data, "dest")

    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", CURL_CA_BUNDLE=win(os.path.join(server_dir, "ca.pem")))
    subprocess.run([sys.executable, SERVER, "start", "--dir", server_dir], check=True, stdout=subprocess.DEVNULL)
    started = subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode == 0
    try:
        os.makedirs(served, exist_ok=True)
        os.link(source, os.path.join(served, NAME))
        with open(os.path.join(served, "size"), "w") as f:
            f.write("bench\n")
        with open(os.path.join(server_dir, "port")) as f:
            port = int(f.read())
        base = f"https://localhost:{port}/netinstall/download/"
        url = base + VERSION + "/"
        ca = os.path.join(server_dir, "ca.pem")
        host_probe = ["curl", "-sS", "--cacert", ca, "-I", "-L", "-H", "X-Runtime: true", url + "{size}",
                      "-o", "/dev/null", "--fail"]
        host_get = ["curl", "-sS", "--cacert", ca, "-L", "-R", "-C", "-", "-H", "X-Runtime: true",
                    url + "{" + NAME + "}", "-o", os.path.join(dest, "#1"), "--fail"]
        wine_get = [wine_run, "curl.exe", "-sS", "-L", "-R", "-C", "-", "-H", "X-Runtime: true",
                    url + "{" + NAME + "}", "-o", win(os.path.join(dest, "#1")), "--fail"]
        rows = {k: [] for k in ("launcher_loop", "launcher_loop_inner", "host_curl_sha256sum",
                                "wine_curl_alone", "launcher_sha256_alone", "host_curl_alone", "sha256sum_alone")}
        timed([wine_run, "cmd", "/c", "exit", "0"], env=env)  # warm the prefix
        for _ in range(args.rounds):
            shutil.rmtree(dest, ignore_errors=True)
            os.makedirs(dest)
            wall, out = timed([wine_run, bench_exe, base, VERSION, NAME, win(dest), str(size), digest], env=env)
            rows["launcher_loop"].append(wall)
            rows["launcher_loop_inner"].append(float(re.search(r"ms=([\d.]+)", out).group(1)) / 1000)

            shutil.rmtree(dest, ignore_errors=True)
            os.makedirs(dest)
            start = time.perf_counter()
            timed(host_probe)
            timed(host_get)
            _, out = timed(["sha256sum", os.path.join(dest, NAME)])
            rows["host_curl_sha256sum"].append(time.perf_counter() - start)
            if out.split()[0] != digest:
                sys.exit("the host's download does not match")

            # The parts on their own: the same curl.exe under Wine without the launcher, the
            # launcher's checksum step, and the host's two tools.
            shutil.rmtree(dest, ignore_errors=True)
            os.makedirs(dest)
            rows["wine_curl_alone"].append(timed(wine_get, env=env)[0])
            _, out = timed([wine_run, bench_exe, "sha", win(os.path.join(dest, NAME))], env=env)
            rows["launcher_sha256_alone"].append(float(re.search(r"ms=([\d.]+)", out).group(1)) / 1000)
            shutil.rmtree(dest, ignore_errors=True)
            os.makedirs(dest)
            rows["host_curl_alone"].append(timed(host_get)[0])
            rows["sha256sum_alone"].append(timed(["sha256sum", os.path.join(dest, NAME)])[0])
    finally:
        if started:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([sys.executable, SERVER, "stop", "--dir", server_dir])
        shutil.rmtree(dest, ignore_errors=True)

    med = {k: statistics.median(v) for k, v in rows.items()}
    print(f"archive {size / 1e6:.0f} MB over HTTPS from the loopback server, {args.rounds} rounds, medians in seconds")
    for k, v in med.items():
        print(f"  {k:22s} {v:8.3f}   (all: {', '.join(f'{x:.3f}' for x in rows[k])})")
    print(f"  launcher loop / host curl + sha256sum   {med['launcher_loop'] / med['host_curl_sha256sum']:.2f} "
          f"(inner time {med['launcher_loop_inner'] / med['host_curl_sha256sum']:.2f}; goal: at most 1.2)")
    print(f"  Windows curl under Wine / host curl     {med['wine_curl_alone'] / med['host_curl_alone']:.2f}")
    own = med["launcher_loop"] - med["wine_curl_alone"]
    print(f"  launcher's own share (loop minus curl alone) {own:.3f} s; "
          f"its SHA-256 step / sha256sum {med['launcher_sha256_alone'] / med['sha256sum_alone']:.2f}")


if __name__ == "__main__":
    main()
