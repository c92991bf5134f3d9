/*
 * Writes the source files of a small game whose settings, assets, view and entry script refer to
 * one another by name. The templates hold "$" where a copy's number goes, and the view's nodes
 * also hold "@" where two stock children go. MakeView fills in the "@" and leaves the "$", which
 * WriteVariedContent fills in as it writes the copies from 0 to kCopyCount - 1. What the copies
 * share is written once, and the fonts reach the package through AddFonts, which is handed to
 * Generate. A name changed in one table has to change wherever another table, the settings or the
 * Lua script uses it.
 */
#include "e2e/varied_content.h"

#include "host/base/text.h"
#include "host/font/bitmap_font.h"
#include "host/font/font.h"
#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

// The bundle numbers here are literal, since no "$" is filled in for this text. The highest is 10,
// in "uis/10_atlas" and "views/10/view.prefab", so kCopyCount has to stay at 11 or more for them
// to name copies that are written. The string that language "en" turns into "Bag" is the one the
// Text and UIAttachName nodes show. The first half of kDistanceFields is searched for in this
// text, so the spelling and spacing of "settings": { must match it exactly, and at least one
// member has to follow that brace because the replacement ends in a comma.
constexpr std::string_view kSettings = R"({
    "containers": {"lzmas/a": ["host/0", "meshes/0"], "lzmas/b": ["host/1", "skins/1"], "lzmas/c": ["host/2", "meshes/2"]},
    "brotli": ["meshes/1", "rguis/rgui_views_1"],
    "resident": {"bundles": ["host/3"], "neverUnload": ["host/4"], "neverDestroy": ["skins/4"], "withAttachments": ["views/4"]},
    "preDownload": [{"entries": [{"name": "host/5"}, {"name": "meshes/5", "level": 3}]}],
    "preLoad": [{"entries": [{"asset": "views/5/view.prefab", "type": "GameObject"}, {"asset": "skins/5/a.png", "type": "Texture"}]}],
    "aliasAtlases": {"Login": {"bundle": "uis/6_atlas", "sprites": {"uis/5_atlas/a": "a"}}},
    "languages": [{"name": "cn"}, {"name": "en", "bundles": {"host/7": "host/8", "skins/7": "skins/8"},
                  "assets": {"uis/9_atlas/a.png": "b.png"}, "strings": {"背包": "Bag"}, "loadingTexts": {"正在请求网络": "Connecting"}}],
    "fullScreenImages": ["skins/9"],
    "packages": {"gamebase": ["uis/9_atlas", "meshes/9"]},
    "audio": {"mixers": {"Effects": 0.5}, "clips": {"audio/click.ogg": {"length": 0.2, "mixer": "Effects"}}},
    "uiLods": {"packs": {"bag": ["uis/10_atlas"]}, "templates": {"views/10/view.prefab": ["bag"]}, "background": ["bag"]},
    "settings": {"isUseRBatch": true, "isUseRBatchDraw": true},
    "lua": {"compress": true, "rename": {"GetBuildVersoin": "a"}}})";

// Here "$" is the number of copies, not the number of one: with 16 the loop runs from 0 to 15.
// Expect raises `pending` while the arguments of a request are still being worked out, so even an
// answer given at once finds its request counted. The callback it returns ignores its first
// argument and takes the second as the asset, which is why OnScripts is called with a 0 before
// isSucc: a false isSucc then lists "scripts" in `failed`. Five requests for each copy and one for
// the scripts make 5 * 16 + 1 = 81. `pending` and `failed` have to stay global to be read from
// outside.
constexpr std::string_view kEntryScript = R"(
    pending, failed = 0, {}
    local function Expect(name, use)
        pending = pending + 1
        return function(_, asset)
            pending = pending - 1
            if not asset then failed[#failed + 1] = name elseif use then use(asset) end
        end
    end
    local function Load(pools, bundle, name, class)
        pools.LoadAsset(bundle, name, typeof(class), Expect(bundle .. "/" .. name), LoadPriority.High)
    end

    local O = OrvelEngine
    local layer = O.GameObject.Find("GameRoot/UILayer").transform
    for i = 0, $ - 1 do
        Load(AssetLoadPools, "host/" .. i, "glass.mat", O.Material)
        Load(AssetLoadPools, "host/" .. i, "grid", O.Font)
        Load(RAssetLoadPools, "skins/" .. i, "a.png", O.Texture)
        Load(RAssetLoadPools, "meshes/" .. i, "skinned.mesh", O.Mesh)
        GameObjects.Create("views/" .. i, "view.prefab", false, Expect("views/" .. i), LoadPriority.High, layer)
    end
    local OnScripts = Expect("scripts", function() for i = 1, 8 do loadfile("script" .. i) end end)
    GameRoot.Instance:DownloadGameLuaBundles(nil, function(isSucc) OnScripts(0, isSucc) end))";

