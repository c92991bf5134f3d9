#!/usr/bin/env python3
"""Makes the meshes, lightmaps, shadow masks, probe cube, sky, grass and walk grid of the harbour and the isle, beside their scene
sources. Run it again after changing the sizes here; its output is committed, so packing does not run it. Usage: sample/scenes/make_scenes.py"""
import json
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ASSETS = HERE.parent / "assets"


def png(path, width, height, pixel):
    """Writes an RGBA picture whose pixel (x, y), counted from the bottom left, is pixel(x, y)."""
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, height - 1 - y)) for x in range(width)) for y in range(height)
    )
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def checker(light, dark, cell):
    return lambda x, y: light if (x // cell + y // cell) % 2 == 0 else dark


def box():
    """A unit cube standing on its base, each face with its own texture coordinates, which the lightmap shares."""
    faces = [((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, -1), (0, 1, 0)), ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, -1, 0), (1, 0, 0), (0, 0, -1)), ((0, 0, 1), (-1, 0, 0), (0, 1, 0)), ((0, 0, -1), (1, 0, 0), (0, 1, 0))]
    positions, normals, uvs, triangles = [], [], [], []
    for n, u, v in faces:
        base = len(positions)
        for su, sv in ((-1, -1), (-1, 1), (1, 1), (1, -1)):
            positions.append([0.5 * (n[i] + su * u[i] + sv * v[i]) + (0.5 if i == 1 else 0) for i in range(3)])
            normals.append(list(n))
            uvs.append([(su + 1) / 2, (sv + 1) / 2])
        triangles += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"positions": positions, "normals": normals, "uv0": uvs, "uv1": uvs, "triangles": triangles}


def plane():
    uvs = [[0, 0], [0, 1], [1, 1], [1, 0]]
    return {"positions": [[-0.5, 0, -0.5], [-0.5, 0, 0.5], [0.5, 0, 0.5], [0.5, 0, -0.5]],
            "normals": [[0, 1, 0]] * 4, "uv0": uvs, "uv1": uvs, "triangles": [0, 1, 2, 0, 2, 3]}


def scaled(mesh, size):
    return dict(mesh, positions=[[round(p[i] * size[i], 4) for i in range(3)] for p in mesh["positions"]])


def dome(rings=12, sides=24):
    """A unit sphere seen from inside, its texture wrapped once round the horizon and from the bottom to the top."""
    positions, uvs, triangles = [], [], []
    for ring in range(rings + 1):
        up = math.pi * ring / rings - math.pi / 2
        for side in range(sides + 1):
            around = 2 * math.pi * side / sides
            positions.append([math.cos(up) * math.sin(around), math.sin(up), math.cos(up) * math.cos(around)])
            uvs.append([side / sides, ring / rings])
    for ring in range(rings):
        for side in range(sides):
            a, b = ring * (sides + 1) + side, (ring + 1) * (sides + 1) + side
            triangles += [a, b, a + 1, a + 1, b, b + 1, a, a + 1, b, a + 1, b + 1, b]
    return {"positions": positions, "uv0": uvs, "triangles": triangles}


def blades():
    """A tuft: two upright quads crossing, 0.5 wide and 0.7 high, standing on the origin."""
    positions, uvs, triangles = [], [], []
    for dx, dz in ((0.25, 0), (0, 0.25)):
        base = len(positions)
        for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
            positions.append([(2 * u - 1) * dx, 0.7 * v, (2 * u - 1) * dz])
            uvs.append([u, v])
        triangles += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"positions": positions, "uv0": uvs, "triangles": triangles}


def night_sky(width, height, star_every):
    """Deep blue at the top to the harbour's haze at the horizon, with a scatter of stars above it."""
    def pixel(x, y):
        v = y / (height - 1)
        if v < 0.5:
            return (14, 22, 40, 255)
        t = min((v - 0.5) * 2.2, 1)
        color = [int(a + (b - a) * t) for a, b in zip((47, 80, 120), (8, 14, 34))]
        seed = (x * 73856093) ^ (y * 19349663)
        if v > 0.56 and seed % star_every == 0:
            color = [230, 230, 210]
        return tuple(color) + (255,)
    return pixel


