#!/usr/bin/env python3
"""Generates native/tools/case_ranges.cpp, the Unicode 6.0.0 simple case mapping table.

Run once by hand (the build does not run it), then format and check in the result:

    python3 tools/gen_case_ranges.py > native/tools/case_ranges.cpp
    clang-format -i native/tools/case_ranges.cpp

Input: UnicodeData.txt and DerivedAge.txt of any later Unicode version (Debian package
unicode-data, /usr/share/unicode; other folder with --ucd DIR). Version 6.0.0 is reconstructed:
only code points assigned by 6.0 are kept, and a mapping whose target was assigned after 6.0 is
dropped (later versions gave old letters new partners: Cherokee small letters, Georgian Mtavruli,
Latin additions such as U+A7AA for U+0266). Case pairs never change once both letters exist, so
this gives the 6.0.0 mappings.

Compression:
1. The upper-case form of c is c for category Lu, else its simple uppercase mapping; likewise
   lower case with Ll and title case with Lt. A missing mapping is none.
2. c is upper when its upper form is c, else lower when its lower form is c, else title when its
   title form is c; otherwise upper when it has a lower form, lower when it has an upper form.
3. Deltas are form - c, or 0 for a missing form.
4. Neighbours of the same case with the same deltas join one range; so do alternating pairs of an
   upper (0, 1, 0) and a lower (-1, 0, -1) code point.
5. All-zero ranges are dropped. A range of two or more code points starting with (0, 1, 0) is
   alternating (UPPER_LOWER in all deltas); any other range keeps its first code point's deltas.
"""

import argparse
import os
import sys

UPPER_LOWER = 0x110000
MAX_RUNE = 0x10FFFF
BASE_VERSION = (6, 0)

CASE_NONE, CASE_UPPER, CASE_LOWER, CASE_TITLE, CASE_MISSING = range(5)


def read_ages(path):
    """Code point -> (major, minor) of the version that assigned it."""
    ages = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, age = [s.strip() for s in line.split(";")]
            major, minor = (int(x) for x in age.split("."))
            lo, _, hi = cps.partition("..")
            for cp in range(int(lo, 16), int(hi or lo, 16) + 1):
                ages[cp] = (major, minor)
    return ages


def read_chars(path, ages):
    """Code point -> (category, upper, lower, title) for code points assigned by BASE_VERSION.

    Forms follow rule 1; 0 stands for a missing form. Range entries (<..., First>) carry no
    case mappings and are skipped."""
    def in_base(cp):
        return cp in ages and ages[cp] <= BASE_VERSION

    chars = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            field = line.rstrip("\n").split(";")
            cp = int(field[0], 16)
            if not in_base(cp):
                continue
            category = field[2]
            upper, lower, title = (int(v, 16) if v else 0 for v in (field[12], field[13], field[14]))
            # A mapping to a letter assigned after the base version did not exist then.
            upper, lower, title = (v if v and in_base(v) else 0 for v in (upper, lower, title))
            if category == "Lu":
                upper = cp
            elif category == "Ll":
                lower = cp
            elif category == "Lt":
                title = cp
            chars[cp] = (category, upper, lower, title)
    return chars


class CaseState:
    def __init__(self, cp, char):
        self.point = cp
        self.case = CASE_NONE
        self.deltas = (0, 0, 0)
        if char is None or cp == 0:
            self.case = CASE_MISSING
            return
        _, upper, lower, title = char
        if upper == cp:
            self.case = CASE_UPPER
        elif lower == cp:
            self.case = CASE_LOWER
        elif title == cp:
            self.case = CASE_TITLE
        elif lower:
            self.case = CASE_UPPER
        elif upper:
            self.case = CASE_LOWER
        self.deltas = tuple(form - cp if form else 0 for form in (upper, lower, title))

    def is_upper_lower(self):
        return self.deltas == (0, 1, 0)

    def is_lower_upper(self):
        return self.deltas == (-1, 0, -1)

    def adjacent(self, prev):
        """True when this code point continues the run that prev belongs to (rule 4)."""
        c, d = prev, self
        if d.point != c.point + 1:
            return False
        if d.case != c.case:
            if c.case == CASE_LOWER:
                c, d = d, c
            return c.case == CASE_UPPER and d.case == CASE_LOWER and \
                c.is_upper_lower() and d.is_lower_upper()
        if c.case in (CASE_NONE, CASE_MISSING):
            return False
        return c.deltas == d.deltas


def compress(chars):
    ranges = []

    def close(lo, hi):
        if lo is None or lo.deltas == (0, 0, 0):
            return
        if hi.point > lo.point and lo.is_upper_lower():
            ranges.append((lo.point, hi.point, (UPPER_LOWER,) * 3))
        elif hi.point > lo.point and lo.is_lower_upper():
            sys.exit("alternating range starting with lower case at U+%04X" % lo.point)
        else:
            ranges.append((lo.point, hi.point, lo.deltas))

    start = None
    prev = CaseState(-1, None)
    for cp in range(MAX_RUNE + 1):
        state = CaseState(cp, chars.get(cp))
        if state.adjacent(prev):
            prev = state
            continue
        close(start, prev)
        start = state if state.case not in (CASE_NONE, CASE_MISSING) else None
        prev = state
    close(start, prev)
    return ranges


def delta_text(d):
    return "kUpperLower" if d == UPPER_LOWER else str(d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ucd", default="/usr/share/unicode", help="folder of the Unicode data files")
    args = parser.parse_args()
    ages = read_ages(os.path.join(args.ucd, "DerivedAge.txt"))
    chars = read_chars(os.path.join(args.ucd, "UnicodeData.txt"), ages)
    ranges = compress(chars)
    alternating = sum(1 for r in ranges if r[2][0] == UPPER_LOWER)
    out = sys.stdout
    out.write("// Generated by tools/gen_case_ranges.py from the Unicode 6.0.0 character data; do not edit.\n")
    out.write("// %d ranges, %d of them alternating.\n" % (len(ranges), alternating))
    out.write('#include "native/tools/case_ranges.h"\n\n')
    out.write("static_assert(kNumCaseRanges == %d);\n\n" % len(ranges))
    out.write("const CaseRange gCaseRanges[kNumCaseRanges] = {\n")
    for lo, hi, deltas in ranges:
        out.write("    {0x%04X, 0x%04X, {%s}},\n" % (lo, hi, ", ".join(delta_text(d) for d in deltas)))
    out.write("};\n")
    print("%d ranges, %d alternating" % (len(ranges), alternating), file=sys.stderr)


if __name__ == "__main__":
    main()
