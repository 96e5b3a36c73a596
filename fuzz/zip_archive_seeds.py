#!/usr/bin/env python3
"""Writes the crafted seeds of the zip archive fuzz target (fuzz/corpus/zip_archive_fuzzer).

Small copies of the directories libzip would read past what they declare: many end records
naming one directory, rows past a classic record's count, a zip64 record under a classic one,
counts past a pack's cap; rows and local headers past a pack's caps or naming another entry; rows
whose entries share bytes (rows naming one local header, data running over the next headers or
into the directory); and what the door takes: a zip64 record, a row's offset in its zip64 field, a
stored archive as the last entry, entries followed by data descriptors, and an end record whose
comment runs past the file (libzip refuses it). The tests write the full-size ones.

    fuzz/zip_archive_seeds.py
"""
import os
import struct
import zlib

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


def fields(count, first_id):
    return b"".join(struct.pack("<HH", first_id + i, 0) for i in range(count))


def entries(items):
    """A stored archive of (name, data, options) items; options may set row_extra, local_extra,
    comment, local_name, zip64_offset, comment_length (the end record's)."""
    local, directory = b"", b""
    for name, data, options in items:
        crc = zlib.crc32(data)
        local_name = options.get("local_name", name)
        local_extra = options.get("local_extra", b"")
        at = len(local)
        local += struct.pack("<IHHHIIIIHH", 0x04034B50, 20, 0, 0, 0, crc, len(data), len(data), len(local_name), len(local_extra))
        local += local_name + local_extra + data
        extra = options.get("row_extra", b"")
        offset = at
        if options.get("zip64_offset"):
            extra = struct.pack("<HHQ", 1, 8, at) + extra
            offset = 0xFFFFFFFF
        comment = options.get("comment", b"")
        directory += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, crc, len(data), len(data), len(name), len(extra), len(comment), 0, 0, 0, offset)
        directory += name + extra + comment
    return local + directory + end_record(len(items), len(directory), len(local))


def local(name, data, flags=0, after=b""):
    """A stored entry's local header, its data and what follows it; flags 8 (a data descriptor
    follows) leaves the header's CRC and sizes 0."""
    crc, size = (0, 0) if flags & 8 else (zlib.crc32(data), len(data))
    return struct.pack("<IHHHIIIIHH", 0x04034B50, 20, flags, 0, 0, crc, size, size, len(name), 0) + name + data + after


def row(name, at, packed, crc, flags=0):
    return struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, 20, flags, 0, 0, crc, packed, packed, len(name), 0, 0, 0, 0, 0, at) + name


def laid_out(pieces, directory, count):
    return pieces + directory + end_record(count, len(directory), len(pieces))


def rows_naming_one_header(count, data):
    return laid_out(local(b"shared", data), b"".join(row(b"shared", 0, len(data), zlib.crc32(data)) for _ in range(count)), count)


def data_over_the_next_headers(count, directories):
    """Each entry's data runs to the end of the last entry's, over the next entries' headers."""
    names = [(b"%05x/" if directories else b"%06x") % i for i in range(count)]
    pieces, data_at = b"", []
    for name in names:
        data_at.append(len(pieces) + 30 + len(name))
        pieces += local(name, b"x")
    directory = b"".join(row(name, at - 30 - len(name), len(pieces) - at, 0) for name, at in zip(names, data_at))
    return laid_out(pieces, directory, count)


def data_into_the_directory():
    second = local(b"b", b"y")
    pieces = local(b"a", b"x") + second
    return laid_out(pieces, row(b"a", 0, 1, zlib.crc32(b"x")) + row(b"b", len(pieces) - len(second), 1 + 10, 0), 2)


def descriptor(kind, crc, size):
    """12 or 16 bytes, 20 or 24 with zip64 sizes: with its signature when kind is odd."""
    sizes = struct.pack("<QQ", size, size) if kind // 2 % 2 else struct.pack("<II", size, size)
    return (struct.pack("<I", 0x08074B50) if kind % 2 else b"") + struct.pack("<I", crc) + sizes


def with_descriptors(count):
    pieces, directory = b"", b""
    for i in range(count):
        name, data = b"%06x" % i, b"data %d" % i
        directory += row(name, len(pieces), len(data), zlib.crc32(data), 8)
        pieces += local(name, data, 8, descriptor(i, zlib.crc32(data), len(data)))
    return laid_out(pieces, directory, count)


def with_comment_length(archive, length, comment):
    return archive[:-2] + struct.pack("<H", length) + comment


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
    # Local extra fields past a pack's 256 bytes, in 4-byte fields.
    "local_extras.zip": entries([(b"a", b"1", {"local_extra": fields(65, 0x1000)}), (b"b", b"2", {})]),
    # A local header naming another entry than its row.
    "local_name.zip": entries([(b"a", b"1", {"local_name": b"A"}), (b"b", b"2", {})]),
    # A row's name, extra fields and comment past a pack's caps.
    "row_name.zip": entries([(b"n" * 513, b"1", {})]),
    "row_extras.zip": entries([(b"a", b"1", {"row_extra": fields(65, 0x1000)})]),
    "row_comment.zip": entries([(b"a", b"1", {"comment": b"c" * 257})]),
    # Local extra fields that do not parse (a field past them, padding that is not zero).
    "local_extra_past.zip": entries([(b"a", b"1", {"local_extra": struct.pack("<HH", 0x1000, 8) + b"abcd"})]),
    "local_padding.zip": entries([(b"a", b"1", {"local_extra": fields(1, 0x1000) + b"\0\0\1"})]),
    # A row's offset in its zip64 field.
    "zip64_offset.zip": entries([(b"a", b"one", {"zip64_offset": True}), (b"b", b"two", {})]),
    # A stored archive as the last entry: its end record names none of the file's rows.
    "stored_archive.zip": entries([(b"a", b"1", {}), (b"inner.zip", entries([(b"x", b"2", {}), (b"y", b"3", {})]), {})]),
    # Rows whose entries share bytes: eight rows naming one local header, each entry's data running
    # over the next headers (of files, of directory rows), the last entry's into the directory.
    "rows_one_header.zip": rows_naming_one_header(8, b"x" * 64),
    "data_over_headers.zip": data_over_the_next_headers(4, False),
    "directory_rows_over_headers.zip": data_over_the_next_headers(4, True),
    "data_into_directory.zip": data_into_the_directory(),
    # Entries each followed by a data descriptor of 12, 16, 20 and 24 bytes.
    "descriptors.zip": with_descriptors(4),
    # An end record whose comment runs past the file.
    "comment_past.zip": with_comment_length(entries([(b"a", b"1", {})]), 100, b"short"),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
