#!/usr/bin/env python3
"""Writes the templates of bench/effects. Run from this folder.
- billboards: 100 billboard systems on a 10 x 10 grid 18 units before the camera, half local and half world, each
  keeping 50 quads alive (25 a second for 2 s) with colour, size and sheet modules;
- meshes: 500 long-lived particles of the mesh variant;
- trails: 50 trails of 64 points, whose nodes skiff-bench moves in circles;
- coins: 300 mesh-particle renderers that move, turn, scale, recolour and step a 4 x 2 sheet, looping;
- sparks and sparks_plain: a view of 200 effects of three renderers each, and the same view with those 600 renderers
  as plain mesh renderers at fixed orders."""

import json

EYE = {"name": "Eye", "Transform": {"position": [0, 0, -18]},
       "Camera": {"tag": "MainCamera", "clearFlags": "SolidColor", "backgroundColor": "#202020", "cullingMask": 1,
                  "fieldOfView": 60, "depth": -1}}
FADE = {"gradientValue": {"colors": [{"color": [1, 1, 0, 1], "time": 0}, {"color": [1, 0, 0, 1], "time": 1}],
                          "alphas": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}


def billboard(index):
    return {"name": f"Fx{index}", "Transform": {"position": [(index % 10 - 4.5) * 2.2, (index // 10 - 4.5) * 1.4, 0]},
            "MeshFilter": {}, "MeshRenderer": {}, "MulParticleRendererCPU": {
                "main": {"simulationSpace": "Local" if index % 2 == 0 else "World", "renderMode": "Billboard",
                         "rateOverTime": 25, "startColor": [1, 1, 1, 1],
                         "runTimeBounds": {"center": [0, 0, 0], "size": [6, 6, 6]}},
                "shape": {"shape": "Sphere", "emitterRadius": 0.2},
                "startSpeed": {"minMaxCurveValue": [0.2, 0.5]},
                "startSize": {"minMaxCurveValueZ": [0.2, 0.3]},
                "startLife": {"minMaxCurveValue": 2},
                "sizeOverLifeTime": {"minMaxCurveValueZ": {"curve": [{"time": 0, "value": 1},
                                                                     {"time": 1, "value": 0.2}]}},
                "colorOverLifeTime": FADE,
                "uvAnimation": {"tiles": [2, 2], "count": 4, "cycles": 1}}}


MESHES = {"name": "Fx", "MeshFilter": {}, "MeshRenderer": {}, "MulMeshRendererCPU": {
    "main": {"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1],
             "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
    "shape": {"shape": "Box", "scale": [16, 10, 2]},
    "bursts": [{"isLoop": False, "emitCount": 500}], "startSpeed": {"minMaxCurveValue": [0.05, 0.2]},
    "startSize": {"minMaxCurveValueZ": 0.3}, "startLife": {"minMaxCurveValue": 1000}, "colorOverLifeTime": FADE}}


def attachments(renderers, meshed=None):
    meshed = renderers if meshed is None else meshed
    return {"MeshAttach": {"meshes": [{"renderer": r, "mesh": "meshes/fx/quad.mesh"} for r in meshed]},
            "MaterialAttach": {"materials": [{"renderer": r, "material": "particle.mat"} for r in renderers]}}


def trail(index):
    return {"name": f"Flare{index}", "Transform": {"position": [(index % 10 - 4.5) * 2.2, (index // 10 - 2) * 2.5, 0]},
            "MeshFilter": {}, "MeshRenderer": {},
            "SRPTrailRenderer": {"maxPoints": 64, "minDistance": 0.01, "lifeTime": 100, "baseWidth": 0.2}}


def coin(index):
    # A local particle's transform is its record's start pose with the modules' changes.
    return {"name": f"Coin{index}", "MeshFilter": {}, "MeshRenderer": {}, "MeshParticleRenderer": {
                "main": {"duration": 2, "isLoop": True, "isLocal": True, "startTime": index * 0.01,
                         "color": "#FFC040", "startLocalPos": [(index % 20 - 9.5) * 1.1, (index // 20 - 7) * 1.1, 0],
                         "startLocalScale": [0.8, 0.8, 0.8]},
                "move": {"type": "TargetDistance", "moveDistance": [0, 0.5, 0]},
                "rotation": {"type": "TargetEuler", "axesVelocity": [0, 0, 180]},
                "scale": {"type": "TargetScale", "scaleTarget": [1.5, 1.5, 1.5]},
                "colorGradient": {"gradient": {"colors": [{"color": "#FFFFFF", "time": 0},
                                                          {"color": "#40FFFF", "time": 1}]}},
                "uvAnimation": {"tiles": [4, 2], "count": 8, "cycles": 1,
                                "lifeCurve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}},
            # Its own attachments: one list holds at most 255.
            "MeshAttach": {"meshes": [{"mesh": "meshes/fx/quad.mesh"}]},
            "MaterialAttach": {"materials": [{"material": "particle.mat"}]}}


def spark(index, plain):
    bodies = [{"name": f"Body{j}", "Transform": {"position": [j * 4 - 4, 0, 0], "scale": [8, 8, 1]},
               "MeshFilter": {}, "MeshRenderer": {"sortingOrder": j}} for j in range(3)]
    node = {"name": f"Fx{index}",
            "RectTransform": {"anchoredPosition": [(index % 20 - 9.5) * 30, (index // 20 - 4.5) * 30],
                              "sizeDelta": [24, 24]}}
    if plain:
        for body in bodies:
            body["layer"] = "UIEffect1"
            body["MeshRenderer"]["sortingOrder"] += 100
    else:
        node["SRPEffect"] = {"renderers": [{"renderer": b["name"]} for b in bodies]}
        node["UIEffect"] = {}
    node.update(attachments([b["name"] for b in bodies]))
    node["children"] = bodies
    return node


def view(path, plain):
    root = {"name": "SparksPlain" if plain else "Sparks", "flags": ["BaseView"], "Canvas": {},
            "CanvasScaler": {"matchWidthOrHeight": 1}}
    head = json.dumps(root, separators=(", ", ": "))[:-1]
    lines = [json.dumps(spark(i, plain), separators=(", ", ": ")) for i in range(200)]
    with open(path, "w") as out:
        out.write(head + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n")


def write(path, name, renderers, children, meshed=None):
    root = {"name": name}
    root.update(attachments(renderers, meshed))
    head = json.dumps(root, separators=(", ", ": "))[:-1]
    lines = [json.dumps(child, separators=(", ", ": ")) for child in children]
    with open(path, "w") as out:
        out.write(head + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n")


systems = [billboard(i) for i in range(100)]
write("assets/uis/particles/billboards.prefab.json", "Billboards", [s["name"] for s in systems], [EYE] + systems)
write("assets/uis/particles/meshes.prefab.json", "Meshes", ["Fx"], [EYE, MESHES])
flares = [trail(i) for i in range(50)]
write("assets/uis/particles/trails.prefab.json", "Trails", [f["name"] for f in flares], [EYE] + flares, meshed=[])
coins = [coin(i) for i in range(300)]
write("assets/uis/particles/coins.prefab.json", "Coins", [], [EYE] + coins)
view("assets/uis/particles/sparks.prefab.json", False)
view("assets/uis/particles/sparks_plain.prefab.json", True)
