# Builds the harbour's larger props, each standing on its base in a metre cube that the scene scales: a house with a
# gabled roof, a crate of planks and a barrel with hoops. Each goes to scenes/mesh/harbour/<prop>/<prop>.glb, a
# bundle of its own that is fetched when the skiff comes near.
# Run headless from anywhere: blender -b --factory-startup -P sample/art/props.py
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

OUT = os.path.join(common.ASSETS, "scenes", "mesh", "harbour")


def box(vertices, faces, centre, size):
    corners, quads = common.box_faces(centre, size)
    base = len(vertices)
    vertices += corners
    faces += [tuple(base + i for i in quad) for quad in quads]


def house():
    vertices, faces = [], []
    box(vertices, faces, (0, 0, 0.35), (1, 1, 0.7))
    # The roof: a prism from gable to gable, its eaves a little over the walls.
    base = len(vertices)
    vertices += [(-0.55, -0.55, 0.68), (0.55, -0.55, 0.68), (0.55, 0.55, 0.68), (-0.55, 0.55, 0.68),
                 (0, -0.55, 1.0), (0, 0.55, 1.0)]
    faces += [tuple(base + i for i in face) for face in
              ((0, 4, 5, 3), (1, 2, 5, 4), (0, 1, 4), (2, 3, 5), (0, 3, 2, 1))]
    # A door and a chimney.
    box(vertices, faces, (0.2, -0.51, 0.2), (0.22, 0.04, 0.4))
    box(vertices, faces, (-0.28, 0.2, 0.92), (0.12, 0.12, 0.3))
    return vertices, faces


def crate():
    vertices, faces = [], []
    box(vertices, faces, (0, 0, 0.5), (0.92, 0.92, 0.92))
    # Planks along the edges of each side.
    for x in (-0.46, 0.46):
        for y in (-0.46, 0.46):
            box(vertices, faces, (x, y, 0.5), (0.08, 0.08, 1))
    for z in (0.04, 0.96):
        for y in (-0.46, 0.46):
            box(vertices, faces, (0, y, z), (1, 0.08, 0.08))
        for x in (-0.46, 0.46):
            box(vertices, faces, (x, 0, z), (0.08, 1, 0.08))
    return vertices, faces


def barrel(sides=14):
    vertices, faces = [], []
    # Staves bulge at the middle; a hoop stands out a little at a quarter and three quarters.
    rings = [(0.0, 0.4), (0.22, 0.47), (0.25, 0.49), (0.28, 0.47), (0.5, 0.5), (0.72, 0.47), (0.75, 0.49),
             (0.78, 0.47), (1.0, 0.4)]
    for height, radius in rings:
        for side in range(sides):
            angle = 2 * math.pi * side / sides
            vertices.append((radius * math.cos(angle), radius * math.sin(angle), height))
    for ring in range(len(rings) - 1):
        for side in range(sides):
            a, b = ring * sides + side, ring * sides + (side + 1) % sides
            faces.append((a, b, b + sides, a + sides))
    faces.append(tuple(reversed(range(sides))))
    faces.append(tuple((len(rings) - 1) * sides + side for side in range(sides)))
    return vertices, faces


def main():
    for name, make in (("house", house), ("crate", crate), ("barrel", barrel)):
        common.reset()
        vertices, faces = make()
        made = common.make_mesh(name.capitalize(), vertices, faces, common.material("harbour_wood", (1, 1, 1, 1)))
        common.box_map(made, lightmap=True)
        common.export(os.path.join(OUT, name, f"{name}.glb"))


main()