/// The files of one copy, whose number stands in for each "$".
constexpr std::pair<std::string_view, std::string_view> kCopiedFiles[] = {
    {"assets/host/$/glass.material.json",
     R"({"shader": "art/glass.shader", "keywords": ["A"], "properties": {"_Color": "#80c0ff", "_MainTex": "art/glass.png"}})"},
    {"assets/host/$/plain.object.json", R"({"children": [{"name": "A", "children": [{"active": false}]}]})"},
    {"assets/host/$/look.volume.json", R"({"Bloom": {"intensity": 1}, "FXAA": {"isActive": true}})"},
    {"assets/skins/$/a.png.json", R"({"mipmaps": true})"},
    {"assets/uis/$_atlas/a.png.json", R"({"border": [1, 1, 1, 1]})"},
    {"assets/meshes/$/a.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4"},
    {"assets/meshes/$/a.lod1.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nf 1 2 3"},
    {"assets/meshes/$/skinned.mesh.json",
     R"({"positions": [[0, 0, 0], [0, 1, 0], [1, 0, 0]], "triangles": [0, 1, 2], "uv0": [[0, 0], [0, 1], [1, 0]],
         "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1]], "readable": true, "wideIndices": true,
         "bindposes": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]]})"},
    {"assets/anims/$/pulse.anim.json",
     R"({"wrapMode": "PingPong", "curves": [{"path": "A", "component": "Orrin_UI_Image",
         "property": "m_FillAmount", "keys": [[0, 0], [1, 1]]}]})"},
    {"assets/anims/$/sail.controller.json", R"({"parameters": [{"name": "go", "type": "Trigger"}], "layers": [
         {"name": "Base", "states": [{"name": "Pulse", "clip": "anims/$/pulse.anim", "transitions": [
             {"to": "Pulse", "exitTime": 0.5, "conditions": [{"parameter": "go", "mode": "If"}]}]}]}]})"},
    {"assets/meshes/$/rig.mesh.json",
     R"({"positions": [[0, 0, 0], [0, 1, 0], [1, 0, 0]], "triangles": [0, 1, 2], "uv0": [[0, 0], [0, 1], [1, 0]],
         "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1]], "boneWeights": [[1, 0, 0, 0], [0.5, 0.5, 0, 0], [1, 0, 0, 0]],
         "boneIndices": [[0, 0, 0, 0], [1, 0, 0, 0], [0, 0, 0, 0]]})"},
    {"assets/meshes/$/rig.gpuskin.json",
     R"({"mesh": "rig.mesh.json", "bones": [{"name": "root"}, {"name": "hand", "parent": "root", "position": [0, 1, 0]}],
         "clips": {"idle": {"length": 0.1, "loop": true, "bones": {"hand": {"rotation": [[0, 0, 0, 0, 1], [0.1, 0, 0, 0.1, 1]]}}},
                   "wave": {"length": 0.2, "bones": {"root": {"position": [[0, 0, 0, 0], [0.2, 1, 0, 0]]}}}},
         "groups": [["idle"], ["wave"]], "nodes": ["hand"]})"},
    {"assets/cg/$/intro.timeline.json", R"({"tracks": [{"name": "Caption", "type": "RAnimationTrack", "clips": [
         {"duration": 1, "fields": {"bindGoPath": "A", "stateName": "pulse.anim"}}]}, {"name": "Lights", "kind": "Control"}]})"},
    {"assets/skeletons/$/gull.atlas", "a.png\nsize: 4, 4\nbody\n  xy: 0, 0\n  size: 4, 4\n"},
    {"assets/skeletons/$/gull.skeleton.json",
     R"({"defaultMix": 0.1, "mixes": [{"from": "flap", "to": "glide", "duration": 0.2}],
         "atlases": [{"material": "skin$.mat", "texture": "skins/$/a.png", "atlas": "gull.atlas"}],
         "bones": [{"name": "root"}, {"name": "wing", "parent": "root", "x": 10}],
         "slots": [{"name": "body", "bone": "wing", "attachment": "body"}],
         "skins": [{"name": "default", "attachments": [{"slot": "body", "name": "body", "width": 20, "height": 10}]}],
         "animations": [{"name": "flap", "timelines": [{"type": "Rotate", "bone": "wing",
             "frames": [{"time": 0, "value": 0}, {"time": 0.5, "value": 30, "curve": [0.2, 0, 0.8, 1]}]}]},
             {"name": "glide", "duration": 1, "timelines": []}]})"},
    {"materials/skin$.mat.json",
     R"({"shader": "Qel/Unlit", "queue": 3000, "properties": {"_Color": "#ffcc88", "_MainTex": "skins/$/a.png"}})"},
};
// These stand apart from kCopiedFiles because their content is encoded at run time, the same
// picture for each path. Two of them have import settings beside them in kCopiedFiles, under the
// same path with ".json" added; b.png has none.
constexpr std::string_view kCopiedPictures[] = {"assets/skins/$/a.png", "assets/uis/$_atlas/a.png",
                                                "assets/uis/$_atlas/b.png"};

