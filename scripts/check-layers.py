#!/usr/bin/env python3
"""Checks the include layers of the source tree.

Each folder under src/ is one library, declared in src/CMakeLists.txt with
tarvo_subsystem(<name> DEPS ...). A file may include headers of its own library and of every
library it links, directly or through their deps. Programs outside src/ that link these libraries
follow the same rule with their target_link_libraries. Qt WebEngine headers belong to
src/engine only, X11 and socket headers to src/platform only, and units (uX.h/uX.cpp) must not
include each other in a cycle.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository holding this script)
Prints every violation as "file:line: message" and exits 1 when there is any.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".cpp")
# The entry point sits above everything; it may stay undeclared and then uses every library.
ENTRY_FOLDER = "main"

ENGINE_LIBRARY = "engine"
ENGINE_HEADER = re.compile(r"^(QWebEngine|QtWebEngine)")
PLATFORM_LIBRARY = "platform"
# X11 and the socket API with its multiplexing and name-resolution companions.
PLATFORM_HEADER = re.compile(
    r"^(X11/|xcb/|sys/socket\.h$|sys/un\.h$|netinet/|arpa/inet\.h$|netdb\.h$|ifaddrs\.h$|"
    r"net/if\.h$|sys/epoll\.h$|sys/select\.h$|poll\.h$|sys/poll\.h$)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CALL = re.compile(r"\b(tarvo_subsystem|target_link_libraries)\s*\(([^)]*)\)")
LINK_SCOPES = {"PRIVATE", "PUBLIC", "INTERFACE"}


class Violations:
    def __init__(self, root):
        self.root = root
        self.items = []

    def add(self, path, line, message):
        self.items.append((os.path.relpath(path, self.root), line, message))

    def report(self):
        for path, line, message in sorted(set(self.items)):
            print(f"{path}:{line}: {message}")
        return 1 if self.items else 0


def cmake_calls(path):
    """Yields (command, arguments, line) for the commands this check reads."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    for match in CALL.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield match.group(1), match.group(2).split(), line


def read_libraries(cmake_path, violations):
    """Returns {library: (declared tarvo deps, line)} from the tarvo_subsystem declarations."""
    libraries = {}
    for command, args, line in cmake_calls(cmake_path):
        if command != "tarvo_subsystem" or not args:
            continue
        deps = args[args.index("DEPS") + 1:] if "DEPS" in args else []
        if args[0] in libraries:
            violations.add(cmake_path, line, f"library {args[0]} is declared twice")
        libraries[args[0]] = ([d[len("tarvo_"):] for d in deps if d.startswith("tarvo_")], line)
    for name, (deps, line) in libraries.items():
        for dep in deps:
            if dep not in libraries:
                violations.add(cmake_path, line, f"{name} depends on tarvo_{dep}, which is not declared")
    return libraries


def closure(name, direct):
    seen, stack = set(), list(direct.get(name, ()))
    while stack:
        dep = stack.pop()
        if dep not in seen:
            seen.add(dep)
            stack.extend(direct.get(dep, ()))
    seen.discard(name)
    return seen


