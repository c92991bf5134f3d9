#pragma once

#include <vector>

#include "host/bundle/field_archive.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"

// The framework's shells that keep stored fields, so that templates which set them still load. Nothing reads the
// fields here; a copy takes them as they stand.

namespace skiff::Vantrel {

/// Switches objects by quality level in the framework; here it only keeps its settings.
class QualityControlActive final : public host::Component {
public:
    struct ControlItem {
        Ref<host::GameObject> Target;
        /// One a quality level.
        std::vector<bool> EnabledLevels;
        SKIFF_FIELDS(Target, EnabledLevels);
    };

    void OnQualityLevelChanged(int /*level*/) {}

    std::vector<ControlItem> controls;
    int overrideLevel = -1;
    bool isBestFlagByArt = false;
    SKIFF_FIELDS(controls, overrideLevel, isBestFlagByArt);

    /// The quality listener's entry while it listens; it never does here.
    void* listenNode = nullptr;

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

class LimitSceneEffects final : public host::Component {
public:
    std::vector<Ref<host::GameObject>> effects;
    int curLayer = 0;
    SKIFF_FIELDS(effects, curLayer);

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

class UIPrefabPanel final : public host::Component {
public:
    Ref<host::GameObject> panel;
    SKIFF_FIELDS(panel);

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

class TerrainBillBObjSC final : public host::Component {
public:
    /// The renderer of an object of the template, named by the object's path.
    Ref<host::Renderer> Render;
    Ref<host::Transform> Transf;
    void Describe(host::FieldArchive& archive);

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff::Vantrel
