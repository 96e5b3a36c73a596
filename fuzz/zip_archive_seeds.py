#!/usr/bin/env python3
"""Writes the crafted seeds of the zip archive fuzz target (fuzz/corpus/zip_archive_fuzzer).

Small copies of the directories libzip would read past what they declare: many end records
naming one directory, rows past a classic record's count, a zip64 record under a classic one,
counts past a pack's cap; and a zip64 record the door takes. The tests write the full-size ones.

    fuzz/zip_archive_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "zip_archive_fuzzer")
ROW = 52  # a directory row of a six-character name


def rows(count):
    out = b""
    for i in range(count):
        name = b"%06x" % i
        out += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, 0, 0, len(name), 0, 0, 0, 0, 0, 0)
        out += name
    return out


def end_record(entries, size, offset):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries & 0xFFFF, entries & 0xFFFF, size, offset, 0)


def zip64_record(entries, size, offset):
    return struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries, entries, size, offset)


def locator(at):
    return struct.pack("<IIQI", 0x07064B50, 0, at, 1)


SEEDS = {
    # 30 end records naming one 20-row directory.
    "end_records.zip": rows(20) + end_record(20, 20 * ROW, 0) * 30,
    # A classic record declaring 3 over 20 rows.
    "count_under_rows.zip": rows(20) + end_record(3, 20 * ROW, 0),
    # A classic record saying 3 after a locator whose zip64 record declares 1,000,000.
    "zip64_count.zip": rows(3) + zip64_record(1000000, 3 * ROW, 0) + locator(3 * ROW) + end_record(3, 3 * ROW, 0),
    # A zip64 record declaring 5 rows under a classic record saying 3: libzip reads the five.
    "zip64_rows.zip": rows(5) + zip64_record(5, 5 * ROW, 0) + locator(5 * ROW) + end_record(3, 3 * ROW, 0),
    # A count past a pack's over one row.
    "count_past_cap.zip": rows(1) + end_record(2049, ROW, 0),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
