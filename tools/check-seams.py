#!/usr/bin/env python3
"""Every object of static storage in product code that holds a routine is a seams::Slot.

Reads the product's translation units (native/, sources/, platform/) as the compiler does, through
libclang and the build's compile_commands.json. An object of static storage (namespace scope, a
static member or a function's static) that is not const and holds a routine (a function pointer,
a std::function, a table, list or pointer to a table of them, or a pointer to an interface: a
class with a pure virtual call) fails by name unless it is a
seams::Slot or is named in the table of what is not a seam (tools/not-seams.txt). A slot over a
table filled entry by entry (seams::Entry) names every routine of the table in its entries.
A slot of a table of routines set as a whole, or of a pointer to one (a class every data member
of which holds a routine), or of tables held in a library container or an array, is filled only
as its test says: the test names every routine of the table, or the table of what is not a seam lists the routine, "Table::member", as optional with
why. Interfaces held by a smart pointer or a library container count as pointers to them, and a
class's bases are read with its members. A row of the table that matches nothing fails as stale. Results of a unit are kept in the build
directory while none of the files it reads changes.
usage: check-seams.py <source root> <build dir> [--table <not-seams table>]"""
import hashlib
import json
import os
import re
import shlex
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.append("/usr/lib/python3/dist-packages")  # Debian's python3-clang beside another Python
import clang.cindex as ci  # noqa: E402

K = ci.CursorKind
T = ci.TypeKind
PRODUCT = ("native", "sources", "platform")
SLOT = "seams::Slot<"
ENTRY = "seams::Entry<"
# Kept results hold while the check itself is the same.
CACHE_VERSION = hashlib.sha1(open(__file__, "rb").read()).hexdigest()
# Cursors whose children may declare objects of static storage.
DESCEND = {K.NAMESPACE, K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL, K.FUNCTION_DECL, K.CXX_METHOD,
           K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION, K.LAMBDA_EXPR, K.COMPOUND_STMT,
           K.DECL_STMT, K.UNEXPOSED_DECL, K.LINKAGE_SPEC, K.IF_STMT, K.FOR_STMT, K.WHILE_STMT,
           K.DO_STMT, K.SWITCH_STMT, K.CASE_STMT, K.DEFAULT_STMT, K.CXX_FOR_RANGE_STMT,
           K.LABEL_STMT, K.CXX_TRY_STMT, K.CLASS_TEMPLATE, K.FUNCTION_TEMPLATE}
FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION,
             K.LAMBDA_EXPR, K.FUNCTION_TEMPLATE}


def spelling(t):
    return t.get_canonical().spelling.replace("const ", "").replace("volatile ", "")


def is_const(t):
    # libclang gives an array of constants as a const array, and drops the const from its element
    while True:
        if t.is_const_qualified() or t.get_canonical().is_const_qualified():
            return True
        if t.get_canonical().kind not in (T.CONSTANTARRAY, T.INCOMPLETEARRAY):
            return False
        t = t.get_array_element_type()


def holds_routine(t, seen, depth=0, held=False):
    """The path to a routine inside type t ("" for t itself), or None. held: t is what a library
    class holds (a smart pointer's object, a container's element), where an interface or a
    pointer to one counts as at the top."""
    t = t.get_canonical()
    if depth > 6:
        return None
    if t.kind == T.POINTER:
        pointee = t.get_pointee().get_canonical()
        if pointee.kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO):
            return ""
        if pointee.kind == T.RECORD:
            inner = holds_routine(pointee, seen, depth + 1)
            if inner is None and (depth == 0 or held) and abstract(pointee):
                return "calls"
            return inner
        return None
    if t.kind == T.MEMBERPOINTER:
        return "" if t.get_pointee().get_canonical().kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO) else None
    if t.kind in (T.CONSTANTARRAY, T.INCOMPLETEARRAY):
        return holds_routine(t.element_type, seen, depth + 1)
    if t.kind != T.RECORD:
        return None
    name = spelling(t)
    if name.startswith(SLOT):
        return None  # a slot inside: its own row
    if name.startswith("std::function<"):
        return ""
    if held and abstract(t):
        return "calls"
    if name in seen:
        return None
    seen = seen | {name}
    library = name.startswith("std::")
    for i in range(max(t.get_num_template_arguments(), 0)):
        argument = t.get_template_argument_type(i)
        if argument.kind != T.INVALID:
            inner = holds_routine(argument, seen, depth + 1, library and (depth == 0 or held))
            if inner is not None:
                return inner
    if library:
        return None  # the library's own members: only what it holds counts
    for c in t.get_declaration().get_children():
        if c.kind == K.CXX_BASE_SPECIFIER:
            inner = holds_routine(c.type, seen, depth + 1)
            if inner is not None:
                return "%s::%s" % (spelling(c.type), inner) if inner else spelling(c.type)
        elif c.kind == K.FIELD_DECL:
            inner = holds_routine(c.type, seen, depth + 1)
            if inner is not None:
                return c.spelling + ("." + inner if inner else "")
    return None


