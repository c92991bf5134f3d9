#pragma once

#include <optional>
#include <string>

#include "object/node.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/kept_values.h"
#include "ui/canvas/render_manager.h"

namespace skiff::test {

/// The real client with a stage for UI: a canvas in front of the UI camera that fills a black screen, with a raycaster
/// and a scaler. One unit is one pixel, and the stage's origin is the middle of the screen.
///
///     Ui ui;
///     ui.Write("assets/uis/icons/…", …);   // whatever the templates need
///     ui.Show(R"({"children": [{"name": "Ok", "Image": {"color": "#ff0000"}, "Button": {}}]})");
///     EXPECT_THAT(ui.ColorAt("Ok"), IsColor(kRed));
///     EXPECT_EQ(ui.Run("Find('Ok', 'Button'):AddClickListener(function() clicked = true end)"), "");
///     Click(ui.PointOf("Ok"));
///     EXPECT_EQ(ui.Eval("clicked"), "true");
///
/// Paths lead from the view, the instance that `Show` made last; the empty path is the view itself. In Lua it is the
/// global `view`; `Find(path)` gives a scene object, and `Find(path, kind)` one of its components.
class Ui : public Game {
public:
    explicit Ui(Vector2Int screenSize = {320, 240});

    /// Adds the template "<name>.prefab" of the bundle `kResourceUIBundle`. Only before the game has started.
    Ui& Define(std::string_view name, std::string_view json);
    /// Defines "rig": an inactive node "Rig" with a switched-off volume whose profile "looks/glow.asset" blooms, a
    /// reflection probe of size (1, 2, 3) and a camera snapshot; and keeps that profile loaded. `fields` are more of
    /// the node's, each followed by a comma.
    Ui& DefineCameraRig(std::string_view fields);
    /// Boots, and shows a template on the stage. It has been laid out and drawn when this returns. It may be shown
    /// again, as after a restart, but another layout throws: the game reads its templates only as it starts.
    RGUINode* Show(std::string_view json);
    /// The same for a defined template, as often as wanted. It boots only if it has to, as after a restart.
    RGUINode* ShowDefined(std::string_view name);
    /// An instance of a defined template, with no frame turned. Without a parent it goes beside the stage.
    RGUINode* Instantiate(std::string_view name, RGUINode* parent = nullptr);

    RGUINode* GetStage() const { return stage.Get(); }
    // These throw when there is no such node or component.
    RGUINode* Find(std::string_view path = {}) const;
    template <class T>
    T* Get(std::string_view path = {}) const {
        return static_cast<T*>(GetCom(path, T::kComType));
    }

    /// Where a point of a node's rect is on the screen: (0, 0) is its lower left corner, and (1, 1) its upper right.
    Vector2 PointOf(std::string_view path, Vector2 fraction = {0.5f, 0.5f}) const;
    /// Where a point of the stage is on the screen.
    Vector2 ToScreen(Vector2 stagePoint) const;
    // Of the last frame drawn; they turn none.
    Color32 ColorAt(Vector2 screenPoint) const;
    Color32 ColorAt(std::string_view path, Vector2 fraction = {0.5f, 0.5f}) const {
        return ColorAt(PointOf(path, fraction));
    }
    /// The name of the topmost node that a pointer would hit there, or the empty text.
    std::string HitAt(Vector2 screenPoint) const;

private:
    void BuildStage();
    void BindScriptHelpers();
    RGUICom* GetCom(std::string_view path, ComType kind) const;

    /// The stage lays out at the screen's size; the next game in the process lays out at its own.
    KeptValues<Vector2> keptResolution{RGUIRenderManager::referenceResolution};
    Handle<RGUINode> stage;
    Handle<RGUINode> view;
    /// The layout that `Show` defined; the game reads no other once it has started.
    std::optional<std::string> shownLayout;
};

}  // namespace skiff::test
