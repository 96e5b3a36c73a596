#!/usr/bin/env python3
"""Every seam a layer declares for the layers above it has its row in the seam registry.

A seam is a setter of a routine or a table of calls declared in a header under native/ or
sources/ at namespace level or as a static member (set...Hook(s), set...Calls, set...Callback,
set...Queries, set...Source(s), set...Clock, set...Restarter, set...Provider, set...CellTest,
install{Model,World,Scripts}), or an entry of the game shell's services struct. Its row is a
KIV_SEAM line in a source of the header's folder whose name ends in "::<setter>" (a services
entry: KIV_SHELL_SEAM(<entry>, ...)). The platform's hook table makes its rows from its own list.
usage: check-seams.py <source root>"""
import os
import re
import sys

SETTER = re.compile(
    r"^(\s*)(static\s+)?void\s+((?:set\w*(?:Hooks?|Calls|Callback|Queries|Sources?|Clock|Restarter|Provider|CellTest))"
    r"|install(?:Model|World|Scripts))\s*\(")
ROW = re.compile(r'KIV_SEAM\(\s*\w+\s*,\s*\{\s*"([^"]+)"')
SHELL_ROW = re.compile(r"KIV_SHELL_SEAM\(\s*(\w+)\s*,")
SERVICES = re.compile(r"^struct ShellServices \{$")
ENTRY = re.compile(r"^\s+(?:[\w:]+[\s*]+\(\*(\w+)\)\(|[\w:]+\s+(\w+)\s*=\s*nullptr;)")


def sources(root, ending):
    for top in ("native", "sources"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(ending):
                    yield os.path.join(folder, name)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    rows = {}  # folder -> row names
    shell_rows = set()
    for path in sources(root, ".cpp"):
        text = open(path, encoding="utf-8").read()
        folder = os.path.dirname(path)
        rows.setdefault(folder, set()).update(ROW.findall(text))
        shell_rows.update(SHELL_ROW.findall(text))
    problems = []
    seams = 0
    for path in sources(root, ".h"):
        folder = os.path.dirname(path)
        rel = os.path.relpath(path, root)
        in_services = False
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            if in_services:
                if line.startswith("};"):
                    in_services = False
                    continue
                entry = ENTRY.match(line)
                if entry:
                    name = entry.group(1) or entry.group(2)
                    seams += 1
                    if name not in shell_rows:
                        problems.append("%s:%d: the services entry %s has no KIV_SHELL_SEAM row" % (rel, number, name))
                continue
            if SERVICES.match(line.rstrip()):
                in_services = True
                continue
            match = SETTER.match(line)
            # An instance's setter (indented, not static) belongs to its object, not to a layer.
            if not match or (match.group(1) and not match.group(2)):
                continue
            setter = match.group(3)
            seams += 1
            names = rows.get(folder, set())
            if not any(name == setter or name.endswith("::" + setter) for name in names):
                problems.append("%s:%d: the seam %s has no KIV_SEAM row in a source of %s" %
                                (rel, number, setter, os.path.relpath(folder, root)))
    for problem in problems:
        print(problem)
    print("%d seams; %d problems" % (seams, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
