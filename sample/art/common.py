# What the art scripts share: boxes, a rig from a bone table, rigid skinning, clips keyed each frame, and the export.
# Blender imports this from the folder of the script that it runs.
import math
import os

import bpy
from mathutils import Euler, Vector

ASSETS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets")
FPS = 30


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.render.fps = FPS


def material(name, color):
    """A material named as one of the content folder's materials; its colour is what Blender shows."""
    made = bpy.data.materials.new(name)
    made.diffuse_color = color
    made.use_nodes = True
    made.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = color
    return made


def textured(name, picture, size, texel, shader, pack=False):
    """A material whose base colour is a square picture of `size` texels, `texel(x, y)` each, drawn without filtering,
    and which makes itself with `shader`. With `pack`, the export keeps the picture inside the file."""
    image = bpy.data.images.new(picture, size, size, alpha=True)
    image.pixels = [c for y in range(size) for x in range(size) for c in texel(x, y)]
    if pack:
        image.pack()
    made = bpy.data.materials.new(name)
    made.use_nodes = True
    nodes = made.node_tree.nodes
    texture = nodes.new("ShaderNodeTexImage")
    texture.image = image
    texture.interpolation = "Closest"
    made.node_tree.links.new(texture.outputs["Color"], nodes["Principled BSDF"].inputs["Base Color"])
    # The packer makes the material from these, with the picture as its _MainTex.
    made["shader"] = shader
    return made


def box_faces(centre, size):
    (cx, cy, cz), (sx, sy, sz) = centre, size
    x0, x1, y0, y1, z0, z1 = cx - sx / 2, cx + sx / 2, cy - sy / 2, cy + sy / 2, cz - sz / 2, cz + sz / 2
    corners = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0), (x0, y0, z1), (x1, y0, z1), (x1, y1, z1),
               (x0, y1, z1)]
    # Counter-clockwise seen from outside, as Blender and glTF have it.
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    return corners, quads


def make_mesh(name, vertices, faces, made_material, groups=None, uvs=True):
    """An object of flat-shaded faces, with one UV map unless not wanted. `groups` gives each vertex the bone that
    moves it."""
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(vertices, [], faces)
    if uvs:
        mesh.uv_layers.new(name="UVMap")
    mesh.materials.append(made_material)
    mesh.update()
    made = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(made)
    if groups:
        for bone in sorted(set(groups)):
            made.vertex_groups.new(name=bone)
        for index, bone in enumerate(groups):
            made.vertex_groups[bone].add([index], 1.0, "REPLACE")
    return made


def paint_faces(made, colors):
    """Gives each face's corners its colour, as Blender shows it; the alpha is kept."""
    layer = made.data.vertex_colors.new(name="Paint")
    for polygon, color in zip(made.data.polygons, colors):
        for loop_index in polygon.loop_indices:
            layer.data[loop_index].color = color


def box_map(made, lightmap=False):
    """Each face's texture coordinates from the two axes across its normal, over the unit cube; with `lightmap`, a
    second map of the same for the scene's lightmap."""
    mesh = made.data
    layers = [mesh.uv_layers[0]] + ([mesh.uv_layers.new(name="Lightmap")] if lightmap else [])
    for polygon in mesh.polygons:
        normal = [abs(c) for c in polygon.normal]
        axes = (1, 2) if normal[0] >= max(normal[1:]) else (0, 2) if normal[1] >= normal[2] else (0, 1)
        for loop_index in polygon.loop_indices:
            co = mesh.vertices[mesh.loops[loop_index].vertex_index].co
            uv = (co[axes[0]] + 0.5, co[axes[1]] + (0 if axes[1] == 2 else 0.5))
            for layer in layers:
                layer.data[loop_index].uv = uv


def make_boxes(name, boxes, made_material):
    vertices, faces, owners = [], [], []
    for centre, size, bone in boxes:
        corners, quads = box_faces(centre, size)
        base = len(vertices)
        vertices += corners
        faces += [tuple(base + i for i in quad) for quad in quads]
        owners += [bone] * len(corners)
    return make_mesh(name, vertices, faces, made_material, owners if owners[0] else None)


def make_rig(name, bones):
    data = bpy.data.armatures.new(name)
    rig = bpy.data.objects.new(name, data)
    bpy.context.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    for bone_name, head, tail, parent in bones:
        bone = data.edit_bones.new(bone_name)
        bone.head, bone.tail = head, tail
        if parent:
            bone.parent = data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


def skin_rigidly(body, rig):
    for bone in rig.data.bones:
        if bone.name not in body.vertex_groups:
            body.vertex_groups.new(name=bone.name)
    body.parent = rig
    body.modifiers.new("Rig", "ARMATURE").object = rig


def key_action(rig, name, length, pose):
    """pose(t) gives, for t from 0 to 1 over the clip, each moved bone's Euler angles and offset (either may be None).
    Every frame is keyed, and the action goes on a track of its own, so that the exporter makes it one animation."""
    action = bpy.data.actions.new(name)
    rig.animation_data_create()
    rig.animation_data.action = action
    frames = round(length * FPS)
    for frame in range(frames + 1):
        moved = pose(frame / frames)
        for pose_bone in rig.pose.bones:
            turn, offset = moved.get(pose_bone.name, (None, None))
            pose_bone.rotation_mode = "QUATERNION"
            pose_bone.rotation_quaternion = Euler(turn or (0, 0, 0), "XYZ").to_quaternion()
            pose_bone.location = Vector(offset or (0, 0, 0))
            pose_bone.keyframe_insert("rotation_quaternion", frame=frame)
            if offset is not None:
                pose_bone.keyframe_insert("location", frame=frame)
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 0, action)
    rig.animation_data.action = None
    for pose_bone in rig.pose.bones:
        pose_bone.rotation_quaternion = (1, 0, 0, 0)
        pose_bone.location = (0, 0, 0)


def export(path, animations=False, colors=False, normals=True, export_format="GLB"):
    """A `.glb`, or with `export_format="GLTF_SEPARATE"` a `.gltf` with its buffer and pictures beside it."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.gltf(filepath=path, export_format=export_format, export_yup=True, export_apply=False,
                              export_animations=animations, export_nla_strips=True, export_force_sampling=True,
                              export_def_bones=False, export_skins=True, export_all_influences=False,
                              export_morph=False, export_lights=False, export_cameras=False, export_extras=True,
                              export_texcoords=True, export_normals=normals, export_tangents=False,
                              export_colors=colors, export_materials="EXPORT")
    print(f"wrote {path}")
