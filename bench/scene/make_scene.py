#!/usr/bin/env python3
"""Writes the content of bench/scene: a scene of 5,000 batch-drawn renderers of 200 meshes on a 100 x 50 grid 4 units
apart, under a sky, with 50,000 plants in 50 areas. The first 1,000 renderers each show a pair of mesh and material
that no other shows, so they are drawn one by one; the other 4,000 are 200 pairs of 20 copies each, drawn by
instancing. A second scene of the same kind, the same meshes and materials placed otherwise, is the other end of
scene_switch. Its output is committed, so packing does not run it. Run from this folder."""

import json
import math
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The sample's scenes make the same box, dome, tuft and pictures.
sys.path.insert(0, str(HERE.parent.parent / "sample/scenes"))
from make_scenes import blades, box, dome, png, scaled  # noqa: E402

MESHES, MATERIALS, RENDERERS, SINGLES, COLUMNS, SPACING = 200, 50, 5000, 1000, 100, 4
# The singles take materials 0-4, one per block of 200, so that their pairs are all different; the copies take the
# rest, one material a mesh.
SINGLE_MATERIALS = SINGLES // MESHES
PLANT_AREAS_X, PLANT_AREAS_Z, PLANTS_PER_AREA, AREA_SIZE = 10, 5, 1000, 40


def write(relative, data):
    path = HERE / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(data if isinstance(data, str) else json.dumps(data, separators=(",", ":")) + "\n")


def picture(relative, width, height, pixel):
    png(HERE / relative, width, height, pixel)


def colour(k):
    hue = k / MATERIALS
    return [round(0.5 + 0.45 * math.cos(2 * math.pi * (hue + shift)), 3) for shift in (0, 1 / 3, 2 / 3)] + [1]


def main():
    for m in range(MESHES):
        write(f"assets/scenes/mesh/scene/m{m}.mesh.json",
              scaled(box(), (0.6 + 0.15 * (m % 10), 0.5 + 0.25 * (m // 10 % 10), 0.6 + 0.3 * (m // 100))))
    write("assets/scenes/mesh/scene/dome.mesh.json", dome())
    write("assets/scenes/mesh/scene/grass.mesh.json", blades())
    for k in range(MATERIALS):
        write(f"materials/scene_c{k}.mat.json", {"shader": "Qel/Lit", "properties": {"_Color": colour(k)}})
    grass = {"texture": "scenes/textures/grass.png", "reduced": "scenes/textures_lod/grass.png"}
    write("materials/scene_grass.mat.json",
          {"shader": "Scene/Plants", "properties": {"_MainTex": grass, "_Color": "#7fb069", "_Cutoff": 0.4}})
    blade = lambda x, y, w: [120, 200, 90, 255 if abs(x - w / 2) < w / 4 else 0]
    picture("assets/scenes/textures/grass.png", 16, 16, lambda x, y: blade(x, y, 16))
    picture("assets/scenes/textures_lod/grass.png", 4, 4, lambda x, y: blade(x, y, 4))
    sky = lambda x, y, h: [int(90 + 120 * y / h), int(130 + 90 * y / h), 235, 255]
    picture("assets/scenes/sky/scene.png", 64, 32, lambda x, y: sky(x, y, 32))
    picture("assets/scenes/sky_lod/scene.png", 16, 8, lambda x, y: sky(x, y, 8))
    picture("assets/scenes/lightmaps/scene_0.png", 8, 8, lambda x, y: [255, 255, 255, 255])
    picture("assets/scenes/lightmaps/scene_0_lod.png", 4, 4, lambda x, y: [255, 255, 255, 255])

    write_scene("scene_main", 3002, 0)
    write_scene("scene_b_main", 3003, 1)


def write_scene(name, scene_id, shift):
    """The grid of renderers and the plants; `shift` moves every renderer on to another mesh and turn."""
    rows = RENDERERS // COLUMNS
    renderers = []
    for i in range(RENDERERS):
        if i < SINGLES:
            mesh, material = (i + shift) % MESHES, i // MESHES
        else:
            mesh = (i - SINGLES + shift) % MESHES
            material = SINGLE_MATERIALS + mesh % (MATERIALS - SINGLE_MATERIALS)
        x = (i % COLUMNS - (COLUMNS - 1) / 2) * SPACING
        z = (i // COLUMNS - (rows - 1) / 2) * SPACING
        renderers.append(json.dumps({"mesh": f"scenes/mesh/scene/m{mesh}.mesh", "material": f"scene_c{material}.mat",
                                     "position": [x, 0, z], "rotation": [0, (37 * i + 90 * shift) % 360, 0],
                                     "priority": "High"}))
    areas = []
    for ax in range(PLANT_AREAS_X):
        for az in range(PLANT_AREAS_Z):
            # Corners on the grid of areas, which is where the client looks for them.
            corner = [(ax - PLANT_AREAS_X // 2) * AREA_SIZE, 0, (az - PLANT_AREAS_Z // 2) * AREA_SIZE]
            areas.append(json.dumps({"position": corner, "details": [
                {"kind": 0, "scatter": {"count": PLANTS_PER_AREA, "seed": 1 + len(areas), "heightRange": [0, 0]}}]}))
    head = {"id": scene_id,
            "lightmaps": [{"color": "scenes/lightmaps/scene_0.png", "reduced": "scenes/lightmaps/scene_0_lod.png"}],
            "lights": [{"name": "sun", "type": "Directional", "rotation": [50, -30, 0], "intensity": 1}],
            "skybox": {"mesh": "scenes/mesh/scene/dome.mesh", "texture": "scenes/sky/scene.png",
                       "reducedTexture": "scenes/sky_lod/scene.png"}}
    plants = '{"kinds": [{"mesh": "scenes/mesh/scene/grass.mesh", "material": "scene_grass.mat"}], "areas": [\n        '
    text = ("// Written by make_scene.py.\n" + json.dumps(head, indent=4)[:-2] + ',\n    "plants": ' + plants +
            ",\n        ".join(areas) + ']},\n    "renderers": [\n        ' + ",\n        ".join(renderers) + "\n    ]\n}\n")
    write(f"scenes/{name}.scene.json", text)


main()
