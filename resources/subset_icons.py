#!/usr/bin/env python3
"""Cuts the icon font down to the glyphs the program draws.

The full Material Symbols font holds thousands of glyphs (15 MB); compiled into
the program as a resource it dominates the build. The program draws glyphs by
code point, so the subset keeps those code points, the font's names (the family
must stay "Material Symbols Rounded") and, for checking code points against
symbol names, the ligatures that spell the kept glyphs.

Usage: subset_icons.py FONT OUTPUT CODE_POINT_LIST GLYPHS_HEADER SOURCE_DIR...
Code points: every hex number in GLYPHS_HEADER when it exists, together with
every 0xE000-0xFFFF literal under the SOURCE_DIRs (the tests' galleries draw
elements with sample icons too). CODE_POINT_LIST receives the kept ones, one
per line. Both outputs are only rewritten when their bytes change.
"""
import io
import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE_SUFFIXES = (".h", ".cpp")


def code_points(glyphs_header, source_dirs):
    points = set()
    if os.path.isfile(glyphs_header):
        with open(glyphs_header, encoding="utf-8") as f:
            points.update(int(m, 16) for m in re.findall(r"\b0x([0-9A-Fa-f]{4,5})\b", f.read()))
    literal = re.compile(r"\b0x([eEfF][0-9A-Fa-f]{3})\b")
    for source_dir in source_dirs:
        for folder, _, files in os.walk(source_dir):
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        points.update(int(m, 16) for m in literal.findall(f.read()))
    return sorted(points)


def keep_only_ligatures_to(font, kept_glyphs):
    """Drops the ligatures that spell glyphs outside the subset; otherwise the
    kept letters would pull every symbol back in."""
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            table = getattr(table, "ExtSubTable", table)
            if getattr(table, "LookupType", None) != 4:
                continue
            for first in list(table.ligatures):
                kept = [lig for lig in table.ligatures[first] if lig.LigGlyph in kept_glyphs]
                if kept:
                    table.ligatures[first] = kept
                else:
                    del table.ligatures[first]


def main(argv):
    if len(argv) < 6:
        sys.exit(__doc__)
    font_path, output, point_list, glyphs_header = argv[1:5]
    points = code_points(glyphs_header, argv[5:])
    if not points:
        sys.exit(f"no icon code points found in {glyphs_header} or under {', '.join(argv[5:])}")

    font = TTFont(font_path)
    cmap = font.getBestCmap()
    missing = [p for p in points if p not in cmap]
    if missing:
        print("icon font: no glyph for " + ", ".join(f"0x{p:X}" for p in missing), file=sys.stderr)
    kept_glyphs = {cmap[p] for p in points if p in cmap}
    if "GSUB" in font:
        keep_only_ligatures_to(font, kept_glyphs)

    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    # The symbol names are spelt with these; their glyphs are tiny.
    letters = [ord(c) for c in "abcdefghijklmnopqrstuvwxyz0123456789_"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=points + letters)
    subsetter.subset(font)

    data = io.BytesIO()
    font.save(data)
    data = data.getvalue()
    if not os.path.isfile(output) or open(output, "rb").read() != data:
        os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
        with open(output + ".tmp", "wb") as f:
            f.write(data)
        os.replace(output + ".tmp", output)
    text = "".join(f"0x{p:X}\n" for p in points if p in cmap)
    if not os.path.isfile(point_list) or open(point_list, encoding="ascii").read() != text:
        with open(point_list, "w", encoding="ascii") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv)