/// Baking them at each packing is slow, so only the games that are about them have them.
constexpr std::pair<std::string_view, std::string_view> kDistanceFields = {
    R"("settings": {)",
    R"("sdfFont": {"characters": "背包", "rareCharacters": "龘"}, "settings": {"isUseSdfText": true, )"};

/// The nodes of the kinds that need fields or company. Every other kind gets a node to itself, with its defaults.
/// "@" stands for `kChildren`.
const std::map<ComType, std::string_view> kNodes = {
    {ComType::NameTable, R"("NameTable": {"entries": {"camera": "/Camera", "light": "/Light"}})"},
    {ComType::MeshAttach,
     R"("MeshAttach": {"meshes": [{"mesh": "meshes/$/a.obj"}]}, "MeshFilter": {}, "MeshRenderer": {},
        "MaterialAttach": {"materials": [{"material": "skin$.mat"}]})"},
    {ComType::Camera, R"("Camera": {}, "active": false)"},
    {ComType::GPUSkinRenderers,
     R"("GPUSkinRenderers": {"bake": "meshes/$/rig", "renderers": ["."], "bones": {"hand": "."}}, "MeshFilter": {},
        "MeshRenderer": {})"},
    {ComType::GPUSkinPlayer,
     R"("GPUSkinPlayer": {"bake": "meshes/$/rig", "renderers": ".", "layers": [{"states": {"Idle": "idle", "Wave": "wave"}}]},
        "GPUSkinRenderers": {"bake": "meshes/$/rig", "renderers": ["."], "bones": {}}, "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::GPUSkinAnimationPlayer,
     R"("GPUSkinAnimationPlayer": {"bake": "meshes/$/rig", "layers": [{"renderers": ["."], "states": ["idle"],
        "bones": {"hand": "."}}]}, "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::Light, R"("Light": {"shadows": "Hard"})"},
    {ComType::LineRenderer,
     R"("LineRenderer": {"positions": [[0, 0, 0], [9, 9, 0], [0, 9, 0]], "numCapVertices": 2, "numCornerVertices": 2},
        "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::SRPTrailRenderer,
     R"("SRPTrailRenderer": {"maxPoints": 12, "lifeTime": 0.5, "widthCurve": {"keys": [{"time": 0, "value": 1},
        {"time": 1, "value": 0}]}, "textureMode": "Tile"}, "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::MulParticleRendererCPU,
     R"("MulParticleRendererCPU": {"main": {"renderMode": "Billboard", "duration": 3, "startColor": [1, 0.5, 0, 1]},
        "shape": {"shape": "Cone", "emitterAngle": 20}, "uvAnimation": {"tiles": [4, 2], "count": 8},
        "bursts": [{"interval": 0.5}, {"emitCount": 3}], "startLife": {"minMaxCurveValue": [0.5, 2]},
        "colorOverLifeTime": {"gradientValue": [[1, 1, 1, 1], [1, 0, 0, 0]]}}, "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::MulMeshRendererCPU,
     R"("MulMeshRendererCPU": {"main": {"simulationSpace": "World", "rateOverTime": 20},
        "sizeOverLifeTime": {"minMaxCurveValueZ": {"curve": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}},
        "startSpeed": {"minMaxCurveValue": [1, 3]}}, "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::ParticleSystem,
     R"("ParticleSystem": {"main": {"startLifetime": [0.5, 1], "startColor": ["#FF0000", "#00FF00"], "randomSeed": 3},
        "emission": {"rateOverTime": 10, "bursts": [{"time": 0.1, "count": [2, 5]}]},
        "sizeOverLifetime": {"size": {"curve": {"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}}},
        "textureSheetAnimation": {"numTilesX": 2, "numTilesY": 2, "timeMode": "FPS"}, "renderer": {"sortingOrder": 2}})"},
    {ComType::MeshParticleRenderer,
     R"("MeshParticleRenderer": {"main": {"duration": 2, "isLoop": true}, "move": {"type": "Curve",
        "curveX": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}, "uvAnimation": {"tiles": [2, 2], "count": 4}},
        "MeshFilter": {}, "MeshRenderer": {})"},
    {ComType::TrailRenderer, R"("TrailRenderer": {"time": 1, "startWidth": 0.3, "alignment": "TransformZ"})"},
    {ComType::EffectControl, R"("EffectControl": {"looping": true, "delay": 0.5, "duration": 2})"},
    {ComType::ProjectileSingle,
     R"("ProjectileSingle": {"speed": 3, "moveYMultiplier": 1, "moveYCurve": {"keys": [{"time": 0, "value": 0},
        {"time": 1, "value": 1}]}, "bundleName": "fx/$", "assetName": "hit.prefab", "delayTriggerTime": 0.2})"},
    {ComType::ShadowProjector,
     R"("Projector": {"orthographic": true, "material": "skin$.mat"},
        "ShadowProjector": {"offset": 3, "shadowCaster": "skin$.mat", "rtDimensionSize": "Percent50"})"},
    {ComType::SRPEffect,
     R"("SRPEffect": {"assetMask": 1, "cullingNear": 5, "renderers": [{"renderer": ".", "size": 2}]}, "MeshFilter": {},
        "MeshRenderer": {"renderingLayerMask": 65})"},
    {ComType::UIEffect,
     R"("UIEffect": {"needOffZTest": true, "orderOffset": 2}, "SRPEffect": {"renderers": [{"renderer": "."}]},
        "MeshFilter": {}, "MeshRenderer": {"sortingOrder": 3})"},
    {ComType::Volume, R"("Volume": {"profile": "host/$/look.asset"})"},
    {ComType::SpriteRenderer, R"("SpriteRenderer": {"sprite": "uis/$_atlas/a.png", "material": "skin$.mat"})"},
    {ComType::Image, R"("Image": {"sprite": "uis/$_atlas/a.png", "type": "Sliced"}, "Mask": {}, "children": [
        {"Image": {"sprite": "uis/$_atlas/b.png", "type": "Tiled"}, "RectTransform": {"sizeDelta": [20, 20]}},
        {"Image": {"sprite": "uis/$_atlas/b.png", "type": "Filled", "fillAmount": 0.6}}])"},
    {ComType::CircleImage, R"("CircleImage": {"sprite": "uis/$_atlas/a.png"})"},
    {ComType::Text, R"("Text": {"text": "背包"})"},
    {ComType::EmojiText,
     R"("EmojiText": {"text": "[still]背包[long]<button><1><line>龘</line></button><flash>[wave]</flash>"})"},
    {ComType::GridLayoutGroup, R"("GridLayoutGroup": {"constraint": "FixedColumnCount"}, "children": [@])"},
    {ComType::DirectionLayoutGroup, R"("DirectionLayoutGroup": {}, "ContentSizeFitter": {}, "children": [@])"},
    {ComType::FlowLayoutGroup2, R"("FlowLayoutGroup2": {"rowPadding": [1, 2]}, "children": [@])"},
    {ComType::CircleLayoutGroup, R"("CircleLayoutGroup": {"radius": 9}, "children": [@])"},
    {ComType::Toggle, R"("Toggle": {"isOn": true, "graphic": "A", "group": "/ToggleGroup"}, "children": [@])"},
    {ComType::Slider, R"("Slider": {"fill": "A", "handle": "B", "value": 0.5}, "children": [@])"},
    {ComType::Scrollbar, R"("Scrollbar": {"handle": "A"}, "children": [@])"},
    {ComType::ScrollRect,
     R"("ScrollRect": {"content": "A", "verticalScrollbar": "/Scrollbar"}, "RectMask2D": {}, "children": [@])"},
    {ComType::RPolygonCollider2D, R"("RPolygonCollider2D": {"points": [[0, 0], [10, 0], [10, 10], [5, 3]]})"},
    {ComType::UIBlockRPolygon, R"("UIBlockRPolygon": {"points": [[0, 0], [10, 0], [0, 10]]})"},
    {ComType::Animator, R"("Animator": {"controller": "anims/$/sail.controller", "overrides": [
         {"clipGuidHash": 5, "length": 2, "wrapMode": 2}]}, "children": [@])"},
    {ComType::Animation, R"("Animation": {"clip": "anims/$/pulse.anim"}, "children": [@])"},
    {ComType::CGAnimationPlayer,
     R"("CGAnimationPlayer": {"clips": [{"clip": "anims/$/pulse.anim"}]}, "children": [@])"},
    {ComType::PlayableDirector,
     R"("PlayableDirector": {"updateMode": "UnscaledGameTime", "wrapMode": "Loop", "initialTime": 0.5})"},
    {ComType::TimelineAssetAttach, R"("TimelineAssetAttach": {"timeline": "cg/$/intro.timeline", "tracks": [
         {"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/$/pulse.anim"}]},
         {"type": "AnimationTrack", "assets": [{"type": "RAnimationClip", "bundle": "anims/$", "name": "pulse.anim"}]}],
         "bindings": ["A"]}, "children": [@])"},
    {ComType::CGController,
     R"("CGController": {"skipButton": "A", "operaButtons": ["A", "B"], "roleEffects": ["B"]}, "children": [@])"},
    {ComType::AnimationAttach, R"("Animation": {}, "AnimationAttach": {"animations": [{"animation": ".",
         "defaultName": "pulse", "clips": [{"clip": "anims/$/pulse.anim", "name": "pulse"}], "renderers": ["A"]}]},
         "children": [@])"},
    {ComType::SkeletonGraphic, R"("SkeletonGraphic": {"skeleton": "skeletons/$/gull.skeleton", "material": "skin$.mat",
         "startingAnimation": "flap", "isSync": true, "zSpacing": 0.5})"},
    {ComType::SkeletonGhostRenderer, R"("SkeletonGhostRenderer": {"fadeSpeed": 4})"},
    {ComType::CameraShake, R"("CameraShake": {"cameras": ["/Camera"], "numberOfShakes": 3, "shakeAmount": [1, 2, 3]})"},
    {ComType::CameraFollow, R"("CameraFollow": {"originAngle": [20, 90], "targetOffset": [0, 1, 0]})"},
    {ComType::Clickable, R"("Clickable": {"owner": "/ClickableObject"})"},
    {ComType::UIFollowTarget, R"("UIFollowTarget": {"canvas": "/"})"},
    {ComType::UIAttachName, R"("UIAttachName": {"target": "/Camera", "parent": "/"}, "Text": {"text": "背包"})"},
    {ComType::AttachTransform, R"("AttachTransform": {"target": "/Light", "offset": [0, 1, 0, 0]})"},
    {ComType::UIFightSceneFollow,
     R"("UIFightSceneFollow": {"target": "/Light", "gameCamera": "/Camera", "canvas": "/"})"},
    {ComType::LookAtConstraint, R"("LookAtConstraint": {"target": "/Light"})"},
    {ComType::LookTarget, R"("LookTarget": {"target": "/Light"})"},
    {ComType::Billboard, R"("Billboard": {"axis": "billboard"})"},
    {ComType::SkinnedMeshRenderer,
     R"("SkinnedMeshRenderer": {"rootBone": ".", "bones": [".", "."], "quality": "Bone2", "center": [0, 1, 0],
        "extent": [1, 1, 1]}, "MeshAttach": {"meshes": [{"mesh": "meshes/$/rig.mesh"}]})"},
    {ComType::ActorAnimController,
     R"("ActorAnimController": {"animator": ".", "overrides": [
         {"clip": "anims/$/pulse.anim", "override": "anims/$/pulse.anim", "length": 2}]},
        "Animator": {"controller": "anims/$/sail.controller"})"},
    {ComType::ChangeSkin, R"("ChangeSkin": {"exposedTransformStrIds": [3], "bones": [".", "/Light"]})"},
    {ComType::AvatarOffset, R"("AvatarOffset": {"position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 2, 1]})"},
    {ComType::Fazhen, R"("Fazhen": {"originalSize": [2, 2], "animator": "/Light"})"},
    {ComType::PreserveAnimatorOnDisable, R"("PreserveAnimatorOnDisable": {})"},
    {ComType::WebGLWXAudioSource,
     R"("WebGLWXAudioSource": {"path": "audio/click", "isLoop": true, "startTime": 2, "endTime": 5})"},
};
// The list has no brackets of its own, as it goes inside the "[@]" of a node. The names count:
// nodes point at "A" and "B" as graphic, fill, handle, content or button, and pulse.anim animates
// the fill amount of the Image at path "A". Without that Image on "A", the curve would have
// nothing to drive.
constexpr std::string_view kChildren = R"({"name": "A", "Image": {}}, {"name": "B", "Image": {}, "LayoutElement": {}})";

