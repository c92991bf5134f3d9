/*
 * Drives players on scene nodes from timeline clips, so that what they show follows the timeline's
 * time instead of a clock of their own. Register hands the host one factory per track kind, and
 * the behaviours built there turn the host's callbacks into calls on a player. Two of the kinds
 * look their player up by path when built; the third finds it from the track's binding when play
 * begins. That third kind also needs assets that come separately, kept here by clip address, so
 * they must be set before the clip starts and forgotten before it dies. A behaviour without a
 * player does nothing.
 */
#include "world/animation/timeline/timeline_tracks.h"

#include <charconv>
#include <unordered_map>

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "host/timeline/director.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "world/animation/gpuskin/anim_state.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/ui_player.h"
#include "world/animation/legacy/cg_animation_player.h"

namespace skiff {
namespace {

using host::PlayableFrame;

// Shared by the loader that sets the assets and the behaviours that read them. The key is the
// clip's address and owns nothing: an entry left behind after its clip is gone could be found by a
// new clip placed at the same address.
struct TracksState {
    std::unordered_map<const host::TimelineClip*, GPUSkinReplaceClipAssets> replaceAssets;
};
TracksState state;

constexpr std::string_view kNoNodeMessage = "TimeLine CG无法获取RGUI节点 GameObject Name : {0}";

/// The node of an object that a clip names, with the miss logged.
RGUINode* NodeOfObject(const host::GameObject* object) {
    // A null object gives null without a log, so the message is kept for an object that exists but
    // has no node.
    if (!object) return nullptr;
    RGUINode* node = RGUINodeTree::GetNodeInGo(object);
    if (!node) Log::Error(kNoNodeMessage, object->GetName());
    return node;
}

// Accepts a null root, since SearchRoot may have none to give. A path that leads nowhere gives
// null too.
host::GameObject* FindBelow(host::Transform* root, std::string_view path) {
    host::Transform* found = root ? root->Find(path) : nullptr;
    return found ? found->GetGameObject() : nullptr;
}

// The clip's share already played, not clamped here: time 1.5 of duration 6 gives 0.25. A clip
// without length gives 0 instead of dividing by zero.
float ProgressOf(const PlayableFrame& frame) {
    return frame.duration > 0 ? static_cast<float>(frame.time / frame.duration) : 0.0f;
}

/// "<width>,<height>"; 0 where a part does not read.
std::array<int, 2> SizeOf(std::string_view text) {
    std::array<int, 2> size{};
    const std::size_t comma = text.find(',');
    const auto read = [](std::string_view part, int& out) {
        // A failed read leaves `out` untouched, so the 0 it began with stands. Blanks are not
        // skipped: "512,256" gives 512 and 256, but "512, 256" gives 512 and 0.
        std::from_chars(part.data(), part.data() + part.size(), out);
    };
    read(text.substr(0, comma), size[0]);
    // Without a comma the whole text was read as the width, and the height stays 0.
    if (comma != std::string_view::npos) read(text.substr(comma + 1), size[1]);
    return size;
}

// Finds its player once, when built, and tests the handle again in each callback because the
// player may be gone by then.
class GPUSkinAnimPlayable final : public host::PlayableBehaviour {
public:
    GPUSkinAnimPlayable(host::PlayableDirector& director, const host::TimelineClip& clip)
        : stateName(clip.GetField("stateName")) {
        const host::GameObject* object =
            FindBelow(director.GetGameObject()->GetTransform(), clip.GetField("bindGoPath"));
        if (const RGUINode* node = NodeOfObject(object)) rguiAnimPlayer = node->GetCom<RGUIGPUSkinAnimationPlayer>();
    }

    void OnBehaviourPlay(const PlayableFrame&) override {
        if (rguiAnimPlayer) rguiAnimPlayer->CGShow();
    }
    void PrepareFrame(const PlayableFrame& frame) override {
        // Progress comes from the frame and is not summed up here, so a jump in the timeline needs
        // no handling of its own.
        if (rguiAnimPlayer) rguiAnimPlayer->CGProgress(stateName, ProgressOf(frame));
    }
    void OnBehaviourPause(const PlayableFrame&) override {
        if (rguiAnimPlayer) rguiAnimPlayer->CGHide();
    }

private:
    std::string stateName;
    Handle<RGUIGPUSkinAnimationPlayer> rguiAnimPlayer;
};

// Keeps a reference to the clip, not a copy, because the clip's address is the key to its assets;
// the clip must outlive this behaviour.
class GPUSkinReplaceAnimPlayable final : public host::PlayableBehaviour {
public:
    explicit GPUSkinReplaceAnimPlayable(const host::TimelineClip& clip)
        : clip(clip),
          boneCount(clip.GetIntField("boneCount")),
          isLooping(clip.GetBoolField("isLooping")),
          frameLength(clip.GetIntField("frameLength")),
          animPosIndex(clip.GetIntField("animPosIndexSimple")),
          texSize(SizeOf(clip.GetField("texSizeSimple"))) {}