def find_cycles(graph):
    """Returns one cycle (a list of nodes, first repeated at the end) per strongly connected
    component of more than one node (Tarjan)."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(graph.get(node, ())):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(component)

    for node in sorted(graph):
        if node not in index:
            visit(node)

    cycles = []
    for component in components:
        start = min(component)
        # Shortest way back to the start inside the component.
        previous, frontier = {start: None}, [start]
        while frontier:
            node = frontier.pop(0)
            for succ in sorted(graph[node]):
                if succ == start:
                    path = [node]
                    while previous[path[-1]] is not None:
                        path.append(previous[path[-1]])
                    path.reverse()
                    cycles.append(path + [start])
                    frontier = []
                    break
                if succ in component and succ not in previous:
                    previous[succ] = node
                    frontier.append(succ)
    return cycles


def read_includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, text in enumerate(f, 1):
            match = INCLUDE.match(text)
            if match:
                yield number, match.group(1), match.group(2).strip()


def source_files(folder, stop_at_cmake=False):
    """The .h/.cpp files under folder; with stop_at_cmake, subfolders built by a CMakeLists.txt
    of their own are left to it."""
    for current, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        if stop_at_cmake and current != folder and "CMakeLists.txt" in files:
            dirs[:] = []
            continue
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(current, name)


def program_folders(root, libraries):
    """{folder: libraries} for folders outside src/ whose CMakeLists.txt builds a target linking
    one of the libraries."""
    programs = {}
    for top in ("tools", "maker"):
        for current, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            if "CMakeLists.txt" not in files:
                continue
            linked = set()
            for command, args, _ in cmake_calls(os.path.join(current, "CMakeLists.txt")):
                if command == "target_link_libraries":
                    for lib in args[1:]:
                        if lib not in LINK_SCOPES and lib.startswith("tarvo_") and lib[6:] in libraries:
                            linked.add(lib[6:])
            if linked:
                programs[current] = linked
    return programs


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    src = os.path.join(root, "src")
    cmake_path = os.path.join(src, "CMakeLists.txt")
    violations = Violations(root)

    declared = read_libraries(cmake_path, violations)
    direct = {name: deps for name, (deps, _) in declared.items()}
    for cycle in find_cycles(direct):
        violations.add(cmake_path, declared[cycle[0]][1], "library cycle: " + " -> ".join(cycle))

    # Who may include what: (owner label, folder of its own headers or None, allowed folders).
    owners = {}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path) or folder.startswith("."):
            continue
        if folder in declared:
            allowed = closure(folder, direct)
        elif folder == ENTRY_FOLDER:
            allowed = set(declared)
        else:
            place = next(iter(sorted(os.path.join(path, f) for f in os.listdir(path))), path)
            violations.add(place, 1, f"folder src/{folder} is not a declared library: add "
                                     f"tarvo_subsystem({folder} DEPS ...) to src/CMakeLists.txt")
            continue
        for file in source_files(path):
            owners[file] = (folder, folder, allowed)
    for folder, linked in program_folders(root, declared).items():
        allowed = set(linked).union(*(closure(lib, direct) for lib in linked))
        label = os.path.relpath(folder, root)
        for file in source_files(folder, stop_at_cmake=True):
            owners[file] = (label, None, allowed)

    units = {}  # unit -> set of units whose header it includes, with the first include's place
    for file, (label, own, allowed) in owners.items():
        unit = os.path.splitext(file)[0]
        units.setdefault(unit, {})
        for line, quote, header in read_includes(file):
            if ENGINE_HEADER.match(header) and own != ENGINE_LIBRARY:
                violations.add(file, line, f"{label} includes {header}: Qt WebEngine headers "
                                           f"belong to src/{ENGINE_LIBRARY} only")
            if PLATFORM_HEADER.match(header) and own != PLATFORM_LIBRARY:
                violations.add(file, line, f"{label} includes {header}: X11 and socket headers "
                                           f"belong to src/{PLATFORM_LIBRARY} only")
            if quote != '"':
                continue
            target = os.path.join(src, header)
            if not os.path.isfile(target):
                target = os.path.join(os.path.dirname(file), header)
            if not os.path.isfile(target):
                continue
            target = os.path.normpath(target)
            if os.path.commonpath([target, src]) == src:
                layer = os.path.relpath(target, src).split(os.sep)[0]
                if layer != own and layer not in allowed:
                    violations.add(file, line, f"{label} includes {os.path.relpath(target, src)}, "
                                               f"but does not depend on {layer}")
            if target.endswith(".h"):
                dep = os.path.splitext(target)[0]
                if dep != unit:
                    units[unit].setdefault(dep, (file, line))

    graph = {unit: set(deps) for unit, deps in units.items()}
    for cycle in find_cycles(graph):
        file, line = units[cycle[0]][cycle[1]]
        names = [os.path.relpath(unit, src) if unit.startswith(src + os.sep)
                 else os.path.relpath(unit, root) for unit in cycle]
        violations.add(file, line, "include cycle: " + " -> ".join(names))

    return violations.report()


if __name__ == "__main__":
    sys.exit(main())
