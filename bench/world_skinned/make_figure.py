#!/usr/bin/env python3
"""Writes the content of bench/world_skinned: one figure of 30 bones (hips, four of spine and neck, a head, two arms and
two legs of six) over a mesh of 2,016 vertices and 3,408 triangles with two weights a vertex, its looping 1 s clip, and a
crowd of 120 of them on a 12 x 10 grid 2 units apart, a throng of 2,000, and 500 players of two renderers and four
bone nodes. For frames without batch drawing the crowd has a twin whose figures are skinned on the processor: a skinned
mesh renderer over nodes of the 30 bones, which a clip of the same swing turns. Each bone's tube of 12 sides runs from the bone's joint to the
next, weighted from half on the parent to wholly on the bone; bands join the limbs to the torso. The clip turns every
bone through 31 linear keys, swinging up to 25 degrees. Its output is committed. Run from this folder."""

import json
import math
from pathlib import Path

HERE = Path(__file__).resolve().parent
SIDES, FRAME_RATE, KEYS, SWING = 12, 30, 31, 25
COLUMNS, ROWS, SPACING = 12, 10, 2
# The throng is gpuskin_draw's: 2,000 of the same figure, 50 abreast.
THRONG, THRONG_COLUMNS = 2000, 50
GROUP = 250
# gpuskin_players': 500 figures of two renderers, a body and a twin of it, and four bone nodes.
PLAYERS, PLAYERS_COLUMNS = 500, 25
NODES = ["arm5_l", "arm5_r", "head", "leg5_l"]
RADIUS = {"hips": 0.16, "spine": 0.14, "neck": 0.06, "head": 0.11, "arm": 0.045, "leg": 0.07}


def skeleton():
    """Bones as (name, parent, joint in model space, end of its tube, tube radius, rings, swing axis)."""
    bones = [("hips", None, (0, 1.0, 0), (0, 1.15, 0), RADIUS["hips"], 6, (1, 0, 0))]
    chain = [("spine1", 1.15), ("spine2", 1.3), ("spine3", 1.45), ("neck", 1.6)]
    parent = "hips"
    for i, (name, y) in enumerate(chain):
        end = chain[i + 1][1] if i + 1 < len(chain) else 1.68
        radius = RADIUS["neck"] if name == "neck" else RADIUS["spine"]
        bones.append((name, parent, (0, y, 0), (0, end, 0), radius, 6, (1, 0, 0)))
        parent = name
    bones.append(("head", "neck", (0, 1.68, 0), (0, 1.92, 0), RADIUS["head"], 6, (0, 1, 0)))
    for side, sign in (("l", -1), ("r", 1)):
        parent, step = "spine3", 0.12
        for k in range(6):
            x0, x1 = sign * (0.18 + k * step), sign * (0.18 + (k + 1) * step)
            name = f"arm{k}_{side}"
            bones.append((name, parent, (x0, 1.5, 0), (x1, 1.5, 0), RADIUS["arm"], 5, (0, 0, 1)))
            parent = name
    for side, sign in (("l", -1), ("r", 1)):
        parent, step = "hips", 1.0 / 6
        for k in range(6):
            name = f"leg{k}_{side}"
            top, bottom = 1.0 - k * step, 1.0 - (k + 1) * step
            bones.append((name, parent, (sign * 0.1, top, 0), (sign * 0.1, bottom, 0), RADIUS["leg"], 6, (1, 0, 0)))
            parent = name
    return bones


def frame_of(direction):
    """Two unit vectors across a tube that runs along `direction`."""
    d = normalised(direction)
    other = (1, 0, 0) if abs(d[0]) < 0.9 else (0, 1, 0)
    u = normalised(cross(d, other))
    return u, cross(d, u)


