#!/usr/bin/env python3
"""Tests of tools/sample_art.py: faulty sources are refused with their file and line, and the
atlas packing keeps frames apart inside power-of-two sides. What the engine reads of the output
is tested by the loaders' tests."""

import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

sys.dont_write_bytecode = True  # no cache files beside the tool in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import sample_art  # noqa: E402

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "art")


class Sources(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.sources = os.path.join(self.dir, "art")
        shutil.copytree(SOURCES, self.sources)
        self.out = os.path.join(self.dir, "out")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_tool(self):
        err = io.StringIO()
        with redirect_stderr(err):
            code = sample_art.main(["--sources", self.sources, "--out", self.out])
        return code, err.getvalue()

    def append(self, name, text):
        with open(os.path.join(self.sources, name), "a", encoding="utf-8") as f:
            f.write(text)

    def test_the_sample_sources_make_every_file(self):
        self.assertEqual(self.run_tool(), (0, ""))
        for name in ("textures/sample.png", "textures/sample.plist", "sounds/click.wav", "configs/sounds.plist",
                     "strings/strings_eng.txt"):
            self.assertGreater(os.path.getsize(os.path.join(self.out, name)), 0, name)

    def test_faulty_sources_are_refused_with_their_line(self):
        cases = [
            ("sample.atlas", "extra 8 8 square 1 2\n", "7 fields expected, 6 found"),
            ("sample.atlas", "extra 8 8 hexagon 1 2 3\n", "unknown shape 'hexagon'"),
            ("sample.atlas", "extra 8x 8 square 1 2 3\n", "'8x' is not a whole number"),
            ("sample.atlas", "extra 8 8 square 1 2 256\n", "256 is outside 0..255"),
            ("sample.atlas", "extra 0 8 square 1 2 3\n", "0 is outside 1..1024"),
            ("sample.atlas", "hq 8 8 square 1 2 3\n", "frame 'hq' is listed twice"),
            ("sample.atlas", "a<b 8 8 square 1 2 3\n", "'a<b' is not a plain name"),
            ("sounds.txt", "pop ../pop.wav 22050 10 440 5 50\n", "'../pop.wav' is not a relative"),
            ("sounds.txt", "pop /pop.wav 22050 10 440 5 50\n", "'/pop.wav' is not a relative"),
            ("sounds.txt", "pop sounds/p$p.wav 22050 10 440 5 50\n", "'sounds/p$p.wav' is not a relative"),
            ("sounds.txt", "pop sounds/pop.ogg 22050 10 440 5 50\n", "'sounds/pop.ogg' is not"),
            ("sounds.txt", "pop sounds/pop.wav 100 10 440 5 50\n", "100 is outside 8000..48000"),
            ("strings_eng.txt", "IDS_NO_SEPARATOR\n", "'ID;text' expected"),
            ("strings_eng.txt", ";no id\n", "'ID;text' expected"),
            ("strings_eng.txt", "IDS_SAMPLE_GOLD;Gold again\n", "'IDS_SAMPLE_GOLD' is listed twice"),
            ("strings_eng.txt", "I" * 129 + ";long\n", "the id is longer than 128"),
        ]
        for name, line, message in cases:
            with self.subTest(line=line):
                shutil.rmtree(self.sources)
                shutil.copytree(SOURCES, self.sources)
                with open(os.path.join(self.sources, name), encoding="utf-8") as f:
                    number = len(f.read().splitlines()) + 1
                self.append(name, line)
                code, err = self.run_tool()
                self.assertEqual(code, 1)
                self.assertIn(f"{name}:{number}: {message}", err)

    def test_a_byte_order_mark_is_refused(self):
        path = os.path.join(self.sources, "strings_eng.txt")
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(b"\xef\xbb\xbf" + data)
        code, err = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("byte order mark", err)


class Packing(unittest.TestCase):
    def frames(self, sizes):
        return [{"name": f"f{i}", "w": w, "h": h} for i, (w, h) in enumerate(sizes)]

    def test_frames_stay_apart_inside_power_of_two_sides(self):
        cases = {
            "the sample": [(f["w"], f["h"]) for f in sample_art.read_atlas(os.path.join(SOURCES, "sample.atlas"))],
            "one pixel": [(1, 1)],
            "wider than the first guess": [(300, 10), (40, 40)],
            "many of one size": [(30, 30)] * 90,
            "mixed heights": [(10, 100), (200, 5), (64, 64), (7, 90), (250, 20), (3, 3)] * 6,
        }
        for what, sizes in cases.items():
            with self.subTest(what):
                frames = self.frames(sizes)
                width, height = sample_art.pack(frames)
                for side in (width, height):
                    self.assertEqual(side & (side - 1), 0, side)
                pad = sample_art.PADDING
                cells = [(f["x"] - pad, f["y"] - pad, f["x"] + f["w"] + pad, f["y"] + f["h"] + pad) for f in frames]
                for x0, y0, x1, y1 in cells:
                    self.assertTrue(0 <= x0 and 0 <= y0 and x1 <= width and y1 <= height, (x0, y0, x1, y1))
                for i, a in enumerate(cells):
                    for b in cells[i + 1:]:
                        apart = a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
                        self.assertTrue(apart, (a, b))


if __name__ == "__main__":
    unittest.main()
