#!/usr/bin/env python3
"""Fails when a folder of the tree includes a header from a folder above it.

The order is the block under "## Layers" in docs/architecture.md: one floor a line, the
bottom floor first. A file belongs to the longest folder of the block its path starts with; it
may include the files of its own folder and of the floors below. Folders on one line stand side
by side and include none of each other. Test code (every `tests/` folder and the folders of the
block's "test code:" line) may include anything; no other code includes test code.

When the block has a "flat includes:" line, an include that reaches a tree file must name it by
its path from the tree's root ("servers/ork/contracts/IPolicy.h"), except in the places that line
names: a header there (one installed for users into their flat include folder) keeps its
includes as users' compilers find them, and so does every tree header it includes; a folder
there (code built as a user builds it) keeps its includes too.

A component of the block may have floors of its own: the block under "## Floors inside a component"
names the component on a line ending in ":", then its sub-folders (by their path below it), one
floor a line, the bottom floor first. Inside such a component the same rule holds between its
sub-folders, and every source of it lies in one of them.

The block under "## Folder sizes" gives the most files a folder may hold ("most files: 60"), the
folders whose files are data ("data:", with their sub-folders), and the folders over the limit
today, each with its count: such a folder may not grow, and its entry is lowered as it shrinks
and goes when it is under the limit.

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
INNER_SECTION = "## Floors inside a component"
SIZES_SECTION = "## Folder sizes"
MOST_PREFIX = "most files:"
DATA_PREFIX = "data:"


class LayersError(Exception):
    pass


class Layers:
    """The floors of the order, and which folder and floor a tree path belongs to."""

    def __init__(self, floors, test_folders, flat=None, inner=None, sizes=None):
        self.floor_of = numbered(floors, "the layers")
        self.test_folders = test_folders
        self.flat = flat  # None: includes may name files any way; else the places exempt from root names
        self.inner = {}  # component -> {its sub-folder: its floor}
        for component, sub_floors in (inner or {}).items():
            if component not in self.floor_of:
                raise LayersError(f"the floors inside {component}: it is no folder of the layers")
            self.inner[component] = numbered(sub_floors, f"the floors inside {component}")
        self.sizes = sizes  # None: folders may hold any number of files

    def sub_folder(self, component, path):
        """The longest sub-folder of the component's own floors that holds the path, or None."""
        parts = path[len(component) + 1:].split("/")[:-1]
        for end in range(len(parts), 0, -1):
            candidate = "/".join(parts[:end])
            if candidate in self.inner[component]:
                return candidate
        return None

    def inner_folders(self):
        """The sub-folders of every component's floors, by their paths from the root."""
        return [f"{component}/{sub}" for component, subs in self.inner.items() for sub in subs]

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


def numbered(floors, what):
    """Each folder of the floors with its floor's number, the bottom one 0."""
    floor_of = {}
    for number, folders in enumerate(floors):
        for folder in folders:
            if folder in floor_of:
                raise LayersError(f"{what} name {folder} twice")
            floor_of[folder] = number
    return floor_of


def fenced_block(lines, section):
    """The lines of the first fenced block of the section, comments and blank lines left out; None
    when the file has no such section."""
    try:
        start = lines.index(section)
    except ValueError:
        return None
    found, inside = [], False
    for line in lines[start + 1:]:
        if line.startswith("```"):
            if inside:
                break
            inside = True
            continue
        if line.startswith("## ") and not inside:
            break
        if inside:
            text = line.split("#", 1)[0].rstrip()
            if text.strip():
                found.append(text)
    return found


def read_inner(lines, markdown_path):
    """Each component's floors of its own: a line "component:", then its floors, indented."""
    inner, component = {}, None
    for text in fenced_block(lines, INNER_SECTION) or []:
        if not text[0].isspace():
            if not text.endswith(":"):
                raise LayersError(f'{markdown_path}: "{text}" under "{INNER_SECTION}" names no component (end it with ":")')
            component = text[:-1].strip().rstrip("/")
            if component in inner:
                raise LayersError(f"{markdown_path}: the floors inside {component} are listed twice")
            inner[component] = []
        elif component is None:
            raise LayersError(f'{markdown_path}: "{text.strip()}" under "{INNER_SECTION}" follows no component')
        else:
            inner[component].append([f.rstrip("/") for f in text.split()])
    return inner


class Sizes:
    """The most files a folder may hold, the data folders, and today's larger folders with their counts."""

    def __init__(self, most, data, allowed):
        self.most, self.data, self.allowed = most, data, allowed


def read_sizes(lines, markdown_path):
    block = fenced_block(lines, SIZES_SECTION)
    if block is None:
        return None
    most, data, allowed = None, [], {}
    for text in (t.strip() for t in block):
        if text.startswith(MOST_PREFIX):
            most = text[len(MOST_PREFIX):].strip()
        elif text.startswith(DATA_PREFIX):
            data += [f.rstrip("/") for f in text[len(DATA_PREFIX):].split()]
        else:
            words = text.split()
            if len(words) != 2 or not words[1].isdigit():
                raise LayersError(f'{markdown_path}: "{text}" under "{SIZES_SECTION}" is not "<folder> <files>"')
            folder = words[0].rstrip("/")
            if folder in allowed:
                raise LayersError(f"{markdown_path}: the folder sizes name {folder} twice")
            allowed[folder] = int(words[1])
    if most is None or not most.isdigit():
        raise LayersError(f'{markdown_path}: "{SIZES_SECTION}" gives no "{MOST_PREFIX} <number>"')
    return Sizes(int(most), data, allowed)


