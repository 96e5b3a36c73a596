#!/usr/bin/env python3
"""Holds the program's link to tools/unreached.txt: every product function the reach build's link
of orlq removes (nothing in the link refers to it) has a row there with its reason, and every row
still names something the link removes.

    tools/check-reach.py BUILD            check the link kept in BUILD (the KIV_REACH build)
    tools/check-reach.py BUILD --regenerate
                                          rewrite the table from that link: stale function rows
                                          go, family counts follow the link, and each new function
                                          gets a row whose reason is TODO, which the check refuses
                                          until a reason is written

Options for the check's own test: --removed FILE reads the link's output from FILE, --table FILE
holds it to FILE instead of tools/unreached.txt, --sources-root DIR holds source files beside
the repository's.
"""
import argparse
import collections
import concurrent.futures
import importlib.machinery
import json
import os
import re
import subprocess
import sys
import types

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "tools", "unreached.txt")
REMOVED = os.path.join("sources", "root", "orlq.removed.txt")
PRODUCT_FOLDERS = ("native/", "sources/", "platform/")
FOREIGN_SCOPES = ("std::", "__gnu_cxx::", "__cxxabiv1::", "google::", "__gthread")
KINDS = ("function", "class", "file")

LINE = re.compile(r"^removing unused section (.+):\((\.text\.[^)]+)\)$")
MEMBER = re.compile(r"^(.*)\((.*\.o)\)$")
OBJECT_DIR = re.compile(r"(^|/)CMakeFiles/[^/]+\.dir/")


def object_of(obj, build):
    """The path of the object file the link names as a thin archive's member or as a plain
    object, both relative to the build folder."""
    member = MEMBER.match(obj)
    path = os.path.join(os.path.dirname(member.group(1)), member.group(2)) if member else obj
    return os.path.normpath(os.path.join(build, path))


def product_source(path, source_roots):
    """The product source file a line table names, relative to the repository (the compiler
    writes it relative to its own folder, or whole): the longest tail of the path that names a
    file of native/, sources/ or platform/; None for anything else (libraries, generated files)."""
    parts = path.split("/")
    for at in range(len(parts)):
        tail = "/".join(parts[at:])
        if tail.startswith(PRODUCT_FOLDERS) and any(
                os.path.isfile(os.path.join(root, tail)) for root in (ROOT,) + tuple(source_roots)):
            return tail
    return None


def demangle(symbols):
    if not symbols:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(symbols) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return out[:len(symbols)]


