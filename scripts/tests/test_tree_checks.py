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


INNER_LAYERS = LAYERS.replace("## After\n", """\
## Floors inside a component

```text
mid:
    base                # its own ground floor
    left right
    top/inner
```

## After
""")
INNER_FILES = {
    "mid/base/b.h": "",
    "mid/left/l.h": includes("mid/base/b.h"),
    "mid/left/l2.h": includes("mid/left/l.h"),
    "mid/right/r.h": "",
    "mid/top/inner/t.cpp": includes("mid/left/l.h", "mid/right/r.h", "mid/base/b.h", "low/l.h"),
    "mid/tests/t.cpp": includes("mid/top/inner/t.cpp"),
}


class InnerFloorsTest(unittest.TestCase):
    """A component's sub-folders as floors of their own."""

    def check(self, extra_files, layers=INNER_LAYERS):
        files = dict(BASE_FILES, **INNER_FILES)
        del files["mid/m.h"], files["mid/m.cpp"]
        files.update(extra_files)
        compiles = [c for c in BASE_COMPILES if not c[0].startswith("mid/")]
        tree = Tree(files, compiles, layers)
        self.addCleanup(tree.close)
        return tree.run(check_layers)

    def test_downward_and_own_floor_includes_pass(self):
        status, out, err = self.check({})
        self.assertEqual((0, ""), (status, err), out)

    def test_includes_against_the_inner_floors_are_named_with_their_line(self):
        cases = [
            # (what, files, the problem expected)
            ("upward", {"mid/base/b.h": includes("mid/left/l.h")},
             "mid/base/b.h:1: includes mid/left/l.h: mid/base is below mid/left"),
            ("upward by two floors", {"mid/base/b.cpp": includes("mid/base/b.h", "mid/top/inner/t.cpp")},
             "mid/base/b.cpp:2: includes mid/top/inner/t.cpp: mid/base is below mid/top/inner"),
            ("side by side", {"mid/right/r.h": includes("mid/left/l2.h")},
             "mid/right/r.h:1: includes mid/left/l2.h: mid/right and mid/left stand side by side"),
            ("a folder of no inner floor", {"mid/loose/x.h": ""},
             "mid/loose/x.h: its folder is in no floor inside mid"),
            ("the component's own folder", {"mid/x.h": ""},
             "mid/x.h: its folder is in no floor inside mid"),
            # Between components the layers hold as before.
            ("upward between components", {"low/orphan.h": includes("mid/base/b.h")},
             "low/orphan.h:1: includes mid/base/b.h: low is below mid"),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                status, out, _ = self.check(files)
                self.assertEqual((1, [expected]), (status, out.splitlines()))

    def test_a_component_without_inner_floors_is_one_folder(self):
        layers = INNER_LAYERS.replace("mid:\n    base                # its own ground floor\n    left right\n"
                                      "    top/inner\n", "")
        status, out, _ = self.check({"mid/base/b.h": includes("mid/left/l.h"), "mid/x.h": ""}, layers)
        self.assertEqual(0, status, out)

    def test_a_broken_inner_order_is_refused(self):
        block = "mid:\n    base                # its own ground floor\n    left right\n    top/inner\n"
        cases = [
            ("no component", "    base\n", '"base" under "## Floors inside a component" follows no component'),
            ("no colon", "mid\n    base\n", '"mid" under "## Floors inside a component" names no component'),
            ("a component of no floor", "gone:\n    base\n", "the floors inside gone: it is no folder of the layers"),
            ("a component twice", block + "mid:\n    base\n", "the floors inside mid are listed twice"),
            ("a sub-folder twice", "mid:\n    base\n    left base\n", "the floors inside mid name base twice"),
            ("a sub-folder the tree lacks", "mid:\n    base left right top/inner gone\n",
             "the layers name folders the tree lacks: mid/gone"),
        ]
        for what, inner, expected in cases:
            with self.subTest(what):
                status, _, err = self.check({}, INNER_LAYERS.replace(block, inner))
                self.assertEqual(2, status, err)
                self.assertIn(expected, err)


def sizes_layers(entries):
    return LAYERS.replace("## After\n", "## Folder sizes\n\n```text\nmost files: 3\ndata: low/seeds\n"
                          + entries + "```\n\n## After\n")


class FolderSizesTest(unittest.TestCase):
    """No folder holds more files than the limit, and today's larger folders only shrink."""

    def check(self, extra_files, entries=""):
        files = dict(BASE_FILES, **{"low/seeds/seed": ""}, **extra_files)
        tree = Tree(files, BASE_COMPILES, sizes_layers(entries))
        self.addCleanup(tree.close)
        status, out, _ = tree.run(check_layers)
        return status, [line for line in out.splitlines() if not line.startswith("check_layers:")]

    def files(self, folder, count, suffix=".txt"):
        return {f"{folder}/f{number}{suffix}": "" for number in range(count)}

    def test_folder_sizes(self):
        cases = [
            # (what, files, the entries, the problems expected)
            ("at the limit", self.files("side", 2), "", []),  # side/s.h and two more
            ("every kind of file counts", self.files("side", 3, ".md"), "",
             ["side: holds 4 files, over the 3 a folder may hold: split it by topic"]),
            ("data folders and theirs are not counted", dict(self.files("low/seeds", 9), **self.files("low/seeds/x", 9)),
             "", []),
            ("a listed folder as large as listed", self.files("side", 4), "side 5\n", []),
            ("a listed folder grown", self.files("side", 5), "side 5\n",
             ["side: holds 6 files, more than the 5 docs/architecture.md allows it: it may only shrink"]),
            ("a listed folder shrunk", self.files("side", 3), "side 5\n",
             ["side: holds 4 files: lower its entry in docs/architecture.md from 5 to 4"]),
            ("a listed folder within the limit", {}, "side 5\nhigh 4\n",
             ["high: holds 1 files, within the 3 a folder may hold: take its entry off docs/architecture.md",
              "side: holds 1 files, within the 3 a folder may hold: take its entry off docs/architecture.md"]),
        ]
        for what, files, entries, expected in cases:
            with self.subTest(what):
                status, problems = self.check(files, entries)
                self.assertEqual((1 if expected else 0, expected), (status, problems))

    def test_a_broken_sizes_block_is_refused(self):
        cases = [
            ("no limit", "## Folder sizes\n\n```text\nside 5\n```\n", 'gives no "most files: <number>"'),
            ("a line of no count", "## Folder sizes\n\n```text\nmost files: 3\nside many\n```\n",
             '"side many" under "## Folder sizes" is not "<folder> <files>"'),
            ("a folder twice", "## Folder sizes\n\n```text\nmost files: 3\nside 5\nside 6\n```\n",
             "the folder sizes name side twice"),
            ("a data folder the tree lacks", "## Folder sizes\n\n```text\nmost files: 3\ndata: gone\n```\n",
             "the layers name folders the tree lacks: gone"),
        ]
        for what, block, expected in cases:
            with self.subTest(what):
                tree = Tree(dict(BASE_FILES, **{"low/seeds/seed": ""}), BASE_COMPILES,
                            LAYERS.replace("## After\n", block + "\n## After\n"))
                self.addCleanup(tree.close)
                status, _, err = tree.run(check_layers)
                self.assertEqual(2, status, err)
                self.assertIn(expected, err)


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
