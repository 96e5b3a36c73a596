#!/usr/bin/env python3
"""Writes the sample game's art into a folder laid out as the data storage.

    sample_art.py --sources samples/art --out DIR

Reads the readable sources of samples/art and writes, relative to DIR:
    textures/<atlas>.png     the atlas image of every "<atlas>.atlas" table (RGBA, power-of-two sides)
    textures/<atlas>.plist   its frame list (XML plist: "frames" of x, y, w, h and "meta" width, height)
    sounds/<name>.wav        the tones of sounds.txt (mono 16-bit PCM)
    configs/sounds.plist     the "sounds" config: one "single" template per line of sounds.txt
    strings/strings_eng.txt  the English strings, checked and copied

Standard library only. Exits with 1 and a message naming the file and line on a bad source.
"""

import argparse
import math
import os
import struct
import sys
import zlib

PADDING = 2  # transparent border around every frame, filled from its edge against filter bleeding
MIN_ATLAS_SIDE = 64
SHAPES = ("square", "diamond", "circle", "triangle", "rounded")


class SourceError(Exception):
    pass


def table_rows(path, columns):
    """The lines of a whitespace table without comments, as (line number, fields)."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != columns:
                raise SourceError(f"{path}:{number}: {columns} fields expected, {len(fields)} found")
            rows.append((number, fields))
    return rows


def to_int(path, number, text, low, high):
    try:
        value = int(text)
    except ValueError:
        raise SourceError(f"{path}:{number}: '{text}' is not a whole number") from None
    if not low <= value <= high:
        raise SourceError(f"{path}:{number}: {value} is outside {low}..{high}")
    return value


def plain(text, extra=""):
    return bool(text) and all(c.isascii() and (c.isalnum() or c in "_-" + extra) for c in text)


def checked_name(where, name):
    if not plain(name):
        raise SourceError(f"{where}: '{name}' is not a plain name")
    return name


# Atlas


def inside(shape, x, y, w, h):
    """Whether the pixel's centre lies in the shape filling a w x h frame."""
    px, py = x + 0.5, y + 0.5
    if shape == "square":
        return True
    if shape == "diamond":
        return abs(px - w / 2) / (w / 2) + abs(py - h / 2) / (h / 2) <= 1.0
    if shape == "circle":
        return ((px - w / 2) / (w / 2)) ** 2 + ((py - h / 2) / (h / 2)) ** 2 <= 1.0
    if shape == "triangle":
        return abs(px - w / 2) <= (w / 2) * (py / h)
    # rounded: the distance to the inner rectangle shrunk by the radius
    r = min(w, h) / 4
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def read_atlas(path):
    frames = []
    names = set()
    for number, (name, w, h, shape, r, g, b) in table_rows(path, 7):
        name = checked_name(f"{path}:{number}", name)
        if name in names:
            raise SourceError(f"{path}:{number}: frame '{name}' is listed twice")
        names.add(name)
        if shape not in SHAPES:
            raise SourceError(f"{path}:{number}: unknown shape '{shape}' (one of {', '.join(SHAPES)})")
        frames.append({
            "name": name,
            "w": to_int(path, number, w, 1, 1024),
            "h": to_int(path, number, h, 1, 1024),
            "shape": shape,
            "rgb": tuple(to_int(path, number, v, 0, 255) for v in (r, g, b)),
        })
    if not frames:
        raise SourceError(f"{path}: no frames")
    return frames


def next_power_of_two(n):
    side = MIN_ATLAS_SIDE
    while side < n:
        side *= 2
    return side


def pack(frames):
    """Places the frames on shelves, tallest first; returns the atlas width and height."""
    width = next_power_of_two(max(256, max(f["w"] for f in frames) + 2 * PADDING))
    x = y = shelf = 0
    for f in sorted(frames, key=lambda f: -f["h"]):  # stable: table order among equal heights
        cell_w, cell_h = f["w"] + 2 * PADDING, f["h"] + 2 * PADDING
        if x + cell_w > width:
            x, y, shelf = 0, y + shelf, 0
        f["x"], f["y"] = x + PADDING, y + PADDING
        x += cell_w
        shelf = max(shelf, cell_h)
    return width, next_power_of_two(y + shelf)


