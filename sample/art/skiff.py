# Builds the harbour's skiff: a clinker hull of two strakes on six stations, thwarts and a floor, a mast with its
# boom, a mainsail in three bands, a jib, a flag and three lamps. Faces are coloured by their corners, and a colour's
# alpha says how much the face glows (the shader Sample/Facets reads both). Exports meshes/harbour/skiff.glb.
# Run headless from anywhere: blender -b --factory-startup -P sample/art/skiff.py
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

OUT = os.path.join(common.ASSETS, "meshes", "harbour", "skiff.glb")

RED = (0.73, 0.38, 0.25, 0)
TEAL = (0.16, 0.64, 0.61, 0)
RIM = (0.88, 0.66, 0.41, 0)
WOOD = (0.6, 0.42, 0.25, 0)
THWART = (0.75, 0.54, 0.33, 0)
CANVAS = (0.96, 0.94, 0.89, 0)
BAND = (1, 0.7, 0.28, 0)
JIB = (0.31, 0.82, 0.77, 0)
FLAG = (0.95, 0.44, 0.54, 0.3)
LAMP = (1, 0.78, 0.38, 1)

# Along the keel from the stern (+y in Blender, which is behind) to the bow: y, half-width, sheer and keel heights.
STATIONS = [(1.5, 0.45, 0.55, -0.05), (1.0, 0.6, 0.5, -0.12), (0.3, 0.68, 0.48, -0.15), (-0.5, 0.62, 0.5, -0.14),
            (-1.2, 0.4, 0.6, -0.05), (-1.85, 0.0, 0.76, 0.3)]


class Parts:
    """Faces gathered with a colour each."""

    def __init__(self):
        self.vertices, self.faces, self.colors = [], [], []

    def face(self, points, color):
        base = len(self.vertices)
        self.vertices += points
        self.faces.append(tuple(range(base, base + len(points))))
        self.colors.append(color)

    def box(self, centre, size, color):
        corners, quads = common.box_faces(centre, size)
        for quad in quads:
            self.face([corners[i] for i in quad], color)


def section(station):
    """The keel, the bilge and the gunwale of a station's starboard side."""
    y, width, sheer, keel = station
    return [(0, y, keel), (0.8 * width, y, keel + 0.4 * (sheer - keel)), (width, y, sheer)]


def hull(parts):
    for a, b in zip(STATIONS, STATIONS[1:]):
        for side in (1, -1):
            sa, sb = section(a), section(b)
            flip = lambda p: (side * p[0], p[1], p[2])  # noqa: E731
            for low, color in ((0, RED), (1, TEAL)):
                quad = [flip(sa[low]), flip(sb[low]), flip(sb[low + 1]), flip(sa[low + 1])]
                parts.face(quad if side > 0 else list(reversed(quad)), color)
            # The rim along the gunwale, a hand's breadth inboard.
            inboard = lambda p: (side * (abs(p[0]) - 0.06), p[1], p[2] - 0.02)  # noqa: E731
            rim = [flip(sa[2]), inboard(flip(sa[2])), inboard(flip(sb[2])), flip(sb[2])]
            parts.face(rim if side > 0 else list(reversed(rim)), RIM)
    # The transom closes the stern.
    stern = section(STATIONS[0])
    parts.face([(-p[0], p[1], p[2]) for p in reversed(stern)] + stern[1:], RED)
    # The floor and two thwarts.
    parts.face([(-0.5, 1.2, 0.2), (0.5, 1.2, 0.2), (0.5, -0.9, 0.2), (-0.5, -0.9, 0.2)], WOOD)
    for y in (0.9, -0.6):
        parts.box((0, y, 0.36), (1.1, 0.18, 0.05), THWART)


def rig(parts):
    parts.box((0, -0.2, 1.82), (0.08, 0.08, 3.25), WOOD)
    # The mainsail, luff on the mast and foot on the boom, in three bands. The boom is swung out to port, running
    # before the wind, so that the sail shows its face astern.
    tack, head, clew = (0.02, -0.15, 0.92), (0.02, -0.15, 3.3), (0.6, 1.25, 0.92)
    parts.face([(0.02, -0.15, 0.9), (0.6, 1.25, 0.9), (0.6, 1.25, 0.85), (0.02, -0.15, 0.85)], WOOD)
    lerp = lambda a, b, t: tuple(a[i] + (b[i] - a[i]) * t for i in range(3))  # noqa: E731
    bands = [(0.0, 0.42, CANVAS), (0.42, 0.62, BAND), (0.62, 1.0, CANVAS)]
    for low, high, color in bands:
        # Bands run across the sail from the luff to the leech, which goes from the clew up to the head.
        face = [lerp(tack, head, low), lerp(clew, head, low), lerp(clew, head, high), lerp(tack, head, high)]
        parts.face(face[:3] if high == 1.0 else face, color)
    parts.face([(0.02, -0.25, 3.0), (0.02, -1.7, 0.85), (0.35, -0.5, 0.85)], JIB)
    parts.face([(0, -0.2, 3.45), (0.04, 0.35, 3.35), (0, -0.2, 3.25)], FLAG)
    for centre in ((0, -0.2, 3.61), (0, -1.93, 0.82), (0, 1.86, 0.72)):
        parts.box(centre, (0.1, 0.1, 0.1), LAMP)


def main():
    common.reset()
    parts = Parts()
    hull(parts)
    rig(parts)
    skiff = common.make_mesh("Skiff", parts.vertices, parts.faces, common.material("skiff", (1, 1, 1, 1)), uvs=False)
    common.paint_faces(skiff, parts.colors)
    common.export(OUT, colors=True, normals=False)


main()
