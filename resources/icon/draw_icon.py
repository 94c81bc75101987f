#!/usr/bin/env python3
"""Draws the program's icon and writes it as a 256 x 256 RGBA PNG:

    python3 resources/icon/draw_icon.py resources/icon/TalvoIcon.png

A rounded square in the editor's ink colour, crossed by one period of a sine in its paper colour,
over a thin axis line. Only the standard library is used; every pixel is
supersampled 4 x 4 so the edges come out smooth.
"""

import math
import struct
import sys
import zlib

SIZE = 256
SUBSAMPLES = 4

INK = (0x41, 0x41, 0x3C)
PAPER = (0xF2, 0xF0, 0xEC)

CORNER = 48.0      # radius of the square's corners
MARGIN = 8.0       # transparent border around the square
WAVE_LEFT, WAVE_RIGHT = 40.0, 216.0
WAVE_CENTRE, WAVE_HEIGHT = 128.0, 60.0
WAVE_HALF_WIDTH = 9.0
AXIS_HALF_WIDTH = 2.5


def inside_rounded_square(x, y):
    low, high = MARGIN, SIZE - MARGIN
    cx = min(max(x, low + CORNER), high - CORNER)
    cy = min(max(y, low + CORNER), high - CORNER)
    return low <= x <= high and low <= y <= high and (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def wave_y(x):
    phase = (x - WAVE_LEFT) / (WAVE_RIGHT - WAVE_LEFT) * 2.0 * math.pi
    return WAVE_CENTRE - WAVE_HEIGHT * math.sin(phase)


def on_wave(x, y):
    if not WAVE_LEFT <= x <= WAVE_RIGHT:
        return False
    # Vertical distance over the slope's length gives the distance to the curve closely enough.
    omega = 2.0 * math.pi / (WAVE_RIGHT - WAVE_LEFT)
    slope = -WAVE_HEIGHT * omega * math.cos((x - WAVE_LEFT) * omega)
    return abs(y - wave_y(x)) / math.sqrt(1.0 + slope * slope) <= WAVE_HALF_WIDTH


def on_axis(x, y):
    return WAVE_LEFT <= x <= WAVE_RIGHT and abs(y - WAVE_CENTRE) <= AXIS_HALF_WIDTH


def pixel(px, py):
    square = paper = 0
    for sy in range(SUBSAMPLES):
        for sx in range(SUBSAMPLES):
            x = px + (sx + 0.5) / SUBSAMPLES
            y = py + (sy + 0.5) / SUBSAMPLES
            if inside_rounded_square(x, y):
                square += 1
                if on_wave(x, y) or on_axis(x, y):
                    paper += 1
    if square == 0:
        return (0, 0, 0, 0)
    mix = paper / square
    colour = tuple(round(i + (p - i) * mix) for i, p in zip(INK, PAPER))
    return colour + (round(255 * square / SUBSAMPLES ** 2),)


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(value for rgba in row for value in rgba) for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_icon.py <output.png>")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(rows))


if __name__ == "__main__":
    main()