def read_layers(markdown_path):
    """The floors and the test-code folders of the first fenced block under "## Layers", the floors
    inside components and the folder sizes."""
    with open(markdown_path) as stream:
        lines = stream.read().splitlines()
    block = fenced_block(lines, "## Layers")
    if block is None:
        raise LayersError(f'{markdown_path} has no "## Layers" section')
    floors, test_folders, flat = [], [], None
    for line in block:
        text = line.strip()
        if text.startswith(TEST_CODE_PREFIX):
            test_folders += [f.rstrip("/") for f in text[len(TEST_CODE_PREFIX):].split()]
        elif text.startswith(FLAT_PREFIX):
            flat = (flat or []) + [f.rstrip("/") for f in text[len(FLAT_PREFIX):].split()]
        else:
            floors.append([f.rstrip("/") for f in text.split()])
    if not floors:
        raise LayersError(f'the "## Layers" section of {markdown_path} lists no floor')
    return Layers(floors, test_folders, flat, read_inner(lines, markdown_path), read_sizes(lines, markdown_path))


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
        if layers.is_test_code(path):
            continue
        folder = layers.folder(path)
        if folder is None:
            problems.append(f"{path}: its folder is in no floor of the layers")
        elif folder in layers.inner and layers.sub_folder(folder, path) is None:
            problems.append(f"{path}: its folder is in no floor inside {folder}")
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
                if owner is None:
                    continue
                if owner == folder:
                    problems += inner_problems(layers, folder, path, target, where)
                    continue
                mine, theirs = layers.floor_of[folder], layers.floor_of[owner]
                if theirs > mine:
                    problems.append(f"{where}: {folder} is below {owner}")
                elif theirs == mine:
                    problems.append(f"{where}: {folder} and {owner} stand side by side")
    return sorted(set(problems))


def inner_problems(layers, component, path, target, where):
    """The problem of an include between two files of one component, by its own floors."""
    if component not in layers.inner:
        return []
    mine, theirs = layers.sub_folder(component, path), layers.sub_folder(component, target)
    if mine is None or theirs is None or mine == theirs:
        return []
    floor_of = layers.inner[component]
    if floor_of[theirs] > floor_of[mine]:
        return [f"{where}: {component}/{mine} is below {component}/{theirs}"]
    if floor_of[theirs] == floor_of[mine]:
        return [f"{where}: {component}/{mine} and {component}/{theirs} stand side by side"]
    return []


def folder_counts(root, skip, data):
    """The number of files of every folder of the tree, by its path from the root ("." for the root);
    build folders, hidden folders and the data folders with their sub-folders left out."""
    counts = {}
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        subfolders[:] = sorted(
            s for s in subfolders
            if not s.startswith(".")
            and os.path.realpath(os.path.join(folder, s)) not in skip
            and not os.path.exists(os.path.join(folder, s, "CMakeCache.txt"))
            and os.path.normpath(os.path.join(relative, s)) not in data)
        counts[relative] = sum(1 for name in files if os.path.isfile(os.path.join(folder, name)))
    return counts


def size_problems(layers, counts, where):
    """The folders over the most files the sizes allow, and the entries of the larger folders that no
    longer tell their count."""
    sizes = layers.sizes
    if sizes is None:
        return []
    problems = []
    for folder, count in sorted(counts.items()):
        allowed = sizes.allowed.get(folder)
        if count <= sizes.most:
            continue
        if allowed is None:
            problems.append(f"{folder}: holds {count} files, over the {sizes.most} a folder may hold: split it by topic")
        elif count > allowed:
            problems.append(f"{folder}: holds {count} files, more than the {allowed} {where} allows it: "
                            f"it may only shrink")
        elif count < allowed:
            problems.append(f"{folder}: holds {count} files: lower its entry in {where} from {allowed} to {count}")
    for folder, allowed in sorted(sizes.allowed.items()):
        if counts.get(folder, 0) <= sizes.most:
            problems.append(f"{folder}: holds {counts.get(folder, 0)} files, within the {sizes.most} a folder may "
                            f"hold: take its entry off {where}")
    return problems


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
        missing = [f for f in list(layers.floor_of) + layers.test_folders + layers.inner_folders()
                   + (layers.sizes.data if layers.sizes else [])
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
    where = os.path.relpath(inputs.markdown, root)
    counts = folder_counts(root, {inputs.build}, set(layers.sizes.data if layers.sizes else []))
    problems = sorted(set(problems + check(layers, resolver, sources) + root_names(layers, resolver, sources)
                          + size_problems(layers, counts, where)))
    return report("check_layers", problems, f"problem(s) against the layers and folder sizes of {where}",
                  f"{len(sources)} files keep the layers of {where}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
