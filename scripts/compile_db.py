"""The build's compile commands (compile_commands.json), as the tree's checks read them.

Each entry becomes one compile of one tree source: a unity file of the build stands for the
sources it includes, each with the unity file's flags and target.
"""
import json
import os
import re
import shlex

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.M)


class Compile:
    """One source compiled into one target, with the folders its includes are looked up in."""

    def __init__(self, source, target, quote_dirs, dirs, sanitized):
        self.source = source
        self.target = target
        self.quote_dirs = quote_dirs  # -iquote: looked up for "..." only
        self.dirs = dirs  # -I, -isystem, -idirafter: in order
        self.sanitized = sanitized  # the -fsanitize= options, sorted: () for none


def includes(text):
    """(is_quoted, name) of each #include line of a source text."""
    return [(kind == '"', name.strip()) for kind, name in INCLUDE.findall(text)]


def _arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def _target(arguments):
    # The object's path names its target: <folder>/CMakeFiles/<target>.dir/<source>.o
    for i, argument in enumerate(arguments):
        output = arguments[i + 1] if argument == "-o" and i + 1 < len(arguments) else None
        if output:
            match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
            if match:
                return match.group(1)
    return None


def _include_dirs(arguments, directory):
    quote_dirs, dirs = [], []
    i = 0
    while i < len(arguments):
        argument = arguments[i]
        for option, into in (("-iquote", quote_dirs), ("-isystem", dirs), ("-idirafter", dirs), ("-I", dirs)):
            if argument == option and i + 1 < len(arguments):
                into.append(os.path.normpath(os.path.join(directory, arguments[i + 1])))
                i += 1
                break
            if argument.startswith(option) and len(argument) > len(option):
                into.append(os.path.normpath(os.path.join(directory, argument[len(option):])))
                break
        i += 1
    return quote_dirs, dirs


def _members(path):
    """The sources a build-made unity file includes (each by a path relative to it)."""
    with open(path, errors="replace") as stream:
        text = stream.read()
    folder = os.path.dirname(path)
    return [os.path.normpath(os.path.join(folder, name)) for _, name in includes(text)]


def read(build_dir):
    """Every compile of the build's compile_commands.json, unity files opened up."""
    path = os.path.join(build_dir, "compile_commands.json")
    with open(path) as stream:
        entries = json.load(stream)
    build_dir = os.path.realpath(build_dir)
    compiles = []
    for entry in entries:
        arguments = _arguments(entry)
        directory = entry.get("directory", build_dir)
        source = os.path.normpath(os.path.join(directory, entry["file"]))
        target = _target(arguments)
        quote_dirs, dirs = _include_dirs(arguments, directory)
        sanitized = tuple(sorted(a for a in arguments if a.startswith("-fsanitize=")))
        inside_build = os.path.realpath(source).startswith(build_dir + os.sep)
        if inside_build and os.path.basename(source).startswith("unity_"):
            sources = _members(source)
        elif inside_build:
            continue  # made by the build (precompiled headers): not a tree source
        else:
            sources = [source]
        for member in sources:
            compiles.append(Compile(member, target, quote_dirs, dirs, sanitized))
    return compiles
