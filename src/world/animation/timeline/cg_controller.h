#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "host/scene/game_object.h"
#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class PlayableDirector;
}
class RGUIAttachTransform;
class RGUIButton;

/// On the root of a cut-scene template: lets scripts put live actors into the cut-scene in place of its placeholder
/// models, mute tracks, play, stop and skip it, wire its skip and choice ("opera") buttons, and hear when it ends. The
/// cut-scene is the host timeline of the director below the root. When a play ends every added actor gets its
/// normal state back: shown, its attach transform off, its detail levels on.
///
/// A natural end, noticed at the first update after the director stops, and `Skip` call the end callback once;
/// `Stop` never does.
class RGUICGController final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CGController;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUICGControllerComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("skipButton", skinBtnLinkId);
            f.Links("operaButtons", operaBtnLinkIds, fields::Width::Byte);
            f.Links("roleEffects", roleEffctIds, fields::Width::Byte);
        }
        int16_t skinBtnLinkId = -1;
        std::vector<int16_t> operaBtnLinkIds;
        std::vector<int16_t> roleEffctIds;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    /// Puts the actor on the animation tracks of that stream name (and, while the batch renderer draws, on a GPU-skin
    /// replace track of it too). False, with nothing changed, when it binds nothing.
    bool AddActor(host::GameObject* actor, std::string_view trackName);
    /// Every track of the name, at any depth.
    void SetTrackMute(std::string_view trackName, bool isMute);
    void SetPlayEndCallback(std::function<void()> callback) { endCallback = std::move(callback); }
    void Play();
    void Stop();
    void Skip();
    void SetOperaBtnCallback(int index, std::function<void(int)> callback);
    void SetOperaBtnActive(int index, bool isActive);
    host::PlayableDirector* GetPlayableDirector() const;

    int GetOperaButtonCount() const { return static_cast<int>(operaBtns.size()); }
    std::span<const Ref<host::GameObject>> GetAddedActors() const { return newActorList; }

    /// The skip button's scene object, and the buttons and effects themselves; null for one gone.
    struct InspectorInfo {
        host::GameObject* skinBtn = nullptr;
        std::vector<RGUIButton*> operaBtns;
        std::vector<RGUIAttachTransform*> roleEffcts;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    void OnPlayEnd();
    void Clear();
    static void SetLODGroupEnabeld(host::GameObject& object, bool isEnabled);
    void MoveAttachTransform(const RGUINode& from, const RGUINode& to);
    void RetargetRoleEffects(host::GameObject& actor);

    int16_t skinBtnLinkId = 0;
    std::vector<int16_t> operaBtnLinkIds;
    std::vector<int16_t> roleEffctIds;
    Ref<host::PlayableDirector> director;
    std::function<void()> endCallback;
    std::vector<Ref<host::GameObject>> newActorList;
    bool lasIsPlaying = false;
    Handle<RGUIButton> skipBtn;
    std::vector<Handle<RGUIButton>> operaBtns;
    std::vector<int> operaBtnCallbackList;
    std::function<void(double, int)> frameOperaAction;
    std::vector<Ref<host::GameObject>> addClickBtnList;
    std::vector<Handle<RGUIAttachTransform>> roleEffcts;
};
using RGUICGControllerComDataPool = ComDataPool<RGUICGController::Item>;

}  // namespace skiff
