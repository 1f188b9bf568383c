#!/usr/bin/env python3
"""Converts an 8x13 X11 PCF bitmap font into the glyph table of the start-up menu.

Writes a C++ array `font_rasters[95][13]`: one glyph per character code 32 (space) to 126 (tilde),
13 bytes per glyph, one byte per pixel row, most significant bit leftmost, bottom row first.
The baseline is the third row from the bottom, so rows 0 and 1 hold the descenders.

Usage: pcf_to_rasters.py [FONT.pcf.gz] [OUTPUT.inc]
Defaults: /usr/share/fonts/X11/misc/8x13-ISO8859-1.pcf.gz (Debian package xfonts-base) and
src/menu/menu_font.inc under the repository root.

The PCF reader is written here from the format's public description so the conversion needs
nothing beyond Python 3; it handles every table format the X font tools write.
"""
import gzip
import os
import struct
import sys

CELL_WIDTH = 8
CELL_HEIGHT = 13
DESCENT_ROWS = 2  # rows below the baseline
FIRST_CODE = 32
LAST_CODE = 126

PCF_PROPERTIES = 1 << 0
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5

PCF_COMPRESSED_METRICS = 0x100
PCF_FORMAT_MASK = 0xFFFFFF00


class PcfError(Exception):
    pass


