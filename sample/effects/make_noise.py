#!/usr/bin/env python3
"""Makes the noise texture that the effect shader dissolves by: smooth value noise of three octaves that tiles, in
every channel. Its output is committed, so packing does not run it. Usage: sample/effects/make_noise.py"""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "misc" / "textures" / "noisetex" / "noisetex.png"
SIZE = 128
SEED = 12345


def lattice(cells):
    """A grid of random values from the same linear congruential sequence on every machine."""
    x, values = SEED, []
    for _ in range(cells * cells):
        x = (1664525 * x + 1013904223) % 2**32
        values.append(x / 2**32)
    return values


def octave(cells):
    grid = lattice(cells)
    at = lambda i, j: grid[(j % cells) * cells + (i % cells)]
    smooth = lambda t: t * t * (3 - 2 * t)

    def sample(u, v):
        x, y = u * cells, v * cells
        i, j = math.floor(x), math.floor(y)
        fx, fy = smooth(x - i), smooth(y - j)
        top = at(i, j) * (1 - fx) + at(i + 1, j) * fx
        bottom = at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx
        return top * (1 - fy) + bottom * fy

    return sample


def main():
    octaves = [(octave(4), 0.55), (octave(8), 0.3), (octave(16), 0.15)]
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            value = sum(weight * sample(x / SIZE, y / SIZE) for sample, weight in octaves)
            level = max(0, min(255, round(value * 255)))
            rows += bytes((level, level, level, 255))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
