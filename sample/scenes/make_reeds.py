#!/usr/bin/env python3
"""Paints the harbour's reeds: clumps in the shallows left of the quay and along the near shore of the pier, a host
template whose object carries them as brush-painted plants, and the mesh of one reed tuft. Its output is committed, so
packing does not run it. Usage: sample/scenes/make_reeds.py"""
import json
import math
from pathlib import Path

HERE = Path(__file__).resolve().parent
SAMPLE = HERE.parent
AREA_SIZE = 40
# Where the clumps stand, (x, z, radius, reeds), all in the water just below the quay's front and beside the pier.
CLUMPS = [(-19, -6, 2.2, 60), (-16.5, -8.5, 1.6, 40), (-21, -2, 1.8, 45), (-12.5, -5.4, 1.4, 35), (-8, -5.6, 1.2, 30),
          (22, -6, 2, 55), (25.5, -11, 1.6, 45), (20, -2.5, 1.5, 40), (26, -17, 1.8, 50)]
WATER_LEVEL = -0.05
REED_COLOR = (0.62, 0.66, 0.36, 1)


def lcg(seed):
    """The sample's numbers: x <- (1664525 x + 1013904223) mod 2^32, each one x / 2^32."""
    x = seed
    while True:
        x = (1664525 * x + 1013904223) % 2**32
        yield x / 2**32


def tuft():
    """Three thin blades leaning apart, each a quad that narrows to a point, 1.6 high, standing on the origin."""
    positions, uvs, triangles = [], [], []
    for k in range(3):
        turn = math.radians(60 * k)
        across, lean = (math.cos(turn), -math.sin(turn)), (math.sin(turn) * 0.25, math.cos(turn) * 0.25)
        base = len(positions)
        for u, v in ((0, 0), (1, 0), (0.5, 1)):
            half = 0.06 * (1 - v)
            side = (2 * u - 1) * half if v < 1 else 0
            positions.append([round(side * across[0] + lean[0] * v, 4), round(1.6 * v, 4),
                              round(side * across[1] + lean[1] * v, 4)])
            uvs.append([u, v])
        triangles += [base, base + 1, base + 2]
    return {"positions": positions, "uv0": uvs, "triangles": triangles}


def paint():
    """The painted instances, by area: position and turn, scale, colour and texture transform of each reed."""
    areas = {}
    random = lcg(4242)
    for cx, cz, radius, count in CLUMPS:
        for _ in range(count):
            r, a = radius * math.sqrt(next(random)), 2 * math.pi * next(random)
            x, z = cx + r * math.cos(a), cz + r * math.sin(a)
            corner = (math.floor(x / AREA_SIZE) * AREA_SIZE, 0, math.floor(z / AREA_SIZE) * AREA_SIZE)
            kind = areas.setdefault(corner, {"index": 0, "datas": [], "datas2": [], "colors": [], "uvSTs": []})
            shade = 0.8 + 0.2 * next(random)
            kind["datas"].append([round(x, 3), WATER_LEVEL, round(z, 3), round(2 * math.pi * next(random), 3)])
            kind["datas2"].append(round(0.7 + 0.5 * next(random), 3))
            kind["colors"].append([round(c * shade, 3) for c in REED_COLOR[:3]] + [1])
            kind["uvSTs"].append([1, 1, 0, 0])
    return [{"areaPos": list(corner), "datas": [kind]} for corner, kind in sorted(areas.items())]


def main():
    (SAMPLE / "art/reed.mesh.json").write_text(json.dumps(tuft()) + "\n")
    brush = {
        "isOptimizeData": True,
        "plantsDatas": [{"mesh": "art/reed.mesh.json",
                         "material": {"shader": "builtin/shaders/plants.shader", "keywords": ["ENDABLE_GPU_INSTANCE"],
                                      "properties": {"_Color": [1, 1, 1, 1], "_Cutoff": 0.1}}}],
        "plantsAreaDatas": paint(),
    }
    (SAMPLE / "assets/scenes/reeds/reeds.plants.json").write_text(json.dumps(brush, separators=(",", ":")) + "\n")
    template = {"name": "Reeds", "components": [
        {"type": "PlantsRenderer", "plantsBrushData": "assets/scenes/reeds/reeds.plants.json"}]}
    (SAMPLE / "assets/scenes/reeds/reeds.object.json").write_text(json.dumps(template, indent=2) + "\n")


if __name__ == "__main__":
    main()
