#!/usr/bin/env python3
"""Writes the seeds of the frame-work fuzz target (fuzz/corpus/frame_work_fuzzer).

The target reads its input through FuzzedDataProvider: byte strings from the front, integers from
the back (the last byte is an integer's most significant). In order: the own-base piece, the
attack piece (each a length-prefixed serialised ProfileData, then a length-prefixed entry and how
often it is appended), the own base's steps, the replay piece (log records after the header; the
target adds the end record and the trailer), then one drop per army.

    fuzz/frame_work_seeds.py [--protoc protoc]
"""
import argparse
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PROTO_DIRS = [os.path.join(ROOT, "sources/gameapi/protocol/proto"), os.path.join(ROOT, "native/network/protocol")]


class Input:
    def __init__(self):
        self.front = b""
        self.back = []  # integer bytes in the order they are consumed

    def uint(self, value, size):
        for shift in reversed(range(size)):
            self.back.append((value >> (8 * shift)) & 0xFF)

    def byte(self, value):
        self.back.append(value & 0xFF)

    def piece(self, data=b"", entry=b"", times=0):
        self.uint(len(data), 2)
        self.front += data
        self.uint(len(entry), 2)
        self.front += entry
        self.uint(times, 4)

    def bytes(self):
        return self.front + bytes(reversed(self.back))


def encode(protoc, text):
    args = [protoc, "--encode=game_logic.profile_data.ProfileData"] + ["-I" + d for d in PROTO_DIRS]
    args.append("profile_data.proto")
    return subprocess.run(args, input=text.encode(), capture_output=True, check=True).stdout


REPLAY_HEADER = bytes([18]) + struct.pack("<f", 180.0)
SPAWN_OWN = bytes([2, 0]) + struct.pack("<hh", 10, 10)  # group 0 at cell 10, 10, all at time 0
HERO = "heroes { type: HERO_TYPE_TANK level: 1 grade: 1 clones { clone_uid: 1 } }"


def seeds(protoc):
    pb = lambda text: encode(protoc, text)
    out = {}

    out["sample"] = bytes(4)  # every piece empty, no step

    def attack(entry, times, data=b""):
        i = Input()
        i.piece()
        i.piece(data, entry, times)
        return i.bytes()

    merc = "attack_mode_data { mercenaries { type: SPACE_MARINE count: %d level: 1 } }"
    out["mercenaries_many"] = attack(pb(merc % 100000000), 1)
    out["mercenaries_groups"] = attack(pb(merc % 5000), 4)
    out["own_units_many"] = attack(pb("attack_mode_data { units { type: SPACE_MARINE count: 31000000 level: 1 } }"), 1)
    # One attack answer of 7056 + groups of one unit: the army's running total.
    out["mercenaries_one_unit_groups"] = attack(pb(merc % 1), 20000)
    out["attack_heroes_many"] = attack(pb("attack_mode_data { %s }" % HERO), 200000)

    def own(entry, times, steps=1):
        i = Input()
        i.piece(b"", entry, times)
        i.piece()
        i.byte(steps)
        for _ in range(steps):
            i.byte(0)  # a usual frame
        return i.bytes()

    hq = "star_base { builds { uid: 1 type: BUILD_TYPE_HEADQUARTERS level: 1 value_4: 0 position { x: 38 y: 38 } %s } }"
    out["headquarters_heroes_many"] = own(pb(hq % HERO), 100000)
    wall = "star_base { builds { uid: 500 type: BUILD_TYPE_WALL level: 1 value_4: 0 position { x: 10 y: 10 } } }"
    out["scene_buildings_many"] = own(pb(wall), 20000)
    out["garbage_many"] = own(pb("star_base { garbages { uid: 700 position { x: 5 y: 5 } type: ASTEROID1 sprite: 0 decal: 0 fallen: false crystals: 0 } }"), 20000)

    def replay(entry, times):
        i = Input()
        i.piece()
        i.piece()
        i.byte(0)  # no own-base step
        i.piece(REPLAY_HEADER, entry, times)
        return i.bytes()

    out["replay_spawns_at_once"] = replay(SPAWN_OWN, 1000000)
    out["replay_short"] = replay(SPAWN_OWN, 3)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--protoc", default="protoc")
    args = parser.parse_args()
    folder = os.path.join(HERE, "corpus", "frame_work_fuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds(args.protoc).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