def grass_blade(x, y, size):
    """Three blades, pale at the tips, clear around them."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    for centre, lean, width in ((0.3, -0.12, 0.09), (0.55, 0.05, 0.11), (0.78, 0.15, 0.08)):
        offset = u - (centre + lean * v)
        if abs(offset) < width * (1 - v):
            shade = 0.55 + 0.45 * v
            return (int(90 * shade), int(200 * shade), int(70 * shade), 255)
    return (0, 0, 0, 0)


def glow(x, y, size):
    """A soft round light: white, its alpha falling from the middle to nothing at the edge."""
    distance = math.hypot((x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5) * 2
    return (255, 255, 255, int(round(255 * max(0.0, 1 - distance) ** 2)))


def main():
    effects = ASSETS / "meshes" / "effects"
    effects.mkdir(parents=True, exist_ok=True)
    # The lantern that the harbour's effects place: a small glowing box.
    (effects / "lantern.mesh.json").write_text(json.dumps(scaled(box(), (0.3, 0.45, 0.3))) + "\n")
    for scene in ("harbour", "isle"):
        folder = ASSETS / "scenes" / "mesh" / scene / "high"
        folder.mkdir(parents=True, exist_ok=True)
        # The quay and the rock carry colliders, whose rays read the mesh.
        (folder / "box.mesh.json").write_text(json.dumps(dict(box(), readable=True)) + "\n")
        (folder / "plane.mesh.json").write_text(json.dumps(plane()) + "\n")
    # The harbour's mooring posts, grass and sky dome come with its first view.
    harbour = ASSETS / "scenes" / "mesh" / "harbour" / "high"
    (harbour / "post.mesh.json").write_text(json.dumps(scaled(box(), (0.25, 1.2, 0.25))) + "\n")
    (harbour / "grass.mesh.json").write_text(json.dumps(blades()) + "\n")
    (harbour / "dome.mesh.json").write_text(json.dumps(dome()) + "\n")
    # A bundle of pictures holds nothing else, so the sky's textures have a folder of their own.
    png(ASSETS / "scenes" / "sky" / "night.png", 256, 128, night_sky(256, 128, 97))
    png(ASSETS / "scenes" / "sky_lod" / "night.png", 32, 16, night_sky(32, 16, 1_000_003))
    # The harbour's props (houses, crates and barrels) are made in Blender by ../art/props.py.
    # Stone and wood, 256 px with their 64 px copies for the first view: a checker of 16 cells, then of 4.
    textures, reduced = ASSETS / "scenes" / "textures", ASSETS / "env_textures_lod1"
    for name, light, dark in (("stone", (170, 165, 150, 255), (110, 105, 100, 255)),
                              ("wood", (160, 112, 70, 255), (105, 70, 45, 255))):
        png(textures / f"{name}.png", 256, 256, checker(light, dark, 16))
        png(reduced / f"{name}.png", 64, 64, checker(light, dark, 16))
    png(textures / "grass.png", 64, 64, lambda x, y: grass_blade(x, y, 64))
    # The halo round the harbour's lanterns.
    png(textures / "glow.png", 64, 64, lambda x, y: glow(x, y, 64))
    png(reduced / "grass.png", 16, 16, lambda x, y: grass_blade(x, y, 16))
    lightmaps = ASSETS / "scenes" / "lightmaps"
    warm, dusk, moon = (255, 224, 170, 255), (60, 70, 110, 255), (150, 170, 220, 255)
    for index in range(2):
        png(lightmaps / f"harbour_{index}.png", 256, 256, checker(warm if index == 0 else moon, dusk, 32))
        png(lightmaps / f"harbour_{index}_lod.png", 64, 64, checker(warm if index == 0 else moon, dusk, 8))
        png(lightmaps / f"harbour_{index}_mask.png", 256, 256, checker((255, 255, 255, 255), (0, 0, 0, 255), 64))
        png(lightmaps / f"harbour_{index}_mask_lod.png", 64, 64, checker((255, 255, 255, 255), (0, 0, 0, 255), 16))
    png(lightmaps / "isle_0.png", 256, 256, checker(moon, (30, 40, 70, 255), 32))
    png(lightmaps / "isle_0_lod.png", 64, 64, checker(moon, (30, 40, 70, 255), 8))
    # The probe: a column of six faces, sky above and sea below.
    face = 16
    png(lightmaps / "harbour_probe.png", face, face * 6,
        lambda x, y: (20, 30, 60, 255) if y // face == 2 else (10, 40, 70, 255) if y // face == 3 else dusk)
    (lightmaps / "harbour_probe.png.json").write_text('{"cubemap": true}\n')
    # The quay's walk grid, 24 by 12 cells: the quay walkable, the houses not.
    houses = [(3, 6), (8, 6), (13, 6), (18, 6)]
    png(HERE / "harbour_walk.png", 24, 12,
        lambda x, y: (0, 0, 0, 255) if any(hx <= x < hx + 3 and hy <= y < hy + 3 for hx, hy in houses)
        else (255, 255, 255, 255))


if __name__ == "__main__":
    main()
