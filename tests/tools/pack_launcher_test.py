#!/usr/bin/env python3
"""Host-side tests of tools/pack-launcher: layout of the packed file, the ".dat" switch and
the failures that must leave nothing behind."""

import importlib.machinery
import importlib.util
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKER = os.path.join(ROOT, "tools", "pack-launcher")


def load_packer():
    loader = importlib.machinery.SourceFileLoader("pack_launcher", PACKER)
    spec = importlib.util.spec_from_loader("pack_launcher", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


packer = load_packer()
# The marker as the launcher's header defines it, unmasked by the packer's own reader.
MARKER = packer.read_marker(packer.MARKER_HEADER)


def run(*args):
    return subprocess.run([sys.executable, PACKER, *args], capture_output=True, text=True)


class PackLauncherTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.launcher = os.path.join(self.dir, "in.exe")
        with open(self.launcher, "wb") as f:
            f.write(b"MZ" + bytes(range(256)) * 20)
        self.payload = os.path.join(self.dir, "payload")
        self.files = {
            "version.info": b"v1\n",
            "b/z.txt": b"z" * 1000,
            "b/a.bin": bytes(range(256)),
            "a/empty": b"",
            "deep/" + "d" * 60 + "/" + "e" * 60 + "/name.txt": b"deep",
        }
        for rel, data in self.files.items():
            path = os.path.join(self.payload, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        self.image = open(self.launcher, "rb").read()

    def tearDown(self):
        self.tmp.cleanup()

    def listing(self):
        return sorted(os.listdir(self.dir))

    def check_tar(self, stream):
        self.assertEqual(len(stream) % 512, 0)
        self.assertEqual(stream[-1024:], bytes(1024))
        with tarfile.open(fileobj=io.BytesIO(stream), format=tarfile.USTAR_FORMAT) as tar:
            members = tar.getmembers()
            names = [m.name + ("/" if m.isdir() else "") for m in members]
            folders = sorted({"/".join(r.split("/")[:i]) + "/" for r in self.files for i in range(1, r.count("/") + 1)})
            self.assertEqual(sorted(names), sorted(folders + list(self.files)))
            for m in members:
                if m.isfile():
                    self.assertEqual(tar.extractfile(m).read(), self.files[m.name])
        # Sorted order: each folder's entries follow it, sorted by name.
        self.assertEqual([n for n in names if n.startswith("b/")], ["b/", "b/a.bin", "b/z.txt"])
        self.assertLess(names.index("a/"), names.index("b/"))

    def test_payload_follows_the_image_behind_marker_and_word_zero(self):
        out = os.path.join(self.dir, "out.exe")
        result = run("--launcher", self.launcher, "--payload", self.payload, "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        data = open(out, "rb").read()
        self.assertEqual(data[: len(self.image)], self.image)
        self.assertEqual(data[len(self.image): len(self.image) + 16], MARKER)
        self.assertEqual(data[len(self.image) + 16: len(self.image) + 24], bytes(8))
        self.check_tar(data[len(self.image) + 24:])
        self.assertEqual(data.count(MARKER), 1)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "out.dat")))

    def test_dat_switch_puts_the_stream_into_the_sibling_file(self):
        folder = os.path.join(self.dir, "build.2")
        os.mkdir(folder)
        out = os.path.join(folder, "launcher")
        result = run("--launcher", self.launcher, "--payload", self.payload, "--out", out, "--dat")
        self.assertEqual(result.returncode, 0, result.stderr)
        data = open(out, "rb").read()
        self.assertEqual(data, self.image + MARKER + (0xFFFFFFFFFFFFFF01).to_bytes(8, "little"))
        # The last "." of the whole path counts, also inside a folder name.
        self.check_tar(open(os.path.join(self.dir, "build.dat"), "rb").read())

    def test_failures_exit_non_zero_and_leave_nothing(self):
        too_long_name = os.path.join(self.dir, "long")
        os.makedirs(too_long_name)
        open(os.path.join(too_long_name, "n" * 101), "wb").close()
        too_long_path = os.path.join(self.dir, "longpath")
        os.makedirs(os.path.join(too_long_path, "p" * 160))
        broken = os.path.join(self.dir, "broken")
        os.makedirs(broken)
        os.symlink(os.path.join(self.dir, "nowhere"), os.path.join(broken, "dangling"))
        looped = os.path.join(self.dir, "looped")
        os.makedirs(os.path.join(looped, "sub"))
        os.symlink(looped, os.path.join(looped, "sub", "back"))
        cases = {
            "folder link loop": ["--launcher", self.launcher, "--payload", looped],
            "missing launcher": ["--launcher", os.path.join(self.dir, "nope.exe"), "--payload", self.payload],
            "missing payload": ["--launcher", self.launcher, "--payload", os.path.join(self.dir, "nope")],
            "name over 100 bytes": ["--launcher", self.launcher, "--payload", too_long_name],
            "prefix over 155 bytes": ["--launcher", self.launcher, "--payload", too_long_path],
            "unreadable entry": ["--launcher", self.launcher, "--payload", broken],
        }
        before = self.listing()
        for what, args in cases.items():
            for extra in ([], ["--dat"]):
                with self.subTest(what=what, dat=bool(extra)):
                    result = run(*args, "--out", os.path.join(self.dir, "out.exe"), *extra)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn("pack-launcher:", result.stderr)
                    self.assertEqual(self.listing(), before)

    def test_failure_keeps_an_earlier_output(self):
        out = os.path.join(self.dir, "out.exe")
        self.assertEqual(run("--launcher", self.launcher, "--payload", self.payload, "--out", out).returncode, 0)
        earlier = open(out, "rb").read()
        os.symlink(os.path.join(self.dir, "nowhere"), os.path.join(self.payload, "dangling"))
        self.assertNotEqual(run("--launcher", self.launcher, "--payload", self.payload, "--out", out).returncode, 0)
        self.assertEqual(open(out, "rb").read(), earlier)


if __name__ == "__main__":
    unittest.main()
