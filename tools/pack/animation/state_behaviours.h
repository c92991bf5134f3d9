#pragma once

#include <string_view>

namespace skiff::host {
struct AnimatorState;
}

namespace skiff::pack {

class Package;
class Source;

/// The behaviours that a state of a host controller lists under `behaviours`, each an object that names its `type`
/// and gives its fields by name, as the client's behaviour of that name describes them:
///
///     "behaviours": [{"type": "AnimatorTimelineBehaviour",
///                     "timelineEvents": [{"normalizedTime": 0.5, "action": {"eventName": "Step"}}]}]
void WriteStateBehaviours(Package& package, std::string_view bundle, const Source& list, host::AnimatorState& state);

}  // namespace skiff::pack
