#!/usr/bin/env python3
"""Drawings written by ezdxf for the import tests, and ezdxf's view of our
exported drawings.

  ezdxf_tool.py make OUTDIR   writes r12_lf.dxf, r12_crlf.dxf, r2000_lf.dxf,
                              r2000_crlf.dxf and expected.json (rows, columns
                              and each label's points as [column, row])
  ezdxf_tool.py audit FILE    prints JSON: audit errors and the entities
"""
import json
import os
import sys

import ezdxf

# Drawing coordinates far from the origin, y upwards.
OX, OY = 1000.0, -250.0
P1 = [(0, 0), (1, 0), (2, 0), (2, 1), (2, 2)]   # drawn forwards
P2 = [(5, 3), (5, 2), (6, 2), (7, 2)]           # drawn backwards
LONELY = (8, 0)                                 # no chain reaches it


def pt(p):
    return (OX + p[0], OY + p[1])


def make(version, outdir, name, crlf):
    doc = ezdxf.new(version)
    doc.layers.add("TEXT")
    doc.layers.add("CIRCLE")
    msp = doc.modelspace()
    modern = version != "R12"

    def point(p, ellipse=False):
        if ellipse and modern:
            msp.add_ellipse(pt(p), major_axis=(0.6, 0, 0), ratio=0.5, dxfattribs={"layer": "CIRCLE"})
        else:
            msp.add_circle(pt(p), 0.5, dxfattribs={"layer": "CIRCLE"})

    def label(p, text, mtext=False):
        if mtext and modern:
            msp.add_mtext(text, dxfattribs={"insert": pt(p), "layer": "TEXT", "char_height": 0.5})
        else:
            msp.add_text(text, dxfattribs={"insert": pt(p), "layer": "TEXT", "height": 0.5})

    label((-1.5, 0.5), "P1")
    prev = (-1.5, 0.5)
    for p in P1:
        msp.add_line(pt(prev), pt(p), dxfattribs={"layer": "TEXT"})
        point(p)
        prev = p
    label((3.5, 3.5), "P2", mtext=True)
    chain = [(3.5, 3.5)] + P2
    for a, b in reversed(list(zip(chain, chain[1:]))):
        msp.add_line(pt(b), pt(a))
    for i, p in enumerate(P2):
        point(p, ellipse=(i == 2))
    point(LONELY)
    # The last circle carries the radius the chains are matched with.
    msp.add_circle(pt((0, -2)), 0.5)
    path = os.path.join(outdir, name)
    doc.saveas(path)
    if crlf:
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))


def expected():
    centres = P1 + P2 + [LONELY, (0, -2)]
    xmin = min(p[0] for p in centres)
    ymax = max(p[1] for p in centres)
    ymin = min(p[1] for p in centres)
    xmax = max(p[0] for p in centres)

    def cell(p):
        return [p[0] - xmin, ymax - p[1]]

    return {"rows": ymax - ymin + 1, "cols": xmax - xmin + 1,
            "P1": [cell(p) for p in P1], "P2": [cell(p) for p in P2]}


def audit(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    entities = []
    for e in doc.modelspace():
        row = {"type": e.dxftype(), "handle": e.dxf.handle, "color": e.dxf.get("color", 256)}
        if e.dxftype() == "LINE":
            row["at"] = [e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]
        elif e.dxftype() == "CIRCLE":
            row["at"] = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius]
        elif e.dxftype() == "TEXT":
            row["at"] = [e.dxf.insert.x, e.dxf.insert.y]
            row["text"] = e.dxf.text
        entities.append(row)
    print(json.dumps({"version": doc.dxfversion, "errors": [str(x.message) for x in auditor.errors],
                      "entities": entities}))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        out = sys.argv[2]
        make("R12", out, "r12_lf.dxf", False)
        make("R12", out, "r12_crlf.dxf", True)
        make("R2000", out, "r2000_lf.dxf", False)
        make("R2000", out, "r2000_crlf.dxf", True)
        with open(os.path.join(out, "expected.json"), "w") as f:
            json.dump(expected(), f)
    elif len(sys.argv) == 3 and sys.argv[1] == "audit":
        audit(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
