#!/usr/bin/env python3
"""Checks the layering of the source tree from its #include lines and its CMake link graph.

    tools/check_layers.py [ROOT]

Rules (ROOT defaults to the repository this file sits in):
  - engine/ never includes a game folder or app/;
  - game folders (GAME_DEPS below) include no SDL, GL/epoxy, Bullet or SQLite header, and only
    the game folders their entry allows: the endless-run mode includes engine headers only, and
    no folder of the truck game includes endless/;
  - a file includes a header of another library only when its own library links that library
    (directly or through others), so the link graph is the true dependency graph;
  - the link graph between the tree's libraries has no cycle.
Every breach is printed as FILE:LINE: message; the exit code is 1 when there is any, else 0.
"""
import os
import re
import sys

# Game folder -> the game folders it may include (every game folder may include engine/).
GAME_DEPS = {
    "state": set(),
    "tracks": set(),
    "vehicles": {"state"},
    "race": {"state", "vehicles", "tracks"},
    "menus": {"state"},
    "ads": {"state"},
    "endless": set(),
}
TRUCK_GAME = set(GAME_DEPS) - {"endless"}
# Folders whose files belong to the checked libraries and executables.
SOURCE_ROOTS = ["engine", "app"] + sorted(GAME_DEPS)
PLATFORM_HEADERS = re.compile(
    r"^(SDL2?/|SDL[_.]|epoxy/|GL/|GLES\d?/|EGL/|KHR/|bullet/|btBullet|LinearMath/|"
    r"BulletCollision/|BulletDynamics/|BulletSoftBody/|sqlite3)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TARGET = re.compile(r"\b(truck_library|add_library|add_executable)\(\s*([A-Za-z_][\w-]*)([^)]*)\)", re.S)
LINKS = re.compile(r"\btarget_link_libraries\(\s*([A-Za-z_][\w-]*)([^)]*)\)", re.S)
SOURCES = re.compile(r"\btarget_sources\(\s*([A-Za-z_][\w-]*)([^)]*)\)", re.S)


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def cmake_line(text, offset):
    return text.count("\n", 0, offset) + 1


class Tree:
    def __init__(self, root):
        self.root = root
        self.folder_of = {}    # library -> folder (relative, '/'-separated)
        self.file_owner = {}   # source file (relative) -> library
        self.links = {}        # library -> set of linked tree libraries
        self.link_site = {}    # (library, dep) -> "CMakeLists:line"
        self.errors = []
        self._read_cmake()

    def _read_cmake(self):
        lists = []
        for top in SOURCE_ROOTS:
            for dirpath, dirnames, filenames in os.walk(os.path.join(self.root, top)):
                dirnames.sort()
                if "CMakeLists.txt" in filenames:
                    lists.append(os.path.join(dirpath, "CMakeLists.txt"))
        raw_links = []
        for path in lists:
            folder = os.path.relpath(os.path.dirname(path), self.root).replace(os.sep, "/")
            text = strip_cmake_comments(open(path, encoding="utf-8").read())
            for m in TARGET.finditer(text):
                kind, name, args = m.groups()
                if "${" in name:
                    continue
                self.folder_of.setdefault(name, folder)
                self.links.setdefault(name, set())
                self._own_sources(name, folder, args)
            for m in SOURCES.finditer(text):
                self._own_sources(m.group(1), folder, m.group(2))
            for m in LINKS.finditer(text):
                name, args = m.groups()
                where = "%s:%d" % (os.path.relpath(path, self.root), cmake_line(text, m.start()))
                raw_links.append((name, args.split(), where))
        for name, deps, where in raw_links:
            if name not in self.links:
                continue
            for dep in deps:
                if dep in self.folder_of:
                    self.links[name].add(dep)
                    self.link_site.setdefault((name, dep), where)

    def _own_sources(self, name, folder, args):
        for token in args.split():
            if token.endswith((".cpp", ".cc", ".c", ".h")) and "$" not in token:
                rel = os.path.normpath(os.path.join(folder, token)).replace(os.sep, "/")
                self.file_owner.setdefault(rel, name)

    def library_of(self, rel):
        """The library a file belongs to: the one listing it (or its .cpp), else the first
        library defined in the nearest folder above it."""
        stem = os.path.splitext(rel)[0]
        for candidate in (rel, stem + ".cpp", stem + ".cc"):
            if candidate in self.file_owner:
                return self.file_owner[candidate]
        folder = os.path.dirname(rel)
        while folder:
            for name, f in self.folder_of.items():
                if f == folder:
                    return name
            folder = os.path.dirname(folder)
        return None

    def closure(self, name):
        seen, todo = set(), [name]
        while todo:
            for dep in self.links.get(todo.pop(), ()):
                if dep not in seen:
                    seen.add(dep)
                    todo.append(dep)
        return seen

    def cycles(self):
        """Each cycle of the link graph once, as a list of libraries."""
        found, state, stack = [], {}, []

        def visit(n):
            state[n] = 1
            stack.append(n)
            for d in sorted(self.links.get(n, ())):
                if state.get(d) == 1:
                    found.append(stack[stack.index(d):] + [d])
                elif d not in state:
                    visit(d)
            stack.pop()
            state[n] = 2

        for n in sorted(self.links):
            if n not in state:
                visit(n)
        return found


