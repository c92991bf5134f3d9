/*
 * Turns the behaviours listed for an animator state into names and serialized fields. Each entry's
 * type is looked up in a table that pairs a name with an instance of WriteBehaviour, whose result
 * is appended to the state.
 */
#include "pack/animation/state_behaviours.h"

#include <algorithm>

#include "gameplay/animation/actor_triggers.h"
#include "gameplay/animation/state_behaviours.h"
#include "host/animation/controller.h"
#include "pack/assets/field_assets.h"

namespace skiff::pack {
namespace {

// Lets the behaviour's own Describe drive the reading: a fresh T names its fields to the archive,
// which draws them from the source. No field list is kept here.
template <class T>
Bytes WriteBehaviour(Package& package, std::string_view bundle, const Source& source) {
    SourceArchive archive(package, bundle, {source});
    T().Describe(archive);
    return archive.Take();
}

struct BehaviourRow {
    std::string_view name;
    Bytes (*write)(Package& package, std::string_view bundle, const Source& source);
};

/// The behaviours that the client registers (`gameplay/host_types.cpp`), by the same names.
constexpr BehaviourRow kBehaviours[] = {
    {Vantrel::AnimatorStateBehaviour::kName, WriteBehaviour<Vantrel::AnimatorStateBehaviour>},
    {Vantrel::AnimatorTimelineBehaviour::kName, WriteBehaviour<Vantrel::AnimatorTimelineBehaviour>},
    {Vantrel::AnimatorResetBehaviour::kName, WriteBehaviour<Vantrel::AnimatorResetBehaviour>},
    {ActorAnimStateMachineBehaviour::kName, WriteBehaviour<ActorAnimStateMachineBehaviour>},
};

}  // namespace

void WriteStateBehaviours(Package& package, std::string_view bundle, const Source& list, host::AnimatorState& state) {
    for (const Source& source : list.Items()) {
        const Source type = source["type"];
        const auto row = std::ranges::find(kBehaviours, type.String(), &BehaviourRow::name);
        if (row == std::end(kBehaviours)) type.Fail("no state behaviour has this name");
        // Name and fields go into two parallel lists, so both must be appended for each entry, in
        // the same order.
        state.behaviours.emplace_back(row->name);
        state.behaviourFields.push_back(row->write(package, bundle, source));
        source.RejectUnreadFields();
    }
}

}  // namespace skiff::pack
