#pragma once

#include "gameplay/world/asset_id.h"
#include "host/scene/component.h"

namespace skiff {

/// Names a second, detail scene of an authored scene, and on waking logs whether the host knows it and has it loaded.
/// It loads nothing.
class SceneDetails final : public host::Behaviour {
public:
    /// Asks `IsLoaded` when the reference is not empty; the answer is not used.
    void LoadScene(const Vantrel::AssetID& asset);
    /// Of the component's own scene, by its file name without directories or extension: logs "valid, loaded" as
    /// True or False, and gives the valid flag. The argument is not looked at.
    bool IsLoaded(const Vantrel::AssetID& asset) const;

    Vantrel::AssetID detailScene;
    SKIFF_FIELDS(detailScene);

protected:
    void Awake() override { LoadScene(detailScene); }
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff
