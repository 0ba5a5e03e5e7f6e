#!/usr/bin/env python3
"""Makes the fuzzers' seed inputs from the test fixtures and the shipped data
files: fuzz_seeds.py OUT_DIR. A project seed is the ".mvx" text followed by
each "dat" file as a line "\\x01dat:NAME" and its bytes."""
import os
import struct
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
out = sys.argv[1]


def put(target, name, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def pack_project(folder):
    with open(os.path.join(folder, "show.mvx"), "rb") as f:
        data = f.read()
    dat = os.path.join(folder, "dat")
    if os.path.isdir(dat):
        for name in sorted(os.listdir(dat)):
            with open(os.path.join(dat, name), "rb") as f:
                data += b"\x01dat:" + name.encode() + b"\n" + f.read()
    return data


fixtures = os.path.join(root, "tests", "fixtures", "projectfile")
for case in sorted(os.listdir(fixtures)):
    if os.path.exists(os.path.join(fixtures, case, "show.mvx")):
        put("project", case, pack_project(os.path.join(fixtures, case)))

# A small valid project: 2 x 3 grid, one controller of QX-B, two points, one
# frame.
text = b"\r\n".join([b"0", b"WS2811", b"16", b"1", b"2", b"3", b"QX-B", b"2", b"0", b"1", b"512", b"512",
                     b"1", b"1", b"1", b"2", b"255", b"0", b"0", b"255", b"note"])
def point(col, row, pix):
    return struct.pack(">HHBBBBBBHHBBBBHHHHH", 0, 0, 1, 255, 255, 255, 0, 1, col, row, 1, 1, 0, 1, 0, 0, pix, 1, 0)
points = point(1, 0, 0) + point(2, 1, 1)
frame = bytes(range(24))
put("project", "valid", text + b"\x01dat:tcontroller.bin\n" + points + b"\x01dat:mov0.bin\n" + frame)

put("colour_list", "three", struct.pack("<i", 3) + bytes([255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0]))
put("colour_list", "short", struct.pack("<i", 5) + bytes([1, 2, 3, 4]))
put("animation", "two-frames", b"AN" + struct.pack(">HHH", 2, 2, 3) + bytes(6) + bytes(range(36)))
put("animation", "cut-short", b"AN" + struct.pack(">HHH", 3, 2, 2) + bytes(6) + bytes(30))
put("colour_list", "table-text", b"255,0,0,0,255,0\r\n")

for name, target in (("config.ini", "config"), ("lang.ini", "lang"), ("Con_icType.dll", "catalogue")):
    with open(os.path.join(root, "data", name), "rb") as f:
        put(target, name, f.read())