def normalised(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def band(triangles, lower, upper, flip):
    """Two triangles a side between two rings of SIDES vertices, facing outwards."""
    for s in range(SIDES):
        a, b, c, d = lower + s, lower + (s + 1) % SIDES, upper + s, upper + (s + 1) % SIDES
        triangles += [a, d, c, a, b, d] if flip else [a, c, d, a, d, b]


def mesh(bones):
    index = {b[0]: i for i, b in enumerate(bones)}
    positions, normals, uvs, weights, indices, triangles = [], [], [], [], [], []
    first_ring, last_ring = {}, {}
    for i, (name, parent, start, end, radius, rings, _) in enumerate(bones):
        direction = tuple(e - s for s, e in zip(start, end))
        u, v = frame_of(direction)
        # The winding that faces out depends on which way the tube runs against its frame.
        flip = sum(c * d for c, d in zip(cross(u, v), normalised(direction))) < 0
        for r in range(rings):
            t = r / (rings - 1)
            first_ring.setdefault(name, len(positions))
            last_ring[name] = len(positions)
            centre = tuple(s + t * d for s, d in zip(start, direction))
            for s in range(SIDES):
                angle = 2 * math.pi * s / SIDES
                n = tuple(math.cos(angle) * a + math.sin(angle) * b for a, b in zip(u, v))
                positions.append([round(c + radius * m, 5) for c, m in zip(centre, n)])
                normals.append([round(m, 5) for m in n])
                uvs.append([round(s / SIDES, 5), round(t, 5)])
                if parent is None:
                    weights.append([1, 0, 0, 0])
                    indices.append([i, 0, 0, 0])
                else:
                    on_parent = round(0.5 * (1 - t), 5)
                    weights.append([round(1 - on_parent, 5), on_parent, 0, 0])
                    indices.append([i, index[parent], 0, 0])
            if r > 0:
                band(triangles, len(positions) - 2 * SIDES, len(positions) - SIDES, flip)
    for limb, torso, at_end in (("arm0_l", "spine3", True), ("arm0_r", "spine3", True), ("leg0_l", "hips", False),
                                ("leg0_r", "hips", False)):
        ring = last_ring[torso] if at_end else first_ring[torso]
        band(triangles, ring, first_ring[limb], False)
    return {"positions": positions, "normals": normals, "uv0": uvs, "boneWeights": weights, "boneIndices": indices,
            "triangles": triangles}


def quaternion(axis, degrees):
    half = math.radians(degrees) / 2
    return [round(c * math.sin(half), 6) for c in axis] + [round(math.cos(half), 6)]


def bake(bones):
    rest = []
    joints = {b[0]: b[2] for b in bones}
    for name, parent, joint, *_ in bones:
        origin = joints[parent] if parent else (0, 0, 0)
        entry = {"name": name, "position": [round(j - o, 5) for j, o in zip(joint, origin)], "rotation": [0, 0, 0, 1]}
        if parent:
            entry["parent"] = parent
        rest.append(entry)
    def clip(phase):
        tracks = {}
        for b, (name, _, _, _, _, _, axis) in enumerate(bones):
            # Neighbouring bones swing a little out of step, so that the figure bends rather than turns whole.
            keys = []
            for k in range(KEYS):
                t = k / (KEYS - 1)
                keys.append([round(t, 6)] + quaternion(axis, SWING * math.sin(2 * math.pi * t + 0.3 * b + phase)))
            tracks[name] = {"rotation": keys}
        return {"frameRate": FRAME_RATE, "length": 1.0, "loop": True, "bones": tracks}
    # Sway is the swing half a beat later: the players' row fades half its figures into it.
    return {"mesh": "figure.mesh.json", "bones": rest, "clips": {"swing": clip(0), "sway": clip(math.pi)},
            "groups": [["swing", "sway"]], "nodes": NODES}


def bone_paths(bones):
    """Each bone's node below the figure, as its parents nest it."""
    parents = {b[0]: b[1] for b in bones}
    def path(name):
        return name if parents[name] is None else path(parents[name]) + "/" + name
    return [path(b[0]) for b in bones]


def skeleton_nodes(bones):
    """The bones' nodes at their rest places, nested as the bones are."""
    joints = {b[0]: b[2] for b in bones}
    nodes = {}
    roots = []
    for name, parent, joint, *_ in bones:
        origin = joints[parent] if parent else (0, 0, 0)
        nodes[name] = {"name": name, "Transform": {"position": [round(j - o, 5) for j, o in zip(joint, origin)]}}
        if parent:
            nodes[parent].setdefault("children", []).append(nodes[name])
        else:
            roots.append(nodes[name])
    return roots


def forward_clip(bones):
    """The swing of the bake as turns of the bones' nodes, one axis each, with the same 31 keys."""
    paths = bone_paths(bones)
    curves = []
    for b, (_, _, _, _, _, _, axis) in enumerate(bones):
        keys = []
        for k in range(KEYS):
            t = k / (KEYS - 1)
            angle = SWING * math.sin(2 * math.pi * t + 0.3 * b)
            keys.append([round(t, 6), [round(angle * c, 5) for c in axis]])
        curves.append({"type": "TransformEuler", "path": paths[b], "keys": keys})
    return {"wrapMode": "Loop", "curves": curves}


def forward_crowd(bones, count, columns, eye_position, eye_pitch):
    eye = {"name": "Eye", "Transform": {"position": eye_position, "eulerAngles": [eye_pitch, 0, 0]},
           "Camera": {"tag": "MainCamera", "clearFlags": "SolidColor", "backgroundColor": "#6c7a89", "cullingMask": 1,
                      "fieldOfView": 60, "depth": -1}}
    sun = {"name": "Sun", "Transform": {"eulerAngles": [50, -30, 0]}, "Light": {"type": "Directional"}}
    links = ["../" + path for path in bone_paths(bones)]
    figures = []
    rows = (count + columns - 1) // columns
    for c in range(count):
        x = (c % columns - (columns - 1) / 2) * SPACING
        z = (c // columns - (rows - 1) / 2) * SPACING
        body = {"name": "Body", "SkinnedMeshRenderer": {"center": [0, 1, 0], "extent": [0.9, 1, 0.3],
                                                        "rootBone": links[0], "bones": links}}
        figures.append({"name": f"Figure{c}", "Transform": {"position": [x, 0, z]},
                        "Animator": {"controller": "anims/world/figure_forward.controller"},
                        "children": [body] + skeleton_nodes(bones)})
    root = {"name": "Crowd",
            "MeshAttach": {"meshes": [{"renderer": f"{f['name']}/Body", "mesh": "actors/world/figure_forward.mesh"}
                                      for f in figures]},
            "MaterialAttach": {"materials": [{"renderer": f"{f['name']}/Body", "material": "figure_forward.mat"}
                                             for f in figures]}}
    lines = [json.dumps(child, separators=(", ", ": ")) for child in [eye, sun] + figures]
    return json.dumps(root, separators=(", ", ": "))[:-1] + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n"


def crowd(count, columns, eye_position, eye_pitch, renderers=("Body",), nodes=()):
    eye = {"name": "Eye", "Transform": {"position": eye_position, "eulerAngles": [eye_pitch, 0, 0]},
           "Camera": {"tag": "MainCamera", "clearFlags": "SolidColor", "backgroundColor": "#6c7a89", "cullingMask": 1,
                      "fieldOfView": 60, "depth": -1}}
    sun = {"name": "Sun", "Transform": {"eulerAngles": [50, -30, 0]}, "Light": {"type": "Directional"}}
    figures = []
    rows = (count + columns - 1) // columns
    for c in range(count):
        x = (c % columns - (columns - 1) / 2) * SPACING
        z = (c // columns - (rows - 1) / 2) * SPACING
        figures.append({"name": f"Figure{c}", "Transform": {"position": [x, 0, z]},
                        "Animator": {"controller": "anims/world/figure.controller"},
                        "GPUSkinPlayer": {"bake": "actors/world/figure", "renderers": ".", "animator": ".",
                                          "layers": [{"states": {"Swing": "swing", "Sway": "sway"}}]},
                        "GPUSkinRenderers": {"bake": "actors/world/figure", "renderers": list(renderers),
                                             **({"bones": {bone: bone for bone in nodes}} if nodes else {})},
                        "children": [{"name": r, "MeshFilter": {}, "MeshRenderer": {}} for r in renderers] +
                                    [{"name": bone} for bone in nodes]})
    # A template attaches at most 255 meshes, so a throng comes in groups, each attaching its own figures'.
    if count * len(renderers) <= GROUP:
        root = {"name": "Crowd",
                "MeshAttach": {"meshes": [{"renderer": f"{f['name']}/{r}", "mesh": "actors/world/figure.mesh"}
                                          for f in figures for r in renderers]},
                "MaterialAttach": {"materials": [{"renderer": f"{f['name']}/{r}", "material": "figure.mat"}
                                                 for f in figures for r in renderers]}}
        lines = [json.dumps(child, separators=(", ", ": ")) for child in [eye, sun] + figures]
        return json.dumps(root, separators=(", ", ": "))[:-1] + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n"
    groups = []
    # Each group attaches at most 250 renderers.
    group = GROUP // len(renderers)
    for first in range(0, len(figures), group):
        members = figures[first:first + group]
        groups.append({"name": f"Group{first // group}",
                       "MeshAttach": {"meshes": [{"renderer": f"{f['name']}/{r}", "mesh": "actors/world/figure.mesh"}
                                                 for f in members for r in renderers]},
                       "MaterialAttach": {"materials": [{"renderer": f"{f['name']}/{r}", "material": "figure.mat"}
                                                        for f in members for r in renderers]},
                       "children": members})
    root = {"name": "Throng"}
    lines = [json.dumps(child, separators=(", ", ": ")) for child in [eye, sun] + groups]
    return json.dumps(root, separators=(", ", ": "))[:-1] + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n"


def main():
    bones = skeleton()
    assert len(bones) == 30
    figure = mesh(bones)
    (HERE / "assets/actors/world/figure.mesh.json").write_text(json.dumps(figure, separators=(",", ":")) + "\n")
    (HERE / "assets/actors/world/figure.gpuskin.json").write_text(json.dumps(bake(bones), separators=(",", ":")) + "\n")
    controller = {"layers": [{"name": "Base Layer", "defaultState": "Swing",
                              "states": [{"name": "Swing", "clip": "anims/world/swing.anim"},
                                         {"name": "Sway", "clip": "anims/world/swing.anim"}]}]}
    (HERE / "assets/anims/world/figure.controller.json").write_text(json.dumps(controller, indent=2) + "\n")
    # The animator's own clip drives nothing: the baked one moves the bones, and this one only gives the length.
    swing = {"wrapMode": "Loop", "curves": [{"path": "Body", "component": "Orrin_Transform",
                                             "property": "m_LocalPosition_z", "keys": [[0, 0], [1, 0]]}]}
    (HERE / "assets/anims/world/swing.anim.json").write_text(json.dumps(swing) + "\n")
    (HERE / "assets/uis/world_skinned/crowd.prefab.json").write_text(crowd(COLUMNS * ROWS, COLUMNS, [0, 9, -19], 25))
    # The forward twin: the mesh with the inverses of the bones' rest places, which have no turn.
    joints = [b[2] for b in bones]
    forward = dict(figure, bindposes=[[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -j[0], -j[1], -j[2], 1] for j in joints])
    (HERE / "assets/actors/world/figure_forward.mesh.json").write_text(json.dumps(forward, separators=(",", ":")) + "\n")
    forward_controller = {"layers": [{"name": "Base Layer", "defaultState": "Swing",
                                      "states": [{"name": "Swing", "clip": "anims/world/swing_bones.anim"}]}]}
    (HERE / "assets/anims/world/figure_forward.controller.json").write_text(json.dumps(forward_controller, indent=2) +
                                                                            "\n")
    (HERE / "assets/anims/world/swing_bones.anim.json").write_text(json.dumps(forward_clip(bones)) + "\n")
    (HERE / "assets/uis/world_forward/crowd.prefab.json").write_text(
        forward_crowd(bones, COLUMNS * ROWS, COLUMNS, [0, 9, -19], 25))
    (HERE / "assets/uis/world_throng/throng.prefab.json").write_text(crowd(THRONG, THRONG_COLUMNS, [0, 75, -105], 38))
    (HERE / "assets/uis/world_players/players.prefab.json").write_text(
        crowd(PLAYERS, PLAYERS_COLUMNS, [0, 40, -60], 35, ("Body", "Twin"), NODES))
    print(f"{len(figure['positions'])} vertices, {len(figure['triangles']) // 3} triangles")


main()
