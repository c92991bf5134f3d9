# Builds the ship's hound of the harbour: a four-legged figure of boxes on eight bones, with two clips, "idle" and
# "walk", and two materials: its coat, textured with a picture that the export packs into the file, and a red collar;
# exports it as glTF 2.0 into the sample's assets. Both materials make themselves (their custom property "shader"),
# and the coat's picture becomes the texture "actors/hound/hound_images/coat.png".
# Run headless from anywhere: blender -b --factory-startup -P sample/art/hound.py
# Blender is z up; the hound faces -y (Blender's front view), which glTF's exporter turns into +z.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

OUT = os.path.join(common.ASSETS, "actors", "hound")

# name, head, tail, parent
BONES = [
    ("spine", (0, 0.22, 0.45), (0, -0.22, 0.45), None),
    ("neck", (0, -0.22, 0.5), (0, -0.32, 0.6), "spine"),
    ("head", (0, -0.32, 0.6), (0, -0.5, 0.6), "neck"),
    ("tail", (0, 0.22, 0.5), (0, 0.42, 0.62), "spine"),
    ("leg_fl", (0.09, -0.17, 0.38), (0.09, -0.17, 0.02), "spine"),
    ("leg_fr", (-0.09, -0.17, 0.38), (-0.09, -0.17, 0.02), "spine"),
    ("leg_bl", (0.09, 0.17, 0.38), (0.09, 0.17, 0.02), "spine"),
    ("leg_br", (-0.09, 0.17, 0.38), (-0.09, 0.17, 0.02), "spine"),
]

# centre, size, bone
BOXES = [
    ((0, 0, 0.45), (0.24, 0.5, 0.2), "spine"),
    ((0, -0.27, 0.55), (0.11, 0.12, 0.16), "neck"),
    ((0, -0.38, 0.63), (0.17, 0.2, 0.15), "head"),
    ((0, -0.52, 0.6), (0.1, 0.12, 0.08), "head"),
    ((0.06, -0.34, 0.73), (0.04, 0.05, 0.07), "head"),
    ((-0.06, -0.34, 0.73), (0.04, 0.05, 0.07), "head"),
    ((0, 0.33, 0.56), (0.05, 0.22, 0.05), "tail"),
    ((0.09, -0.17, 0.19), (0.07, 0.07, 0.38), "leg_fl"),
    ((-0.09, -0.17, 0.19), (0.07, 0.07, 0.38), "leg_fr"),
    ((0.09, 0.17, 0.19), (0.07, 0.07, 0.38), "leg_bl"),
    ((-0.09, 0.17, 0.19), (0.07, 0.07, 0.38), "leg_br"),
]

# The collar round the neck, of the second material.
COLLAR = [((0, -0.25, 0.52), (0.14, 0.05, 0.18), "neck")]
COLLAR_RED = (0.7, 0.04, 0.03, 1)

# The coat: tan, with a white blaze down the middle and dark patches, sixteen texels a side.
COAT_SIZE = 16
TAN, WHITE, DARK = (0.55, 0.32, 0.14, 1), (0.95, 0.92, 0.85, 1), (0.12, 0.08, 0.05, 1)


def coat_texel(x, y):
    if 6 <= x <= 9:
        return WHITE
    if (x // 4 + y // 5) % 3 == 0:
        return DARK
    return TAN


def swing(t, degrees, phase=0.0):
    return math.radians(degrees) * math.sin(2 * math.pi * (t + phase))


def idle(t):
    """The tail wags twice a breath, the head looks about."""
    return {
        "tail": ((0, 0, swing(2 * t, 25)), None),
        "head": ((swing(t, 4, 0.25), 0, swing(t, 12)), None),
        "spine": (None, (0, 0, 0.005 * math.sin(2 * math.pi * t))),
    }


def walk(t):
    """A trot: each front leg with the hind leg across from it, the tail up and swinging."""
    return {
        "leg_fl": ((swing(t, 30), 0, 0), None),
        "leg_br": ((swing(t, 30), 0, 0), None),
        "leg_fr": ((swing(t, 30, 0.5), 0, 0), None),
        "leg_bl": ((swing(t, 30, 0.5), 0, 0), None),
        "tail": ((math.radians(20), 0, swing(t, 15)), None),
        "head": ((swing(t, 5, 0.25), 0, 0), None),
        "spine": (None, (0, 0, 0.015 * abs(math.cos(2 * math.pi * t)))),
    }


CLIPS = [("idle", 2.0, idle), ("walk", 0.8, walk)]


def main():
    common.reset()
    rig = common.make_rig("Hound", BONES)
    coat = common.textured("hound", "coat", COAT_SIZE, coat_texel, "Qel/Skinned", pack=True)
    body = common.make_boxes("Body", BOXES + COLLAR, coat)
    collar = common.material("hound_collar", COLLAR_RED)
    collar["shader"] = "Qel/Skinned"
    body.data.materials.append(collar)
    for polygon in body.data.polygons[6 * len(BOXES):]:
        polygon.material_index = 1
    common.box_map(body)
    common.skin_rigidly(body, rig)
    for name, length, pose in CLIPS:
        common.key_action(rig, name, length, pose)
    common.export(os.path.join(OUT, "hound.glb"), animations=True)


main()
