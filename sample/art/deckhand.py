# Builds the deckhand of the harbour: a figure of boxes on thirty bones with three clips, "idle", "walk" and "wave",
# and the lantern that it carries; exports them as glTF 2.0 into the sample's assets.
# Run headless from anywhere: blender -b --factory-startup -P sample/art/deckhand.py
# then deckhand_welcome.py, which adds the cut-scene's fourth clip to the file without Blender.
# Blender is z up; the figure faces -y (Blender's front view), which glTF's exporter turns into +z, the runtime's
# forward. One Blender unit is a metre.
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

OUT = os.path.join(common.ASSETS, "actors", "deckhand")

# name, head, tail, parent. A side's bones are made for the left (+x) and mirrored for the right.
TRUNK = [
    ("hips", (0, 0, 0.55), (0, 0, 0.65), None),
    ("spine", (0, 0, 0.65), (0, 0, 0.8), "hips"),
    ("spine1", (0, 0, 0.8), (0, 0, 0.95), "spine"),
    ("chest", (0, 0, 0.95), (0, 0, 1.1), "spine1"),
    ("neck", (0, 0, 1.1), (0, 0, 1.17), "chest"),
    ("head", (0, 0, 1.17), (0, 0, 1.38), "neck"),
    ("cap", (0, 0, 1.38), (0, 0, 1.46), "head"),
    ("jaw", (0, -0.03, 1.21), (0, -0.1, 1.21), "head"),
]
SIDE = [
    ("eye", (0.045, -0.1, 1.29), (0.045, -0.12, 1.29), "head"),
    ("shoulder", (0.04, 0, 1.08), (0.17, 0, 1.08), "chest"),
    ("upper_arm", (0.17, 0, 1.08), (0.19, 0, 0.84), "shoulder"),
    ("forearm", (0.19, 0, 0.84), (0.2, -0.02, 0.62), "upper_arm"),
    ("hand", (0.2, -0.02, 0.62), (0.2, -0.02, 0.53), "forearm"),
    ("thumb", (0.2, -0.05, 0.6), (0.2, -0.08, 0.55), "hand"),
    ("fingers", (0.2, -0.02, 0.53), (0.2, -0.02, 0.47), "hand"),
    ("thigh", (0.09, 0, 0.55), (0.09, 0, 0.3), "hips"),
    ("shin", (0.09, 0, 0.3), (0.09, 0.01, 0.06), "thigh"),
    ("foot", (0.09, 0.01, 0.06), (0.09, -0.1, 0.02), "shin"),
    ("toe", (0.09, -0.1, 0.02), (0.09, -0.16, 0.02), "foot"),
]

# Boxes: centre, size, bone. Sided boxes are given for the left.
TRUNK_BOXES = [
    ((0, 0, 0.6), (0.34, 0.2, 0.14), "hips"),
    ((0, 0, 0.73), (0.32, 0.19, 0.16), "spine"),
    ((0, 0, 0.88), (0.36, 0.21, 0.16), "spine1"),
    ((0, 0, 1.02), (0.4, 0.23, 0.16), "chest"),
    ((0, 0, 1.135), (0.09, 0.09, 0.07), "neck"),
    ((0, 0, 1.28), (0.2, 0.21, 0.2), "head"),
    ((0, 0, 1.405), (0.23, 0.24, 0.05), "cap"),
    ((0, -0.04, 1.44), (0.12, 0.1, 0.06), "cap"),
    ((0, -0.07, 1.2), (0.14, 0.08, 0.05), "jaw"),
]
SIDE_BOXES = [
    ((0.045, -0.105, 1.29), (0.04, 0.02, 0.03), "eye"),
    ((0.12, 0, 1.06), (0.14, 0.14, 0.1), "shoulder"),
    ((0.18, 0, 0.96), (0.09, 0.1, 0.26), "upper_arm"),
    ((0.195, -0.01, 0.73), (0.08, 0.09, 0.23), "forearm"),
    ((0.2, -0.02, 0.575), (0.05, 0.08, 0.09), "hand"),
    ((0.2, -0.065, 0.575), (0.03, 0.03, 0.06), "thumb"),
    ((0.2, -0.02, 0.5), (0.045, 0.07, 0.06), "fingers"),
    ((0.09, 0, 0.43), (0.13, 0.14, 0.26), "thigh"),
    ((0.09, 0.005, 0.18), (0.11, 0.12, 0.25), "shin"),
    ((0.09, -0.03, 0.03), (0.1, 0.16, 0.06), "foot"),
    ((0.09, -0.13, 0.02), (0.1, 0.07, 0.04), "toe"),
]