def abstract(record):
    """An interface: a class with a call its derived classes must give. Only an object that is a
    pointer to one counts: objects that hold interfaces among their members are not seams."""
    decl = record.get_declaration()
    return decl.kind in (K.CLASS_DECL, K.STRUCT_DECL) and decl.is_abstract_record()


def qualified(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.spelling and not (c.kind == K.NAMESPACE and not c.spelling):
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


def static_storage(var):
    parent = var.semantic_parent
    if parent is None or parent.kind not in FUNCTIONS:
        return True
    return var.storage_class in (ci.StorageClass.STATIC, ci.StorageClass.EXTERN)


def missing_entries(var):
    """The routines of a table filled entry by entry that the slot's entries leave out."""
    table = var.type.get_canonical()
    if table.get_num_template_arguments() < 1:
        return []
    table = table.get_template_argument_type(0).get_canonical()
    if table.kind != T.RECORD:
        return []
    decl = table.get_declaration()
    entries = False
    named = set()
    for c in var.walk_preorder():
        if c.type.kind != T.INVALID and spelling(c.type).startswith(ENTRY):
            entries = True
        if c.kind == K.MEMBER_REF_EXPR and c.referenced is not None and c.referenced.kind == K.FIELD_DECL:
            if c.referenced.semantic_parent == decl:
                named.add(c.referenced.spelling)
    if not entries:
        return []
    return [(spelling(table), f.spelling) for f in decl.get_children()
            if f.kind == K.FIELD_DECL and holds_routine(f.type, frozenset()) is not None and f.spelling not in named]


def table_of(var):
    """The table of routines a slot holds as a whole or points to (a class of the product with
    routine members, no interface), or None; also one the slot holds inside a library container
    or an array (a std::array of tables, a std::vector of pointers to them)."""
    t = var.type.get_canonical()
    if t.get_num_template_arguments() < 1:
        return None
    return held_table(t.get_template_argument_type(0), 0)


def held_table(t, depth):
    t = t.get_canonical()
    if depth > 6:
        return None
    if t.kind == T.POINTER:
        t = t.get_pointee().get_canonical()
        if t.kind == T.RECORD and abstract(t):
            return None
    if t.kind in (T.CONSTANTARRAY, T.INCOMPLETEARRAY):
        return held_table(t.element_type, depth + 1)
    if t.kind != T.RECORD or spelling(t).startswith(SLOT):
        return None
    if spelling(t).startswith("std::"):
        for i in range(max(t.get_num_template_arguments(), 0)):
            argument = t.get_template_argument_type(i)
            if argument.kind != T.INVALID:
                inner = held_table(argument, depth + 1)
                if inner is not None:
                    return inner
        return None
    return t if is_table(t) else None


def is_table(record):
    """A table of routines: a class every data member of which (its bases' too) holds a routine;
    a class with state beside its routines is an object, not a table."""
    fields = 0
    for c in record.get_declaration().get_children():
        if c.kind == K.CXX_BASE_SPECIFIER and not is_table(c.type.get_canonical()):
            return False
        if c.kind == K.FIELD_DECL:
            if holds_routine(c.type, frozenset()) is None:
                return False
            fields += 1
    return fields > 0


def untested_members(var):
    """The routine members of the table a slot holds that its test leaves out: the test is the
    slot's initialiser (a lambda, or a function it names)."""
    table = table_of(var)
    if table is None:
        return []
    named, bodies = set(), [var]
    while bodies:
        body = bodies.pop()
        for c in body.walk_preorder():
            if c.type.kind != T.INVALID and spelling(c.type).startswith(ENTRY):
                return []  # filled entry by entry: missing_entries holds it
            ref = c.referenced if c.kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR) else None
            if ref is None:
                continue
            if ref.kind == K.FIELD_DECL:
                named.add(ref.get_usr())
            elif c.kind == K.DECL_REF_EXPR and ref.kind == K.FUNCTION_DECL and body is var:
                definition = ref.get_definition()
                if definition is not None:
                    bodies.append(definition)
    top = spelling(table)
    return [shown for usr, shown in routine_members_named(table, top) if usr not in named]