// Builds the JSON of one view, with a child node for each component kind that the packer knows as
// a UI kind, in the order of the enum. The "$" marks stay in the result, so that one text serves
// all the copies and each copy's view ends up naming the assets of its own number.
std::string MakeView() {
    std::string children;
    for (int value = 0; value < kComTypeCount; ++value) {
        const auto kind = static_cast<ComType>(value);
        // Enum values without a UI kind get no node. An entry in kNodes for such a kind would be
        // passed over without any message.
        if (!pack::FindUiKind(kind)) continue;
        const auto node = kNodes.find(kind);
        // An entry of kNodes is used as it stands, so it can add further components or plain node
        // fields, such as the "active": false of Camera. A kind without an entry gets only its own
        // name with an empty object, where the doubled braces are Format's way of writing single
        // ones. The entries need no doubling, because they reach Format as arguments and not as
        // the pattern.
        const std::string members =
            node != kNodes.end() ? ReplaceAll(node->second, "@", kChildren) : Format(R"("{0}": {{}})", kind);
        // The node is named after its kind, and paths in kNodes such as "/Camera", "/Light",
        // "/ToggleGroup" and "/Scrollbar" count on that. The comma goes before each node but the
        // first, since JSON allows none after the last. For Camera the added text is {"name":
        // "Camera", "Camera": {}, "active": false}, with a comma in front if other nodes precede
        // it.
        children += Format(R"({0}{{"name": "{1}", {2}}})", children.empty() ? "" : ",", kind, members);
    }
    // The Canvas sits on the root because nodes such as UIFollowTarget and UIFightSceneFollow give
    // "/" as their canvas.
    return Format(R"({{"flags": ["BaseView"], "Canvas": {{}}, "children": [{0}]}})", children);
}

