#pragma once

namespace skiff::pack {

class Package;

/// Packs each "<name>.skeleton.json" under "assets/" into a skeleton-data record "<name>.skeleton" of its folder's
/// bundle: the skeleton in the runtime's binary form, its atlases (each with a material of its own, into which the
/// client writes the page texture) and the mix table.
///
///     {"scale": 0.01, "defaultMix": 0.2,
///      "mixes": [{"from": "idle", "to": "flap", "duration": 0.1}],
///      "atlases": [{"material": "gull_page.mat", "texture": "uis/pages/gull.png", "atlas": "gull.atlas"}],
///      "bones": [{"name": "root"}, {"name": "wing", "parent": "root", "x": 10, "rotation": 30}],
///      "slots": [{"name": "wing", "bone": "wing", "attachment": "wing", "color": "#ffffff"}],
///      "skins": [{"name": "default", "attachments": [{"slot": "wing", "name": "wing", "type": "Mesh",
///                 "vertices": [0, 0, 20, 0, 20, 10], "uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2]}]}],
///      "events": [{"name": "beat", "int": 1}],
///      "animations": [{"name": "flap", "timelines": [{"type": "Rotate", "bone": "wing",
///                      "frames": [{"time": 0, "value": 0}, {"time": 0.5, "value": 40, "curve": [0.2, 0, 0.8, 1]}]}]}]}
///
/// An atlas's text file lies beside the source. A weighted mesh gives `weights` instead of `vertices`: for each
/// vertex a list of [bone, x, y, weight]. Timeline values: Rotate `value`, Translate and Scale `x` and `y`, Color
/// `color`, Attachment `name`, DrawOrder `order` (slot names, or none for the set-up order), Event `event`.
void PackSkeletons(Package& package);

}  // namespace skiff::pack