def routine_members_named(table, top, path="", seen=frozenset()):
    """(usr, "Table::member" or "Table::inner.member") of each routine member of a table, a
    table it holds as a member or derives from included."""
    name = spelling(table)
    if name in seen:
        return []
    out = []
    for c in table.get_declaration().get_children():
        if c.kind == K.CXX_BASE_SPECIFIER:
            out += routine_members_named(c.type.get_canonical(), top, path, seen | {name})
        elif c.kind == K.FIELD_DECL and holds_routine(c.type, frozenset()) is not None:
            inner = c.type.get_canonical()
            if inner.kind == T.RECORD and not spelling(inner).startswith(("std::", SLOT)):
                out += routine_members_named(inner, top, path + c.spelling + ".", seen | {name})
            else:
                out.append((c.get_usr(), "%s::%s%s" % (top, path, c.spelling)))
    return out


_overridden = None


def overridden(cursor):
    """The methods a method overrides (libclang's C call, which the Python binding leaves out)."""
    global _overridden
    if _overridden is None:
        import ctypes
        lib = ci.conf.lib
        lib.clang_getOverriddenCursors.argtypes = [ci.Cursor, ctypes.POINTER(ctypes.POINTER(ci.Cursor)),
                                                   ctypes.POINTER(ctypes.c_uint)]
        lib.clang_disposeOverriddenCursors.argtypes = [ctypes.POINTER(ci.Cursor)]
        _overridden = (ctypes, lib)
    ctypes, lib = _overridden
    out, n = ctypes.POINTER(ci.Cursor)(), ctypes.c_uint()
    lib.clang_getOverriddenCursors(cursor, ctypes.byref(out), ctypes.byref(n))
    found = [out[i] for i in range(n.value)]
    if n.value:
        lib.clang_disposeOverriddenCursors(out)
    return found


TEMPLATES = (K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION, K.FUNCTION_TEMPLATE)


def in_template(cursor):
    c = cursor.semantic_parent
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.kind in TEMPLATES:
            return True
        c = c.semantic_parent
    return False


