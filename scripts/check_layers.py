#!/usr/bin/env python3
"""Fails when a folder of the tree includes a header from a folder above it.

The order is the block under "## Layers" in docs/architecture.md: one floor a line, the
bottom floor first. A file belongs to the longest folder of the block its path starts with; it
may include the files of its own folder and of the floors below. Folders on one line stand side
by side and include none of each other. Test code (every `tests/` folder and the folders of the
block's "test code:" line) may include anything; no other code includes test code.

When the block has a "flat includes:" line, an include that reaches a tree file must name it by
its path from the tree's root ("servers/ork/policies/IPolicy.h"), except in the places that line
names: a header there (one installed for users into their flat include folder) keeps its
includes as users' compilers find them, and so does every tree header it includes; a folder
there (code built as a user builds it) keeps its includes too.

Each include is resolved as the compiler resolves it: the including file's folder for a quoted
name, then the include folders of every compile (compile_commands.json of the build) that reaches
the file. A file no compile reaches is resolved by its own folder, then by the one tree file of
that name. Includes that name no tree file (the system's and the build's headers) are not checked.

Usage: check_layers.py --source <tree> --build <build folder> [--layers <markdown file>]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compile_db  # noqa: E402

TEST_CODE_PREFIX = "test code:"
FLAT_PREFIX = "flat includes:"


class LayersError(Exception):
    pass


class Layers:
    """The floors of the order, and which folder and floor a tree path belongs to."""

    def __init__(self, floors, test_folders, flat=None):
        self.floor_of = {}
        for number, folders in enumerate(floors):
            for folder in folders:
                if folder in self.floor_of:
                    raise LayersError(f"the layers name {folder} twice")
                self.floor_of[folder] = number
        self.test_folders = test_folders
        self.flat = flat  # None: includes may name files any way; else the places exempt from root names

    def folder(self, path):
        """The longest folder of the order that holds the path, or None."""
        parts = path.split("/")[:-1]
        for end in range(len(parts), 0, -1):
            candidate = "/".join(parts[:end])
            if candidate in self.floor_of:
                return candidate
        return None

    def is_test_code(self, path):
        parts = path.split("/")[:-1]
        if "tests" in parts:
            return True
        return any(path.startswith(folder + "/") for folder in self.test_folders)


def read_layers(markdown_path):
    """The floors and the test-code folders of the first fenced block under "## Layers"."""
    with open(markdown_path) as stream:
        lines = stream.read().splitlines()
    try:
        start = lines.index("## Layers")
    except ValueError:
        raise LayersError(f'{markdown_path} has no "## Layers" section')
    floors, test_folders, flat, inside = [], [], None, False
    for line in lines[start + 1:]:
        if line.startswith("```"):
            if inside:
                break
            inside = True
            continue
        if line.startswith("## ") and not inside:
            break
        if not inside:
            continue
        text = line.split("#", 1)[0].strip()
        if text.startswith(TEST_CODE_PREFIX):
            test_folders += [f.rstrip("/") for f in text[len(TEST_CODE_PREFIX):].split()]
        elif text.startswith(FLAT_PREFIX):
            flat = (flat or []) + [f.rstrip("/") for f in text[len(FLAT_PREFIX):].split()]
        elif text:
            floors.append([f.rstrip("/") for f in text.split()])
    if not floors:
        raise LayersError(f'the "## Layers" section of {markdown_path} lists no floor')
    return Layers(floors, test_folders, flat)


def tree_sources(root, skip):
    """Every C and C++ source of the tree, by its path from the root; build folders skipped."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(
            s for s in subfolders
            if not s.startswith(".")
            and os.path.realpath(os.path.join(folder, s)) not in skip
            and not os.path.exists(os.path.join(folder, s, "CMakeCache.txt")))
        for name in files:
            if name.endswith(compile_db.SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


class Resolver:
    """The tree files each tree file includes, line by line."""

    def __init__(self, root, sources):
        self.root = root
        self.sources = set(sources)
        self.by_name = {}
        for path in sources:
            self.by_name.setdefault(os.path.basename(path), []).append(path)
        self.texts = {}
        self.found = {}  # path -> {(line, include name): set of tree paths}
        self.reached = set()  # the files some compile reaches

    def includes_of(self, path):
        if path not in self.texts:
            with open(os.path.join(self.root, path), errors="replace") as stream:
                text = stream.read()
            found = []
            for number, line in enumerate(text.splitlines(), 1):
                for quoted, name in compile_db.includes(line):
                    found.append((number, quoted, name))
            self.texts[path] = found
        return self.texts[path]

    def _tree_path(self, absolute):
        relative = os.path.relpath(absolute, self.root)
        return relative if relative in self.sources else None

    def _record(self, path, number, name, target):
        self.found.setdefault(path, {}).setdefault((number, name), set()).add(target)

    def follow(self, compile_entry):
        """Walks the includes of one compile as its compiler would look them up."""
        start = self._tree_path(compile_entry.source)
        if start is None:
            return
        pending, seen = [start], set()
        while pending:
            path = pending.pop()
            if path in seen:
                continue
            seen.add(path)
            self.reached.add(path)
            for number, quoted, name in self.includes_of(path):
                folders = ([os.path.join(self.root, os.path.dirname(path))] + compile_entry.quote_dirs
                           if quoted else [])
                for folder in folders + compile_entry.dirs:
                    candidate = os.path.normpath(os.path.join(folder, name))
                    if os.path.isfile(candidate):
                        target = self._tree_path(candidate)
                        if target is not None:
                            self._record(path, number, name, target)
                            pending.append(target)
                        break

    def by_lookup(self, path):
        """The includes of a file no compile reached: its own folder, else the one file so named."""
        problems = []
        for number, quoted, name in self.includes_of(path):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if quoted and beside in self.sources:
                self._record(path, number, name, beside)
                continue
            owners = [p for p in self.by_name.get(os.path.basename(name), [])
                      if p == name or p.endswith("/" + name)]
            if len(owners) == 1:
                self._record(path, number, name, owners[0])
            elif len(owners) > 1:
                problems.append(f"{path}:{number}: no compile reaches this file and {name} names "
                                f"{len(owners)} tree files: {', '.join(owners)}")
        return problems


def resolve(root, build_compiles, layers, skip):
    """The tree's sources and a Resolver that has followed every compile (the by-name lookup of the
    files no compile reaches included), with the problems of that lookup."""
    sources = tree_sources(root, skip)
    resolver = Resolver(root, sources)
    for entry in build_compiles:
        resolver.follow(entry)
    problems = []
    for path in sources:
        if path not in resolver.reached and not layers.is_test_code(path):
            problems += resolver.by_lookup(path)
    return sources, resolver, problems


def flat_files(layers, resolver, sources):
    """The files whose includes stay as written: the flat line's headers with every tree file they
    include, and the files of its folders."""
    entries = layers.flat or []
    pending = [e for e in entries if e in resolver.sources]
    found = {p for p in sources for e in entries if p.startswith(e + "/")}
    while pending:
        path = pending.pop()
        if path in found:
            continue
        found.add(path)
        for targets in resolver.found.get(path, {}).values():
            pending += sorted(targets)
    return found


def root_names(layers, resolver, sources):
    """The includes that reach a tree file by another name than its path from the root."""
    if layers.flat is None:
        return []
    exempt = flat_files(layers, resolver, sources)
    problems = []
    for path, found in resolver.found.items():
        if path in exempt:
            continue
        for (number, name), targets in sorted(found.items()):
            for target in sorted(targets):
                if name != target:
                    problems.append(f'{path}:{number}: includes {target} as "{name}": name it by its path from the root')
    return problems


def check(layers, resolver, sources):
    """The problems of the tree: one line each, sorted."""
    problems = []
    for path in sources:
        if not layers.is_test_code(path) and layers.folder(path) is None:
            problems.append(f"{path}: its folder is in no floor of the layers")
    for path, found in resolver.found.items():
        if layers.is_test_code(path):
            continue
        folder = layers.folder(path)
        if folder is None:
            continue
        for (number, name), targets in sorted(found.items()):
            for target in sorted(targets):
                where = f"{path}:{number}: includes {target}"
                if layers.is_test_code(target):
                    problems.append(f"{where}, which is test code")
                    continue
                owner = layers.folder(target)
                if owner is None or owner == folder:
                    continue
                mine, theirs = layers.floor_of[folder], layers.floor_of[owner]
                if theirs > mine:
                    problems.append(f"{where}: {folder} is below {owner}")
                elif theirs == mine:
                    problems.append(f"{where}: {folder} and {owner} stand side by side")
    return sorted(set(problems))


class Inputs:
    """What both checks read: the tree's root, the order's file, its layers, the build's compiles."""

    def __init__(self, root, build, markdown, layers, compiles):
        self.root, self.build, self.markdown, self.layers, self.compiles = root, build, markdown, layers, compiles


def read_inputs(program, description, arguments):
    """The inputs of a check's command line; None, with the reason on standard error, when one is unreadable."""
    parser = argparse.ArgumentParser(prog=program, description=description)
    parser.add_argument("--source", required=True, help="the tree's root")
    parser.add_argument("--build", required=True, help="a configured build folder of the tree")
    parser.add_argument("--layers", help="the markdown file of the order (docs/architecture.md)")
    options = parser.parse_args(arguments)
    root = os.path.realpath(options.source)
    markdown = options.layers or os.path.join(root, "docs", "architecture.md")
    try:
        layers = read_layers(markdown)
        missing = [f for f in list(layers.floor_of) + layers.test_folders
                   if not os.path.isdir(os.path.join(root, f))]
        missing += [f for f in layers.flat or [] if not os.path.exists(os.path.join(root, f))]
        if missing:
            raise LayersError(f"the layers name folders the tree lacks: {', '.join(missing)}")
        compiles = compile_db.read(options.build)
    except (LayersError, OSError, ValueError) as error:
        print(f"{program}: {error}", file=sys.stderr)
        return None
    return Inputs(root, os.path.realpath(options.build), markdown, layers, compiles)


def report(program, problems, failure, success):
    """Prints the problems, one a line, and the summary; the exit status."""
    for problem in problems:
        print(problem)
    if problems:
        print(f"{program}: {len(problems)} {failure}", file=sys.stderr)
        return 1
    print(f"{program}: {success}")
    return 0


def main(arguments):
    inputs = read_inputs("check_layers", __doc__.split("\n")[0], arguments)
    if inputs is None:
        return 2
    layers, root = inputs.layers, inputs.root
    sources, resolver, problems = resolve(root, inputs.compiles, layers, {inputs.build})
    problems = sorted(set(problems + check(layers, resolver, sources) + root_names(layers, resolver, sources)))
    where = os.path.relpath(inputs.markdown, root)
    return report("check_layers", problems, f"include(s) against the layers of {where}",
                  f"{len(sources)} files keep the layers of {where}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
