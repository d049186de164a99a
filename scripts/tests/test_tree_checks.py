"""The tree's checks (check_layers.py, check_compiled_once.py) on small trees of their own."""
import contextlib
import io
import json
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_compiled_once  # noqa: E402
import check_layers  # noqa: E402

LAYERS = """\
# Architecture

## Layers

```text
low          # the ground floor
mid side
high
test code: testing
```

## After
"""


class Tree:
    """A tree in a temporary folder with its build's compile commands."""

    def __init__(self, files, compiles, layers=LAYERS):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self.folder.name)
        self.build = os.path.join(self.root, "build")
        files = dict(files)
        files["docs/architecture.md"] = layers
        for path, text in files.items():
            self.write(path, text)
        entries = []
        for number, (source, target, flags) in enumerate(compiles):
            command = ["c++"] + [f.replace("@", self.root + "/") for f in flags]
            command += ["-o", f"x/CMakeFiles/{target}.dir/{number}.o", "-c", os.path.join(self.root, source)]
            entries.append({"directory": self.build, "file": os.path.join(self.root, source),
                            "arguments": command})
        self.write("build/compile_commands.json", json.dumps(entries))
        self.write("build/CMakeCache.txt", "")

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as stream:
            stream.write(text)

    def run(self, module):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = module.main(["--source", self.root, "--build", self.build])
        return status, out.getvalue(), err.getvalue()

    def close(self):
        self.folder.cleanup()


def includes(*names):
    return "".join(f'#include "{name}"\n' for name in names)


BASE_FILES = {
    "low/l.h": "#pragma once\n",
    "low/l.cpp": includes("l.h") + "#include <vector>\n",
    "mid/m.h": includes("l.h"),
    "mid/m.cpp": includes("m.h"),
    "side/s.h": "",
    "high/h.cpp": includes("m.h", "l.h"),
    "testing/helper.h": includes("h.h"),
}
BASE_COMPILES = [
    ("low/l.cpp", "low", []),
    ("mid/m.cpp", "mid", ["-I@low"]),
    ("high/h.cpp", "high", ["-I@mid", "-I", "@low"]),
]