// Adds the font straight to the package, as no source file written here describes it. It goes into
// the same "host/<number>" bundles as the glass material, under the name "grid" that the entry
// script asks for. Another name here would leave those requests without an asset and fill
// `failed`.
void AddFonts(pack::Package& package) {
    // The font has a single glyph, for the letter a. Nothing in it depends on the copy, so all the
    // bundles get equal fonts.
    const host::BitmapFont font = {10, 12, 9, {{U'a', 10, {1, 0, 8, 7}, {0, 0, 1, 1}}}};
    for (int copy = 0; copy < kCopyCount; ++copy)
        package.AddHostAsset(Format("host/{0}", copy), "grid", host::Font::kAssetType.name, font.Write());
}

}  // namespace

// Writes the numbered copies first, then the shared files, the settings and the entry script. The
// flag changes nothing but game.json: the assets, the view and the script are the same with and
// without distance fields.
void WriteVariedContent(Content& content, bool withDistanceFields) {
    // One encoded picture serves wherever 4 by 4 pixels will do. The size is tied to gull.atlas,
    // which declares a page and a region of 4 by 4 for a skin's a.png, so a change of one needs a
    // change of the other.
    const Bytes picture = host::EncodePng(host::Image(4, 4));
    const std::string view = MakeView();
    for (int copy = 0; copy < kCopyCount; ++copy) {
        // Puts the copy's number into both the path and the text: for copy 3,
        // "assets/uis/$_atlas/a.png.json" becomes "assets/uis/3_atlas/a.png.json", and
        // "skins/$/a.png" inside a material becomes "skins/3/a.png". The content of a .png is
        // passed on untouched, because encoded bytes may happen to include the code of "$", and
        // replacing it would corrupt the picture. Import settings end in ".json", so their text
        // does get the number.
        const auto write = [&, number = std::to_string(copy)](std::string_view path, std::string_view text) {
            content.Write(ReplaceAll(path, "$", number),
                          path.ends_with(".png") ? std::string(text) : ReplaceAll(text, "$", number));
        };
        for (const auto& [path, text] : kCopiedFiles) write(path, text);
        for (const std::string_view path : kCopiedPictures) write(path, AsText(picture));
        // This is where the "$" marks that MakeView left are filled in, so view 3 uses meshes/3,
        // anims/3, skin3.mat and so on.
        write("assets/views/$/view.prefab.json", view);
        // The scripts differ in name only, each returning a string of 100 letters. With 16 copies
        // they run from script0 to script15, and the entry script loads 1 to 8 of them, so at
        // least 9 copies are needed for that.
        write("lua/game/script$.lua", "return '" + std::string(100, 'x') + "'");
    }
    // The glass material of each host bundle names art/glass.png as its texture, so the picture is
    // written once, outside the loop.
    content.Write("art/glass.png", AsText(picture)).Write("builtin/icon.png", AsText(picture));
    // A still emoji, a long one, and one of two frames.
    content.Write("emoji/still.png", AsText(picture)).Write("emoji/long.png", AsText(picture));
    // The names still, long and wave are the ones the EmojiText node uses in square brackets. Only
    // the long one has settings beside it.
    content.Write("emoji/long.png.json", R"({"kind": "Long", "cells": 2})");
    // Twice as wide as high: 8 by 4 pixels give two frames of 4 by 4.
    content.Write("emoji/wave.png", AsText(host::EncodePng(host::Image(8, 4))));
    // The glass material depends on these declarations: it sets _Color and _MainTex in place of
    // the defaults given here, and turns on the keyword A. A property or keyword renamed here has
    // to be renamed there too. The fragment stage writes plain white and reads neither property,
    // so the material's values do not show in the colour drawn.
    content.Write("art/glass.shader", R"(
        @shader Glass
        @property _MainTex texture white
        @property _Color color 1 1 1 1
        @keywords A
        @pass Forward
        @vertex
        void main() { gl_Position = aPosition; }
        @fragment
        void main() { fragColor = vec4(1); })");
    // With distance fields, the start of the settings object is swapped for a text that adds the
    // "sdfFont" table before it and "isUseSdfText" as its first member; "isUseRBatch" and the rest
    // follow unchanged. The clip is just the word "click" and not real sound data, while its
    // length of 0.2 is stated in the settings.
    content.Write("audio/click.ogg", "click")
        .Write("game.json", withDistanceFields ? ReplaceAll(kSettings, kDistanceFields.first, kDistanceFields.second)
                                               : std::string(kSettings))
        .Generate(AddFonts);
    // Game::kEntryScript is the path to write to, and the plain kEntryScript is the Lua text
    // above. Taking the loop's limit from kCopyCount keeps the script in step with the files: if
    // the count changes, it still asks for exactly the copies that were written.
    content.Write(Game::kEntryScript, ReplaceAll(kEntryScript, "$", std::to_string(kCopyCount)));
}

}  // namespace skiff::test
