/*
 * Shows layouts in a booted game and answers questions about them by node path or screen position.
 * Templates are defined as source files before the start; the first layout shown boots the game
 * and builds a stage, and the layouts are then instantiated under it. Lookups go through the view
 * shown last, and throw when it lacks what was asked for. Positions are turned into screen points
 * by the base view camera, ready for reading a pixel or casting a ray.
 */
#include "support/game/ui.h"

#include "app/game_root.h"
#include "host/input/event_system.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "object/ui_prefab_pools.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/render_manager.h"
#include "ui/text/fonts/fonts.h"

namespace skiff::test {
namespace {

// Doubled braces come out of Format as single ones; only {0} and {1} are filled in. A 320 by 240
// screen gives a referenceResolution of [320, 240].
constexpr std::string_view kStage =
    R"({{"name": "Stage", "flags": ["BaseView"], "Canvas": {{}}, "GraphicRaycaster": {{}},
    "CanvasScaler": {{"referenceResolution": [{0}, {1}]}}}})";

/// A node that changes during a UI pass, as layouts and masks make it, is drawn by the next.
constexpr int kSettleFrames = 3;

}  // namespace

Ui::Ui(Vector2Int screenSize) : Game(screenSize) {
    // The same size goes to the render manager and to the stage's scaler, so the two agree.
    RGUIRenderManager::referenceResolution = screenSize.ToVector2();
    Define("stage", Format(kStage, screenSize.x, screenSize.y));
}

Ui& Ui::Define(std::string_view name, std::string_view json) {
    Write(Format("builtin/{0}/{1}.prefab.json", kResourceUIDataName, name), json);
    return *this;
}

Ui& Ui::DefineCameraRig(std::string_view fields) {
    Write("game.json", R"({"containers": {"lzmas/initres_brotli": ["looks"]}, "resident": {"bundles": ["looks"]}})");
    Write("assets/looks/glow.volume.json", R"({"Bloom": {"intensity": 1, "threshold": 0.5}})");
    // The fields land directly before "Volume", so a text that is not empty must end with a comma.
    return Define("rig", Format(R"({{"name": "Rig", "active": false, {0}
        "Volume": {{"enabled": false, "profile": "looks/glow.asset"}}, "ReflectionProbe": {{"size": [1, 2, 3]}},
        "UICameraSnapshotK7": {{"gaussianMaxRadius": 8, "iteration": 2, "size": "Percent50"}}}})",
                                fields));
}

void Ui::BuildStage() {
    Boot();
    // The loading view stays up until a script closes it.
    std::vector<RGUICanvas*> bootViews;
    // Collected before the stage exists, so the stage's own canvas is not among those switched
    // off.
    RGUINode::rootNode->GetComsInChildrenNodes(ComType::Canvas, bootViews, false, true, false);
    for (const RGUICanvas* canvas : bootViews) canvas->node->SetGoActive(false);
    stage = Instantiate("stage");
    // A solid black background gives pixels that no node covers a known colour.
    RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::SolidColor);
    RGUICanvas::baseViewCamera->SetBackgroundColor(Color::Black());
}

RGUINode* Ui::Show(std::string_view json) {
    // The game reads its templates as it starts; a layout written after that never reaches it, and "view" would bring
    // up the first layout again in its place. So only the first layout can be shown again, as after a restart.
    if (!shownLayout) {
        shownLayout = json;
        Define("view", json);
    } else if (*shownLayout != json) {
        throw std::runtime_error("the game has started, so it cannot read another layout; define it before the start");
    }
    return ShowDefined("view");
}

RGUINode* Ui::ShowDefined(std::string_view name) {
    // Building the stage boots the game, so every template has to be defined before the first
    // call.
    if (!stage) BuildStage();
    // An earlier view is not destroyed here; the lookups merely turn to the new one.
    view = Instantiate(name, stage.Get());
    BindScriptHelpers();
    Await([] { return !RGUIFonts::IsLoading(); });
    // These frames come after the wait for fonts, so that the layout settles with the fonts at
    // hand.
    StepFrames(kSettleFrames);
    return view.Get();
}

RGUINode* Ui::Instantiate(std::string_view name, RGUINode* parent) {
    host::GameObject* prefab = RGUIPrefabPools::TryGetPrefabIdentifier(kResourceUIBundle, Format("{0}.prefab", name),
                                                                       LoadPriority::LogicSync, true);
    if (!prefab) throw std::runtime_error(Format("there is no template {0}", name));
    // Without a parent the node goes under the UI layer, as the stage does; views are given the
    // stage.
    return RGUIGameObjects::InstantiateNode(
        prefab, parent ? parent->transform : host::GameObject::Find("GameRoot/UILayer")->GetTransform());
}

RGUINode* Ui::Find(std::string_view path) const {
    // Having no view yet and having no such node end in the same exception.
    RGUINode* node = view ? view->FindChildNodeByPath(path) : nullptr;
    if (!node) throw std::runtime_error(Format("the view has no node \"{0}\"", path));
    return node;
}

RGUICom* Ui::GetCom(std::string_view path, ComType kind) const {
    RGUICom* com = Find(path)->GetCom(kind);
    if (!com) throw std::runtime_error(Format("\"{0}\" has no {1}", path, kind));
    return com;
}

Vector2 Ui::PointOf(std::string_view path, Vector2 fraction) const {
    const RGUINode* node = Find(path);
    const Rect rect = node->rectTransform->GetRect();
    // The fraction runs from the rectangle's minimum corner. With a minimum of (-50, -20) and a
    // size of (100, 40), the fraction (0.5, 0.5) gives the local point (0, 0), and (1, 0) gives
    // (50, -20).
    const Vector3 world = node->transform->TransformPoint(Vector3(rect.GetMin() + rect.GetSize() * fraction));
    return RGUICanvas::baseViewCamera->WorldToScreenPoint(world).XY();
}

Vector2 Ui::ToScreen(Vector2 stagePoint) const {
    // The point is in the stage's local space, so (0, 0) is the origin of its transform, not a
    // corner of the screen.
    return RGUICanvas::baseViewCamera->WorldToScreenPoint(stage->transform->TransformPoint(Vector3(stagePoint))).XY();
}

Color32 Ui::ColorAt(Vector2 screenPoint) const {
    // Rounds down to the pixel that contains the point: 10.7 reads pixel 10.
    return ReadPixel(FloorToInt(screenPoint.x), FloorToInt(screenPoint.y));
}

std::string Ui::HitAt(Vector2 screenPoint) const {
    const Ref<host::PointerEvent> pointer = MakeRef<host::PointerEvent>();
    pointer->position = screenPoint;
    std::vector<host::RaycastHit> hits;
    host::EventSystem::RaycastAll(*pointer, hits);
    // Only the first hit counts, in the order the event system lists them; the empty text means
    // that nothing was hit.
    return hits.empty() ? "" : hits.front().gameObject->GetName();
}

}  // namespace skiff::test