def mirrored(entries, is_bone):
    out = list(entries[0])
    for side, sign in (("l", 1), ("r", -1)):
        for entry in entries[1]:
            name = entry[0] if is_bone else entry[2]
            flip = lambda p: (sign * p[0], p[1], p[2])  # noqa: E731
            if is_bone:
                parent = entry[3] if entry[3] in dict((b[0], 1) for b in entries[0]) else f"{entry[3]}_{side}"
                out.append((f"{name}_{side}", flip(entry[1]), flip(entry[2]), parent))
            else:
                out.append((flip(entry[0]), entry[1], f"{name}_{side}"))
    return out


BONES = mirrored((TRUNK, SIDE), True)
BOXES = mirrored((TRUNK_BOXES, SIDE_BOXES), False)


def sway(t, degrees, phase=0.0):
    return math.radians(degrees) * math.sin(2 * math.pi * (t + phase))


def idle(t):
    """A slow breath, the head looking about, the arms hanging loose."""
    return {
        "chest": ((sway(t, 2.5), 0, 0), None),
        "head": ((sway(t, 3, 0.25), 0, sway(t, 8)), None),
        "upper_arm_l": ((sway(t, 3), 0, math.radians(4)), None),
        "upper_arm_r": ((sway(t, 3, 0.5), 0, math.radians(-4)), None),
        "forearm_l": ((math.radians(-8), 0, 0), None),
        "forearm_r": ((math.radians(-8), 0, 0), None),
        "hips": (None, (0, 0, 0.006 * math.sin(2 * math.pi * t))),
    }


def walk(t):
    """A stride of each leg, the arms swinging against the legs, the hips rising on each step."""
    bend = lambda phase: math.radians(25) * max(0.0, math.sin(2 * math.pi * (t + phase)))  # noqa: E731
    return {
        "thigh_l": ((sway(t, 28), 0, 0), None),
        "thigh_r": ((sway(t, 28, 0.5), 0, 0), None),
        "shin_l": ((-bend(0.25), 0, 0), None),
        "shin_r": ((-bend(0.75), 0, 0), None),
        "foot_l": ((sway(t, 10, 0.1), 0, 0), None),
        "foot_r": ((sway(t, 10, 0.6), 0, 0), None),
        "upper_arm_l": ((sway(t, 22, 0.5), 0, math.radians(4)), None),
        "upper_arm_r": ((sway(t, 22), 0, math.radians(-4)), None),
        "forearm_l": ((math.radians(-15), 0, 0), None),
        "forearm_r": ((math.radians(-15), 0, 0), None),
        "spine1": ((0, sway(t, 4), 0), None),
        "hips": ((0, sway(t, 5, 0.5), 0), (0, 0, 0.02 * abs(math.cos(2 * math.pi * t)))),
    }


def wave(t):
    """The right arm goes up to the side, the hand waves three times, and the arm comes down again."""
    ramp = min(1.0, t / 0.2, (1 - t) / 0.2)
    up = math.sin(math.pi / 2 * max(0.0, ramp))
    return {
        "upper_arm_r": ((0, 0, math.radians(-150) * up), None),
        "forearm_r": ((math.radians(-35) * up, 0, 0), None),
        "hand_r": ((0, 0, math.radians(25) * up * math.sin(2 * math.pi * 3 * t)), None),
        "head": ((0, 0, math.radians(-12) * up), None),
        "chest": ((0, math.radians(4) * up, 0), None),
    }


CLIPS = [("idle", 2.0, idle), ("walk", 0.8, walk), ("wave", 2.0, wave)]


def main():
    common.reset()
    rig = common.make_rig("Deckhand", BONES)
    body = common.make_boxes("Body", BOXES, common.material("deckhand", (0.85, 0.6, 0.37, 1)))
    common.skin_rigidly(body, rig)
    for name, length, pose in CLIPS:
        common.key_action(rig, name, length, pose)
    lantern = common.make_boxes("Lantern", [((0, 0, 0), (0.1, 0.1, 0.16), None)],
                                common.material("lantern", (1, 0.8, 0.4, 1)))
    lantern.location = (0, 0, 0)
    common.export(os.path.join(OUT, "deckhand.glb"), animations=True)


main()
