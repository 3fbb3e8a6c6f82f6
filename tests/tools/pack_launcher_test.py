#!/usr/bin/env python3
"""Host-side tests of tools/pack-launcher: layout of the packed file, the ".dat" switch, what it
refuses, and failures (refusals, write failures, a failed rename) that must leave nothing behind."""

import contextlib
import hashlib
import importlib.machinery
import importlib.util
import io
import os
import resource
import signal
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
# The marker and the search window as the launcher's headers define them.
MARKER = packer.read_marker(packer.MARKER_HEADER)
WINDOW = packer.read_search_window(packer.LOCATOR_HEADER)
RULES = packer.read_plain_name_rules(packer.PLAIN_NAME_HEADER)


def run(*args, file_size_limit=None):
    def limit():
        # Past the limit a write fails with EFBIG instead of killing the process.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

    return subprocess.run([sys.executable, PACKER, *args], capture_output=True, text=True,
                          preexec_fn=limit if file_size_limit is not None else None)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data=b""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class PackLauncherTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.launcher = os.path.join(self.dir, "in.exe")
        write(self.launcher, b"MZ" + bytes(range(256)) * 20)
        self.payload = os.path.join(self.dir, "payload")
        self.files = {
            "version.info": b"v1\n",
            "b/z.txt": b"z" * 1000,
            "b/a.bin": bytes(range(256)),
            "a/empty": b"",
            "deep/" + "d" * 60 + "/" + "e" * 60 + "/name.txt": b"deep",
        }
        for rel, data in self.files.items():
            write(os.path.join(self.payload, *rel.split("/")), data)
        self.image = read(self.launcher)
        self.out = os.path.join(self.dir, "out.exe")

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self, *extra, payload=None, out=None, **kwargs):
        return run("--launcher", self.launcher, "--payload", payload or self.payload, "--out", out or self.out,
                   *extra, **kwargs)

    def tree(self):
        """Every path below the test folder with its content's digest or its link target."""
        found = {}
        for folder, dirs, files in os.walk(self.dir):
            for name in dirs + files:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    found[path] = "-> " + os.readlink(path)
                elif os.path.isfile(path):
                    found[path] = hashlib.sha256(read(path)).hexdigest()
                else:
                    found[path] = "folder"
        return found

    def assert_refused(self, result, cause):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("pack-launcher: "), lines[0])
        self.assertIn(cause, lines[0])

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
        result = self.pack()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, f"pack-launcher: wrote {self.out}\n")
        data = read(self.out)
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
        result = self.pack("--dat", out=out)
        self.assertEqual(result.returncode, 0, result.stderr)
        dat = os.path.join(self.dir, "build.dat")
        self.assertEqual(result.stdout, f"pack-launcher: wrote {out} and {dat}\n")
        data = read(out)
        self.assertEqual(data, self.image + MARKER + (0xFFFFFFFFFFFFFF01).to_bytes(8, "little"))
        # The last "." of the whole path counts, also inside a folder name.
        self.check_tar(read(dat))

    def test_limits_that_still_fit_are_packed(self):
        # The marker ends exactly at the end of the searched window.
        write(self.launcher, b"M" * (WINDOW - len(MARKER)))
        # 99 + 1 + 53 + 1 + 99 characters: a folder of one character and a backslash make 255.
        longest = "d" * 99 + "/" + "e" * 53 + "/" + "n" * 99
        write(os.path.join(self.payload, *longest.split("/")), b"x")
        self.files[longest] = b"x"
        # Decoded, each of these names is one character per UTF-8 sequence.
        self.files["caf\u00e9/\u20ac \U0001F600.txt"] = b"utf-8"
        write(os.path.join(self.payload, "caf\u00e9", "\u20ac \U0001F600.txt"), b"utf-8")
        result = self.pack()
        self.assertEqual(result.returncode, 0, result.stderr)
        data = read(self.out)
        self.assertEqual(data.find(MARKER), WINDOW - len(MARKER))
        self.check_tar(data[WINDOW + 8:])

    def test_refusals_exit_with_one_line_and_leave_nothing(self):
        d = self.dir
        write(os.path.join(d, "big.exe"), b"M" * (WINDOW - len(MARKER) + 1))
        write(os.path.join(d, "packed.exe"), b"MZ" + MARKER + bytes(8) + bytes(1024))
        payloads = {}

        def payload(name, *files):
            root = os.path.join(d, name)
            os.makedirs(root)
            for rel in files:
                write(os.path.join(os.fsencode(root), *os.fsencode(rel).split(b"/")))
            payloads[name] = root
            return root

        payload("backslash", "a\\b.txt")
        payload("colon", "dir/a:b.txt")
        payload("not_utf8", b"caf\xe9.txt".decode("utf-8", "surrogateescape"))
        # A ustar header holds it (prefix 154 bytes, name 99), no output path of the reader does.
        payload("too_long_to_extract", "d" * 99 + "/" + "e" * 54 + "/" + "n" * 99)
        payload("name_over_100", "n" * 101)
        os.makedirs(os.path.join(payload("prefix_over_155"), "p" * 160))
        os.symlink("/etc/hostname", os.path.join(payload("link_outside", "version.info"), "hostname"))
        os.symlink("version.info", os.path.join(payload("link_inside", "version.info"), "copy"))
        os.symlink(os.path.join(d, "nowhere"), os.path.join(payload("link_dangling"), "dangling"))
        loop = payload("link_loop", "sub/x")
        os.symlink(loop, os.path.join(loop, "sub", "back"))
        os.mkfifo(os.path.join(payload("fifo"), "pipe"))
        os.mkdir(os.path.join(d, "folder.exe"))
        os.mkdir(os.path.join(d, "dat_folder.dat"))

        L, P, O = "launcher", "payload", "out"
        # (what, inputs that differ from the good ones, with --dat only, the cause named)
        cases = [
            ("launcher too large", {L: os.path.join(d, "big.exe")}, False,
             f"the marker behind it would end past the first {WINDOW} bytes"),
            ("launcher already packed", {L: os.path.join(d, "packed.exe")}, False,
             "the launcher already carries a payload (a marker at offset 2)"),
            ("missing launcher", {L: os.path.join(d, "nope.exe")}, False, "cannot read the launcher"),
            ("missing payload", {P: os.path.join(d, "nope")}, False, "the payload folder does not exist"),
            ("backslash", {P: payloads["backslash"]}, False, 'not a plain name (the character "\\"): a\\b.txt'),
            ("colon", {P: payloads["colon"]}, False, 'not a plain name (the character ":"): dir/a:b.txt'),
            ("not UTF-8", {P: payloads["not_utf8"]}, False, "a name that is not UTF-8: caf\\xe9.txt"),
            ("too long to extract", {P: payloads["too_long_to_extract"]}, False,
             "a path of 254 characters, more than the 253"),
            ("name over 100 bytes", {P: payloads["name_over_100"]}, False, "does not fit a ustar header"),
            ("prefix over 155 bytes", {P: payloads["prefix_over_155"]}, False, "does not fit a ustar header"),
            ("link outside", {P: payloads["link_outside"]}, False,
             "a symbolic link in the payload: " + os.path.join(payloads["link_outside"], "hostname")),
            ("link inside", {P: payloads["link_inside"]}, False, "a symbolic link in the payload: "),
            ("dangling link", {P: payloads["link_dangling"]}, False, "a symbolic link in the payload: "),
            ("folder link loop", {P: payloads["link_loop"]}, False, "a symbolic link in the payload: "),
            ("fifo", {P: payloads["fifo"]}, False, "not a file or folder: "),
            ("output in the payload", {O: os.path.join(self.payload, "sub", "out.exe")}, False,
             "the output lies inside the payload folder"),
            # The last "." is one of "..": the ".dat" would be payload/..dat.
            ("dat in the payload", {O: os.path.join(self.payload, "..", "out2")}, True,
             "the output lies inside the payload folder: " + os.path.join(self.payload, "..dat")),
            ("output is a folder", {O: os.path.join(d, "folder.exe")}, False, "the output is a folder"),
            ("dat is a folder", {O: os.path.join(d, "dat_folder.exe")}, True,
             "the output is a folder: " + os.path.join(d, "dat_folder.dat")),
            ("output is its own dat", {O: os.path.join(d, "x.dat")}, True,
             'the output and its ".dat" file are the same file'),
        ]
        # An earlier pair stays as it was.
        self.assertEqual(self.pack("--dat").returncode, 0)
        before = self.tree()
        for what, inputs, dat_only, cause in cases:
            for extra in ([["--dat"]] if dat_only else [[], ["--dat"]]):
                with self.subTest(what=what, dat=bool(extra)):
                    given = {L: self.launcher, P: self.payload, O: self.out, **inputs}
                    result = run("--launcher", given[L], "--payload", given[P], "--out", given[O], *extra)
                    self.assert_refused(result, cause)
                    self.assertEqual(self.tree(), before)

    def test_entry_paths_the_reader_would_refuse(self):
        for relative in ["../x", "a/../b", "a/..", "../", "/abs", "/", "a/./b", "...", "a//b"]:
            with self.subTest(relative=relative):
                with self.assertRaises(packer.PackError):
                    packer.entry_bytes(relative, RULES)
        # Only look like a device or carry their dots inside.
        for relative in ["a..b", "x/", ".hidden/x", "CONSOLE.txt", "xCON", "COM0", "COM10", "LPT", "CONIN",
                         "COM\u2074", "a=b", "with blank/8.0.0.1"]:
            with self.subTest(relative=relative):
                self.assertEqual(packer.entry_bytes(relative, RULES), relative.encode())

    def test_names_windows_cannot_write_or_tell_apart_are_refused(self):
        # (payload files, the cause and the entry that the one line names)
        cases = [
            (["bad/a?b"], 'not a plain name (the character "?"): bad/a?b'),
            (["bad/a*b"], 'not a plain name (the character "*"): bad/a*b'),
            (["bad/a|b"], 'not a plain name (the character "|"): bad/a|b'),
            (["bad/a<b>"], 'not a plain name (the character "<"): bad/a<b>'),
            (["bad/a\x01b"], "not a plain name (a control character): bad/a\\x01b"),
            (["bad/tab\there"], "not a plain name (a control character): bad/tab\\x09here"),
            (["devs/CON"], "not a plain name (a device name): devs/CON"),
            (["devs/aux.txt"], "not a plain name (a device name): devs/aux.txt"),
            (["devs/nul .tar.gz"], "not a plain name (a device name): devs/nul .tar.gz"),
            (["devs/com\u00b9.log"], "not a plain name (a device name): devs/com\u00b9.log"),
            (["devs/ConOut$"], "not a plain name (a device name): devs/ConOut$"),
            (["LPT9/readme"], "not a plain name (a device name): LPT9/"),
            (["trail/x."], "not a plain name (a trailing dot or blank): trail/x."),
            (["trail/y "], "not a plain name (a trailing dot or blank): trail/y "),
            ([".../f"], "not a plain name (a trailing dot or blank): .../"),
            (["case/A.txt", "case/a.txt"], "differs from case/A.txt only in case, which Windows takes for the same: "
             "case/a.txt"),
            (["Bin/Win64/TAMRIX.INI", "bin/win64/tamrix.ini"], "differs from Bin/ only in case, which Windows "
             "takes for the same: bin/"),
            (["x/X", "x/x/y"], "differs from x/X only in case, which Windows takes for the same: x/x/"),
            (["\u00c9t\u00e9", "\u00e9t\u00c9"], "differs from \u00c9t\u00e9 only in case, which Windows takes for "
             "the same: \u00e9t\u00c9"),
            # Upper-cased whole, these become two characters; Windows maps each to its capital
            # with the subscript iota.
            (["\u1f80.txt", "\u1f88.txt"], "differs from \u1f80.txt only in case, which Windows takes for "
             "the same: \u1f88.txt"),
            (["d/\u1fbc", "d/\u1fb3"], "differs from d/\u1fb3 only in case, which Windows takes for the same: "
             "d/\u1fbc"),
        ]
        for number, (files, cause) in enumerate(cases):
            with self.subTest(files=files):
                root = os.path.join(self.dir, "names%d" % number)
                for rel in files:
                    write(os.path.join(root, *rel.split("/")), b"x")
                result = self.pack("--dat", payload=root)
                self.assert_refused(result, cause)
                self.assertFalse(os.path.exists(self.out))
        # Upper-cased whole, "\u00df" is "SS"; Windows keeps it apart, and so does the packer.
        # Outside the Basic Multilingual Plane a character is two units without case.
        root = os.path.join(self.dir, "apart")
        for rel in ["stra\u00dfe", "STRASSE", "a.txt", "a.txt.bak", "A B", "\U00010428", "\U00010400"]:
            write(os.path.join(root, rel), b"x")
        result = self.pack(payload=root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_plain_name_lists_come_from_the_launchers_header(self):
        with open(packer.PLAIN_NAME_HEADER, encoding="utf-8") as f:
            header = f.read()
        root = os.path.join(self.dir, "names")
        write(os.path.join(root, "a#b"), b"x")
        write(os.path.join(root, "sub", "foo.txt"), b"x")
        changed = os.path.join(self.dir, "plain_name.h")
        # (what, the header's text, the cause)
        cases = [
            ("a character added", header.replace('= L"<>', '= L"#<>'), 'the character "#"'),
            ("a device added", header.replace('30> reservedDeviceNames = {', '31> reservedDeviceNames = {L"F\\x4fo", '),
             "a device name): sub/foo.txt"),
            ("the devices on two lines", header.replace('L"COM1", ', 'L"COM1",\n'), "no definition"),
            ("a device more than the array holds", header.replace('L"CON", ', 'L"CON", L"FOO", '),
             "are not 30 string literals on one line"),
        ]
        for what, text, cause in cases:
            with self.subTest(what=what):
                self.assertNotEqual(text, header)
                with open(changed, "w", encoding="utf-8") as f:
                    f.write(text)
                result = self.pack("--plain-name-header", changed, payload=root)
                self.assert_refused(result, cause)
        self.assertEqual(self.pack(payload=root).returncode, 0)

    def test_write_failures_leave_nothing_and_keep_the_earlier_pair(self):
        # A launcher under the 1 MiB write buffer and a payload over it: with --dat the launcher's
        # temporary is complete when the ".dat" fails.
        write(os.path.join(self.dir, "big", "data.bin"), os.urandom(3 << 20))
        write(os.path.join(self.dir, "small", "data.bin"), os.urandom(300_000))
        self.assertEqual(self.pack("--dat").returncode, 0)
        self.assertEqual(self.pack().returncode, 0)
        before = self.tree()
        cases = [
            ("in a write", os.path.join(self.dir, "big"), 1 << 20, [], self.out),
            ("in the .dat's write", os.path.join(self.dir, "big"), 1 << 20, ["--dat"], self.out[:-4] + ".dat"),
            # All of it fits the buffer: only the close writes, and fails.
            ("in the close", os.path.join(self.dir, "small"), 100_000, [], self.out),
            ("in the .dat's close", os.path.join(self.dir, "small"), 100_000, ["--dat"], self.out[:-4] + ".dat"),
        ]
        for what, payload, limit, extra, failed in cases:
            with self.subTest(what=what):
                result = self.pack(*extra, payload=payload, file_size_limit=limit)
                self.assert_refused(result, f"cannot write {failed}: File too large")
                self.assertEqual(self.tree(), before)

    def test_failed_rename_removes_what_this_run_renamed_and_keeps_the_earlier_pair(self):
        dat = self.out[:-4] + ".dat"
        real_replace = os.replace

        def pack_failing(target):
            """Packs with --dat while the rename of this run's file onto target fails."""
            renames = []

            def replace(source, destination):
                if source.endswith(".part"):
                    renames.append(destination)
                    if destination == target:
                        raise IsADirectoryError(21, "Is a directory")
                real_replace(source, destination)

            stderr = io.StringIO()
            packer.os.replace = replace
            try:
                with contextlib.redirect_stderr(stderr), contextlib.redirect_stdout(io.StringIO()):
                    code = packer.main(["--launcher", self.launcher, "--payload", self.payload, "--out", self.out,
                                        "--dat"])
            finally:
                packer.os.replace = real_replace
            return code, renames, stderr.getvalue()

        for earlier in [False, True]:
            for failing in [self.out, dat]:
                with self.subTest(earlier=earlier, failing=failing):
                    for path in [self.out, dat]:
                        if os.path.exists(path):
                            os.unlink(path)
                    if earlier:
                        self.assertEqual(self.pack("--dat").returncode, 0)
                        # The new pair differs from the earlier one.
                        write(os.path.join(self.payload, "added%d" % len(failing)), b"new")
                    before = self.tree()
                    code, renames, stderr = pack_failing(failing)
                    self.assertEqual(code, 1)
                    # The ".dat" goes first: a launcher never stands without its ".dat".
                    self.assertEqual(renames, [dat, self.out][: 1 + (failing == self.out)])
                    self.assertEqual(stderr, f"pack-launcher: cannot write {failing}: Is a directory\n")
                    self.assertEqual(self.tree(), before)
        # Once in place, the new pair leaves no earlier file aside.
        self.assertEqual(self.pack("--dat").returncode, 0)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])


if __name__ == "__main__":
    unittest.main()