class LayeringCheckTest(unittest.TestCase):
    def check(self, extra_files, extra_compiles=(), layers=LAYERS):
        files = dict(BASE_FILES, **extra_files)
        tree = Tree(files, BASE_COMPILES + list(extra_compiles), layers)
        self.addCleanup(tree.close)
        return tree.run(check_layers)

    def test_a_tree_that_keeps_its_floors_passes(self):
        status, out, err = self.check({})
        self.assertEqual((0, ""), (status, err), out)

    def test_includes_against_the_floors_are_named_with_their_line(self):
        cases = [
            # (what, files, compiles, the problem expected)
            ("upward", {"low/l.cpp": includes("l.h", "m.h")}, [("low/l.cpp", "low2", ["-I@mid"])],
             "low/l.cpp:2: includes mid/m.h: low is below mid"),
            ("side by side", {"mid/m.cpp": includes("m.h", "s.h")}, [("mid/m.cpp", "mid2", ["-I@side"])],
             "mid/m.cpp:2: includes side/s.h: mid and side stand side by side"),
            ("test code from product code", {"high/h.cpp": includes("helper.h")},
             [("high/h.cpp", "high2", ["-I@testing"])],
             "high/h.cpp:1: includes testing/helper.h, which is test code"),
            # The header is checked with the include folders of the compile that reaches it.
            ("through a header", {"low/l.h": includes("m.h")}, [],
             "low/l.h:1: includes mid/m.h: low is below mid"),
            # No compile reaches the header: its include is found by its name.
            ("by name", {"low/orphan.h": includes("m.h")}, [],
             "low/orphan.h:1: includes mid/m.h: low is below mid"),
            ("by folder and name", {"low/orphan.h": '#include "mid/m.h"\n'}, [],
             "low/orphan.h:1: includes mid/m.h: low is below mid"),
            ("unplaced folder", {"other/o.cpp": ""}, [],
             "other/o.cpp: its folder is in no floor of the layers"),
            ("two files of one name, no compile", {"low/orphan.h": includes("d.h"), "mid/d.h": "", "high/d.h": ""}, [],
             "low/orphan.h:1: no compile reaches this file and d.h names 2 tree files: high/d.h, mid/d.h"),
        ]
        for what, files, compiles, expected in cases:
            with self.subTest(what):
                status, out, err = self.check(files, compiles)
                self.assertEqual(1, status, out)
                self.assertIn(expected, out.splitlines())

    def test_a_header_name_twice_is_told_apart_by_the_include_folders(self):
        files = {"low/dup.h": "", "high/dup.h": "", "mid/m.cpp": includes("m.h", "dup.h")}
        for folder, expected_status in (("@low", 0), ("@high", 1)):
            with self.subTest(folder):
                status, out, _ = self.check(files, [("mid/m.cpp", "mid", ["-I" + folder])])
                self.assertEqual(expected_status, status, out)
                if expected_status:
                    self.assertEqual(["mid/m.cpp:2: includes high/dup.h: mid is below high"], out.splitlines())

    def test_the_own_folder_comes_first_for_quoted_names_only(self):
        files = {"mid/l.h": "", "mid/m.cpp": "#include <l.h>\n", "low/l.h": includes("m.h")}
        status, out, _ = self.check(files, [("mid/m.cpp", "mid", ["-I@low", "-I@mid"])])
        self.assertEqual(1, status, out)
        self.assertIn("low/l.h:1: includes mid/m.h: low is below mid", out.splitlines())

    def test_test_code_may_include_any_floor(self):
        files = {"low/tests/t.cpp": includes("m.h", "helper.h"), "testing/h.h": ""}
        status, out, _ = self.check(files, [("low/tests/t.cpp", "low_tests", ["-I@mid", "-I@testing"])])
        self.assertEqual(0, status, out)

    def test_a_unity_file_of_the_build_stands_for_its_sources(self):
        files = {"low/u.cpp": includes("m.h"),
                 "build/low/kelo_unity/low/unity_0.cpp": '#include "../../../../low/u.cpp"\n'}
        status, out, _ = self.check(files, [("build/low/kelo_unity/low/unity_0.cpp", "low", ["-I@mid"])])
        self.assertEqual(1, status, out)
        self.assertEqual(["low/u.cpp:1: includes mid/m.h: low is below mid"], out.splitlines())

    def test_a_broken_order_is_refused(self):
        cases = [
            ("no section", "# Architecture\n", "has no \"## Layers\" section"),
            ("no floor", "## Layers\n\n```text\n```\n", "lists no floor"),
            ("a folder twice", "## Layers\n\n```text\nlow\nmid low\n```\n", "the layers name low twice"),
            ("a folder the tree lacks", "## Layers\n\n```text\nlow mid side high gone\n```\n",
             "the layers name folders the tree lacks: gone"),
        ]
        for what, layers, expected in cases:
            with self.subTest(what):
                status, _, err = self.check({}, layers=layers)
                self.assertEqual(2, status)
                self.assertIn(expected, err)


ROOT_NAMED_LAYERS = LAYERS.replace("test code: testing\n", "test code: testing\nflat includes: low/api.h user\n")
ROOT_NAMED_FILES = {
    "low/l.h": "#pragma once\n",
    "low/l.cpp": includes("low/l.h"),
    "low/api.h": includes("inner.h"),  # installed for users: found by bare names
    "low/inner.h": includes("l.h"),  # included by it, so it keeps its bare names too
    "mid/m.h": includes("low/l.h"),
    "mid/m.cpp": includes("mid/m.h"),
    "user/u.cpp": includes("api.h"),  # built as a user builds it
    "side/s.h": "",
    "high/h.cpp": includes("mid/m.h"),
    "testing/helper.h": "",
}
ROOT_NAMED_COMPILES = [
    ("low/l.cpp", "low", ["-I@"]),
    ("mid/m.cpp", "mid", ["-I@"]),
    ("user/u.cpp", "user", ["-I@low"]),
    ("high/h.cpp", "high", ["-I@"]),
]


