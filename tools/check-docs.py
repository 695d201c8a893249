#!/usr/bin/env python3
"""Checks that the prose documents still describe the code.

    tools/check-docs.py                 the architecture page and the README
    tools/check-docs.py --web DIR       also the README's size of the browser
                                        build, against the files in DIR

What is checked, each a thing that went stale before:

- every path in backticks in docs/ARCHITECTURE.md and README.md exists;
- every name in backticks in docs/ARCHITECTURE.md is still a word of the
  sources (a renamed class or function leaves the page otherwise);
- the table "Layers and what each may include" of docs/ARCHITECTURE.md
  holds: no file of a folder includes a header of another folder that its
  row does not name;
- with --web, the README's "WebAssembly and JavaScript are N KiB and M KiB"
  lies within 5 % of the demo's files.

Each failure says which line of which document to change. The check does
not read the prose itself: a sentence can still go stale, and updating the
pages in the commit that changes what they describe stays the rule.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARY_DIRS = ["render", "geometry", "ctrl", "platform"]
SOURCE_DIRS = LIBRARY_DIRS + ["app"]
failures = []


def fail(document, line, text):
    failures.append("%s:%d: %s" % (document, line, text))


def document_lines(name):
    with open(os.path.join(ROOT, name)) as f:
        return f.read().split("\n")


def source_files(folder):
    for base, _, files in os.walk(os.path.join(ROOT, folder)):
        for name in files:
            if name.endswith((".h", ".cpp", ".c")):
                yield os.path.join(base, name)


def source_words():
    words = set()
    for folder in SOURCE_DIRS + ["tests", "bench", "examples", "cmake"]:
        for path in source_files(folder):
            with open(path, errors="replace") as f:
                words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", f.read()))
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", f.read()))
    return words


_tree_names = set()


def tree_file_names():
    if not _tree_names:
        for base, dirs, files in os.walk(ROOT):
            dirs[:] = [d for d in dirs if not d.startswith(("build", ".git", "node_modules"))]
            _tree_names.update(files)
    return _tree_names


def looks_like_path(text):
    return re.fullmatch(r"[\w.-]+(/[\w.-]*)+|[\w-]+\.(h|cpp|sh|md|py|txt|cmake)", text) is not None


def check_backticks(document, names_too):
    words = source_words() if names_too else set()
    for number, line in enumerate(document_lines(document), 1):
        for quoted in re.findall(r"`([^`]+)`", line):
            if looks_like_path(quoted):
                path = quoted.lstrip("./")
                # Build output and the installed layout (include/tuk/,
                # bin/) are made, not kept in the tree.
                if re.match(r"(build[\w-]*|include|bin|lib)/", path):
                    continue
                if "/" in path:
                    found = os.path.exists(os.path.join(ROOT, path))
                else:
                    found = path in tree_file_names()
                if not found:
                    fail(document, number, "`%s` names no file or folder of the tree" % quoted)
            elif names_too and re.fullmatch(r"[a-z_][a-z0-9_]*", quoted) and quoted not in words:
                fail(document, number, "`%s` is no longer a name in the sources" % quoted)


def header_folders():
    """The folder of every tuk header, by file name."""
    where = {}
    for folder in LIBRARY_DIRS + ["app"]:
        for path in source_files(folder):
            if path.endswith(".h"):
                where.setdefault(os.path.basename(path), folder)
    return where


def check_layers():
    document = "docs/ARCHITECTURE.md"
    lines = document_lines(document)
    rules = {}
    in_table = False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            in_table = line.strip() == "## Layers and what each may include"
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not in_table or len(cells) != 3 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`").rstrip("/")
        allowed = cells[2]
        if "everything" in allowed:
            permitted = set(SOURCE_DIRS)
        elif "the library" in allowed:
            permitted = set(LIBRARY_DIRS)
        else:
            permitted = set()
        for quoted in re.findall(r"`([^`]+)`", allowed):
            permitted.add(quoted.rstrip("/"))
        permitted.add(folder)
        rules[folder] = (number, permitted)
    if not rules:
        fail(document, 1, 'no table under "## Layers and what each may include" to check the includes against')
        return
    folders = header_folders()
    for folder, (number, permitted) in sorted(rules.items()):
        for path in source_files(folder):
            with open(path, errors="replace") as f:
                included = re.findall(r'^\s*#\s*include\s*"([^"]+)"', f.read(), re.M)
            for header in included:
                name = os.path.basename(header)
                home = folders.get(name)
                if home is None or home in permitted or "%s/%s" % (home, name) in permitted:
                    continue
                fail(document, number,
                     "%s includes %s/%s, which the row of `%s/` does not allow: change the include, or the "
                     "row's \"may include\"" % (os.path.relpath(path, ROOT), home, name, folder))


def check_web_size(site):
    document = "README.md"
    for number, line in enumerate(document_lines(document), 1):
        match = re.search(r"WebAssembly and JavaScript are (\d+) KiB and (\d+) KiB", line)
        if not match:
            continue
        for stated, name in ((int(match.group(1)), "smooth_freehand.wasm"), (int(match.group(2)), "smooth_freehand.js")):
            size = os.path.getsize(os.path.join(site, name)) / 1024.0
            if abs(size - stated) > 0.05 * size:
                fail(document, number, "%s is %.0f KiB, the README says %d KiB" % (name, size, stated))
        return
    fail(document, 1, 'no sentence "WebAssembly and JavaScript are N KiB and M KiB" to check')


def main():
    args = sys.argv[1:]
    check_backticks("docs/ARCHITECTURE.md", names_too=True)
    check_backticks("README.md", names_too=False)
    check_layers()
    if args[:1] == ["--web"] and len(args) == 2:
        check_web_size(args[1])
    elif args:
        sys.exit(__doc__)
    if failures:
        print("The documents no longer match the code:", file=sys.stderr)
        for failure in failures:
            print("  " + failure, file=sys.stderr)
        return 1
    print("  documents match the code (paths, names, include rules%s)" % (", browser build size" if args else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
