#!/usr/bin/env python3
"""Tests tools/check-paying-sites.py: each case writes a small tree with one source and a table,
runs the check on it and compares the exit status and a line the output must hold."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-paying-sites.py")

SOURCE = """#include "x.h"
namespace game {
// a comment that names base->addCrystals(-1, "no call") is no call
bool Shop::buy(int price) {
    if (!mBase->addCrystals(-price, "buy")) return false;
    return true;
}
bool Shop::refund(int price) {
    return mBase->addCrystals(price, "refund");
}
bool Shop::take(int kind, int count) {
    const auto pay = [&] { return mBase->addResource(kind,
                                                      -count); };
    return pay();
}
bool Shop::rent(int price) {
    return mBase->spendCrystals(price, "rent");
}
} // namespace game
"""
ROW_TEST = 'const char* rows[] = {"a purchase", "a take"};\nTEST_F(ShopTest, APurchaseAgain) {}\n'
TABLE = "test/shop_test.cpp"

RENT = "Shop::rent | - | a reason"
# The functions of SOURCE that call addCrystals or addResource.
SIGNED = ["Shop::buy | a reason", "Shop::refund | a reason", "Shop::take | a reason"]
CASES = [
    # name, table lines, signed-sites lines, exit status, text the output must hold
    ("every paying function listed",
     ["Shop::buy | %s | a purchase" % TABLE, "Shop::take | - | a reason", RENT], SIGNED, 0,
     "3 paying calls in 3 functions; 0 problems"),
    ("a row given by a test's name", ["Shop::buy | %s | APurchaseAgain" % TABLE, "Shop::take | - | a reason", RENT],
     SIGNED, 0, "0 problems"),
    ("a paying call outside the table", ["Shop::buy | %s | a purchase" % TABLE, RENT], SIGNED, 1,
     "sources/shop.cpp:12: Shop::take pays (addResource) but is not on the paying-sites table"),
    ("a spend without a minus outside the table", ["Shop::buy | - | r", "Shop::take | - | r"], SIGNED, 1,
     "sources/shop.cpp:17: Shop::rent pays (spendCrystals) but is not on the paying-sites table"),
    ("a function that no longer pays", ["Shop::buy | - | r", "Shop::take | - | r", RENT, "Shop::refund | - | r"],
     SIGNED, 1, "Shop::refund no longer pays"),
    ("a row its test does not hold", ["Shop::buy | %s | a sale" % TABLE, "Shop::take | - | r", RENT], SIGNED, 1,
     'has no row or test "a sale"'),
    ("a line without its three fields", ["Shop::buy | - | r", "Shop::take | -", RENT], SIGNED, 1,
     "expected 'function |"),
    ("a signed credit outside the signed sites", ["Shop::buy | - | r", "Shop::take | - | r", RENT], SIGNED[:1] + SIGNED[2:],
     1, "sources/shop.cpp:9: Shop::refund calls the signed addCrystals"),
    ("a signed site that no longer calls", ["Shop::buy | - | r", "Shop::take | - | r", RENT],
     SIGNED + ["Shop::rent | r"], 1, "Shop::rent no longer calls addCrystals or addResource"),
    ("a signed-sites line without its reason", ["Shop::buy | - | r", "Shop::take | - | r", RENT],
     SIGNED + ["Shop::other"], 1, "expected 'function | reason'"),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "sources"))
        os.makedirs(os.path.join(root, "test"))
        with open(os.path.join(root, "sources", "shop.cpp"), "w") as f:
            f.write(SOURCE)
        with open(os.path.join(root, TABLE), "w") as f:
            f.write(ROW_TEST)
        table = os.path.join(root, "table.txt")
        signed = os.path.join(root, "signed.txt")
        for name, lines, signed_lines, status, expected in CASES:
            with open(table, "w") as f:
                f.write("# function | test | row\n" + "\n".join(lines) + "\n")
            with open(signed, "w") as f:
                f.write("# function | reason\n" + "\n".join(signed_lines) + "\n")
            run = subprocess.run([sys.executable, CHECK, root, table, signed], capture_output=True, text=True)
            if run.returncode != status or expected not in run.stdout:
                failed += 1
                print(f"FAIL {name}: status {run.returncode} (want {status}), output:\n{run.stdout}{run.stderr}")
    print(f"{len(CASES) - failed} of {len(CASES)} cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