class RootNamedIncludesTest(unittest.TestCase):
    """With a "flat includes:" line, includes of tree files name them from the root."""

    def check(self, extra_files, extra_compiles=()):
        layers = ROOT_NAMED_LAYERS.replace("high\n", "high user\n")
        tree = Tree(dict(ROOT_NAMED_FILES, **extra_files), ROOT_NAMED_COMPILES + list(extra_compiles), layers)
        self.addCleanup(tree.close)
        return tree.run(check_layers)

    def test_root_names_and_the_flat_places_pass(self):
        status, out, err = self.check({})
        self.assertEqual((0, ""), (status, err), out)

    def test_other_names_of_a_tree_file_are_named_with_their_line(self):
        cases = [
            # (what, files, compiles, the problem expected)
            ("bare, beside it", {"low/l.cpp": includes("l.h")}, [],
             'low/l.cpp:1: includes low/l.h as "l.h": name it by its path from the root'),
            ("bare, through an include folder", {"mid/m.cpp": includes("mid/m.h", "l.h")},
             [("mid/m.cpp", "mid2", ["-I@low"])],
             'mid/m.cpp:2: includes low/l.h as "l.h": name it by its path from the root'),
            ("relative", {"mid/m.h": includes("../low/l.h")}, [],
             'mid/m.h:1: includes low/l.h as "../low/l.h": name it by its path from the root'),
            ("from a folder below the root", {"high/h.cpp": includes("low/l.h")}, [("high/h.cpp", "high", ["-I@mid/.."])],
             None),
            ("in test code too", {"testing/t.cpp": includes("m.h")}, [("testing/t.cpp", "t", ["-I@mid"])],
             'testing/t.cpp:1: includes mid/m.h as "m.h": name it by its path from the root'),
            ("a header the flat one does not include", {"low/other.h": includes("l.h"), "low/l.cpp": includes(
                "low/l.h", "low/other.h")}, [],
             'low/other.h:1: includes low/l.h as "l.h": name it by its path from the root'),
        ]
        for what, files, compiles, expected in cases:
            with self.subTest(what):
                status, out, _ = self.check(files, compiles)
                if expected is None:
                    self.assertEqual(0, status, out)
                else:
                    self.assertEqual(1, status, out)
                    self.assertEqual([expected], out.splitlines())

    def test_a_flat_place_the_tree_lacks_is_refused(self):
        layers = ROOT_NAMED_LAYERS.replace("low/api.h", "low/gone.h")
        tree = Tree(ROOT_NAMED_FILES, ROOT_NAMED_COMPILES, layers.replace("high\n", "high user\n"))
        self.addCleanup(tree.close)
        status, _, err = tree.run(check_layers)
        self.assertEqual(2, status)
        self.assertIn("the layers name folders the tree lacks: low/gone.h", err)


class CompiledOnceCheckTest(unittest.TestCase):
    def check(self, compiles):
        files = dict(BASE_FILES, **{"low/a.cpp": "", "low/b.cpp": "", "low/tests/t.cpp": "", "testing/s.cpp": "",
                 "build/low/kelo_unity/two/unity_0.cpp": '#include "../../../../low/a.cpp"\n'})
        tree = Tree(files, compiles)
        self.addCleanup(tree.close)
        return tree.run(check_compiled_once)

    def test_sources_in_several_targets(self):
        asan, tsan = "-fsanitize=address", "-fsanitize=thread"
        cases = [
            # (what, compiles, the problem expected or None)
            ("each once", [("low/a.cpp", "one", []), ("low/b.cpp", "two", [])], None),
            ("twice", [("low/a.cpp", "one", []), ("low/a.cpp", "two", [])],
             "low/a.cpp: compiled into 2 targets: one, two"),
            ("twice, once through a unity file",
             [("low/a.cpp", "one", []), ("build/low/kelo_unity/two/unity_0.cpp", "two", [])],
             "low/a.cpp: compiled into 2 targets: one, two"),
            ("a twin under each sanitizer",
             [("low/a.cpp", "one", []), ("low/a.cpp", "one_asan", [asan]), ("low/a.cpp", "one_tsan", [tsan])], None),
            ("two twins under one sanitizer",
             [("low/a.cpp", "one", []), ("low/a.cpp", "x_asan", [asan]), ("low/a.cpp", "y_asan", [asan])],
             "low/a.cpp: compiled into 2 targets: x_asan, y_asan"),
            ("test code in every test program",
             [("low/tests/t.cpp", "t1", []), ("low/tests/t.cpp", "t2", []), ("testing/s.cpp", "t1", []),
              ("testing/s.cpp", "t2", [])], None),
        ]
        for what, compiles, expected in cases:
            with self.subTest(what):
                status, out, _ = self.check(compiles)
                if expected is None:
                    self.assertEqual(0, status, out)
                else:
                    self.assertEqual((1, [expected]), (status, out.splitlines()))


if __name__ == "__main__":
    unittest.main()