def scan(job):
    """Parses one unit; its findings, what it tells of virtual functions, and the files it read,
    with their times. Virtual functions: each method of the product that is a virtual function's
    definition or overrides one, [mangled name, file, line, definition, pure, in a template, the
    methods it overrides, directly or not, as [usr, file or None outside the product]], by usr; and the virtual
    functions the product names (a call, a member pointer, a binding) by usr, apart from those it
    calls qualified (Base::f()), which reach that one function and by usr too, and the names of
    members it calls in templates, whose target is not known before instantiation."""
    path, args, roots = job
    index = ci.Index.create()
    unit = index.parse(path, args=args + ["-Wno-everything"])
    # An error leaves the rest of the unit read; a fatal one (a header not found) ends it.
    fatal = [str(d) for d in unit.diagnostics if d.severity >= ci.Diagnostic.Fatal]
    found = []
    product = {}

    def in_product(cursor):
        f = cursor.location.file
        if f is None:
            return None
        name = f.name
        if name not in product:
            product[name] = None
            for root in roots:
                rel = os.path.relpath(os.path.realpath(name), root)
                if rel.split(os.sep)[0] in PRODUCT:
                    product[name] = rel
                    break
        return product[name]

    def walk(cursor):
        for c in cursor.get_children():
            rel = in_product(c)
            if not rel:
                continue
            if c.kind == K.VAR_DECL and static_storage(c) and not is_const(c.type):
                name = qualified(c)
                type_name = spelling(c.type)
                if type_name.startswith(SLOT):
                    for table, field in missing_entries(c):
                        found.append([rel, c.location.line, "%s::%s" % (table, field), type_name, "entry"])
                    for member in untested_members(c) if c.is_definition() else ():
                        found.append([rel, c.location.line, member, type_name, "test"])
                else:
                    inner = holds_routine(c.type, frozenset())
                    if inner is not None:
                        found.append([rel, c.location.line, name, type_name, inner])
            if c.kind in DESCEND:
                walk(c)

    walk(unit.cursor)
    virtuals, named, direct, by_name = {}, set(), set(), set()
    for top in unit.cursor.get_children():
        if not in_product(top):
            continue
        for c in top.walk_preorder():
            if c.kind == K.CXX_METHOD and c.is_virtual_method():
                over = []  # every function it overrides, through its bases' templates too
                chain = overridden(c)
                while chain:
                    above = chain.pop()
                    entry = [above.get_usr(), in_product(above)]
                    if entry not in over:
                        over.append(entry)
                        chain += overridden(above)
                definition = c.is_definition()
                if definition or over:
                    usr = c.get_usr()
                    kept = virtuals.get(usr)
                    if kept is None or (definition and not kept[3]):
                        virtuals[usr] = [c.mangled_name, in_product(c), c.location.line, definition,
                                         c.is_pure_virtual_method(), in_template(c), over]
            elif c.kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR, K.OVERLOADED_DECL_REF):
                ref = c.referenced
                if ref is None or ref.kind in (K.OVERLOADED_DECL_REF, K.FUNCTION_TEMPLATE):
                    if c.kind != K.DECL_REF_EXPR and c.spelling:
                        by_name.add(c.spelling)
                elif ref.kind == K.CXX_METHOD and ref.is_virtual_method():
                    # A qualified call (Base::f() in an override) runs that one function, no
                    # override of it: it names the function only, not what overrides it.
                    qualified_call = c.kind == K.MEMBER_REF_EXPR and any(
                        k.kind in (K.TYPE_REF, K.TEMPLATE_REF, K.NAMESPACE_REF) for k in c.get_children())
                    (direct if qualified_call else named).add(ref.get_usr())
    read = {}
    for include in unit.get_includes():
        name = include.include.name
        read[name] = os.stat(name).st_mtime_ns if os.path.exists(name) else 0
    read[path] = os.stat(path).st_mtime_ns
    return path, found, read, fatal[:3], {"virtuals": virtuals, "named": sorted(named), "direct": sorted(direct),
                                          "byName": sorted(by_name)}


