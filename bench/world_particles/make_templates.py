#!/usr/bin/env python3
"""Writes the template and texture of bench/world_particles: 20 CPU emitters on a 5 x 4 grid, 4 units by 3, 18 units
before the camera. Each keeps 500 particles alive (500 a second for 1 s): 0.3 x 0.3 camera-facing quads of a 32 x 32
texture, blended, leaving at 5 units a second upwards within 20 degrees, falling at 9.8, going from opaque yellow to
transparent red and from full size to none. Its output is committed. Run from this folder."""

import json
import math
import sys
from pathlib import Path

# The sample's scenes write pictures the same way.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "sample/scenes"))
from make_scenes import png  # noqa: E402

EYE = {"name": "Eye", "Transform": {"position": [0, 0, -18]},
       "Camera": {"tag": "MainCamera", "clearFlags": "SolidColor", "backgroundColor": "#202020", "cullingMask": 1,
                  "fieldOfView": 60, "depth": -1}}
FADE = {"gradientValue": {"colors": [{"color": [1, 1, 0, 1], "time": 0}, {"color": [1, 0, 0, 1], "time": 1}],
                          "alphas": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}
COLUMNS, ROWS, ACROSS, UP = 5, 4, 4, 3
# The rate emission gives at most one particle a frame, so the 500 a second come as a looping burst of 10 every 20 ms.
BURST_SECONDS, BURST_COUNT = 0.02, 10
SPARK_SIZE = 32


def emitter(index):
    x, y = (index % COLUMNS - (COLUMNS - 1) / 2) * ACROSS, (index // COLUMNS - (ROWS - 1) / 2) * UP
    return {"name": f"Fx{index}", "Transform": {"position": [x, y, 0]},
            "MeshFilter": {}, "MeshRenderer": {}, "MulParticleRendererCPU": {
                "main": {"simulationSpace": "World", "renderMode": "Billboard", "isLoop": True, "rateOverTime": 0,
                         "gravity": 9.8,
                         "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [10, 10, 10]}},
                "shape": {"shape": "Cone", "emitterAngle": 20, "radiusThickness": 1, "arc": 360, "emitterRadius": 0.05},
                "bursts": [{"isLoop": True, "interval": BURST_SECONDS, "emitCount": BURST_COUNT}],
                "startSpeed": {"minMaxCurveValue": 5},
                "startSize": {"minMaxCurveValueZ": 0.3},
                "startLife": {"minMaxCurveValue": 1},
                "sizeOverLifeTime": {"minMaxCurveValueZ": {"curve": [{"time": 0, "value": 1},
                                                                     {"time": 1, "value": 0}]}},
                "colorOverLifeTime": FADE}}


def spark_alpha(x, y, size=SPARK_SIZE):
    """A soft white disc on transparency."""
    d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
    return (255, 255, 255, max(0, min(255, round(255 * (1 - d * d)))))


systems = [emitter(i) for i in range(COLUMNS * ROWS)]
root = {"name": "Emitters",
        "MeshAttach": {"meshes": [{"renderer": s["name"], "mesh": "meshes/fx/quad.mesh"} for s in systems]},
        "MaterialAttach": {"materials": [{"renderer": s["name"], "material": "spark.mat"} for s in systems]}}
lines = [json.dumps(child, separators=(", ", ": ")) for child in [EYE] + systems]
with open("assets/uis/world_particles/emitters.prefab.json", "w") as out:
    out.write(json.dumps(root, separators=(", ", ": "))[:-1] + ', "children": [\n    ' + ",\n    ".join(lines) + "]}\n")
png(Path("assets/textures/spark.png"), SPARK_SIZE, SPARK_SIZE, spark_alpha)
