# Makes the deckhand of the harbour: a figure of boxes on eight bones, standing, walking and waving, and its
# lantern.
# Run headless in this folder: blender -b --factory-startup -P make_deckhand.py
# It writes deckhand.mesh.json, deckhand.gpuskin.json and lantern.mesh.json beside itself. Blender is right-handed
# with z up; the runtime is left-handed with y up, so y and z change places, which keeps the faces' winding front.
import json
import math
import os

import bpy
from mathutils import Matrix, Quaternion, Vector

HERE = os.path.dirname(os.path.abspath(__file__))
FPS = 30
SWAP = Matrix(((1, 0, 0, 0), (0, 0, 1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))

# name, head, tail, parent
BONES = [
    ("hips", (0, 0, 0.55), (0, 0, 0.75), None),
    ("spine", (0, 0, 0.75), (0, 0, 1.15), "hips"),
    ("head", (0, 0, 1.15), (0, 0, 1.45), "spine"),
    ("arm_r", (0.18, 0, 1.1), (0.45, 0, 1.1), "spine"),
    ("hand_r", (0.45, 0, 1.1), (0.7, 0, 1.1), "arm_r"),
    ("arm_l", (-0.18, 0, 1.1), (-0.6, 0, 1.1), "spine"),
    ("leg_l", (-0.09, 0, 0.55), (-0.09, 0, 0.05), "hips"),
    ("leg_r", (0.09, 0, 0.55), (0.09, 0, 0.05), "hips"),
]

# Boxes: low corner, high corner, bone.
BOXES = [
    ((-0.18, -0.1, 0.55), (0.18, 0.1, 0.8), "hips"),
    ((-0.2, -0.12, 0.8), (0.2, 0.12, 1.15), "spine"),
    ((-0.11, -0.11, 1.17), (0.11, 0.11, 1.41), "head"),
    ((0.18, -0.05, 1.05), (0.45, 0.05, 1.15), "arm_r"),
    ((0.45, -0.045, 1.055), (0.7, 0.045, 1.145), "hand_r"),
    ((-0.6, -0.05, 1.05), (-0.18, 0.05, 1.15), "arm_l"),
    ((-0.16, -0.07, 0.0), (-0.02, 0.07, 0.55), "leg_l"),
    ((0.02, -0.07, 0.0), (0.16, 0.07, 0.55), "leg_r"),
]


def box_faces(low, high):
    x0, y0, z0 = low
    x1, y1, z1 = high
    corners = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0), (x0, y0, z1), (x1, y0, z1), (x1, y1, z1),
               (x0, y1, z1)]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    return corners, quads


def make_rig():
    data = bpy.data.armatures.new("Deckhand")
    rig = bpy.data.objects.new("Deckhand", data)
    bpy.context.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    for name, head, tail, parent in BONES:
        bone = data.edit_bones.new(name)
        bone.head, bone.tail = head, tail
        if parent:
            bone.parent = data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


def make_body(rig):
    mesh = bpy.data.meshes.new("Body")
    vertices, faces, owners = [], [], []
    for low, high, bone in BOXES:
        corners, quads = box_faces(low, high)
        base = len(vertices)
        vertices += corners
        faces += [tuple(base + i for i in quad) for quad in quads]
        owners += [bone] * len(corners)
    mesh.from_pydata(vertices, [], faces)
    mesh.update()
    body = bpy.data.objects.new("Body", mesh)
    bpy.context.collection.objects.link(body)
    for name, *_ in BONES:
        body.vertex_groups.new(name=name)
    for index, bone in enumerate(owners):
        body.vertex_groups[bone].add([index], 1.0, "REPLACE")
    body.parent = rig
    body.modifiers.new("Rig", "ARMATURE").object = rig
    return body


def key_action(rig, name, length, poses):
    """poses(bone name, t) gives (axis, degrees) or None, for t from 0 to 1 over the clip. The axis is the bone's own,
    or the armature's when a third item is True."""
    action = bpy.data.actions.new(name)
    rig.animation_data_create().action = action
    frames = round(length * FPS)
    for frame in range(frames + 1):
        t = frame / frames
        for pose_bone in rig.pose.bones:
            turn = poses(pose_bone.name, t)
            pose_bone.rotation_mode = "QUATERNION"
            pose_bone.rotation_quaternion = bone_turn(pose_bone.bone, turn) if turn else Quaternion()
            pose_bone.keyframe_insert("rotation_quaternion", frame=frame + 1)
    return action, frames


def bone_turn(bone, turn):
    if len(turn) == 2:
        return Quaternion(turn[0], math.radians(turn[1]))
    # A turn about an axis of the armature, as the bone's rest pose sees it.
    rest = bone.matrix_local.to_quaternion()
    return rest.inverted() @ turn[2] @ rest


def about(*turns):
    """Turns about the armature's axes, the first applied last, as (axis, degrees, quaternion) for key_action."""
    total = Quaternion()
    for axis, degrees in turns:
        total = total @ Quaternion(axis, math.radians(degrees))
    return (None, None, total)


def to_runtime(matrix):
    position, rotation, scale = (SWAP @ matrix @ SWAP).decompose()
    return [position.x, position.y, position.z], [rotation.x, rotation.y, rotation.z, rotation.w], list(scale)


def rest_locals(rig):
    locals_ = {}
    for bone in rig.data.bones:
        parent = bone.parent.matrix_local if bone.parent else Matrix.Identity(4)
        locals_[bone.name] = parent.inverted() @ bone.matrix_local
    return locals_