def compile_args(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    args, skip = [], False
    for at, word in enumerate(words[1:], 1):
        if skip:
            skip = False
        elif word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = word != "-c"
        elif word == "-include" and at + 1 < len(words) and "cmake_pch" in words[at + 1]:
            skip = True  # the compiler's own precompiled header: each unit includes what it reads
        elif word == entry["file"] or word.startswith(("-MD", "-MMD", "-ffile-prefix-map", "-Werror",
                                                        "-Winvalid-pch")):
            pass
        else:
            args.append(word)
    if not os.path.isabs(entry["file"]):
        args.append("-working-directory=" + entry["directory"])
    return args


def units(root, build, commands=None, roots=()):
    """The product's units: its own sources and the unity sources of its libraries."""
    entries = json.load(open(commands or os.path.join(build, "compile_commands.json")))
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        rel = os.path.relpath(path, root)
        top = rel.split(os.sep)[0]
        unity = "Unity" in rel.split(os.sep) and os.path.relpath(path, build).split(os.sep)[0] in PRODUCT
        # A changed copy of a product unit (the checks' own tests) stands in a folder of its own.
        copy = any(not os.path.relpath(path, base).startswith("..") for base in roots)
        if top in PRODUCT or (unity and "_generated" not in rel) or copy:
            yield path, compile_args(entry)


def read_units(root, build, commands=None, roots=()):
    """Every product unit's results, read again where a file it read changed (kept in the build
    folder; a run on other compile commands keeps nothing), and the units that did not parse."""
    cache_path = os.path.join(build, "seam-check-cache.json")
    try:
        cache = json.load(open(cache_path))
        if cache.get("version") != CACHE_VERSION:
            cache = {}
    except (OSError, ValueError):
        cache = {}
    results, jobs = {}, []
    for path, args in units(root, build, commands, roots):
        key = hashlib.sha1(json.dumps([path, args]).encode()).hexdigest()
        kept = cache.get("units", {}).get(key)
        if kept and all(os.path.exists(f) and os.stat(f).st_mtime_ns == t for f, t in kept["read"].items()):
            results[key] = kept
        else:
            jobs.append((key, (path, args, (root,) + tuple(roots))))
    workers = max(1, min(len(jobs), int(os.environ.get("KIV_SEAM_CHECK_JOBS") or 0) or os.cpu_count() or 1, 8))
    problems = []
    if jobs:
        with ProcessPoolExecutor(workers) as pool:
            for (key, _), (path, found, read, fatal, virtuals) in zip(jobs, pool.map(scan, [j for _, j in jobs])):
                if fatal:
                    problems.append("%s: did not parse: %s" % (os.path.relpath(path, root), "; ".join(fatal)))
                    continue
                results[key] = {"found": found, "read": read, "virtuals": virtuals}
    if commands is None:
        json.dump({"version": CACHE_VERSION, "units": results}, open(cache_path + ".new", "w"))
        os.replace(cache_path + ".new", cache_path)
    return results, problems, len(jobs)


def read_table(path):
    rows = {}
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        # A name may hold "(anonymous namespace)": its reason begins after the name's last space.
        name, _, reason = line.replace("(anonymous namespace)", "\0").partition(" ")
        name, reason = name.replace("\0", "(anonymous namespace)"), reason.replace("\0", "(anonymous namespace)")
        if not reason.strip():
            print("%s:%d: the row %s gives no reason" % (path, number, name))
            sys.exit(2)
        rows[name] = number
    return rows


def main():
    argv = sys.argv[1:]
    table_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "not-seams.txt")
    if "--table" in argv:
        at = argv.index("--table")
        table_path = argv[at + 1]
        del argv[at:at + 2]
    if len(argv) != 2:
        print(__doc__)
        return 2
    root, build = os.path.realpath(argv[0]), os.path.realpath(argv[1])
    table = read_table(table_path)
    results, problems, parsed = read_units(root, build)
    findings = {}
    for result in results.values():
        for rel, line, name, type_name, inner in result["found"]:
            findings[(rel, line, name)] = (type_name, inner)
    used = set()
    for (rel, line, name), (type_name, inner) in sorted(findings.items()):
        # A row names the object, in its file where the name is not the only one, or its type
        # (every object of a binding's class table, say), or a table's optional routine.
        row = next((r for r in (name, "%s:%s" % (rel, name), type_name) if r in table), None)
        if row and not (inner == "test" and row == type_name):
            used.add(row)
            continue
        if inner == "entry":
            problems.append("%s:%d: the routine %s of a table filled entry by entry has no entry in its slot" %
                            (rel, line, name))
        elif inner == "test":
            problems.append("%s:%d: the routine %s of the table its slot holds is not held by the slot's test: "
                            "test it there, or list it in the table of what is not a seam as optional, with why" %
                            (rel, line, name))
        else:
            what = " (its %s)" % inner if inner else ""
            problems.append("%s:%d: %s holds a routine%s outside a seams::Slot: %s" % (rel, line, name, what, type_name))
    for row, number in sorted(table.items(), key=lambda r: r[1]):
        if row not in used:
            problems.append("%s:%d: the row %s matches nothing: stale" % (os.path.relpath(table_path, root), number, row))
    for problem in problems:
        print(problem)
    print("%d units read, %d parsed; %d objects hold routines outside a slot or are listed; %d problems" %
          (len(results), parsed, len(findings), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
