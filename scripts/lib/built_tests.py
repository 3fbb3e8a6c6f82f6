#!/usr/bin/env python3
"""Which tests a build of some targets made runnable.

    built_tests.py BUILD_DIR TARGET...

A test is runnable when every file of the build tree on its command line (its program, or the
launcher image it checks) is one of the targets or made on the way to them; a test that runs
nothing of the build tree (a check of the sources on the host) always is. Prints the CTest
numbers of those tests on the first line (comma-separated, empty when there is none) and the
names of the other tests after it, one a line. Fixture tests are left out: CTest adds them for
the tests that need them.
"""

import json
import os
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


def main(build, targets):
    build = os.path.realpath(build)
    made = made_for(build, targets)
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    runnable, skipped = [], []
    wine_run = os.path.join(build, "wine-run")
    for number, test in enumerate(json.loads(listing)["tests"], start=1):
        properties = {p["name"] for p in test.get("properties", [])}
        if properties & {"FIXTURES_SETUP", "FIXTURES_CLEANUP"}:
            continue
        words = [os.path.realpath(word) for word in test.get("command", [])]
        files = [os.path.relpath(word, build) for word in words if word.startswith(build + os.sep) and word != wine_run]
        if all(f in made for f in files):
            runnable.append(str(number))
        else:
            skipped.append(test["name"])
    print(",".join(runnable))
    for name in skipped:
        print(name)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
