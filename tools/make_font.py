#!/usr/bin/env python3
"""Writes src/gfx/font_data.cpp: the 8 x 14 glyphs of all 256 code page 437
characters, taken from the VGA-style 14-line console fonts of Debian's
console-setup (package console-setup-linux).

Each byte 0..255 is looked up by its Unicode code point in the fonts' Unicode
tables, in the order the fonts are listed below; the first font holding the
character gives the glyph.  The few characters that none of them has are drawn
here (HAND_DRAWN).  Bytes 0 and 255 are blank cells.

Usage: tools/make_font.py [--fonts DIR] [--out FILE]
Run from the top of the source tree; never needed when building the game.
"""
import argparse
import gzip
import os
import sys
import unicodedata

# Searched in this order; Uni2 holds nearly all of code page 437.
FONTS = ["Uni2-VGA14", "Uni1-VGA14", "Lat15-VGA14", "Lat2-VGA14",
         "FullGreek-VGA14", "FullCyrSlav-VGA14"]

CELL_HEIGHT = 14

# The graphic characters that code page 437 shows for 1..31 and 127.
LOW_GRAPHICS = {
    1: 0x263A, 2: 0x263B, 3: 0x2665, 4: 0x2666, 5: 0x2663, 6: 0x2660,
    7: 0x2022, 8: 0x25D8, 9: 0x25CB, 10: 0x25D9, 11: 0x2642, 12: 0x2640,
    13: 0x266A, 14: 0x266B, 15: 0x263C, 16: 0x25BA, 17: 0x25C4, 18: 0x2195,
    19: 0x203C, 20: 0x00B6, 21: 0x00A7, 22: 0x25AC, 23: 0x21A8, 24: 0x2191,
    25: 0x2193, 26: 0x2192, 27: 0x2190, 28: 0x221F, 29: 0x2194, 30: 0x25B2,
    31: 0x25BC, 127: 0x2302,
}

# Look-alikes some fonts file a glyph under instead.
ALTERNATIVES = {
    0x25BA: [0x25B6], 0x25C4: [0x25C0], 0x2022: [0x2219],
    0x03B2: [0x00DF], 0x00DF: [0x03B2], 0x03BC: [0x00B5], 0x00B5: [0x03BC],
    0x03A9: [0x2126], 0x2126: [0x03A9], 0x2211: [0x03A3], 0x03A3: [0x2211],
    0x220A: [0x03B5], 0x03B5: [0x220A], 0x2205: [0x03C6], 0x03C6: [0x2205],
}

# The VGA14 fonts file a small copyright sign under U+207F; never take it from them.
UNTRUSTED = {0x207F}

# Characters that are blank by nature; any other character found blank in a
# font (Uni2-VGA14 has an empty pilcrow) is looked for in the next one.
BLANK_BY_NATURE = {0x0020, 0x00A0}

# Our own drawings, in the fonts' style, of the characters none of the VGA14
# fonts has; used only when no font holds the character.
HAND_DRAWN = {
    0x20A7: ["........", "........", "#####...", "##..##..", "##..##..", "#####.#.", "##...##.",
             "##.#####", "##...##.", "##...##.", "##...##.", "##....##", "........", "........"],
    0x2310: ["........", "........", "........", "........", "........", "........", "........",
             "#######.", "##......", "##......", "##......", "........", "........", "........"],
    0x221E: ["........", "........", "........", "........", "........", "........", ".##..##.",
             "#..##..#", "#..##..#", ".##..##.", "........", "........", "........", "........"],
    0x2229: ["........", "........", "........", "..###...", ".##.##..", "##...##.", "##...##.",
             "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........"],
    0x2261: ["........", "........", "........", "........", ".######.", "........", "........",
             ".######.", "........", "........", ".######.", "........", "........", "........"],
    0x207F: ["........", "........", "##.##...", ".##.##..", ".##.##..", ".##.##..", ".##.##..",
             "........", "........", "........", "........", "........", "........", "........"],
}

BLANK = [0] * CELL_HEIGHT


def drawn(art):
    assert len(art) == CELL_HEIGHT and all(len(row) == 8 for row in art)
    return [int(row.replace("#", "1").replace(".", "0"), 2) for row in art]


