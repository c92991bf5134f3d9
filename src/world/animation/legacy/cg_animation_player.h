#pragma once

#include <map>
#include <string>
#include <vector>

#include "object/data/data_pool.h"

namespace skiff {

class RGUIAnimationClipRuntime;
class RGUITargetNodes;

/// Clips named by state that a cut-scene shows, samples at the timeline's time and hides; it has no update of its
/// own. Each state's clip runtime is made once, at its first show, and kept until release.
class RGUICGAnimationPlayer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CGAnimationPlayer;

    struct ClipItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.AssetPath("clip", clipAbNameStrId, clipAssetNameStrId, fields::AssetCheck::Exists);
        }
        int clipAbNameStrId = -1;
        /// Also the state's name.
        int clipAssetNameStrId = -1;
    };
    struct Item {
        static constexpr std::string_view kPoolName = "RGUICGAnimationPlayerComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.List("clips", clips, fields::Width::Byte);
        }
        std::vector<ClipItem> clips;
    };

    void Release() override;
    void ReadInPool(int index) override;

    /// Shows the state at a share of its clip, unless already shown.
    void CGShow(std::string_view stateName, float progress);
    /// Samples the current clip at `t` seconds, wrapped by its length; without one, tries to show the state.
    void CGProgress(std::string_view stateName, float progress, float t);
    /// The nodes keep what was written last.
    void CGHide() { cgEnable = false; }
    void PlayState(std::string_view stateName, float progress);

    bool IsShown() const { return cgEnable; }
    const std::string& GetCurrentState() const { return currentAssetName; }

private:
    struct CGClipItem {
        std::string abName;
        RGUIAnimationClipRuntime* runtimeClip = nullptr;
    };

    RGUIAnimationClipRuntime* PrepareCurrentClip(std::string_view stateName);

    bool cgEnable = false;
    std::map<std::string, CGClipItem, std::less<>> clipDic;
    std::string currentAssetName;
    RGUIAnimationClipRuntime* currClip = nullptr;
    RGUITargetNodes* targetNodes = nullptr;
};
using RGUICGAnimationPlayerComDataPool = ComDataPool<RGUICGAnimationPlayer::Item>;

}  // namespace skiff