    void OnBehaviourPlay(const PlayableFrame& frame) override {
        // Each clip plays on its own track's object, so that two actors of one cut-scene both move.
        const auto* bound = dynamic_cast<const host::GameObject*>(frame.binding);
        if (!bound) {
            // A track may be bound to a component instead of an object; its owner is then taken. A
            // null binding fails both casts and ends quietly at the node test below.
            if (const auto* component = dynamic_cast<const host::Component*>(frame.binding))
                bound = component->GetGameObject();
        }
        const RGUINode* node = NodeOfObject(bound);
        if (!node) return;
        rguiPlayer = node->GetCom<RGUIGPUSkinPlayer>();
        if (!rguiPlayer) return;
        // Looked up at play, not at construction, so assets set after the behaviour was built are
        // still found. With none set, the player is started all the same, with a null texture and
        // clip.
        const GPUSkinReplaceClipAssets* assets = RGUITimelineTracks::FindReplaceAssets(clip);
        GPUSkinMaterialData data;
        data.boneCount = boneCount;
        data.isLooping = isLooping;
        data.frameLength = frameLength;
        data.setStateTime = GPUSkinUtil::Time();
        data.animPosIndex = animPosIndex;
        data.boneTexSize = texSize;
        // The shader reads the bones from a flat texture; a bundle may answer the name with another kind.
        data.boneTex = assets ? dynamic_cast<RTexture2D*>(assets->animTex.Get()) : nullptr;
        data.animMode = GPUSkinAnimMode::SimpleLerp;
        data.timeScale0 = data.timeScale1 = 1;
        rguiPlayer->PlayCG(data, assets ? assets->animClip : nullptr);
    }
    void PrepareFrame(const PlayableFrame& frame) override {
        // A clip without length sends no progress at all, where the other two kinds send 0.
        if (frame.duration > 0 && rguiPlayer) rguiPlayer->SetCGProgress(ProgressOf(frame), frameLength);
    }
    void OnPlayableDestroy(const PlayableFrame&) override {
        // Ended at destroy and not at pause: no pause callback is overridden, so the player is not
        // told to end when the clip merely stops playing.
        if (rguiPlayer) rguiPlayer->CGEnd();
    }

private:
    const host::TimelineClip& clip;
    int boneCount = 0;
    bool isLooping = false;
    int frameLength = 0;
    int animPosIndex = 0;
    std::array<int, 2> texSize{};
    Handle<RGUIGPUSkinPlayer> rguiPlayer;
};

class RAnimationPlayable final : public host::PlayableBehaviour {
public:
    RAnimationPlayable(host::PlayableDirector& director, const host::TimelineClip& clip) {
        host::GameObject* object = FindBelow(SearchRoot(director), clip.GetField("bindGoPath"));
        // Leaves the handle empty, which turns the callbacks below into no-ops.
        if (!object) return;
        stateName = clip.GetField("stateName");
        if (const RGUINode* node = NodeOfObject(object)) rguiAnimPlayer = node->GetCom<RGUICGAnimationPlayer>();
    }

    void OnBehaviourPlay(const PlayableFrame& frame) override {
        // Play can begin in the middle of a clip, so the starting progress goes along: entering at
        // 2 of 8 seconds passes 0.25.
        if (rguiAnimPlayer) rguiAnimPlayer->CGShow(stateName, ProgressOf(frame));
    }
    void PrepareFrame(const PlayableFrame& frame) override {
        if (rguiAnimPlayer) rguiAnimPlayer->CGProgress(stateName, ProgressOf(frame), static_cast<float>(frame.time));
    }
    void OnBehaviourPause(const PlayableFrame&) override {
        if (rguiAnimPlayer) rguiAnimPlayer->CGHide();
    }

private:
    /// The cut-scene's root when the game runs from bundles; the director's parent otherwise.
    static host::Transform* SearchRoot(host::PlayableDirector& director) {
        host::Transform* own = director.GetGameObject()->GetTransform();
        if (SystemInfos::GetIsAssetBundle()) {
            const RGUINode* node = RGUINodeTree::GetNodeInGo(director.GetGameObject());
            RGUICom* controller = node ? node->GetComInParentNodes(ComType::CGController, true, false) : nullptr;
            // Without a controller above the director there is no root, and the clip then finds no
            // player.
            return controller ? controller->node->transform : nullptr;
        }
        return own->GetParent();
    }

    std::string stateName;
    Handle<RGUICGAnimationPlayer> rguiAnimPlayer;
};

}  // namespace

// The factories capture nothing, so registering them again carries no state over from an earlier
// start.
void RGUITimelineTracks::Register() {
    host::TimelineBehaviours::Register(kGPUSkinAnimTrack, [](host::PlayableDirector& director, const host::TrackAsset&,
                                                             const host::TimelineClip& clip) {
        return std::make_unique<GPUSkinAnimPlayable>(director, clip);
    });
    host::TimelineBehaviours::Register(
        kGPUSkinReplaceAnimTrack, [](host::PlayableDirector&, const host::TrackAsset&, const host::TimelineClip& clip) {
            return std::make_unique<GPUSkinReplaceAnimPlayable>(clip);
        });
    host::TimelineBehaviours::Register(kRAnimationTrack, [](host::PlayableDirector& director, const host::TrackAsset&,
                                                            const host::TimelineClip& clip) {
        return std::make_unique<RAnimationPlayable>(director, clip);
    });
}

void RGUITimelineTracks::OnGameStop() {
    // Drops the entries together with the texture references they hold.
    state = {};
}

void RGUITimelineTracks::SetReplaceAssets(const host::TimelineClip& clip, GPUSkinReplaceClipAssets assets) {
    // A second call for the same clip replaces the earlier assets.
    state.replaceAssets[&clip] = std::move(assets);
}

void RGUITimelineTracks::ForgetReplaceAssets(const host::TimelineClip& clip) {
    // Erasing a clip that has no entry is harmless, so a loader need not check first.
    state.replaceAssets.erase(&clip);
}

// The pointer survives later insertions of other clips, as map elements do not move, but not the
// erasing of its own entry or OnGameStop.
const GPUSkinReplaceClipAssets* RGUITimelineTracks::FindReplaceAssets(const host::TimelineClip& clip) {
    const auto found = state.replaceAssets.find(&clip);
    return found == state.replaceAssets.end() ? nullptr : &found->second;
}

}  // namespace skiff
