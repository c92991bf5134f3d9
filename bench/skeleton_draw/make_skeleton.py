# Writes the benchmark's skeleton: a sheet of 25 x 20 = 500 vertices over a chain of eight bones, each vertex weighted
# between the two bones nearest it, and two animations that bend the chain two ways. Run from this folder.
import json

COLUMNS, ROWS, BONES = 25, 20, 8
WIDTH, HEIGHT = 400.0, 160.0

bones = [{"name": "root"}]
for b in range(1, BONES):
    bones.append({"name": f"b{b}", "parent": bones[-1]["name"], "x": 0 if b == 1 else WIDTH / (BONES - 1)})

weights, uvs = [], []
for row in range(ROWS):
    for column in range(COLUMNS):
        x = column * WIDTH / (COLUMNS - 1)
        y = row * HEIGHT / (ROWS - 1) - HEIGHT / 2
        along = x / WIDTH * (BONES - 1)
        first = min(int(along), BONES - 2) + 1
        share = along - (first - 1)
        near = []
        for bone, weight in ((first - 1, 1 - share), (first, share)):
            bone = max(bone, 1)
            origin = (bone - 1) * WIDTH / (BONES - 1)
            near.append([bones[bone]["name"], round(x - origin, 3), round(y, 3), round(weight, 4)])
        weights.append(near)
        uvs += [round(column / (COLUMNS - 1), 4), round(1 - row / (ROWS - 1), 4)]

triangles = []
for row in range(ROWS - 1):
    for column in range(COLUMNS - 1):
        a = row * COLUMNS + column
        triangles += [a, a + 1, a + COLUMNS + 1, a + COLUMNS + 1, a + COLUMNS, a]


def bend(name, degrees):
    return {"name": name, "timelines": [
        {"type": "Rotate", "bone": f"b{b}", "frames": [
            {"time": 0, "value": 0}, {"time": 0.5, "value": degrees * (1 if b % 2 else -0.5)}, {"time": 1, "value": 0}]}
        for b in range(1, BONES)]}


skeleton = {
    "defaultMix": 0.5,
    "mixes": [{"from": "flap", "to": "glide", "duration": 1}, {"from": "glide", "to": "flap", "duration": 1}],
    "atlases": [{"material": "bench_page.mat", "texture": "uis/bench_pages/sheet.png", "atlas": "sheet.atlas"}],
    "bones": bones,
    "slots": [{"name": "sheet", "bone": "root", "attachment": "sheet"}],
    "skins": [{"name": "default", "attachments": [
        {"slot": "sheet", "name": "sheet", "type": "Mesh", "weights": weights, "uvs": uvs, "triangles": triangles}]}],
    "animations": [bend("flap", 12), bend("glide", -8)],
}
with open("assets/uis/bench_skeletons/sheet.skeleton.json", "w") as out:
    json.dump(skeleton, out, separators=(",", ":"))