def draw(frames, width, height):
    pixels = bytearray(width * height * 4)
    for f in frames:
        w, h, fx, fy = f["w"], f["h"], f["x"], f["y"]
        rgb = bytes(f["rgb"])
        texels = [rgb + (b"\xff" if inside(f["shape"], x, y, w, h) else b"\x00") for y in range(h) for x in range(w)]
        for y in range(-PADDING, h + PADDING):
            row = (fy + y) * width
            sy = min(max(y, 0), h - 1)
            for x in range(-PADDING, w + PADDING):
                sx = min(max(x, 0), w - 1)
                at = (row + fx + x) * 4
                pixels[at:at + 4] = texels[sy * w + sx]
    return pixels


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    stride = width * 4
    raw = b"".join(b"\x00" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def plist_document(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n' + body + "</plist>\n").encode()


def atlas_plist(frames, width, height, image):
    lines = ["<dict>", "  <key>frames</key>", "  <dict>"]
    for f in frames:
        lines.append(f"    <key>{f['name']}</key>")
        lines.append("    <dict>")
        for key in ("x", "y", "w", "h"):
            lines.append(f"      <key>{key}</key><integer>{f[key]}</integer>")
        lines.append("    </dict>")
    lines += ["  </dict>", "  <key>meta</key>", "  <dict>",
              f"    <key>image</key><string>{image}</string>",
              f"    <key>width</key><integer>{width}</integer>",
              f"    <key>height</key><integer>{height}</integer>",
              "  </dict>", "</dict>", ""]
    return plist_document("\n".join(lines))


# Sounds


def read_sounds(path):
    sounds = []
    for number, (name, file_name, rate, length, tone, decay, peak) in table_rows(path, 7):
        parts = file_name.split("/")
        if not file_name.endswith(".wav") or any(not plain(p, ".") or p in (".", "..") for p in parts):
            raise SourceError(f"{path}:{number}: '{file_name}' is not a relative .wav path of plain names")
        sounds.append({
            "name": checked_name(f"{path}:{number}", name),
            "file": file_name,
            "rate": to_int(path, number, rate, 8000, 48000),
            "length_ms": to_int(path, number, length, 1, 10000),
            "tone_hz": to_int(path, number, tone, 20, 20000),
            "decay_ms": to_int(path, number, decay, 1, 10000),
            "peak": to_int(path, number, peak, 1, 100),
        })
    return sounds


def wav(sound):
    rate = sound["rate"]
    count = rate * sound["length_ms"] // 1000
    peak = 32767 * sound["peak"] / 100
    samples = []
    for i in range(count):
        t = i / rate
        envelope = math.exp(-t * 1000 / sound["decay_ms"])
        samples.append(round(peak * envelope * math.sin(2 * math.pi * sound["tone_hz"] * t)))
    data = struct.pack(f"<{count}h", *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)  # PCM, mono, 16-bit
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sounds_plist(sounds):
    lines = ["<dict>", "  <key>sounds</key>", "  <dict>"]
    for s in sounds:
        lines += [f"    <key>{s['name']}</key>", "    <dict>",
                  f"      <key>single</key><string>{s['file']}</string>",
                  "      <key>volume</key><integer>100</integer>", "    </dict>"]
    lines += ["  </dict>", "</dict>", ""]
    return plist_document("\n".join(lines))


# Strings


def read_strings(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        raise SourceError(f"{path}: starts with a byte order mark, which would become part of the first id")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise SourceError(f"{path}: not UTF-8 ({e})") from None
    ids = set()
    for number, line in enumerate(text.split("\n"), 1):
        if not line:
            continue
        string_id, sep, _ = line.partition(";")
        if not sep or not string_id:
            raise SourceError(f"{path}:{number}: 'ID;text' expected")
        if len(string_id) > 128:
            raise SourceError(f"{path}:{number}: the id is longer than 128 characters")
        if string_id in ids:
            raise SourceError(f"{path}:{number}: '{string_id}' is listed twice")
        ids.add(string_id)
    return data


def write(out, relative, data):
    path = os.path.join(out, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--sources", required=True, help="the folder of the readable sources")
    parser.add_argument("--out", required=True, help="the folder laid out as the data storage")
    args = parser.parse_args(argv)
    try:
        atlases = sorted(n for n in os.listdir(args.sources) if n.endswith(".atlas"))
        if not atlases:
            raise SourceError(f"{args.sources}: no .atlas table")
        for table in atlases:
            name = checked_name(os.path.join(args.sources, table), table[:-len(".atlas")])
            frames = read_atlas(os.path.join(args.sources, table))
            width, height = pack(frames)
            write(args.out, f"textures/{name}.png", png(width, height, draw(frames, width, height)))
            write(args.out, f"textures/{name}.plist", atlas_plist(frames, width, height, f"{name}.png"))
        sounds = read_sounds(os.path.join(args.sources, "sounds.txt"))
        for s in sounds:
            write(args.out, s["file"], wav(s))
        write(args.out, "configs/sounds.plist", sounds_plist(sounds))
        write(args.out, "strings/strings_eng.txt", read_strings(os.path.join(args.sources, "strings_eng.txt")))
    except (SourceError, OSError) as e:
        print(f"sample_art: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