def matching(text, i):
    """The index of the parenthesis that closes the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == "(":
            depth += 1
        elif text[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return len(text) - 1


def split_name(demangled):
    """The function's name with its parameters (and qualifiers), without a template's return type,
    and its scope (the classes and namespaces it is declared in)."""
    text = demangled.replace("(anonymous namespace)", "\0")
    depth = 0
    start = 0
    scope_end = -1
    returns_pointer = False
    i = 0
    while i < len(text):
        if text.startswith("operator", i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            i += len("operator")
            if text.startswith("()", i):
                i += 2
            while i < len(text) and text[i] != "(":
                i += 1
            break
        c = text[i]
        if c in "<{[":
            depth += 1
        elif c in ">}]":
            depth -= 1
        elif depth == 0 and c == "(" and text[i + 1:i + 2] in ("*", "&"):
            # A function returning a function pointer: its name is inside the declarator.
            start = i + 2
            scope_end = -1
            returns_pointer = True
            i += 1
        elif depth == 0 and c == "(":
            break
        elif depth == 0 and c == " ":
            start = i + 1
            scope_end = -1
        elif depth == 0 and text.startswith("::", i):
            scope_end = i
            i += 1
        i += 1
    end = matching(text, i) if i < len(text) else len(text) - 1
    name = text[start:end + 1] if returns_pointer else text[start:]
    name = name.replace("\0", "(anonymous namespace)")
    scope = text[start:scope_end].replace("\0", "(anonymous namespace)") if scope_end > start else ""
    return name, scope


def object_source(obj, build, source_roots):
    """The source file an object of one file is compiled from (CMake's rule: the target's folder,
    then the source's path below it, ".." written "__"); None for a batch of files."""
    path = os.path.relpath(obj, build) if obj.startswith(build + os.sep) else obj
    match = OBJECT_DIR.search(path)
    if not match or path[match.end():].startswith("Unity/"):
        return None
    path = path[:match.start()] + match.group(1) + path[match.end():]
    path = os.path.normpath("/".join(".." if part == "__" else part for part in path.split("/")))
    return product_source(path[:-2] if path.endswith(".o") else path, source_roots) or ""


def nm(obj, lines):
    """(kind, symbol, where) of each symbol the object defines; where, with lines, is the source
    file its line table names."""
    out = subprocess.run(["nm", "--defined-only"] + (["-l"] if lines else []) + [obj], capture_output=True,
                         text=True, check=True).stdout
    symbols = []
    for line in out.splitlines():
        head, _, where = line.partition("\t")
        fields = head.split()
        if len(fields) == 3:
            symbols.append((fields[1], fields[2], where.rsplit(":", 1)[0] if where else ""))
    return symbols


def defined_symbols(objects, build, lines):
    """nm of each object, read in parallel. The line tables of the build's own objects are slow
    to read and kept in a cache beside the link's output, keyed by the object's size and time."""
    cache_path = os.path.join(build, REMOVED + ".lines.json")
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}

    def key(obj):
        stat = os.stat(obj)
        return f"{obj}:{stat.st_size}:{stat.st_mtime_ns}"

    def read(obj):
        with_lines = obj in lines
        if with_lines and key(obj) in cache:
            return obj, [tuple(entry) for entry in cache[key(obj)]]
        return obj, nm(obj, with_lines)

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = dict(pool.map(read, sorted(objects)))
    fresh = {key(obj): symbols for obj, symbols in results.items() if obj in lines and obj.startswith(build)}
    if any(k not in cache for k in fresh):
        part = f"{cache_path}.{os.getpid()}"
        with open(part, "w", encoding="utf-8") as f:
            json.dump(fresh, f)
        os.replace(part, cache_path)
    return {(obj, symbol): (kind, where) for obj, symbols in results.items() for kind, symbol, where in symbols}