def sample_clip(rig, action, frames, loop):
    rig.animation_data.action = action
    rest = rest_locals(rig)
    keys = {name: {"position": [], "rotation": []} for name, *_ in BONES}
    for frame in range(frames + 1):
        bpy.context.scene.frame_set(frame + 1)
        for pose_bone in rig.pose.bones:
            position, rotation, _ = to_runtime(rest[pose_bone.name] @ pose_bone.matrix_basis)
            time = frame / FPS
            keys[pose_bone.name]["position"].append([time] + position)
            keys[pose_bone.name]["rotation"].append([time] + rotation)
    return {"frameRate": FPS, "length": frames / FPS, "loop": loop, "bones": keys}


# Blender's x is the figure's right, its y its back, and z up. The arms hang at the sides when standing and walking.
ARMS_DOWN = 65


def standing(bone, t):
    breath = math.sin(t * 2 * math.pi)
    return {"spine": ((1, 0, 0), 2 * breath), "head": ((0, 0, 1), 6 * math.sin(t * 4 * math.pi)),
            "arm_r": about(((0, 1, 0), ARMS_DOWN - 3 * breath)),
            "arm_l": about(((0, 1, 0), -ARMS_DOWN + 3 * breath))}.get(bone)


def walking(bone, t):
    stride = math.sin(t * 2 * math.pi)
    return {"leg_l": about(((1, 0, 0), 28 * stride)), "leg_r": about(((1, 0, 0), -28 * stride)),
            "arm_r": about(((1, 0, 0), 22 * stride), ((0, 1, 0), ARMS_DOWN)),
            "arm_l": about(((1, 0, 0), -22 * stride), ((0, 1, 0), -ARMS_DOWN)),
            "spine": ((0, 1, 0), 4 * stride)}.get(bone)


def waving(bone, t):
    raise_ = math.sin(min(t * 2, 1) * math.pi / 2)
    return {"arm_r": ((1, 0, 0), 70 * raise_), "hand_r": ((1, 0, 0), 35 * math.sin(t * 6 * math.pi)),
            "head": ((0, 0, 1), 15 * raise_)}.get(bone)


def write(name, value):
    with open(os.path.join(HERE, name), "w") as out:
        json.dump(value, out, separators=(",", ":"))
        out.write("\n")


def export_body(body, rig):
    mesh = body.data
    mesh.calc_normals_split()
    order = [name for name, *_ in BONES]
    positions, normals, weights, indices, triangles = [], [], [], [], []
    for polygon in mesh.polygons:
        corners = []
        for loop_index in polygon.loop_indices:
            loop = mesh.loops[loop_index]
            vertex = mesh.vertices[loop.vertex_index]
            groups = sorted(vertex.groups, key=lambda group: -group.weight)[:2]
            total = sum(group.weight for group in groups) or 1
            names = [body.vertex_groups[group.group].name for group in groups]
            position = SWAP @ Vector((*vertex.co, 1))
            normal = SWAP @ Vector((*loop.normal, 0))
            positions.append([position.x, position.y, position.z])
            normals.append([normal.x, normal.y, normal.z])
            weights.append([group.weight / total for group in groups] + [0] * (4 - len(groups)))
            indices.append([order.index(name) for name in names] + [0] * (4 - len(names)))
            corners.append(len(positions) - 1)
        for i in range(1, len(corners) - 1):
            triangles += [corners[0], corners[i], corners[i + 1]]
    write("deckhand.mesh.json", {"positions": positions, "normals": normals, "uv0": [[0, 0]] * len(positions),
                                 "boneWeights": weights, "boneIndices": indices, "triangles": triangles})


def export_lantern():
    corners, quads = box_faces((-0.05, -0.05, -0.08), (0.05, 0.05, 0.08))
    positions, normals, triangles = [], [], []
    for quad in quads:
        a, b, c = (Vector(corners[i]) for i in quad[:3])
        normal = SWAP @ Vector((*(b - a).cross(c - a).normalized(), 0))
        base = len(positions)
        for i in quad:
            position = SWAP @ Vector((*corners[i], 1))
            positions.append([position.x, position.y, position.z])
            normals.append([normal.x, normal.y, normal.z])
        triangles += [base, base + 1, base + 2, base, base + 2, base + 3]
    write("lantern.mesh.json", {"positions": positions, "normals": normals, "uv0": [[0, 0]] * len(positions),
                                "triangles": triangles})


def main():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    rig = make_rig()
    body = make_body(rig)
    idle, idle_frames = key_action(rig, "idle", 2.0, standing)
    walk, walk_frames = key_action(rig, "walk", 0.8, walking)
    wave, wave_frames = key_action(rig, "wave", 2.0, waving)
    rest = rest_locals(rig)
    bones = []
    for name, _, _, parent in BONES:
        position, rotation, scale = to_runtime(rest[name])
        entry = {"name": name, "position": position, "rotation": rotation, "scale": scale}
        if parent:
            entry["parent"] = parent
        bones.append(entry)
    clips = {"idle": sample_clip(rig, idle, idle_frames, True), "walk": sample_clip(rig, walk, walk_frames, True),
             "wave": sample_clip(rig, wave, wave_frames, False)}
    write("deckhand.gpuskin.json", {"mesh": "deckhand.mesh.json", "bones": bones, "clips": clips,
                                    "groups": [["idle", "walk"], ["wave"]], "nodes": ["hand_r"]})
    export_body(body, rig)
    export_lantern()


main()
