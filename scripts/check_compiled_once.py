#!/usr/bin/env python3
"""Fails when a source of the tree's own code is compiled into more than one target.

Two libraries that carry the same object each hold their own copy of its statics, which clash
once both are loaded into one process; a test that compiles a library's source tests a copy
built with other flags. Code two targets
need goes into a library both link. Two exceptions: a twin compiled with a sanitizer on purpose
(the same code under the checker's instrumentation), and test code (as the layers of
docs/architecture.md name it), whose helpers each test program carries.

Usage: check_compiled_once.py --source <tree> --build <build folder> [--layers <markdown file>]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import read_inputs, report  # noqa: E402


def problems_of(compiles, root, layers):
    """One line per source compiled into several targets with the same sanitizers."""
    targets = {}
    for entry in compiles:
        path = os.path.relpath(entry.source, root)
        if path.startswith("..") or layers.is_test_code(path):
            continue
        targets.setdefault((path, entry.sanitized), set()).add(entry.target)
    return [f"{path}: compiled into {len(names)} targets: {', '.join(sorted(names))}"
            for (path, _), names in sorted(targets.items()) if len(names) > 1]


def main(arguments):
    inputs = read_inputs("check_compiled_once", __doc__.split("\n")[0], arguments)
    if inputs is None:
        return 2
    problems = problems_of(inputs.compiles, inputs.root, inputs.layers)
    return report("check_compiled_once", problems, "source(s) compiled more than once",
                  f"{len(inputs.compiles)} compiles, each source in one target")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