def removed_functions(build, removed_path, source_roots=()):
    """(name, scope, source) of every product function the link removed: defined out of line in a
    source file of the product's folders. The source is the function's own file, as its line
    table says, also where several files were compiled as one object."""
    build = os.path.abspath(build)
    entries = []
    with open(removed_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = LINE.match(line.rstrip("\n"))
            if m:
                entries.append((m.group(2)[len(".text."):], object_of(m.group(1), build)))
    sources = {obj: object_source(obj, build, source_roots) for _, obj in entries}
    symbols = defined_symbols(set(sources), build, {obj for obj, source in sources.items() if source is None})
    kept = []
    for symbol, obj in entries:
        kind, where = symbols.get((obj, symbol), ("?", ""))
        # Weak symbols are inline functions and template instantiations, which every object that
        # uses them carries: none is a module's own function.
        if kind in ("W", "V"):
            continue
        source = sources[obj] if sources[obj] is not None else product_source(where, source_roots)
        if source:
            kept.append((symbol, source))
    functions = []
    for (symbol, source), demangled in zip(kept, demangle([symbol for symbol, _ in kept])):
        name, scope = split_name(demangled)
        # A lambda's or a local class's body goes with the function around it.
        if "{lambda" in name or "{unnamed type" in name or name.startswith(FOREIGN_SCOPES):
            continue
        # An instantiation of a template with a local argument is local too, but still a template.
        if template_instance(name):
            continue
        functions.append((name, scope, source))
    return sorted(set(functions))


OPERATOR = re.compile(r"(^|[^A-Za-z0-9_])operator(?![A-Za-z0-9_])")


def template_instance(name):
    """A template's instantiation: its name (or its class's) has template arguments; an operator's
    own < (operator<, operator<<, operator<=, operator<=>) and a conversion's type are not."""
    head = name.replace("(anonymous namespace)", "")
    operator = OPERATOR.search(head)
    head = head[:operator.end()] if operator else head.split("(", 1)[0]
    return "<" in head


def virtual_functions(build, commands=None, source_roots=()):
    """(name, scope, source) of every virtual function of the product none of whose override
    chain the product names: no call, member pointer or binding names it or a function it
    overrides, and it overrides nothing outside the product (a library calls those). A qualified
    call (Base::f() in an override) names only the function it calls, not what overrides it. Read
    through libclang with the seam check's parse of the build's units, and its cache; a
    destructor (deleting runs it), a pure function and a member of a class template are left out.
    The units that did not parse are returned as problems."""
    seams = types.ModuleType("check_seams")
    seams.__file__ = os.path.join(ROOT, "tools", "check-seams.py")
    sys.modules[seams.__name__] = seams  # its workers find the parse by the module's name
    importlib.machinery.SourceFileLoader(seams.__name__, seams.__file__).exec_module(seams)
    results, problems, _ = seams.read_units(ROOT, os.path.abspath(build), commands, source_roots)
    methods, named, direct, by_name = {}, set(), set(), set()
    for result in results.values():
        facts = result.get("virtuals", {})
        for usr, entry in facts.get("virtuals", {}).items():
            if usr not in methods or (entry[3] and not methods[usr][3]):
                methods[usr] = entry
        named.update(facts.get("named", ()))
        direct.update(facts.get("direct", ()))
        by_name.update(facts.get("byName", ()))

    def reached(usr):
        # A qualified call (an override calling its base's version) reaches that function alone;
        # a call through the virtual reaches every function that overrides the one it names.
        if usr in direct:
            return True
        chain, seen = [usr], set()
        while chain:
            at = chain.pop()
            if at in named:
                return True
            seen.add(at)
            for above, source in methods.get(at, [None] * 7)[6] or ():
                if source is None:
                    return True
                if above not in seen:
                    chain.append(above)
        return False

    definitions = [(usr, entry) for usr, entry in methods.items()
                   if entry[3] and not entry[4] and not entry[5] and entry[1] and entry[0]]
    found = []
    for (usr, entry), demangled in zip(definitions, demangle([entry[0] for _, entry in definitions])):
        if reached(usr):
            continue
        name, scope = split_name(demangled)
        if name.split("(", 1)[0].rsplit("::", 1)[-1] in by_name:
            continue  # a template calls a member of this name: its target is known only when instantiated
        found.append((name, scope, entry[1]))
    return sorted(set(found)), [f"{problem} (its virtual functions are not read)" for problem in problems]


class Row:
    def __init__(self, kind, name, reason, line):
        self.kind, self.name, self.reason, self.line = kind, name, reason, line
        self.listed = []   # a family's members as the table lists them
        self.members = []  # (name, source) of the removed functions it takes


def read_table(path):
    """The rows; a family's members are the `member | name` lines that follow its row."""
    rows, problems = [], []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.startswith("#"):
                continue
            fields = [field.strip() for field in text.split(" | ")]
            if len(fields) == 2 and fields[0] == "member":
                if rows and rows[-1].kind != "function":
                    rows[-1].listed.append(fields[1])
                else:
                    problems.append(f"{path}:{number}: a member line follows its family's row")
                continue
            if len(fields) != 4 or fields[0] not in KINDS:
                problems.append(f"{path}:{number}: a row is 'kind | name |  | reason', kind one of "
                                f"{', '.join(KINDS)}, or a family's 'member | name'")
                continue
            kind, name, count, reason = fields
            if count:
                problems.append(f"{path}:{number}: a row has no count: a family lists its members")
            if not reason or reason.startswith("TODO"):
                problems.append(f"{path}:{number}: {name} has no reason")
            rows.append(Row(kind, name, reason, number))
    return rows, problems


def assign(rows, functions):
    """Gives each removed function to its row: its own, else its innermost listed class or
    namespace, else its file's. Returns the functions no row takes."""
    by_name = {row.name: row for row in rows if row.kind == "function"}
    classes = {row.name: row for row in rows if row.kind == "class"}
    files = {row.name: row for row in rows if row.kind == "file"}
    unlisted = []
    for name, scope, source in functions:
        row = by_name.get(name)
        parts = scope.split("::") if scope else []
        while row is None and parts:
            row = classes.get("::".join(parts))
            parts.pop()
        row = row or files.get(source)
        if row is None:
            unlisted.append((name, source))
        else:
            row.members.append((name, source))
    return unlisted


def check(rows, functions, virtuals, table):
    problems = []

    def unreached(name):
        if name in virtuals:
            return ("a virtual function the program never names, nor anything it overrides (no call, member "
                    "pointer or binding)")
        return "nothing in the program's link refers to it"

    for name, source in assign(rows, functions):
        problems.append(f"{name} ({source}): {unreached(name)}; call it, remove it, or give it a row with its "
                        f"reason in {table}")
    for row in rows:
        where = f"{table}:{row.line}"
        if row.kind == "function":
            if not row.members:
                problems.append(f"{where}: stale row: the program now reaches {row.name}; remove the row")
            continue
        if not row.members:
            problems.append(f"{where}: stale row: the {row.kind} family {row.name} holds no function nothing "
                            "refers to; remove the row")
            continue
        found = collections.Counter(name for name, _ in row.members)
        listed = collections.Counter(row.listed)
        for name, source in sorted(set(row.members)):
            for _ in range(found[name] - listed[name]):
                problems.append(f"{where}: a new member of the {row.kind} family {row.name}: {name} ({source}): "
                                f"{unreached(name)}; call it, remove it, or list it with the family if its reason "
                                "holds")
        for name in sorted(listed):
            for _ in range(listed[name] - found[name]):
                problems.append(f"{where}: stale member of the {row.kind} family {row.name}: the program now "
                                f"reaches {name}; remove it from the family")
    return problems


def regenerate(path, rows, functions):
    unlisted = assign(rows, functions)
    kept = {row.line: row for row in rows if row.members}
    out = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows_by_line = {row.line: row for row in rows}
    for number, text in enumerate(lines, 1):
        row = rows_by_line.get(number)
        if text.startswith("member | "):
            continue
        if row is None:
            out.append(text)
        elif number in kept:
            out.append(f"{row.kind} | {row.name} |  | {row.reason}")
            if row.kind != "function":
                out.extend(f"member | {name}" for name, _ in sorted(row.members))
    for name, source in unlisted:
        out.append(f"function | {name} |  | TODO: why nothing calls it ({source})")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print(f"{path}: {len(rows) - len(kept)} rows removed, {len(unlisted)} rows added with a TODO reason")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--removed")
    parser.add_argument("--table", default=TABLE)
    parser.add_argument("--regenerate", action="store_true")
    parser.add_argument("--sources-root", action="append", default=[])
    parser.add_argument("--compile-commands")
    args = parser.parse_args()
    removed = args.removed or os.path.join(args.build, REMOVED)
    if not os.path.exists(removed):
        print(f"{removed}: no link output; build orlq in a KIV_REACH build first")
        return 1
    functions = removed_functions(args.build, removed, args.sources_root)
    virtuals, problems = virtual_functions(args.build, args.compile_commands, args.sources_root)
    functions = sorted(set(functions) | set(virtuals))
    rows, table_problems = read_table(args.table)
    problems += table_problems
    if args.regenerate:
        regenerate(args.table, rows, functions)
        return 0
    problems += check(rows, functions, {name for name, _, _ in virtuals}, os.path.relpath(args.table, ROOT))
    for problem in problems:
        print(problem)
    families = sum(1 for row in rows if row.kind != "function")
    print(f"{len(functions)} product functions nothing refers to ({len(virtuals)} of them virtual); {len(rows)} rows "
          f"({families} families); {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
