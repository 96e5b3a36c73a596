#!/usr/bin/env python3
"""Tests tools/check-seams.py: each case writes a small product tree (a shop whose seams are slots),
changes or adds a file in the shape of a new seam, runs the check on the tree's compile commands
and compares the exit status and a line the output must hold."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(TOOLS, "check-seams.py")
SEAMS_H = os.path.join(os.path.dirname(TOOLS), "native", "core", "seams.h")

SHOP_H = """#pragma once
#include <functional>
namespace shop {
using PriceHook = int (*)(int);
void setPriceHook(PriceHook hook);
struct Services {
    bool (*isOpen)() = nullptr;
    std::function<void()> restock;
};
void start(const Services& services);
class Till {
public:
    static void setDrawerCallback(void (*callback)());
};
struct Hooks {
    int (*price)(int) = nullptr;
    void (*close)() = nullptr;
};
void setHooks(const Hooks& hooks);
struct Calls {
    void (*open)();
    bool (*isOpen)();
};
void setCalls(const Calls* calls);
} // namespace shop
"""
SHOP_CPP = """#include "native/shop/shop.h"
#include "native/core/seams.h"
#include <vector>
namespace shop {
namespace {
seams::Slot<PriceHook> gPrice({"shop::setPriceHook", seams::kProgram, seams::kStart, "the till"});
seams::Slot<Services> gServices({
    {{"shop::Services::isOpen", seams::kProgram, seams::kStart, "the till"},
     [](const Services& s) { return s.isOpen != nullptr; }},
    {{"shop::Services::restock", seams::kProgram, seams::kStart, "the till"},
     [](const Services& s) { return bool(s.restock); }},
});
seams::Slot<void (*)()> gDrawer({"shop::Till::setDrawerCallback", seams::kNone, seams::kStart, "a double"});
seams::Slot<Hooks> gHooks({"shop::setHooks", seams::kProgram, seams::kStart, "the till"},
                          [](const Hooks& h) { return h.price && h.close; });
bool allCalls(const Calls* const& c) { return c && c->open && c->isOpen; }
seams::Slot<const Calls*> gCalls({"shop::setCalls", seams::kProgram, seams::kStart, "the till"}, nullptr, &allCalls);
void step() {}
void (*const kSteps[])() = {&step}; // a constant table of functions
std::vector<void (*)()> gQueue;     // listed as not a seam
} // namespace
void setPriceHook(PriceHook hook) { gPrice = hook; }
void start(const Services& services) { gServices = services; }
void Till::setDrawerCallback(void (*callback)()) { gDrawer = callback; }
void setHooks(const Hooks& hooks) { gHooks = hooks; }
void setCalls(const Calls* calls) { gCalls = calls; }
int run(int value) {
    static int calls = 0;
    gQueue.push_back(kSteps[0]);
    return gPrice ? gPrice(value + calls++) : value;
}
} // namespace shop
"""
TABLE = "# not seams\nshop::gQueue calls queued by their callers\n"

SETTER = """namespace shop {
namespace {
void (*gStock%s)() = nullptr;
}
void setStock%s(void (*f)()) { gStock%s = f; }
} // namespace shop
"""
HOOKS_X = """#include "native/core/seams.h"
namespace shop {
#define SHOP_HOOKS(X) X(open) X(close)
struct Hooks {
#define SHOP_FIELD(name) void (*name)() = nullptr;
    SHOP_HOOKS(SHOP_FIELD)
    void (*extra)() = nullptr;
};
#define SHOP_ENTRY(name) {{"shop::set_" #name, seams::kNone, seams::kStart, "a double"}, \\
    [](const Hooks& h) { return h.name != nullptr; }},