def read_psf(path):
    """Returns {code point: glyph rows} of a PSF 1 or PSF 2 font of 8 x 14 cells."""
    with gzip.open(path, "rb") as f:
        data = f.read()
    table = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        if height != CELL_HEIGHT:
            raise ValueError(f"{path}: cells are {height} lines high")
        glyphs = [list(data[4 + i * height:4 + (i + 1) * height]) for i in range(count)]
        if not mode & 2:
            raise ValueError(f"{path}: no Unicode table")
        pos = 4 + count * height
        for index in range(count):
            in_sequence = False
            while True:
                value = data[pos] | data[pos + 1] << 8
                pos += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True  # combining sequences are not single characters
                elif not in_sequence:
                    table.setdefault(value, glyphs[index])
        return table
    if data[:4] == b"\x72\xb5\x4a\x86":
        header = int.from_bytes(data[8:12], "little")
        flags = int.from_bytes(data[12:16], "little")
        count = int.from_bytes(data[16:20], "little")
        size = int.from_bytes(data[20:24], "little")
        height = int.from_bytes(data[24:28], "little")
        width = int.from_bytes(data[28:32], "little")
        if (width, height, size) != (8, CELL_HEIGHT, CELL_HEIGHT) or not flags & 1:
            raise ValueError(f"{path}: not an 8 x 14 font with a Unicode table")
        glyphs = [list(data[header + i * size:header + (i + 1) * size]) for i in range(count)]
        pos = header + count * size
        for index in range(count):
            end = data.index(b"\xff", pos)
            entry = data[pos:end].split(b"\xfe")[0].decode("utf-8")
            for ch in entry:
                table.setdefault(ord(ch), glyphs[index])
            pos = end + 1
        return table
    raise ValueError(f"{path}: not a PSF font")


def cp437_code_point(byte):
    if byte in LOW_GRAPHICS:
        return LOW_GRAPHICS[byte]
    return ord(bytes([byte]).decode("cp437"))


def char_name(cp):
    return unicodedata.name(chr(cp), f"U+{cp:04X}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    parser.add_argument("--out", default="src/gfx/font_data.cpp")
    args = parser.parse_args()

    fonts = [(name, read_psf(os.path.join(args.fonts, name + ".psf.gz"))) for name in FONTS]

    rows = []
    missing = []
    for byte in range(256):
        if byte in (0, 255):
            rows.append((BLANK, "blank"))
            continue
        cp = cp437_code_point(byte)
        found = None
        for want in [cp] + ALTERNATIVES.get(cp, []):
            for name, table in fonts:
                usable = want not in UNTRUSTED and (want in BLANK_BY_NATURE or any(table.get(want, [])))
                if want in table and usable:
                    found = (table[want], f"U+{want:04X} {char_name(want)}, {name}")
                    break
            if found:
                break
        if found is None and cp in HAND_DRAWN:
            found = (drawn(HAND_DRAWN[cp]), f"U+{cp:04X} {char_name(cp)}, drawn in tools/make_font.py")
        if found is None:
            missing.append(f"{byte} U+{cp:04X} {char_name(cp)}")
            found = (BLANK, f"U+{cp:04X} {char_name(cp)}, no glyph: blank")
        rows.append(found)

    with open(args.out, "w", encoding="ascii") as out:
        out.write("// Generated by tools/make_font.py from the VGA-style 14-line console fonts of\n")
        out.write("// Debian's console-setup (" + ", ".join(FONTS) + ").\n")
        out.write("// Licence: see font_data.LICENSE beside this file. Do not edit by hand.\n")
        out.write("//\n// 14 rows a character, top row first, bit 7 the leftmost pixel.\n\n")
        out.write('#include "kit/kit.h"\n\n')
        out.write("const std::array<std::array<uint8_t, kCellHeight>, 256>& fontGlyphs() {\n")
        out.write("    static const std::array<std::array<uint8_t, kCellHeight>, 256> glyphs{{\n")
        for byte, (glyph, note) in enumerate(rows):
            cells = ", ".join(f"0x{v:02x}" for v in glyph)
            out.write(f"        {{{cells}}},  // {byte:3d} {note}\n")
        out.write("    }};\n    return glyphs;\n}\n")

    for line in missing:
        print(f"no glyph for {line}; left blank", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
