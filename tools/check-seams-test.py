#!/usr/bin/env python3
"""Tests tools/check-seams.py: each case writes a small tree with a header of seams and a source
of rows, runs the check on it and compares the exit status and a line the output must hold."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-seams.py")

HEADER = """#pragma once
namespace shop {
void setPriceHook(int (*hook)(int));
void setShelfCalls(const ShelfCalls* calls);
class Till {
public:
    static void setHooks(const TillHooks& hooks);
    void setDrawerCallback(void (*callback)()); // an instance's own: no seam
};
void installModel(Model* model);
struct ShellServices {
    bool (*isOpen)() = nullptr;
    RequestMaker makeRequest = nullptr;
};
} // namespace shop
"""
ALL_ROWS = [
    'KIV_SEAM(kPrice, {"shop::setPriceHook", seams::kProgram, seams::kStart, "the shop", [] { return true; }});',
    'KIV_SEAM(kShelf, {"shop::setShelfCalls", seams::kNone, seams::kStart, "a double", [] { return false; }});',
    'KIV_SEAM(kTill, {"shop::Till::setHooks", seams::kProgram, seams::kShell, "the till", [] { return true; }});',
    'KIV_SEAM(kModel, {"shop::installModel", seams::kProgram, seams::kScene, "the map", [] { return true; }});',
    "KIV_SHELL_SEAM(isOpen, kProgram, kProgramServices);",
    "KIV_SHELL_SEAM(makeRequest, kNone, \"a double\");",
]


def without(index):
    return ALL_ROWS[:index] + ALL_ROWS[index + 1:]


CASES = [
    # name, rows, rows' folder, exit status, text the output must hold
    ("every seam has its row", ALL_ROWS, "sources/shop", 0, "6 seams; 0 problems"),
    ("a setter without its row", without(0), "sources/shop", 1,
     "sources/shop/shop.h:3: the seam setPriceHook has no KIV_SEAM row in a source of sources/shop"),
    ("a static member without its row", without(2), "sources/shop", 1, "the seam setHooks has no KIV_SEAM row"),
    ("an installer without its row", without(3), "sources/shop", 1, "the seam installModel has no KIV_SEAM row"),
    ("a services entry without its row", without(4), "sources/shop", 1,
     "sources/shop/shop.h:12: the services entry isOpen has no KIV_SHELL_SEAM row"),
    ("a services entry of another kind without its row", without(5), "sources/shop", 1,
     "the services entry makeRequest has no KIV_SHELL_SEAM row"),
    ("rows in another folder", ALL_ROWS, "sources/other", 1, "the seam setShelfCalls has no KIV_SEAM row"),
]


def main():
    failed = 0
    for name, rows, folder, status, text in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "sources", "shop"))
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            os.makedirs(os.path.join(root, "native"))
            with open(os.path.join(root, "sources", "shop", "shop.h"), "w") as f:
                f.write(HEADER)
            with open(os.path.join(root, folder, "rows.cpp"), "w") as f:
                f.write("\n".join(rows) + "\n")
            run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            if run.returncode != status or text not in run.stdout:
                failed += 1
                print("FAIL %s: exit %d, expected %d with %r:\n%s" % (name, run.returncode, status, text, run.stdout))
            else:
                print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