def read_font_file(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


class Table:
    """One table of the file: its format word and a reader in the table's byte order."""

    def __init__(self, data, offset, size):
        # The stated size may count padding past the end of the file; reads are bounded anyway.
        if offset < 0 or offset + 4 > len(data):
            raise PcfError("table lies outside the file")
        self.data = data[offset:offset + size]
        self.format = struct.unpack_from("<I", self.data, 0)[0]
        self.big = bool(self.format & (1 << 2))  # byte order: most significant byte first
        self.pos = 4

    def _read(self, code):
        fmt = (">" if self.big else "<") + code
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise PcfError("table is shorter than its contents")
        value = struct.unpack_from(fmt, self.data, self.pos)[0]
        self.pos += size
        return value

    def i32(self):
        return self._read("i")

    def i16(self):
        return self._read("h")

    def u16(self):
        return self._read("H")

    def u8(self):
        return self._read("B")


def read_tables(data):
    if data[:4] != b"\x01fcp":
        raise PcfError("not a PCF file")
    count = struct.unpack_from("<i", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = Table(data, offset, size)
    return tables


def read_properties(table):
    count = table.i32()
    entries = []
    for _ in range(count):
        name = table.i32()
        is_string = table.u8()
        value = table.i32()
        entries.append((name, is_string, value))
    table.pos += (4 - (count & 3)) & 3  # padding to a 4-byte boundary
    strings_size = table.i32()
    strings = table.data[table.pos:table.pos + strings_size]

    def text(off):
        end = strings.index(b"\0", off)
        return strings[off:end].decode("latin-1")

    props = {}
    for name, is_string, value in entries:
        props[text(name)] = text(value) if is_string else value
    return props


def read_metrics(table):
    metrics = []
    if (table.format & PCF_FORMAT_MASK) == PCF_COMPRESSED_METRICS:
        count = table.i16()
        for _ in range(count):
            lsb, rsb, width, ascent, descent = (table.u8() - 0x80 for _ in range(5))
            metrics.append((lsb, rsb, width, ascent, descent))
    else:
        count = table.i32()
        for _ in range(count):
            lsb, rsb, width, ascent, descent = (table.i16() for _ in range(5))
            table.u16()  # attributes
            metrics.append((lsb, rsb, width, ascent, descent))
    return metrics


def read_bitmaps(table, metrics):
    count = table.i32()
    offsets = [table.i32() for _ in range(count)]
    sizes = [table.i32() for _ in range(4)]
    pad_index = table.format & 3
    glyph_pad = 1 << pad_index
    msb_bit_first = bool(table.format & (1 << 3))
    scan_unit = 1 << ((table.format >> 4) & 3)
    blob = table.data[table.pos:table.pos + sizes[pad_index]]

    glyphs = []
    for index in range(count):
        lsb, rsb, _width, ascent, descent = metrics[index]
        width = rsb - lsb
        height = ascent + descent
        stride = ((width + 7) // 8 + glyph_pad - 1) // glyph_pad * glyph_pad
        raw = bytearray(blob[offsets[index]:offsets[index] + stride * height])
        if len(raw) < stride * height:
            raise PcfError("glyph %d runs past the bitmap data" % index)
        # Bring every row to most-significant-bit-first, bytes in reading order.
        if not msb_bit_first:
            raw = bytearray(int("{:08b}".format(b)[::-1], 2) for b in raw)
        if table.big != msb_bit_first and scan_unit > 1:
            for start in range(0, len(raw), scan_unit):
                raw[start:start + scan_unit] = raw[start:start + scan_unit][::-1]
        rows = []
        for r in range(height):
            row = raw[r * stride:(r + 1) * stride]
            bits = [(row[x // 8] >> (7 - x % 8)) & 1 for x in range(width)]
            rows.append(bits)
        glyphs.append(rows)
    return glyphs


def read_encodings(table):
    min2 = table.i16()
    max2 = table.i16()
    min1 = table.i16()
    max1 = table.i16()
    table.i16()  # default character
    count = (max2 - min2 + 1) * (max1 - min1 + 1)
    indices = [table.u16() for _ in range(count)]

    def lookup(code):
        byte1, byte2 = code >> 8, code & 0xFF
        if not (min1 <= byte1 <= max1 and min2 <= byte2 <= max2):
            return None
        index = indices[(byte1 - min1) * (max2 - min2 + 1) + (byte2 - min2)]
        return None if index == 0xFFFF else index

    return lookup


def cell_rows(rows, metrics):
    """Places one glyph in the 8 x 13 cell; returns 13 bytes, bottom row first."""
    lsb, _rsb, _width, ascent, _descent = metrics
    cell = [0] * CELL_HEIGHT
    for r, bits in enumerate(rows):
        row_from_bottom = DESCENT_ROWS + (ascent - 1 - r)
        for c, bit in enumerate(bits):
            x = lsb + c
            if not bit:
                continue
            if not (0 <= row_from_bottom < CELL_HEIGHT and 0 <= x < CELL_WIDTH):
                raise PcfError("glyph does not fit the 8 x 13 cell")
            cell[row_from_bottom] |= 0x80 >> x
    return cell


def convert(font_path):
    data = read_font_file(font_path)
    tables = read_tables(data)
    for kind in (PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS):
        if kind not in tables:
            raise PcfError("font lacks a needed table")
    props = read_properties(tables[PCF_PROPERTIES]) if PCF_PROPERTIES in tables else {}
    if props.get("FONT_DESCENT", DESCENT_ROWS) != DESCENT_ROWS:
        raise PcfError("font descent is not %d rows" % DESCENT_ROWS)
    metrics = read_metrics(tables[PCF_METRICS])
    glyphs = read_bitmaps(tables[PCF_BITMAPS], metrics)
    lookup = read_encodings(tables[PCF_BDF_ENCODINGS])
    table = []
    for code in range(FIRST_CODE, LAST_CODE + 1):
        index = lookup(code)
        if index is None:
            raise PcfError("font has no glyph for code %d" % code)
        table.append(cell_rows(glyphs[index], metrics[index]))
    return props, table


def glyph_comment(code):
    ch = chr(code)
    if ch == "\\":
        return "backslash"
    if ch == " ":
        return "space"
    return "'%s'" % ch


def write_include(out_path, font_path, props, table):
    lines = [
        "// Glyphs of the start-up menu's bitmap font: codes 32 to 126, 13 rows of 8 pixels each,",
        "// bottom row first, most significant bit leftmost, baseline on the third row from the bottom.",
        "//",
        "// Generated by tools/menufont/pcf_to_rasters.py from %s," % os.path.basename(font_path),
        "// the misc-fixed 8x13 font of the X Window System as shipped in Debian's xfonts-base:",
        "// %s" % props.get("FONT", "misc-fixed 8x13"),
        "// Its licence, from the font's COPYRIGHT property: \"%s\""
        % props.get("COPYRIGHT", "public domain"),
        "// Regenerate with the script rather than editing by hand.",
        "",
        "static const unsigned char font_rasters[%d][%d] = {" % (LAST_CODE - FIRST_CODE + 1, CELL_HEIGHT),
    ]
    for offset, rows in enumerate(table):
        code = FIRST_CODE + offset
        body = ", ".join("0x%02x" % b for b in rows)
        lines.append("    {%s}, // %d %s" % (body, code, glyph_comment(code)))
    lines.append("};")
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    font_path = argv[1] if len(argv) > 1 else "/usr/share/fonts/X11/misc/8x13-ISO8859-1.pcf.gz"
    out_path = argv[2] if len(argv) > 2 else os.path.join(root, "src", "menu", "menu_font.inc")
    try:
        props, table = convert(font_path)
    except (OSError, PcfError, struct.error, ValueError) as error:
        print("pcf_to_rasters: %s: %s" % (font_path, error), file=sys.stderr)
        return 1
    write_include(out_path, font_path, props, table)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
