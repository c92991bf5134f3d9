# Builds the harbour's beacon, a prop of three materials: a wooden post, textured with a picture that the export
# writes beside the file, an iron lamp cage and a red pennant. It is exported as glTF 2.0 with its buffer and picture
# as files of their own (scenes/mesh/harbour/beacon/beacon.gltf, .bin and wood.png), as a studio's pipeline often has
# them. Each material makes itself (its custom property "shader").
# Run headless from anywhere: blender -b --factory-startup -P sample/art/beacon.py
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

OUT = os.path.join(common.ASSETS, "scenes", "mesh", "harbour", "beacon")

# centre, size, material
BOXES = [
    ((0, 0, 0.06), (0.3, 0.3, 0.12), 0),
    ((0, 0, 0.6), (0.12, 0.12, 1.0), 0),
    ((0, 0, 1.13), (0.26, 0.26, 0.06), 1),
    ((0, 0, 1.28), (0.2, 0.2, 0.24), 1),
    ((0, 0, 1.43), (0.28, 0.28, 0.06), 1),
    ((0.2, 0, 0.95), (0.28, 0.02, 0.16), 2),
]

# The wood: planks of two browns with a dark seam between them, eight texels a side.
WOOD_SIZE = 8
LIGHT, DARK, SEAM = (0.45, 0.26, 0.12, 1), (0.3, 0.16, 0.07, 1), (0.08, 0.05, 0.03, 1)


def wood_texel(x, y):
    if x % 4 == 3:
        return SEAM
    return LIGHT if (x // 4 + y // 3) % 2 == 0 else DARK


def plain(name, color):
    made = common.material(name, color)
    made["shader"] = "Qel/Lit"
    return made


def main():
    common.reset()
    materials = [
        common.textured("beacon_wood", "wood", WOOD_SIZE, wood_texel, "Qel/Lit"),
        plain("beacon_iron", (0.05, 0.06, 0.07, 1)),
        plain("beacon_paint", (0.8, 0.05, 0.03, 1)),
    ]
    vertices, faces, owners = [], [], []
    for centre, size, material in BOXES:
        corners, quads = common.box_faces(centre, size)
        base = len(vertices)
        vertices += corners
        faces += [tuple(base + i for i in quad) for quad in quads]
        owners += [material] * len(quads)
    made = common.make_mesh("Beacon", vertices, faces, materials[0])
    for material in materials[1:]:
        made.data.materials.append(material)
    for polygon, material in zip(made.data.polygons, owners):
        polygon.material_index = material
    common.box_map(made)
    common.export(os.path.join(OUT, "beacon.gltf"), export_format="GLTF_SEPARATE")


main()
