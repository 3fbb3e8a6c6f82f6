#!/usr/bin/env python3
"""Which tests a build of some targets made runnable.

    built_tests.py BUILD_DIR TARGET... [-- CTEST_ARGUMENT...]

A test is runnable when every file of the build tree on its command line (its program, or the
launcher image it checks) is one of the targets or made on the way to them; a test that runs
nothing of the build tree (a check of the sources on the host) always is. Of the tests that the
CTest arguments (-R, -E, -L...) select, prints the number of runnable ones on the first line, on
the second a CTest regular expression that matches the names of the others exactly (empty when
there is none), and their names after it, one a line. Fixture tests are left out: CTest adds them
for the tests that need them.
"""

import json
import os
import re
import subprocess
import sys


def ninja(build, *args):
    return subprocess.run(["ninja", "-C", build, "-t", *args], check=True, capture_output=True,
                          text=True).stdout.splitlines()


def made_for(build, targets):
    """The targets and every file made on the way to them. `ninja -t inputs` leaves out the
    inputs of phony edges (CMake's targets and folders), so those are followed here."""
    made = set()
    frontier = list(targets)
    while frontier:
        following = []
        node, phony, inputs = None, False, False
        for line in ninja(build, "query", *frontier) + [""]:
            if line and not line.startswith(" "):  # "NODE:"
                node, phony, inputs = line[:-1], False, False
                made.add(node)
            elif line.startswith("  input: "):
                phony, inputs = line.split()[-1] == "phony", True
            elif line.startswith("  outputs:"):
                inputs = False
            elif inputs and phony and line.startswith("    "):
                name = line.strip().lstrip("|").strip()
                if name not in made:
                    following.append(name)
        frontier = sorted(set(following))
    made.update(line.strip() for line in ninja(build, "inputs", *targets))
    return made


def name_pattern(names):
    """A CTest regular expression that matches exactly these names."""
    escaped = [re.sub(r"([][.*+?^$|()\\])", r"\\\1", name) for name in names]
    return "^(" + "|".join(escaped) + ")$"


def main(build, targets, ctest_arguments):
    build = os.path.realpath(build)
    made = made_for(build, targets)
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", *ctest_arguments], check=True,
                             capture_output=True, text=True).stdout
    runnable, skipped = [], []
    wine_run = os.path.join(build, "wine-run")
    for test in json.loads(listing)["tests"]:
        properties = {p["name"] for p in test.get("properties", [])}
        if properties & {"FIXTURES_SETUP", "FIXTURES_CLEANUP"}:
            continue
        # A word may name a program with what to run in it after a colon ("tests/x.exe:Filter*").
        words = [os.path.realpath(word.split(":", 1)[0]) for word in test.get("command", [])]
        files = [os.path.relpath(word, build) for word in words if word.startswith(build + os.sep) and word != wine_run]
        if all(f in made for f in files):
            runnable.append(test["name"])
        else:
            skipped.append(test["name"])
    print(len(runnable))
    print(name_pattern(skipped) if skipped else "")
    for name in skipped:
        print(name)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    ctest_arguments = []
    if "--" in arguments:
        ctest_arguments = arguments[arguments.index("--") + 1:]
        arguments = arguments[:arguments.index("--")]
    if len(arguments) < 2:
        sys.exit(__doc__)
    main(arguments[0], arguments[1:], ctest_arguments)