def top_folder(rel):
    return rel.split("/", 1)[0]


def check(root):
    tree = Tree(root)
    errors = []
    files = 0
    for top in SOURCE_ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for fn in sorted(filenames):
                if not fn.endswith((".h", ".cpp", ".cc", ".c", ".hpp")):
                    continue
                path = os.path.join(dirpath, fn)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                files += 1
                errors += check_file(tree, rel, path)
    for cycle in tree.cycles():
        first, second = cycle[0], cycle[1]
        errors.append("%s: error: link cycle between libraries: %s" %
                      (tree.link_site.get((first, second), "CMakeLists.txt"), " -> ".join(cycle)))
    return errors, files, len(tree.links)


def check_file(tree, rel, path):
    errors = []
    here = top_folder(rel)
    lib = tree.library_of(rel)
    reach = tree.closure(lib) | {lib} if lib else set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, header = m.groups()
            where = "%s:%d" % (rel, number)
            if bracket == "<":
                if here in GAME_DEPS and PLATFORM_HEADERS.match(header):
                    errors.append("%s: error: game code includes the platform header <%s>; reach "
                                  "it through an engine interface" % (where, header))
                continue
            target = top_folder(header)
            if here == "engine" and (target in GAME_DEPS or target == "app"):
                errors.append("%s: error: the engine includes game code \"%s\"" % (where, header))
                continue
            if here in GAME_DEPS and target in GAME_DEPS and target != here:
                if target not in GAME_DEPS[here]:
                    if here == "endless":
                        why = "the endless-run mode includes engine headers only"
                    elif target == "endless":
                        why = "the truck game never includes the endless-run mode"
                    else:
                        why = "%s/ may include %s" % (here, ", ".join(
                            sorted(x + "/" for x in GAME_DEPS[here])) or "the engine only")
                    errors.append("%s: error: \"%s\" crosses the layers (%s)" % (where, header, why))
                    continue
            if here in GAME_DEPS and target == "app":
                errors.append("%s: error: game code includes app/ \"%s\"" % (where, header))
                continue
            owner = tree.library_of(header) if os.path.exists(
                os.path.join(tree.root, header)) else None
            if lib and owner and owner not in reach:
                errors.append("%s: error: \"%s\" belongs to %s, which %s does not link" %
                              (where, header, owner, lib))
    return errors


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    errors, files, libraries = check(root)
    for e in errors:
        print(e)
    if errors:
        print("layers: %d breach(es) in %d files" % (len(errors), files), file=sys.stderr)
        return 1
    print("layers: %d files, %d libraries, no breach" % (files, libraries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
