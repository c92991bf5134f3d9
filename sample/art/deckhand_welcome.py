# Adds the deckhand's "welcome" to deckhand.glb: the bow with which it greets the player in the cut-scene that opens
# the harbour, the right arm, with its lantern, swept out ahead to show the quay. It is made from the skeleton that
# the file holds, without Blender: each turn is given about an axis of the figure's own space (glTF's: y up, the
# figure facing +z, +x its left) and written as the local rotation of the bone, its parents standing at rest. Run it
# after deckhand.py, which writes the file anew: python3 sample/art/deckhand_welcome.py
import json
import math
import os
import struct

FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets", "actors", "deckhand",
                    "deckhand.glb")
NAME = "welcome"
FPS = 30
# As long as the cut-scene's caption, on whose track it plays, so that the drawn frames and the bone nodes agree.
LENGTH = 1.6
# (seconds, share of the pose): down by 0.45 s, held while the caption shows, and up again by the end.
ENVELOPE = [(0, 0), (0.45, 1), (1.05, 1), (LENGTH, 0)]
# Bone, axis in the figure's space, degrees at the full pose. Turning about +x leans a bone's top forward; about -x
# swings a hanging arm forward.
TURNS = [
    ("spine", (1, 0, 0), 8),
    ("spine1", (1, 0, 0), 10),
    ("chest", (1, 0, 0), 10),
    ("head", (1, 0, 0), 14),
    ("upper_arm_r", (-1, 0, 0), 75),
    ("upper_arm_r", (0, 0, -1), 20),
    ("forearm_r", (-1, 0, 0), 20),
    ("upper_arm_l", (0, 0, 1), 6),
]

JSON_CHUNK, BIN_CHUNK = 0x4E4F534A, 0x004E4942
FLOAT, SCALAR, VEC4 = 5126, "SCALAR", "VEC4"


def multiply(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def conjugate(q):
    return (-q[0], -q[1], -q[2], q[3])


def rotate(q, v):
    x, y, z, _ = multiply(multiply(q, (v[0], v[1], v[2], 0)), conjugate(q))
    return (x, y, z)


def about(axis, degrees):
    half = math.radians(degrees) / 2
    length = math.sqrt(sum(c * c for c in axis))
    s = math.sin(half) / length
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(half))


def read(path):
    data = open(path, "rb").read()
    magic, version, _ = struct.unpack_from("<III", data, 0)
    if magic != 0x46546C67 or version != 2:
        raise SystemExit(f"{path} is not a glTF 2.0 binary")
    json_length, kind = struct.unpack_from("<II", data, 12)
    assert kind == JSON_CHUNK
    gltf = json.loads(data[20:20 + json_length])
    bin_start = 20 + json_length
    bin_length, kind = struct.unpack_from("<II", data, bin_start)
    assert kind == BIN_CHUNK
    return gltf, bytearray(data[bin_start + 8:bin_start + 8 + bin_length])


def write(path, gltf, blob):
    text = json.dumps(gltf, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    blob = bytes(blob) + b"\0" * (-len(blob) % 4)
    total = 12 + 8 + len(text) + 8 + len(blob)
    with open(path, "wb") as out:
        out.write(struct.pack("<III", 0x46546C67, 2, total))
        out.write(struct.pack("<II", len(text), JSON_CHUNK) + text)
        out.write(struct.pack("<II", len(blob), BIN_CHUNK) + blob)


def add_floats(gltf, blob, values, kind, count):
    """An accessor of floats at the end of the buffer."""
    offset = len(blob) + (-len(blob) % 4)
    blob.extend(b"\0" * (offset - len(blob)))
    blob.extend(struct.pack(f"<{len(values)}f", *values))
    gltf["bufferViews"].append({"buffer": 0, "byteOffset": offset, "byteLength": 4 * len(values)})
    accessor = {"bufferView": len(gltf["bufferViews"]) - 1, "componentType": FLOAT, "count": count, "type": kind}
    if kind == SCALAR:
        accessor["min"], accessor["max"] = [min(values)], [max(values)]
    gltf["accessors"].append(accessor)
    return len(gltf["accessors"]) - 1


def share(time):
    """The envelope's share of the pose at a time, eased at each end of a span."""
    for (t0, v0), (t1, v1) in zip(ENVELOPE, ENVELOPE[1:]):
        if t0 <= time <= t1:
            u = (time - t0) / (t1 - t0)
            return v0 + (v1 - v0) * (0.5 - 0.5 * math.cos(math.pi * u))
    return 0


def main():
    gltf, blob = read(FILE)
    if any(animation["name"] == NAME for animation in gltf["animations"]):
        raise SystemExit(f"{FILE} has its {NAME} already; deckhand.py writes the file anew")
    nodes = gltf["nodes"]
    index = {node.get("name"): i for i, node in enumerate(nodes)}
    parent = {child: i for i, node in enumerate(nodes) for child in node.get("children", [])}

    def rest(i):
        return tuple(nodes[i].get("rotation", (0, 0, 0, 1)))

    def model_rotation(i):
        """The rotation of a node's frame in the figure's space, with everything above it at rest."""
        q = rest(i)
        while i in parent:
            i = parent[i]
            q = multiply(rest(i), q)
        return q

    frames = round(LENGTH * FPS)
    times = [LENGTH * f / frames for f in range(frames + 1)]
    bones = []
    for name, _, _ in TURNS:
        if name not in bones:
            bones.append(name)
    time_accessor = add_floats(gltf, blob, times, SCALAR, len(times))
    animation = {"name": NAME, "channels": [], "samplers": []}
    for name in bones:
        i = index[name]
        above = model_rotation(parent[i])
        values = []
        for time in times:
            q = rest(i)
            for bone, axis, degrees in TURNS:
                if bone != name:
                    continue
                # The axis as the bone's parent sees it, so that the turn comes before the bone's own rest rotation.
                local_axis = rotate(conjugate(above), axis)
                q = multiply(about(local_axis, degrees * share(time)), q)
            values.extend(q)
        animation["samplers"].append({"input": time_accessor, "interpolation": "LINEAR",
                                      "output": add_floats(gltf, blob, values, VEC4, len(times))})
        animation["channels"].append({"sampler": len(animation["samplers"]) - 1,
                                      "target": {"node": i, "path": "rotation"}})
    gltf["animations"].append(animation)
    gltf["buffers"][0]["byteLength"] = len(blob)
    write(FILE, gltf, blob)


if __name__ == "__main__":
    main()
