#!/usr/bin/env python3
"""Makes the login view's gull: its atlas page (a body, a wing and a head drawn as soft-edged shapes), the atlas text
and the skeleton source with its two animations, "glide" and "flap". Its output is committed, so packing does not run
it. Usage: sample/assets/uis/skeletons/make_gull.py"""
import json
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
PAGE = HERE.parent / "skeleton_pages" / "gull.png"
WIDTH, HEIGHT = 128, 64
WHITE, GREY, DARK, ORANGE = (246, 244, 238), (190, 198, 210), (60, 66, 78), (240, 150, 40)


def coverage(distance):
    """How much of a pixel a shape covers, from the signed distance of its centre to the edge, for soft edges."""
    return max(0.0, min(1.0, 0.5 - distance))


def ellipse(cx, cy, rx, ry):
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry)


def wing(x, y):
    """A wing along x from its root at the left: thick at the root, tapering to a point, curved down at the tip."""
    t = x / 64
    if t < 0 or t > 1:
        return 1
    centre = 16 + 6 * t * t
    half = 10 * (1 - t) ** 0.7 + 0.5
    return abs(y - centre) - half


# Each region: its place on the page and what is drawn in it, layer by layer, in its own pixels.
REGIONS = {
    "body": (0, 0, 64, 32, [(ellipse(32, 16, 30, 12), WHITE), (ellipse(6, 14, 6, 3), GREY)]),
    "wing": (64, 0, 64, 32, [(wing, GREY), (lambda x, y: wing(x, y) if x >= 46 else 1, DARK)]),
    "head": (0, 32, 32, 32, [(ellipse(14, 16, 11, 10), WHITE), (ellipse(18, 13, 1.6, 1.6), DARK),
                             (lambda x, y: max(abs(y - 18) - 2.5 + (x - 24) * 0.3, 24 - x, x - 31), ORANGE)]),
}


def draw_page():
    pixels = [[(0, 0, 0, 0)] * WIDTH for _ in range(HEIGHT)]
    for name, (left, top, width, height, layers) in REGIONS.items():
        for y in range(height):
            for x in range(width):
                r = g = b = a = 0.0
                for shape, colour in layers:
                    cover = coverage(shape(x + 0.5, y + 0.5))
                    r, g, b = (c * (1 - cover) + k * cover for c, k in zip((r, g, b), colour))
                    a = a + cover * (1 - a)
                pixels[top + y][left + x] = (round(r), round(g), round(b), round(a * 255))
    rows = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    PAGE.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_atlas():
    lines = ["gull.png", f"size: {WIDTH}, {HEIGHT}"]
    for name, (left, top, width, height, _) in REGIONS.items():
        lines += [name, f"  xy: {left}, {top}", f"  size: {width}, {height}"]
    (HERE / "gull.atlas").write_text("\n".join(lines) + "\n")


def rotate(bone, keys):
    return {"type": "Rotate", "bone": bone, "frames": [{"time": t, "value": v, "curve": [0.4, 0, 0.6, 1]} for t, v in keys]}


def write_skeleton():
    skeleton = {
        # Drawn two and a half times the size of its page.
        "scale": 0.025,
        "defaultMix": 0.2,
        "mixes": [{"from": "glide", "to": "flap", "duration": 0.1}, {"from": "flap", "to": "glide", "duration": 0.4}],
        "atlases": [{"material": "gull_page.mat", "texture": "uis/skeleton_pages/gull.png", "atlas": "gull.atlas"}],
        "bones": [{"name": "root"}, {"name": "body", "parent": "root"},
                  {"name": "head", "parent": "body", "x": 31, "y": 6},
                  {"name": "wingBack", "parent": "body", "x": -2, "y": 6, "rotation": 130},
                  {"name": "wingFront", "parent": "body", "x": 2, "y": 4, "rotation": 112}],
        "slots": [{"name": "wingBack", "bone": "wingBack", "attachment": "wing", "color": "#b4bac4"},
                  {"name": "body", "bone": "body", "attachment": "body"},
                  {"name": "head", "bone": "head", "attachment": "head"},
                  {"name": "wingFront", "bone": "wingFront", "attachment": "wing"}],
        "skins": [{"name": "default", "attachments": [
            {"slot": "wingBack", "name": "wing", "x": 30, "width": 64, "height": 32},
            {"slot": "wingFront", "name": "wing", "x": 30, "width": 64, "height": 32},
            {"slot": "body", "name": "body", "width": 64, "height": 32},
            {"slot": "head", "name": "head", "x": 8, "y": 2, "width": 32, "height": 32}]}],
        "events": [{"name": "beat"}],
        "animations": [
            {"name": "glide", "timelines": [
                {"type": "Translate", "bone": "body", "frames": [{"time": 0, "y": 0}, {"time": 1, "y": 6}, {"time": 2, "y": 0}]},
                rotate("wingFront", [(0, 0), (1, -10), (2, 0)]), rotate("wingBack", [(0, 0), (1, -8), (2, 0)]),
                rotate("head", [(0, 0), (1, 4), (2, 0)])]},
            {"name": "flap", "timelines": [
                rotate("wingFront", [(0, 0), (0.15, 30), (0.35, -75), (0.5, 0)]),
                rotate("wingBack", [(0, 0), (0.15, 25), (0.35, -60), (0.5, 0)]),
                {"type": "Translate", "bone": "body", "frames": [{"time": 0, "y": 0}, {"time": 0.25, "y": 10}, {"time": 0.5, "y": 0}]},
                {"type": "Event", "frames": [{"time": 0.15, "event": "beat"}]}]},
        ],
    }
    (HERE / "gull.skeleton.json").write_text(json.dumps(skeleton, indent=1) + "\n")


if __name__ == "__main__":
    draw_page()
    write_atlas()
    write_skeleton()
