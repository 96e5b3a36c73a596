#!/usr/bin/env python3
"""Makes the stand-in server's answer files from the sample's readable sources.

Each <name>.txtpb in the samples folder is a game_logic.profile_data.ProfileData in protobuf text
format; the configs in <samples>/configs/*.plist join it as its "configs" entries (name, MD5 of the
bytes, bytes), and protoc encodes it through the project's own .proto files to <out>/<name>.pb.
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

MESSAGE = "game_logic.profile_data.ProfileData"
PROTO = "profile_data.proto"


def text_bytes(data):
    """Bytes as a protobuf text-format string literal."""
    out = []
    for byte in data:
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 32 <= byte < 127:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def config_entries(folder):
    entries = []
    if not os.path.isdir(folder):
        return entries
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".plist"):
            continue
        with open(os.path.join(folder, file_name), "rb") as f:
            data = f.read()
        name = file_name[: -len(".plist")]
        entries.append('configs {\n  name: "%s"\n  md5: "%s"\n  data: %s\n}\n'
                       % (name, hashlib.md5(data).hexdigest(), text_bytes(data)))
    return entries


def encode(protoc, proto_dirs, text, out_path):
    args = [protoc, "--encode=" + MESSAGE] + ["-I" + d for d in proto_dirs] + [PROTO]
    result = subprocess.run(args, input=text.encode("utf-8"), capture_output=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode("utf-8", "replace"))
        return False
    folder = os.path.dirname(out_path)
    with tempfile.NamedTemporaryFile(dir=folder, delete=False) as f:
        f.write(result.stdout)
    os.chmod(f.name, 0o644)
    os.replace(f.name, out_path)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--protoc", default="protoc")
    parser.add_argument("--proto-dir", action="append", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    configs = "".join(config_entries(os.path.join(args.samples, "configs")))
    sources = sorted(n for n in os.listdir(args.samples) if n.endswith(".txtpb"))
    if not sources:
        sys.stderr.write("no .txtpb sources in %s\n" % args.samples)
        return 1
    for source in sources:
        with open(os.path.join(args.samples, source), encoding="utf-8") as f:
            text = f.read()
        out_path = os.path.join(args.out, source[: -len(".txtpb")] + ".pb")
        if not encode(args.protoc, args.proto_dir, text + "\n" + configs, out_path):
            sys.stderr.write("cannot encode %s\n" % source)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
