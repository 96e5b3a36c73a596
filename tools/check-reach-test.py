#!/usr/bin/env python3
"""Tests tools/check-reach.py on the reach build's real link: each case links orlq again into a
folder of its own, with one object compiled from a changed copy of its source, or one more module
in an engine archive, or holds the real link to a changed copy of the table, and compares the
check's exit status and a line its output must hold.

    tools/check-reach-test.py BUILD       BUILD: a KIV_REACH build with orlq built
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
CHECK = os.path.join(TOOLS, "check-reach.py")
TABLE = os.path.join(TOOLS, "unreached.txt")
ORLQ = os.path.join("sources", "root", "orlq")

LOOT = "gameAPI::AttackInfo::addAvailableResource(int, int)"
STORAGES = "sources/gameapi/logic/buildings/civil/storages.cpp"
PROBE_MODULE = "native/tools/unreached_probe.cpp"
PROBE_MODULE_TEXT = "namespace unreached_probe {\nint probe(int value) {\n    return value + 1;\n}\n}\n"
PROBE_FUNCTION = "\nint unreachedProbeInFamily(int value) {\n    return value * 3;\n}\n"
GONE = "unreachedProbeReachedNow(int)"
OPERATOR_MODULE = "native/tools/unreached_operator.cpp"
OPERATOR_MODULE_TEXT = ("namespace unreached_probe {\nstruct Level {\n    int value;\n};\n"
                        "bool operator<(const Level& a, const Level& b) {\n    return a.value < b.value;\n}\n}\n")
ATTACK_INFO = "sources/gameapi/logic/attack/attack_info.cpp"


class Link:
    """orlq linked again in a folder of its own from the build's objects and archives."""

    def __init__(self, build, folder):
        self.build, self.folder = os.path.abspath(build), folder
        self.objects = os.path.join(folder, "objects")
        self.sources = os.path.join(folder, "sources")
        with open(os.path.join(self.build, "compile_commands.json"), encoding="utf-8") as f:
            self.compiles = {os.path.relpath(entry["file"], ROOT): entry for entry in json.load(f)}
        commands = subprocess.run(["ninja", "-C", self.build, "-t", "commands", ORLQ], capture_output=True,
                                  text=True, check=True).stdout.strip().split("\n")
        words = shlex.split(commands[-1].strip().removeprefix(":").strip().removeprefix("&&").strip()
                            .removesuffix(":").strip().removesuffix("&&"))
        # The build keeps the link's output with a launcher; this link keeps its own.
        if os.path.basename(words[0]) == "keep-link-output.sh":
            words = words[2:]
        self.words = words
        self.archives = {}  # archive in the build -> its members, as ar lists them

    def compile(self, source, text, member_of=None):
        """Compiles text as the source file source of the archive member_of would be; the object
        takes that source's place (its batch's, where the library compiles files in batches), or
        joins the archive when the source is new."""
        copy = os.path.join(self.sources, source)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text)
        template = self.compiles.get(source)
        unit = copy
        if template is None and os.path.isfile(os.path.join(ROOT, source)):
            template, unit = self.batch_with(source, copy)
        elif template is None:
            template = next(entry for path, entry in self.compiles.items()
                            if os.path.dirname(path) == os.path.dirname(source))
        words = shlex.split(template["command"])
        original = words[words.index("-o") + 1]
        obj = original if unit != copy or source in self.compiles else os.path.join(
            os.path.dirname(original), os.path.basename(source) + ".o")
        target = os.path.join(self.objects, obj)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        words[words.index("-o") + 1] = target
        words[words.index("-c") + 1] = unit
        subprocess.run(words, cwd=template["directory"], check=True)
        members = self.members(member_of or self.archive_of(obj))
        if obj in members:
            members[members.index(obj)] = target
        else:
            members.append(target)

    def batch_with(self, source, copy):
        """The compile of the batch that includes source, and a copy of the batch that includes
        the changed copy in its place."""
        line = f'#include "{os.path.join(ROOT, source)}"'
        for path, entry in self.compiles.items():
            if "/Unity/" not in entry["file"]:
                continue
            with open(entry["file"], encoding="utf-8") as f:
                batch = f.read()
            if line in batch:
                unit = os.path.join(self.sources, os.path.basename(entry["file"]))
                with open(unit, "w", encoding="utf-8") as f:
                    f.write(batch.replace(line, f'#include "{copy}"'))
                return entry, unit
        raise SystemExit(f"no compile of {source}")

    def archive_of(self, obj):
        for word in self.words:
            if word.endswith(".a") and obj in self.members(word):
                return word
        raise SystemExit(f"no archive of the link holds {obj}")

    def members(self, archive):
        if archive not in self.archives:
            out = subprocess.run(["ar", "t", archive], cwd=self.build, capture_output=True, text=True,
                                 check=True).stdout
            self.archives[archive] = out.split()
        return self.archives[archive]

    def link(self):
        """Links and returns the file that holds what the link removed."""
        words = list(self.words)
        for archive, members in self.archives.items():
            copy = os.path.join(self.folder, "archives", archive)
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            paths = [member if os.path.isabs(member) else os.path.join(self.build, member) for member in members]
            subprocess.run(["ar", "qcT", copy] + paths, check=True)
            words = [copy if word == archive else word for word in words]
        words[words.index("-o") + 1] = os.path.join(self.folder, "orlq")
        removed = os.path.join(self.folder, "removed.txt")
        with open(removed, "w", encoding="utf-8") as out:
            subprocess.run(words, cwd=self.build, stdout=out, stderr=subprocess.STDOUT, check=True)
        return removed


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def table_rows():
    with open(TABLE, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def first_file_family():
    for line in table_rows():
        fields = line.split(" | ")
        # A file of the game, whose library compiles its files in batches.
        if fields[0] == "file" and fields[1].startswith("sources/"):
            return fields[1]
    raise SystemExit("the table lists no file family")


def loot_call_taken_out(link, table):
    """The storages' call of the attack's loot taken out again. While the storages do not call it
    yet, the table without its row stands for the table after the call was made."""
    text = read(STORAGES)
    call = re.compile(r"^.*\baddAvailableResource\(.*$\n", re.M)
    if call.search(text):
        link.compile(STORAGES, call.sub("", text))
        return link.link(), table
    with open(table, "w", encoding="utf-8") as f:
        f.write("\n".join(line for line in table_rows() if not line.startswith(f"function | {LOOT} |")) + "\n")
    return os.path.join(link.build, ORLQ + ".removed.txt"), table


def new_function_in_family(link, table):
    source = first_file_family()
    link.compile(source, read(source) + PROBE_FUNCTION)
    return link.link(), table


def family_swap(link, table):
    """One more uncalled function in a family's file while the family lists one the program
    reaches now: its count stays, its members do not."""
    source = first_file_family()
    rows = table_rows()
    at = next(i for i, line in enumerate(rows) if line.startswith(f"file | {source} |"))
    rows.insert(at + 1, f"member | {GONE}")
    with open(table, "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")
    link.compile(source, read(source) + PROBE_FUNCTION)
    return link.link(), table


def unused_operator(link, table):
    link.compile(OPERATOR_MODULE, OPERATOR_MODULE_TEXT, "native/libkiv_core.a")
    return link.link(), table


def parsed_with_changes(link, changes):
    """The compile commands of the build with each (source, pattern) change's source parsed from a
    copy without the lines the pattern matches (the batch that includes it too)."""
    copies = {}
    for source, pattern in changes:
        text = read(source)
        if not pattern.search(text):
            raise SystemExit(f"{source} no longer has the lines the case takes out")
        copy = os.path.join(link.sources, source)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        with open(copy, "w", encoding="utf-8") as f:
            f.write(pattern.sub("", text))
        copies[source] = copy
    entries = []
    for path, entry in link.compiles.items():
        entry = dict(entry)
        if path in copies:
            entry["command"] = entry["command"].replace(entry["file"], copies[path])
            entry["file"] = copies[path]
        elif "/Unity/" in entry["file"]:
            with open(entry["file"], encoding="utf-8") as f:
                batch = f.read()
            changed = batch
            for source, copy in copies.items():
                changed = changed.replace(f'#include "{os.path.join(ROOT, source)}"', f'#include "{copy}"')
            if changed != batch:
                unit = os.path.join(link.sources, os.path.basename(entry["file"]))
                with open(unit, "w", encoding="utf-8") as f:
                    f.write(changed)
                entry["command"] = entry["command"].replace(entry["file"], unit)
                entry["file"] = unit
        entries.append(entry)
    with open(os.path.join(link.folder, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(entries, f)
    return os.path.join(link.build, ORLQ + ".removed.txt")


def loot_preview_call_taken_out(link, table):
    """The attack's loot preview no longer asks the buildings to prepare their loot: the virtual
    function and its overrides stay linked (their classes' virtual tables name them), the parse of
    the changed unit sees nothing name them."""
    return parsed_with_changes(link, [(ATTACK_INFO, re.compile(r"^.*->prepareLoot\(\);.*$\n", re.M))]), table


# A call of the buildings' updateLevelParams() through the virtual, not a declaration, a definition
# or an override's call of its base's version.
LEVEL_DISPATCH = re.compile(r"^(?!.*(::|void |virtual )updateLevelParams\().*\bupdateLevelParams\(\);.*$\n", re.M)


def level_dispatch_taken_out(link, table):
    """Every call of updateLevelParams() through the virtual taken out: the overrides that call
    their base's version (Building::updateLevelParams()) still name it, and only it."""
    sources = []
    for folder in ("native", "sources"):
        for top, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                path = os.path.relpath(os.path.join(top, name), ROOT)
                if name.endswith((".cpp", ".h")) and LEVEL_DISPATCH.search(read(path)):
                    sources.append(path)
    if not sources:
        raise SystemExit("nothing calls updateLevelParams() through the virtual any more")
    return parsed_with_changes(link, [(path, LEVEL_DISPATCH) for path in sorted(sources)]), table


def module_nothing_refers_to(link, table):
    link.compile(PROBE_MODULE, PROBE_MODULE_TEXT, "native/libkiv_core.a")
    return link.link(), table


def stale_row(link, table):
    with open(table, "a", encoding="utf-8") as f:
        f.write("function | account_new::_save() |  | a row for a function the program calls\n")
    return os.path.join(link.build, ORLQ + ".removed.txt"), table


def first_function_row():
    return next(line.split(" | ")[1] for line in table_rows() if line.startswith("function | "))


def regenerated(link, table):
    """The table regenerated after a function's row was lost and a stale row added: the stale row
    is gone, the lost function comes back with a TODO reason, which the check refuses."""
    stale_row(link, table)
    lost = first_function_row()
    with open(table, encoding="utf-8") as f:
        rows = [line for line in f.read().split("\n") if not line.startswith(f"function | {lost} |")]
    with open(table, "w", encoding="utf-8") as f:
        f.write("\n".join(rows))
    removed = os.path.join(link.build, ORLQ + ".removed.txt")
    subprocess.run([sys.executable, CHECK, link.build, "--table", table, "--regenerate"], check=True,
                   capture_output=True)
    with open(table, encoding="utf-8") as f:
        text = f.read()
    if "account_new::_save()" in text:
        raise SystemExit("the regenerated table kept the stale row")
    return removed, table


def family_name():
    source = first_file_family()
    return f"a new member of the file family {source}: unreachedProbeInFamily(int) ({source})"


def family_swapped():
    source = first_file_family()
    return f"stale member of the file family {source}: the program now reaches {GONE}; remove it from the family"


CASES = [
    # name, how the link or the table changes, exit status, text the output must hold
    ("the link as built", lambda link, table: (os.path.join(link.build, ORLQ + ".removed.txt"), table), 0,
     lambda: " 0 problems"),
    ("the storages' loot call taken out", loot_call_taken_out, 1,
     lambda: f"{LOOT} (sources/gameapi/logic/attack/attack_info_report.cpp): nothing in the program's link "
     "refers to it"),
    ("a new uncalled function in a listed family's file", new_function_in_family, 1, family_name),
    ("a module no product object refers to", module_nothing_refers_to, 1,
     lambda: f"unreached_probe::probe(int) ({PROBE_MODULE}): nothing in the program's link refers to it"),
    ("a family swap: one member reached, one new", family_swap, 1, family_swapped),
    ("a family swap names its new member", family_swap, 1, family_name),
    ("an unused operator< in a new file", unused_operator, 1,
     lambda: "unreached_probe::operator<(unreached_probe::Level const&, unreached_probe::Level const&) "
     f"({OPERATOR_MODULE}): nothing in the program's link refers to it"),
    ("the loot preview's prepareLoot() call taken out", loot_preview_call_taken_out, 1,
     lambda: "gameAPI::BaseStorage::prepareLoot() (sources/gameapi/logic/buildings/civil/storages.cpp): a virtual "
     "function the program never names"),
    ("the loot preview's call taken out leaves the base class's prepareLoot() unnamed too",
     loot_preview_call_taken_out, 1,
     lambda: "gameAPI::Building::prepareLoot() (sources/gameapi/logic/buildings/building.h): a virtual function"),
    ("every dispatch of updateLevelParams() taken out, the overrides still calling their base's",
     level_dispatch_taken_out, 1, lambda: "gameAPI::BaseTower::updateLevelParams() "
     "(sources/gameapi/logic/buildings/defensive/defensive_buildings.cpp): a virtual function the program never names"),
    ("a row whose function the program reaches", stale_row, 1,
     lambda: "stale row: the program now reaches account_new::_save(); remove the row"),
    ("the table regenerated", regenerated, 1, lambda: f"{first_function_row()} has no reason"),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    failed = 0
    for name, change, status, text in CASES:
        with tempfile.TemporaryDirectory() as folder:
            table = os.path.join(folder, "unreached.txt")
            shutil.copy(TABLE, table)
            link = Link(build, folder)
            removed, table = change(link, table)
            commands = os.path.join(folder, "compile_commands.json")
            result = subprocess.run([sys.executable, CHECK, build, "--removed", removed, "--table", table,
                                     "--sources-root", link.sources] +
                                    (["--compile-commands", commands] if os.path.exists(commands) else []),
                                    capture_output=True, text=True)
            expected = text()
            if result.returncode != status or expected not in result.stdout:
                failed += 1
                print(f"FAIL: {name}: exit {result.returncode} (wanted {status}), output lacks '{expected}':\n"
                      f"{result.stdout[-3000:]}{result.stderr[-2000:]}")
            else:
                print(f"ok: {name}")
    print(f"{len(CASES) - failed} of {len(CASES)} cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
