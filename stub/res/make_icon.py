#!/usr/bin/env python3
"""Writes the stub's icon (16x16 and 32x32) as a .ico file.

Generated at build time so that no binary file has to live in the source tree. The
picture has three colours, so its images are stored with a 16-colour palette (4 bits a
pixel) rather than 32 bits a pixel: the same picture in a sixth of the space the icon
takes in every package. Every pixel is opaque (the AND mask is all zero).
Usage: make_icon.py OUT.ico
"""
import struct
import sys

# Palette entries (blue, green, red), in the order of the pixel values.
EDGE, BAND, BOX = 0, 1, 2
PALETTE = [(0x40, 0x20, 0x10), (0x60, 0xD0, 0xF0), (0xC0, 0x70, 0x20)]
PALETTE_SIZE = 16


def colour_at(x, y, size):
    """The palette index of one pixel: a blue box with a light 'package' band."""
    edge = x in (0, size - 1) or y in (0, size - 1)
    band = size // 3 <= y < size // 3 + max(2, size // 8)
    ribbon = size // 2 - max(1, size // 16) <= x < size // 2 + max(1, size // 16)
    if edge:
        return EDGE
    return BAND if band or ribbon else BOX


def image(size):
    """One BMP-style icon image: header, palette, 4-bit pixels, 1-bit AND mask."""
    row_bytes = ((size * 4 + 31) // 32) * 4
    rows = []
    for y in range(size):  # bottom-up, as the icon format stores it
        row = bytearray(row_bytes)
        for x in range(size):
            row[x // 2] |= colour_at(x, y, size) << (0 if x % 2 else 4)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # all opaque
    palette = b"".join(bytes((b, g, r, 0)) for b, g, r in PALETTE)
    palette += bytes(4 * (PALETTE_SIZE - len(PALETTE)))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(pixels) + len(mask), 0, 0, PALETTE_SIZE, 0)
    return header + palette + pixels + mask


def main():
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, PALETTE_SIZE, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
