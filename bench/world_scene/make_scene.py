#!/usr/bin/env python3
"""Writes the content of bench/world_scene: 200 meshes, 50 colour materials and a scene of 5,000 renderers on a
100 x 50 grid 4 units apart, lit by one directional light. Meshes 0-99 are boxes of 3 to 12 subdivisions an axis (so 4
to 13 cells along each edge), 100-199 cylinders of 12 to 30 sides and 6 to 33 rings between their caps; mesh m has
material m % 50, and renderer i shows mesh (7 i) % 200, turned (37 i) % 360 degrees about the vertical. Every renderer
is of high priority, so that the load completes with all of them and the next frame draws them all. Its output is
committed, so packing does not run it. Run from this folder."""

import json
import math
import sys
from pathlib import Path

MESHES, MATERIALS, RENDERERS, COLUMNS, SPACING = 200, 50, 5000, 100, 4
HERE = Path(__file__).resolve().parent
# The sample's scenes write pictures the same way.
sys.path.insert(0, str(HERE.parent.parent / "sample/scenes"))
from make_scenes import png  # noqa: E402


def rounded(values):
    return [round(v, 4) + 0.0 for v in values]


def box(subdivisions):
    """A unit cube standing on its base, each face a grid of (subdivisions + 1)^2 cells with its own normal."""
    cells = subdivisions + 1
    faces = [((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, -1), (0, 1, 0)), ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, -1, 0), (1, 0, 0), (0, 0, -1)), ((0, 0, 1), (-1, 0, 0), (0, 1, 0)), ((0, 0, -1), (1, 0, 0), (0, 1, 0))]
    positions, normals, triangles = [], [], []
    for n, u, v in faces:
        base = len(positions)
        for a in range(cells + 1):
            for b in range(cells + 1):
                su, sv = 2 * a / cells - 1, 2 * b / cells - 1
                positions.append(rounded(0.5 * (n[i] + su * u[i] + sv * v[i]) + (0.5 if i == 1 else 0) for i in range(3)))
                normals.append(list(n))
        for a in range(cells):
            for b in range(cells):
                p, q = base + a * (cells + 1) + b, base + (a + 1) * (cells + 1) + b
                triangles += [p, p + 1, q + 1, p, q + 1, q]
    return {"positions": positions, "normals": normals, "triangles": triangles}


def cylinder(sides, rings):
    """A cylinder of radius 0.5 and height 1 standing on its base: rings + 1 bands round its side, and two capped ends."""
    bands = rings + 1
    positions, normals, triangles = [], [], []
    for band in range(bands + 1):
        for side in range(sides + 1):
            around = 2 * math.pi * side / sides
            x, z = math.sin(around), math.cos(around)
            positions.append(rounded((0.5 * x, band / bands, 0.5 * z)))
            normals.append(rounded((x, 0, z)))
    for band in range(bands):
        for side in range(sides):
            a, b = band * (sides + 1) + side, (band + 1) * (sides + 1) + side
            triangles += [a, b + 1, b, a, a + 1, b + 1]
    for y, ny in ((0, -1), (1, 1)):
        centre = len(positions)
        positions.append([0.0, float(y), 0.0])
        normals.append([0.0, float(ny), 0.0])
        for side in range(sides):
            around = 2 * math.pi * side / sides
            positions.append(rounded((0.5 * math.sin(around), y, 0.5 * math.cos(around))))
            normals.append([0.0, float(ny), 0.0])
        for side in range(sides):
            a, b = centre + 1 + side, centre + 1 + (side + 1) % sides
            triangles += [centre, b, a] if ny < 0 else [centre, a, b]
    return {"positions": positions, "normals": normals, "triangles": triangles}


def mesh(m):
    """Boxes take the ten subdivisions in turn; cylinders walk a 10 x 10 grid of sides (12 to 30 by 2) and rings (6 to
    33 by 3)."""
    if m < 100:
        return box(3 + m % 10)
    c = m - 100
    return cylinder(12 + 2 * (c % 10), 6 + 3 * (c // 10))


def colour(k):
    hue = k / MATERIALS
    return [round(0.5 + 0.45 * math.cos(2 * math.pi * (hue + shift)), 3) for shift in (0, 1 / 3, 2 / 3)] + [1]


def main():
    triangles = []
    for m in range(MESHES):
        data = mesh(m)
        triangles.append(len(data["triangles"]) // 3)
        path = HERE / "assets/scenes/mesh/world" / f"m{m}.mesh.json"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps(data, separators=(",", ":")) + "\n")
    for k in range(MATERIALS):
        path = HERE / "materials" / f"world_c{k}.mat.json"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps({"shader": "Qel/Lit", "properties": {"_Color": colour(k)}}) + "\n")
    # A scene must have a lightmap, though none of these renderers samples it.
    for name, side in (("world_0", 8), ("world_0_lod", 4)):
        png(HERE / "assets/scenes/lightmaps" / f"{name}.png", side, side, lambda x, y: (255, 255, 255, 255))
    rows = RENDERERS // COLUMNS
    renderers = []
    for i in range(RENDERERS):
        m = (7 * i) % MESHES
        x = (i % COLUMNS - (COLUMNS - 1) / 2) * SPACING
        z = (i // COLUMNS - (rows - 1) / 2) * SPACING
        renderers.append(json.dumps({"mesh": f"scenes/mesh/world/m{m}.mesh", "material": f"world_c{m % MATERIALS}.mat",
                                     "position": [x, 0, z], "rotation": [0, (37 * i) % 360, 0], "priority": "High"}))
    light = {"name": "sun", "type": "Directional", "rotation": [50, -30, 0], "color": [1, 0.96, 0.9], "intensity": 1}
    text = ('// Written by make_scene.py.\n{\n    "id": 3001,\n    "lightmaps": [{"color": "scenes/lightmaps/world_0.png", '
            '"reduced": "scenes/lightmaps/world_0_lod.png"}],\n    "lights": [' + json.dumps(light) +
            '],\n    "renderers": [\n        ' + ",\n        ".join(renderers) + "\n    ]\n}\n")
    path = HERE / "scenes/world_main.scene.json"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    shown = [triangles[(7 * i) % MESHES] for i in range(RENDERERS)]
    print(f"{min(triangles)} to {max(triangles)} triangles, {sum(shown) / RENDERERS:.0f} on average over the renderers")


main()
