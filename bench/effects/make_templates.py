#!/usr/bin/env python3
"""Writes the two templates of bench/effects: 100 billboard systems on a 10 x 10 grid 18 units before the camera, half
local and half world, each keeping 50 quads alive (25 a second for 2 s) with colour, size and sheet modules; and 500
long-lived particles of the mesh variant. Run from this folder."""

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


def write(path, name, renderers, children):
    root = {"name": name,
            "MeshAttach": {"meshes": [{"renderer": r, "mesh": "meshes/fx/quad.mesh"} for r in renderers]},
            "MaterialAttach": {"materials": [{"renderer": r, "material": "particle.mat"} for r in renderers]}}
    head = json.dumps(root, separators=(", ", ": "))[:-1]
    lines = [json.dumps(child, separators=(", ", ": ")) for child in children]
    with open(path, "w") as out:
        out.write(head + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n")


systems = [billboard(i) for i in range(100)]
write("assets/uis/particles/billboards.prefab.json", "Billboards", [s["name"] for s in systems], [EYE] + systems)
write("assets/uis/particles/meshes.prefab.json", "Meshes", ["Fx"], [EYE, MESHES])
