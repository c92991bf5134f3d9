#!/usr/bin/env python3
"""Writes the content of bench/stream: a scene of 5,000 renderers on a 100 x 50 grid 4 units apart, which load as the
focus comes within 70 units. They show 400 meshes, each in a bundle of its own, and 30 materials, each with its own
texture and the reduced copy of it: 60 textures. Its output is committed, so packing does not run it. Run from this
folder."""

import json
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The sample's scenes make the same box and pictures.
sys.path.insert(0, str(HERE.parent.parent / "sample/scenes"))
from make_scenes import box, png, scaled  # noqa: E402

MESHES, MATERIALS, RENDERERS, COLUMNS, SPACING = 400, 30, 5000, 100, 4
TEXTURE, REDUCED = 128, 32


def write(relative, data):
    path = HERE / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(data if isinstance(data, str) else json.dumps(data, separators=(",", ":")) + "\n")


def main():
    for m in range(MESHES):
        size = (0.6 + 0.15 * (m % 10), 0.5 + 0.25 * (m // 10 % 10), 0.6 + 0.3 * (m // 100))
        write(f"assets/scenes/mesh/stream/m{m}/m{m}.mesh.json", scaled(box(), size))
    for k in range(MATERIALS):
        tint = [40 + 7 * k, 230 - 6 * k, 90 + (37 * k) % 160, 255]
        for folder, size in (("scenes/textures/stream", TEXTURE), ("env_textures_lod1/stream", REDUCED)):
            png(HERE / f"assets/{folder}/t{k}.png", size, size,
                lambda x, y, s=size: tint if (x * 8 // s + y * 8 // s) % 2 == 0 else [255, 255, 255, 255])
        write(f"materials/stream_t{k}.mat.json", {"shader": "Qel/Lit", "properties": {"_MainTex": {
            "texture": f"scenes/textures/stream/t{k}.png", "reduced": f"env_textures_lod1/stream/t{k}.png"}}})
    rows = RENDERERS // COLUMNS
    renderers = []
    for i in range(RENDERERS):
        x = (i % COLUMNS - (COLUMNS - 1) / 2) * SPACING
        z = (i // COLUMNS - (rows - 1) / 2) * SPACING
        renderers.append(json.dumps({"mesh": f"scenes/mesh/stream/m{(7 * i) % MESHES}/m{(7 * i) % MESHES}.mesh",
                                     "material": f"stream_t{(3 * i + i // COLUMNS) % MATERIALS}.mat",
                                     "position": [x, 0, z], "rotation": [0, (37 * i) % 360, 0],
                                     "cullingDistance": "Cull30"}))
    head = {"id": 3101, "lights": [{"name": "sun", "type": "Directional", "rotation": [50, -30, 0], "intensity": 1}]}
    text = ("// Written by make_stream.py.\n" + json.dumps(head, indent=4)[:-2] + ',\n    "renderers": [\n        ' +
            ",\n        ".join(renderers) + "\n    ]\n}\n")
    write("scenes/stream_main.scene.json", text)


main()
