#!/usr/bin/env python3
"""One-time extraction of the font data that mkdriver builds the support files from.

Reads Debian's console fonts (console-setup-linux) and Hershey vector fonts (hershey-fonts-data)
and writes small text files into tools/fonts/, which are committed; the build reads only those.

    python3 tools/extract_fonts.py [consolefonts dir] [hershey dir]
"""
import gzip
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fonts")
CONSOLE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/consolefonts"
HERSHEY = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/hershey-fonts"

# Code page 437 below 0x20 and at 0x7F shows pictures, not control codes; code 0 stays blank.
CP437_LOW = [
    None, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def cp437_code_point(code):
    if code < 0x20:
        return CP437_LOW[code]
    if code == 0x7F:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def read_psf(path):
    """Glyph bitmaps and a code point -> glyph index map of a PSF1 or PSF2 font."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        size = height
        glyphs = [data[4 + i * size:4 + (i + 1) * size] for i in range(count)]
        table = {}
        if mode & 2:
            pos = 4 + count * size
            for index in range(count):
                # Single code points come first; after 0xFFFE follow combining sequences,
                # which a one-byte code page cannot use.
                in_sequences = False
                while True:
                    (value,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if value == 0xFFFF:
                        break
                    if value == 0xFFFE:
                        in_sequences = True
                    elif not in_sequences:
                        table.setdefault(value, index)
        return height, glyphs, table
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        if width != 8:
            sys.exit(f"{path}: glyphs are {width} pixels wide, not 8")
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        table = {}
        if flags & 1:
            pos = header + count * size
            for index in range(count):
                seq = bytearray()
                while data[pos] != 0xFF:
                    seq.append(data[pos])
                    pos += 1
                pos += 1
                for ch in bytes(seq).split(b"\xfe")[0].decode("utf-8"):
                    table.setdefault(ord(ch), index)
        return height, glyphs, table
    sys.exit(f"{path}: not a PSF font")


def write_bitmap_font(source, target):
    height, glyphs, table = read_psf(os.path.join(CONSOLE, source))
    missing = []
    with open(os.path.join(OUT, target), "w") as out:
        out.write(f"# {source}: 256 glyphs of code page 437, 8x{height}, one row a byte\n")
        for code in range(256):
            cp = cp437_code_point(code)
            index = table.get(cp) if cp is not None else None
            rows = glyphs[index] if index is not None else bytes(height)
            if index is None and cp is not None:
                missing.append(code)
            out.write(f"{code:02X} {rows.hex().upper()}\n")
    if missing:
        print(f"{source}: blank glyphs for codes {' '.join(f'{c:02X}' for c in missing)}")


def read_jhf(path):
    """Glyph records of a Hershey .jhf file, continuation lines joined."""
    records = []
    text = open(path, encoding="latin-1").read().split("\n")
    i = 0
    while i < len(text):
        line = text[i].rstrip("\r")
        i += 1
        if not line.strip():
            continue
        pairs = int(line[5:8])
        body = line[8:]
        while len(body) < 2 * pairs and i < len(text):
            body += text[i].rstrip("\r")
            i += 1
        if len(body) < 2 * pairs:
            sys.exit(f"{path}: glyph {line[:5].strip()} is cut short")
        records.append(body[:2 * pairs])
    return records


def write_stroke_font(source, target, name):
    records = read_jhf(os.path.join(HERSHEY, source))
    if len(records) < 95:
        sys.exit(f"{source}: {len(records)} glyphs, expected the 95 of ASCII 32..126")
    with open(os.path.join(OUT, target), "w") as out:
        out.write(f"# {name}: Hershey glyphs from {source}, ASCII 32..126\n")
        out.write("# code, then the left and right bounds and the points as letter pairs\n")
        out.write("# (value = letter - 'R'); ' R' lifts the pen\n")
        for offset, body in enumerate(records[:95]):
            out.write(f"{32 + offset:02X} {body}\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    write_bitmap_font("Uni2-VGA8.psf.gz", "vga8.hex")
    write_bitmap_font("Uni2-VGA16.psf.gz", "vga16.hex")
    write_stroke_font("rowmant.jhf", "trip.jhf", "TRIP")
    write_stroke_font("rowmand.jhf", "bold.jhf", "BOLD")
    write_stroke_font("futural.jhf", "sans.jhf", "SANS")


if __name__ == "__main__":
    main()