seams::Slot<Hooks> gHooks({SHOP_HOOKS(SHOP_ENTRY)});
} // namespace shop
"""
SLOT_LINE = 'seams::Slot<PriceHook> gPrice({"shop::setPriceHook", seams::kProgram, seams::kStart, "the till"});'

CASES = [
    # name, files added or replaced, (file, old, new) changes, table, exit status, text the output must hold
    ("every seam is a slot", {}, [], TABLE, 0, "; 0 problems"),
] + [
    ("a setter named ...%s" % suffix, {"native/shop/extra.cpp": SETTER % (suffix, suffix, suffix)}, [], TABLE, 1,
     "native/shop/extra.cpp:3: shop::gStock%s holds a routine outside a seams::Slot: void (*)()" % suffix)
    for suffix in ("Observer", "Handler", "Listener", "Query")
] + [
    ("a setter that gives the routine it held",
     {"native/shop/extra.cpp": "namespace shop {\nusing Fn = int (*)();\nFn gFormat = nullptr;\n"
                               "Fn setFormatter(Fn f) { Fn old = gFormat; gFormat = f; return old; }\n}\n"},
     [], TABLE, 1, "native/shop/extra.cpp:3: shop::gFormat holds a routine outside a seams::Slot"),
    ("a static member behind a setter declared on two lines",
     {"native/shop/extra.cpp": "namespace shop {\nstruct Pump {\n    static void setFlowCallback(\n"
                               "        void (*callback)(int, int));\n    static void (*sFlow)(int,\n"
                               "                         int);\n};\nvoid (*Pump::sFlow)(int, int) = nullptr;\n}\n"},
     [], TABLE, 1, "shop::Pump::sFlow holds a routine outside a seams::Slot: void (*)(int, int)"),
    ("an inline setter and its inline storage in a header",
     {"native/shop/inline.h": "#pragma once\nnamespace shop {\ninline void (*gInline)() = nullptr;\n"
                              "inline void setInlineHook(void (*f)()) { gInline = f; }\n}\n",
      "native/shop/extra.cpp": '#include "native/shop/inline.h"\n'},
     [], TABLE, 1, "native/shop/inline.h:3: shop::gInline holds a routine outside a seams::Slot"),
    ("a register... of makers",
     {"native/shop/extra.cpp": "namespace shop {\nvoid* (*gMakers[4])() = {};\n"
                               "void registerMaker(int i, void* (*m)()) { gMakers[i] = m; }\n}\n"},
     [], TABLE, 1, "shop::gMakers holds a routine outside a seams::Slot: void *(*[4])()"),
    ("a global std::function",
     {"native/shop/extra.cpp": "#include <functional>\nstd::function<void(int)> gOnSale;\n"},
     [], TABLE, 1, "native/shop/extra.cpp:2: gOnSale holds a routine outside a seams::Slot: std::function<void (int)>"),
    ("a platform/ header",
     {"platform/window.h": "#pragma once\nnamespace window {\ninline void (*gHandler)(int) = nullptr;\n}\n",
      "platform/window.cpp": '#include "platform/window.h"\n'},
     [], TABLE, 1, "platform/window.h:3: window::gHandler holds a routine outside a seams::Slot"),
    ("a services entry added without its entry",
     {}, [("native/shop/shop.h", "    std::function<void()> restock;", "    std::function<void()> restock;\n"
                                  "    std::function<void(int)> onClose;")],
     TABLE, 1, "shop::Services::onClose of a table filled entry by entry has no entry in its slot"),
    ("a hook-table member outside the table's list", {"native/shop/hooks.cpp": HOOKS_X}, [], TABLE, 1,
     "shop::Hooks::extra of a table filled entry by entry has no entry in its slot"),
    ("a hook table outside a slot",
     {"native/shop/extra.cpp": "namespace shop {\nstruct Hooks { int (*a)(); int (*b)(); };\nHooks gHooks;\n}\n"},
     [], TABLE, 1, "shop::gHooks holds a routine (its a) outside a seams::Slot: shop::Hooks"),
    ("a pointer to a table outside a slot",
     {"native/shop/extra.cpp": '#include "native/shop/shop.h"\nnamespace shop {\nconst Services* gCurrent = nullptr;\n}\n'},
     [], TABLE, 1, "shop::gCurrent holds a routine (its isOpen) outside a seams::Slot"),
    ("a pointer to an interface outside a slot",
     {"native/shop/extra.cpp": "namespace shop {\nclass Host {\npublic:\n    virtual ~Host() = default;\n"
                               "    virtual int wallAt(int cell) = 0;\n};\nHost* gHost = nullptr;\n}\n"},
     [], TABLE, 1, "native/shop/extra.cpp:7: shop::gHost holds a routine (its calls) outside a seams::Slot: shop::Host *"),
    ("a function's static",
     {"native/shop/extra.cpp": "namespace shop {\nvoid (*&hook())() {\n    static void (*held)() = nullptr;\n"
                               "    return held;\n}\n}\n"},
     [], TABLE, 1, "native/shop/extra.cpp:3: shop::hook::held holds a routine outside a seams::Slot"),
    ("a new null member of a table set as a whole",
     {}, [("native/shop/shop.h", "    void (*close)() = nullptr;", "    void (*close)() = nullptr;\n"
                                  "    void (*scratchNewCall)() = nullptr;")],
     TABLE, 1, "native/shop/shop.cpp:14: the routine shop::Hooks::scratchNewCall of the table its slot holds is "
               "not held by the slot's test"),
    ("a new member of a table a slot points to, tested by a function",
     {}, [("native/shop/shop.h", "    bool (*isOpen)();", "    bool (*isOpen)();\n    void (*scratchNewCall)();")],
     TABLE, 1, "the routine shop::Calls::scratchNewCall of the table its slot holds is not held by the slot's test"),
    ("a new member listed as optional",
     {}, [("native/shop/shop.h", "    void (*close)() = nullptr;", "    void (*close)() = nullptr;\n"
                                  "    void (*scratchNewCall)() = nullptr;")],
     TABLE + "shop::Hooks::scratchNewCall optional: the till works without it\n", 0, "; 0 problems"),
    ("a std::array of tables whose test leaves a member out",
     {"native/shop/extra.cpp": '#include "native/shop/shop.h"\n#include "native/core/seams.h"\n#include <array>\n'
                               'namespace shop {\nusing Both = std::array<Hooks, 2>;\n'
                               'seams::Slot<Both> gBoth({"shop::setBoth", seams::kProgram, seams::kStart, "the till"},\n'
                               '    [](const Both& all) { return all[0].price && all[1].price; });\n}\n'},
     [], TABLE, 1, "native/shop/extra.cpp:6: the routine shop::Hooks::close of the table its slot holds is not held"),
    ("a std::array of tables whose test names every member",
     {"native/shop/extra.cpp": '#include "native/shop/shop.h"\n#include "native/core/seams.h"\n#include <array>\n'
                               'namespace shop {\nusing Both = std::array<Hooks, 2>;\n'
                               'seams::Slot<Both> gBoth({"shop::setBoth", seams::kProgram, seams::kStart, "the till"},\n'
                               '    [](const Both& all) { return all[0].price && all[1].close; });\n}\n'},
     [], TABLE, 0, "; 0 problems"),
    ("a std::array of tables with a member listed as optional",
     {"native/shop/extra.cpp": '#include "native/shop/shop.h"\n#include "native/core/seams.h"\n#include <array>\n'
                               'namespace shop {\nusing Both = std::array<Hooks, 2>;\n'
                               'seams::Slot<Both> gBoth({"shop::setBoth", seams::kProgram, seams::kStart, "the till"},\n'
                               '    [](const Both& all) { return all[0].price && all[1].price; });\n}\n'},
     [], TABLE + "shop::Hooks::close optional: a till may stay open\n", 0, "; 0 problems"),
    ("a std::vector of pointers to tables whose test leaves a member out",
     {"native/shop/extra.cpp": '#include "native/shop/shop.h"\n#include "native/core/seams.h"\n#include <vector>\n'
                               'namespace shop {\nusing All = std::vector<const Calls*>;\n'
                               'seams::Slot<All> gAll({"shop::addCalls", seams::kProgram, seams::kStart, "the till"},\n'
                               '    [](const All& all) { return !all.empty() && all[0]->open; });\n}\n'},
     [], TABLE, 1, "native/shop/extra.cpp:6: the routine shop::Calls::isOpen of the table its slot holds is not held"),
    ("a slot of a pointer to a table without a test",
     {"native/shop/extra.cpp": '#include "native/shop/shop.h"\n#include "native/core/seams.h"\nnamespace shop {\n'
                               'seams::Slot<const Calls*> gOther({"shop::setOther", seams::kNone, seams::kStart, '
                               '"a double"});\n}\n'},
     [], TABLE, 1, "native/shop/extra.cpp:4: the routine shop::Calls::open of the table its slot holds is not held"),
    ("a list of observers of an interface, filled from another layer",
     {"native/shop/observers.h": "#pragma once\n#include <vector>\nnamespace shop {\nclass Observer {\npublic:\n"
                                 "    virtual ~Observer() = default;\n    virtual void onSale(int price) = 0;\n};\n"
                                 "void addObserver(Observer* observer);\n}\n",
      "native/shop/observers.cpp": '#include "native/shop/observers.h"\nnamespace shop {\n'
                                   'std::vector<Observer*> gObservers;\n'
                                   'void addObserver(Observer* observer) { gObservers.push_back(observer); }\n}\n',
      "sources/game/sale_log.cpp": '#include "native/shop/observers.h"\nnamespace game {\n'
                                   'struct Log : shop::Observer { void onSale(int) override {} };\n'
                                   'void start() { static Log log; shop::addObserver(&log); }\n}\n'},
     [], TABLE, 1, "native/shop/observers.cpp:3: shop::gObservers holds a routine (its calls) outside a seams::Slot: "
                   "std::vector<shop::Observer *>"),
    ("a routine in a base class of a static object",
     {"native/shop/extra.cpp": "namespace shop {\nstruct Ticking {\n    void (*onTick)() = nullptr;\n};\n"
                               "struct Clock : Ticking {\n    int ticks = 0;\n};\nClock gClock;\n}\n"},
     [], TABLE, 1, "native/shop/extra.cpp:8: shop::gClock holds a routine (its shop::Ticking::onTick) outside a "
                   "seams::Slot: shop::Clock"),
    ("an interface held by a std::unique_ptr",
     {"native/shop/extra.cpp": "#include <memory>\nnamespace shop {\nclass Host {\npublic:\n    virtual ~Host() = default;\n"
                               "    virtual int wallAt(int cell) = 0;\n};\nstd::unique_ptr<Host> gHost;\n}\n"},
     [], TABLE, 1, "native/shop/extra.cpp:8: shop::gHost holds a routine (its calls) outside a seams::Slot: "
                   "std::unique_ptr<shop::Host>"),
    ("a deleted row", {}, [("native/shop/shop.cpp", SLOT_LINE, "PriceHook gPrice = nullptr;")], TABLE, 1,
     "native/shop/shop.cpp:6: shop::gPrice holds a routine outside a seams::Slot: int (*)(int)"),
    ("an unlisted object that is not a seam", {}, [], "# empty\n", 1,
     "shop::gQueue holds a routine outside a seams::Slot: std::vector<void (*)()>"),
    ("a stale row of the table", {}, [], TABLE + "shop::gGone nothing holds it any more\n", 1,
     "the row shop::gGone matches nothing: stale"),
    ("a unit that does not parse", {"native/shop/extra.cpp": '#include "native/shop/missing.h"\n'}, [], TABLE, 1,
     "native/shop/extra.cpp: did not parse"),
]


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def run_case(files, changes, table):
    with tempfile.TemporaryDirectory() as root:
        build = os.path.join(root, "build")
        os.makedirs(build)
        os.makedirs(os.path.join(root, "native", "core"))
        shutil.copy(SEAMS_H, os.path.join(root, "native", "core", "seams.h"))
        tree = {"native/shop/shop.h": SHOP_H, "native/shop/shop.cpp": SHOP_CPP}
        tree.update(files)
        for rel, old, new in changes:
            assert old in tree[rel], (rel, old)
            tree[rel] = tree[rel].replace(old, new)
        for rel, text in tree.items():
            write(root, rel, text)
        write(root, "not-seams.txt", table)
        commands = [{"directory": root, "file": os.path.join(root, rel),
                     "arguments": ["c++", "-std=c++20", "-I" + root, "-c", os.path.join(root, rel)]}
                    for rel in sorted(tree) if rel.endswith(".cpp")]
        write(build, "compile_commands.json", json.dumps(commands))
        run = subprocess.run([sys.executable, CHECK, root, build, "--table", os.path.join(root, "not-seams.txt")],
                             capture_output=True, text=True, env=dict(os.environ, KIV_SEAM_CHECK_JOBS="2"))
        return run.returncode, run.stdout + run.stderr


def main():
    failed = 0
    for name, files, changes, table, status, text in CASES:
        code, output = run_case(files, changes, table)
        if code != status or text not in output:
            failed += 1
            print("FAIL %s: exit %d, expected %d with %r:\n%s" % (name, code, status, text, output))
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
