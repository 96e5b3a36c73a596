#!/usr/bin/env python3
"""Every function of sources/ that pays with crystals or resources is on the paying-sites table.

A paying call is a call of a pay helper (payCrystals, payResource, payInstantPrice,
paySupplyPack, any pay<Name>), of a spend (spendCrystals, spendResource, any spend<Name>), found by
its name whatever its amount, or of addCrystals / addResource with an amount that holds a minus or
a sign (a negative amount, or a difference that may be one). Each one's enclosing function must have a line in the table: either the
test file and the row name of its paying-again row (the row name must stand in that file as a
string, or be the name of a test of its own), or "-" and the reason why no payment's handler can run it again. A paying call outside
the table, a table line whose function no longer pays and a row name missing from its test fail.

addCrystals and addResource change by the sign: native code spends and credits apart (spend<Name>,
credit<Name>). Every call of either, whatever its amount, must stand in a function of the signed-sites
table (the scripts' methods, server-set values, the spends and credits themselves and the storages'
own stores, each with its reason); a call elsewhere and a line whose function no longer calls fail.

    tools/check-paying-sites.py [root] [table] [signed table]
"""
import os
import re
import sys

DEFAULT_TABLE = "tests/sources/gameapi/logic/starbase/paying_sites.txt"
DEFAULT_SIGNED_TABLE = "tests/sources/gameapi/logic/starbase/signed_sites.txt"
PAY_HELPER = re.compile(r"\b(pay[A-Z]\w*|spend[A-Z]\w*)\s*\(")
SIGNED = re.compile(r"\b(addCrystals|addResource)\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "alignof", "static_assert"}


def blank(text):
    """The text with comments, strings and character literals blanked out, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(header):
    """The qualified name a function header defines, or None when the header opens no function."""
    header = re.sub(r"\s+", " ", header).strip()
    if not header or re.match(r"^(namespace|extern|enum|union)\b", header):
        return None
    if re.search(r"\b(class|struct)\b", header) and "(" not in header.split("{")[0]:
        return None
    # The name before the parameter list: the first "(" at the top level that follows a name.
    depth = 0
    for m in re.finditer(r"[()<>]|[~\w:]+(?:operator\s*\S+)?", header):
        token = m.group(0)
        if token == "(" and depth == 0:
            before = header[: m.start()].rstrip()
            name = re.search(r"([~\w:]+)$", before)
            if name and name.group(1).split("::")[-1] not in KEYWORDS and "=" not in before:
                return name.group(1)
            return None
        if token == "<":
            depth += 1
        elif token == ">":
            depth = max(depth - 1, 0)
    return None


def class_name(header):
    m = re.search(r"\b(?:class|struct)\s+(\w+)", header)
    return m.group(1) if m else None


def first_argument_end(code, start):
    """The index of the first top-level "," or ")" after the "(" at start - 1."""
    depth = 0
    i = start
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
        elif c == "," and depth == 0:
            return i
        i += 1
    return i


def paying_calls(code):
    """(offset, callee) of each paying call in blanked code; definitions are left out."""
    calls = []
    for m in PAY_HELPER.finditer(code):
        calls.append((m.start(), m.group(1)))
    for m in SIGNED.finditer(code):
        args = m.end()
        if m.group(1) == "addResource":
            comma = first_argument_end(code, args)
            if comma >= len(code) or code[comma] != ",":
                continue
            args = comma + 1
        end = first_argument_end(code, args)
        # A minus anywhere in the amount, or a sign it is multiplied by, may make it a payment.
        if re.search(r"-(?!>)|\bsign\b", code[args:end]):
            calls.append((m.start(), m.group(1)))
    return calls


def signed_calls(code):
    """(offset, callee) of each call of addCrystals or addResource in blanked code."""
    return [(m.start(), m.group(1)) for m in SIGNED.finditer(code)]


def scan(path, rel, find=paying_calls):
    """(line, function, callee) of every call find sees in the file outside a definition of its own."""
    text = open(path, encoding="utf-8", errors="replace").read()
    code = blank(text)
    calls = sorted(find(code))
    found = []
    # A stack of blocks: ("function", name), ("class", name) or ("other", None).
    stack = []
    last = 0  # where the current header began: after the last ";", "{" or "}"
    call_index = 0
    defined = set()
    for i, c in enumerate(code):
        while call_index < len(calls) and calls[call_index][0] <= i:
            offset, callee = calls[call_index]
            call_index += 1
            function = next((name for kind, name in reversed(stack) if kind == "function"), None)
            line = code.count("\n", 0, offset) + 1
            if function is None:
                # A definition of the helper itself at file or class level is no call; a call in
                # a block outside any function (a lambda at file scope) is named by its place.
                if all(kind in ("namespace", "class") for kind, _ in stack):
                    continue
                function = f"(file scope of {rel})"
            found.append((line, function, callee))
        if c == "{":
            header = code[last:i]
            in_function = any(kind == "function" for kind, _ in stack)
            name = None if in_function else function_name(header)
            if name:
                owner = [n for kind, n in stack if kind == "class"]
                qualified = "::".join(owner + [name]) if owner and "::" not in name else name
                stack.append(("function", qualified))
                defined.add(qualified)
            elif not in_function and re.search(r"\b(namespace|extern)\b[^;(]*$", header.strip()):
                stack.append(("namespace", None))
            elif not in_function and re.search(r"\b(class|struct)\b", header) and class_name(header):
                stack.append(("class", class_name(header)))
            else:
                stack.append(("other", None))
            last = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            last = i + 1
        elif c == ";":
            last = i + 1
    return found


def read_table(path):
    entries = {}
    problems = []
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip() if raw.lstrip().startswith("#") else raw.strip()
        if not line:
            continue
        parts = [part.strip() for part in line.split("|")]
        if len(parts) != 3 or not parts[0] or not parts[1] or not parts[2]:
            problems.append(f"{path}:{number}: expected 'function | test file or - | row name or reason'")
            continue
        if parts[0] in entries:
            problems.append(f"{path}:{number}: {parts[0]} is listed twice")
        entries[parts[0]] = (number, parts[1], parts[2])
    return entries, problems


def read_signed_table(path):
    entries = {}
    problems = []
    if not os.path.isfile(path):
        return entries, [f"{path}: no signed-sites table"]
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        parts = [part.strip() for part in line.split("|")]
        if len(parts) != 2 or not parts[0] or not parts[1]:
            problems.append(f"{path}:{number}: expected 'function | reason'")
            continue
        if parts[0] in entries:
            problems.append(f"{path}:{number}: {parts[0]} is listed twice")
        entries[parts[0]] = number
    return entries, problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    table = argv[2] if len(argv) > 2 else os.path.join(root, DEFAULT_TABLE)
    signed_table = argv[3] if len(argv) > 3 else os.path.join(root, DEFAULT_SIGNED_TABLE)
    entries, problems = read_table(table)
    signed_entries, signed_problems = read_signed_table(signed_table)
    problems += signed_problems
    signed_callers = set()
    paying = {}
    for folder, _, files in os.walk(os.path.join(root, "sources")):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            for line, function, callee in scan(path, rel, signed_calls):
                signed_callers.add(function)
                if function not in signed_entries:
                    problems.append(
                        f"{rel}:{line}: {function} calls the signed {callee}: credit with credit<Name> and "
                        f"spend with spend<Name>, or list it on {os.path.relpath(signed_table, root)} "
                        f"with its reason (a script's method or a server-set value)")
            for line, function, callee in scan(path, rel):
                paying.setdefault(function, []).append(f"{rel}:{line}")
                if function not in entries:
                    problems.append(
                        f"{rel}:{line}: {function} pays ({callee}) but is not on the paying-sites table "
                        f"{os.path.relpath(table, root)}: give it a paying-again row or a reason")
    for function, (number, test, row) in sorted(entries.items()):
        if function not in paying:
            problems.append(f"{table}:{number}: {function} no longer pays: take it off the table")
        if test == "-":
            continue
        test_path = os.path.join(root, test)
        if not os.path.isfile(test_path):
            problems.append(f"{table}:{number}: {function}: no test file {test}")
        else:
            source = open(test_path, encoding="utf-8").read()
            if f'"{row}"' not in source and not re.search(r"\bTEST(_F)?\(\s*\w+\s*,\s*" + re.escape(row) + r"\s*\)", source):
                problems.append(f'{table}:{number}: {function}: {test} has no row or test "{row}"')
    for function, number in sorted(signed_entries.items()):
        if function not in signed_callers:
            problems.append(f"{signed_table}:{number}: {function} no longer calls addCrystals or addResource: "
                            "take it off the table")
    for problem in problems:
        print(problem)
    sites = sum(len(where) for where in paying.values())
    print(f"{sites} paying calls in {len(paying)} functions; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
