/*
 * Checks render features from registration to pixels: which registration runs for which camera and
 * pass event, when changes to the list take hold, and what occlusion, fog, blur, projectors and
 * skies leave in the picture. A typical test calls Start, builds a small scene, registers
 * something with Features or Executers, steps frames or shoots an image, and compares traces, draw
 * counts, globals or pixels. The registries, shader globals and draw counters outlive a single
 * call, so several tests measure against a count taken just before and put back what they changed.
 * The tests at the end exercise profile, instancing, lookup and mirror code without calling Start.
 */
#include "core/engine_behaviour.h"
#include "host/scene/layers.h"
#include "render/batch/batch_engine.h"
#include "render/batch/global_buffers.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/features/blur.h"
#include "render/pipeline/features/scene_features.h"
#include "render/pipeline/features/shadow_project_feature.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_target.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/scene/background_dome.h"
#include "render/pipeline/scene/gpu_instances.h"
#include "render/pipeline/scene/reflection_utility.h"
#include "render/pipeline/scene/scene_assets.h"
#include "render/pipeline/scene/toon_cloud.h"
#include "render/pipeline/settings/features_profile.h"
#include "stage.h"
#include "support/own_process.h"

namespace skiff::test {
namespace {

using host::PropertyToId;
using testing::ElementsAre;
using FeaturesTest = Stage;

// Turns each channel c into 1 - c, so red (255, 0, 0) comes out as cyan (0, 255, 255) and the
// black background as white. The tests that write it to art/invert.shader tell a processed picture
// from an untouched one by those two colours.
constexpr std::string_view kInvertShader = R"(
@shader Invert
#include "include/fullscreen.glsl"
@pass Forward
@fragment
void main() { fragColor = 1.0 - texture(_MainTex, uv); }
)";

// Every probe adds its letter to one trace, so the expected strings give both who ran and in which
// order. The first frame also changes the list from inside a callback, and the second shows what
// those changes came to.
TEST_F(FeaturesTest, RunInOrderForTheirCamerasAndDeferChangesToTheFramesEnd) {
    Start();
    AddUICamera();
    std::string trace;
    const auto tracing = [&](char mark) { return [&, mark](PipelineContext&) { trace += mark; }; };
    Probe late(tracing('L')), ui(tracing('U')), added(tracing('A'));
    Probe single(tracing('S'), AttributeFlag::SingleInPassEvent), twin(tracing('T'), AttributeFlag::SingleInPassEvent);
    Probe unlisted(tracing('Q'));
    auto doomed = std::make_unique<Probe>(tracing('D'));
    // Runs first at its event and changes the list while that event is being walked: it takes
    // itself off, registers another probe and destroys the one that comes next. It carries no
    // single flag, so its own run does not use up the turn that S and T, of the same type, compete
    // for.
    Probe once([&](PipelineContext&) {
        trace += 'O';
        Features::Instance().RemoveFeature(&once);
        // The event asked for here comes later in the same frame, yet A is absent from the first
        // trace and appears in the second: a registration made during a frame waits for the next.
        added.Register(PassEvent::AfterRenderingPostProcessing);
        // D stands right behind O in the same event, so the walk would reach it next. No D in
        // either trace shows that a feature destroyed in mid-walk is not called.
        doomed.reset();
    });
    late.Register(PassEvent::BeforeRenderingPostProcessing);
    ui.Register(PassEvent::AfterRenderingTransparents, CameraTagFlag::UICamera);
    // The order here is the order of running within the event. The second entry of single is
    // refused and accounts for the one duplicate message counted below; T is of the same type as S
    // and also single, so it never gets a turn after S.
    for (Probe* probe : {&once, doomed.get(), &single, &twin, &single})
        probe->Register(PassEvent::BeforeRenderingOpaques);
    // Added directly and without the last argument that lets a registration ignore the features
    // profile, so Q shows up in neither trace.
    Features::Instance().AddFeature(&unlisted, CameraTagFlag::MainCamera, PassEvent::BeforeRenderingOpaques);
    EXPECT_EQ(log.Count("不允许重复添加Feature"), 1);
    Features::Instance().AddFeature(nullptr, CameraTagFlag::MainCamera, PassEvent::BeforeRenderingOpaques);
    EXPECT_EQ(log.Count("[Features] AddFeature，feauter is null"), 1);

    StepFrames();
    // The main camera gives O, S and L, then the UI camera gives U. The exchange also empties the
    // trace, so the next comparison holds the second frame alone.
    EXPECT_EQ(std::exchange(trace, {}), "OSLU");
    StepFrames();
    // O and D are gone, S still comes first, and A follows L because its event lies after
    // post-processing begins. U stays last, as its camera draws after the main one.
    EXPECT_EQ(trace, "SLAU");
}

// Drives Features by hand, without frames, through a context whose camera tag, edit-mode flag and
// trigger are changed between calls. The flags returned and the trace have to agree: a
// registration that is not served neither asks for anything nor gets its pass event.
TEST_F(FeaturesTest, ARegistrationServesItsCamerasWhileItsTriggerAndTheQualityProfileLetIt) {
    struct Recorder final : IFeature {
        void Execute(PassEvent, PipelineContext&) override { trace += 'P'; }
        // Writes the number of the step, so a trace such as "02P" reads as step 0, step 2 and then
        // the pass event.
        void Execute(ProcessStep step, PipelineContext&) override { trace += std::to_string(ToUnderlying(step)); }
        AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::DepthMap; }
        std::string trace;
    } gated, unprofiled;
    // Stands for a condition outside the feature, closed at first, so that one registration can be
    // seen both shut and open.
    struct Gate final : IFeatureTrigger {
        bool OnCheckTrigger(PipelineContext&) override { return isOpen; }
        bool isOpen = false;
    } gate;
    Start();
    Features& features = Features::Instance();
    // The three last arguments serve edit-mode cameras too, attach the trigger and ignore the
    // quality profile. The second registration leaves them at their defaults and so depends on the
    // profile.
    features.AddFeature(&gated, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques, true, &gate, true);
    features.AddFeature(&unprofiled, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques);
    PipelineContext context(*asset);
    // With no profile in the context nothing can vouch for the second recorder, which is why its
    // trace has to be empty at the end.
    context.srpFeaturesSettings = nullptr;
    // The string is a copy of its own, because the camera is retagged several times before the tag
    // is put back on the last line.
    const std::string tag(camera->GetTag());
    // Plays one camera's share of a frame: tag the camera, hand it to the context, ask for the
    // needs, then run two process steps and one pass event. The parameter hides the saved tag
    // outside, so the original is not lost.
    const auto runFor = [&](std::string_view tag, bool isEditModeCamera) {
        camera->SetTag(tag);
        context.SetCamera(*camera);
        context.isEditModeCamera = isEditModeCamera;
        const AttributeFlag flags = features.GetAttributeFlag(context);
        for (const ProcessStep step : {ProcessStep::MonitorRenderBegin, ProcessStep::CamerRender})
            features.Execute(step, context);
        features.Execute(PassEvent::AfterRenderingOpaques, context);
        return flags;
    };

    EXPECT_EQ(runFor("MainCamera", false), AttributeFlag{}) << "a closed trigger needs nothing";
    // Step 0 arrives although the gate is shut, while step 2, which belongs to a camera, and the
    // pass event are held back.
    EXPECT_EQ(std::exchange(gated.trace, {}), "0") << "but the frame's own steps still reach it";
    gate.isOpen = true;
    EXPECT_EQ(runFor("MainCamera", false), AttributeFlag::DepthMap);
    EXPECT_EQ(std::exchange(gated.trace, {}), "02P");
    EXPECT_EQ(runFor("Untagged", true), AttributeFlag::DepthMap) << "it also serves edit-mode cameras";
    EXPECT_EQ(std::exchange(gated.trace, {}), "02P");
    // The gate is open, but the registration names the main camera and this is not an edit-mode
    // camera either, so only step 0 gets through once more.
    EXPECT_EQ(runFor("UICamera", false), AttributeFlag{});
    EXPECT_EQ(gated.trace, "0");
    EXPECT_EQ(unprofiled.trace, "") << "without a features profile, only what ignores it runs";
    // The list works with the addresses of these locals, so they are taken off before they go out
    // of scope.
    features.RemoveFeature(&gated);
    features.RemoveFeature(&unprofiled);
    camera->SetTag(tag);
}

// Collecting the needs is a walk over the registrations just as running an event is, so a list
// that grew in the middle of it could pull the items from under the loop. The feature registers
// another one at exactly that moment.
TEST_F(FeaturesTest, AFeatureThatRegistersAnotherWhileItsNeedsAreAskedWaitsForTheFramesEnd) {
    Probe added([](PipelineContext&) {});
    struct Asking final : IFeature {
        explicit Asking(Probe& added) : added(added) {}
        void Execute(PassEvent, PipelineContext&) override {}
        AttributeFlag GetAttributeFlag(PipelineContext&) override {
            // The exchange returns the old value and sets the flag, so only the first question
            // registers the probe. A later question would otherwise attempt a duplicate
            // registration.
            if (!std::exchange(isAsked, true)) added.Register(PassEvent::AfterRenderingOpaques);
            return {};
        }
        Probe& added;
        bool isAsked = false;
    } asking(added);
    Start();
    const std::string tag(camera->GetTag());
    // The feature is registered for the main camera alone. Under another tag it would not be asked
    // for its needs, and nothing would be registered.
    camera->SetTag("MainCamera");
    PipelineContext context(*asset);
    context.SetCamera(*camera);
    Features& features = Features::Instance();
    features.AddFeature(&asking, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques, false, nullptr, true);
    // Taken after the feature itself was added, and compared only by difference, so whatever else
    // is on the list does not matter.
    const std::size_t registered = features.GetFeatureItems().size();

    features.GetAttributeFlag(context);
    EXPECT_EQ(features.GetFeatureItems().size(), registered) << "the list is not changed while it is walked";
    // The end of the monitor's rendering is the point at which waiting registrations join the
    // list. No frame is stepped here, so the step is sent by hand.
    features.Execute(ProcessStep::MonitorRenderEnd, context);
    EXPECT_EQ(features.GetFeatureItems().size(), registered + 1);
    features.RemoveFeature(&asking);
    features.RemoveFeature(&added);
    camera->SetTag(tag);
}

// A feature may run another pass event from inside its own. The inner call sees which single types have run and
// forgets them all when it ends, and what the outer feature registers afterwards still waits for the frame's end.
TEST_F(FeaturesTest, APassEventRunFromInsideAFeatureSharesItsSingleTurnsAndKeepsTheListSteady) {
    // The three registered probes share one type and are all single in a pass event, so the set of
    // turns already taken decides which of them run.
    Start();
    const std::string tag(camera->GetTag());
    camera->SetTag("MainCamera");
    PipelineContext context(*asset);
    context.SetCamera(*camera);
    Features& features = Features::Instance();
    std::string trace;
    Probe late([&](PipelineContext&) { trace += 'L'; });
    Probe inner([&](PipelineContext&) { trace += 'I'; }, AttributeFlag::SingleInPassEvent);
    Probe next([&](PipelineContext&) { trace += 'N'; }, AttributeFlag::SingleInPassEvent);
    Probe outer(
        [&](PipelineContext& context) {
            trace += 'O';
            features.Execute(PassEvent::BeforeRenderingTransparents, context);
            // Made after the inner call has returned but while the outer walk is still under way.
            // If the end of the inner call lifted the deferral, the list would grow under the
            // outer loop, and the size check below would see it.
            late.Register(PassEvent::AfterRenderingOpaques);
        },
        AttributeFlag::SingleInPassEvent);
    outer.Register(PassEvent::AfterRenderingOpaques);
    next.Register(PassEvent::AfterRenderingOpaques);
    inner.Register(PassEvent::BeforeRenderingTransparents);
    // Counts outer, next and inner along with anything already there. The late probe is not among
    // them, as it registers itself only from within the event.
    const std::size_t registered = features.GetFeatureItems().size();

    features.Execute(PassEvent::AfterRenderingOpaques, context);
    EXPECT_EQ(trace, "ON") << "the inner call skips a type that had its turn, then forgets the turns taken";
    EXPECT_EQ(features.GetFeatureItems().size(), registered);
    features.Execute(ProcessStep::MonitorRenderEnd, context);
    EXPECT_EQ(features.GetFeatureItems().size(), registered + 1);
    for (Probe* probe : {&outer, &next, &inner, &late}) features.RemoveFeature(probe);
    camera->SetTag(tag);
}

// Records each step as a digit and, at the step where a camera renders, the needs of that camera
// beside the needs of those still to come. Two cameras with different needs make the two halves
// distinguishable.
TEST_F(FeaturesTest, ExecutersHearEveryStepWithTheNeedsOfLaterCameras) {
    struct Listener final : IExecute {
        void Execute(ProcessStep step, PipelineContext& context) override {
            steps += std::to_string(ToUnderlying(step));
            if (step == ProcessStep::CamerRender)
                flags.push_back({context.curCameraAtrributeFlag, context.nextCamerasAttributeFlag});
        }
        std::string steps;
        std::vector<std::pair<AttributeFlag, AttributeFlag>> flags;
    } listener;
    Start();
    // The camera with -1 draws before the stage's own, and its tag keeps the water feature,
    // registered for the main camera, away from it. It therefore needs nothing itself but has a
    // needy camera after it.
    AddCamera("Untagged", -1);
    auto* water = camera->GetGameObject()->AddComponent<WaterToolFeature>();
    Features::Instance().AddFeature(water, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques);
    Executers::Instance().AddExecuter(&listener, false);
    StepFrames();
    // Taking the asset away disposes of the pipeline and yields the last digit, 5. The listener
    // has to be still registered at that moment, so it is removed only afterwards.
    host::Rendering::SetPipelineAsset(nullptr);
    Executers::Instance().RemoveExectuter(&listener);

    constexpr auto kWater = AttributeFlag::DepthMap | AttributeFlag::SingleInPassEvent | AttributeFlag::Intermediate;
    // One 0 for the start of the frame, 123 for each of the two cameras, 4 for the end of the
    // frame and 5 for the disposal.
    EXPECT_EQ(listener.steps, "012312345");
    // The first camera sees no needs of its own and the water's ahead. The second sees the water's
    // as its own and nothing after it.
    EXPECT_THAT(listener.flags, ElementsAre(std::pair(AttributeFlag{}, kWater), std::pair(kWater, AttributeFlag{})));
}

// Sends all six steps once for an edit-mode camera and once for an ordinary one, to one executer
// that asked for edit-mode begin and end steps and one that did not.
TEST_F(FeaturesTest, AnEditModeCameraBeginsAndEndsOnlyForExecutersThatAskedForIt) {
    struct Listener final : IExecute {
        void Execute(ProcessStep step, PipelineContext&) override { steps += std::to_string(ToUnderlying(step)); }
        std::string steps;
    } plain, editing;
    Start();
    Executers::Instance().AddExecuter(&plain, false);
    Executers::Instance().AddExecuter(&editing, true);
    // A second registration is refused, and changes neither the flag nor the number of calls.
    Executers::Instance().AddExecuter(&plain, true);
    EXPECT_EQ(log.Count("[Executers] AddExecuter，不允许重复添加Executer"), 1);
    PipelineContext context(*asset);
    // The edit-mode round comes first, so the shortened part of the plain trace is at its front.
    for (const bool isEditModeCamera : {true, false}) {
        context.isEditModeCamera = isEditModeCamera;
        for (const ProcessStep step :
             {ProcessStep::MonitorRenderBegin, ProcessStep::CameraRenderBegin, ProcessStep::CamerRender,
              ProcessStep::CamerRenderEnd, ProcessStep::MonitorRenderEnd, ProcessStep::PipelineDispose})
            Executers::Instance().Execute(step, context);
    }
    // Removing one that is gone already leaves the others.
    Executers::Instance().RemoveExectuter(&plain);
    Executers::Instance().RemoveExectuter(&plain);
    // Sent after the plain executer was removed, twice, so that only the other one gains a final
    // 2.
    Executers::Instance().Execute(ProcessStep::CamerRender, context);
    Executers::Instance().RemoveExectuter(&editing);
    // The edit-mode round gives 0245, without the camera's begin (1) and end (3), and the ordinary
    // round gives 012345. Had the refused registration counted, 1 and 3 would be in the first part
    // or digits would be doubled.
    EXPECT_EQ(plain.steps, "0245012345");
    EXPECT_EQ(editing.steps, "0123450123452");
}

// The context keeps a material for each shader it was asked about. The test holds references of
// its own, which read as null once the object behind them is destroyed, and so can observe the
// disposal.
TEST_F(FeaturesTest, TheContextMakesOneMaterialPerShaderAndDestroysThemAtDisposal) {
    Start();
    PipelineContext context(*asset);
    const Ref<host::Shader>& blit = context.resources.builtinShaders.blit;
    const Ref<host::Shader>& finalBlit = context.resources.builtinShaders.finalBlit;
    // The rest would be meaningless with a missing shader, since asking for the material of a null
    // shader just returns null.
    ASSERT_TRUE(blit && finalBlit);
    const Ref<host::Material> first = context.TryGetSharedMaterial(blit);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetShader(), blit.Get());
    EXPECT_EQ(context.TryGetSharedMaterial(blit), first.Get());
    const Ref<host::Material> other = context.TryGetSharedMaterial(finalBlit);
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_EQ(context.TryGetSharedMaterial(nullptr), nullptr);

    context.OnPipelineDispose();
    EXPECT_FALSE(first);
    EXPECT_FALSE(other);
    // After disposal the same shader has to give a new material. A context that destroyed its
    // materials but still remembered them would hand out a dead one.
    EXPECT_NE(context.TryGetSharedMaterial(blit), nullptr);
    // Destroys the material that the line above has just made.
    context.OnPipelineDispose();
}

// The floor's top lies at y = 0 and the front face of the block at z = 0, so the two meet in a
// crease along z = 0. One pixel is sampled 0.15 in front of the crease and one 3 units away on the
// open floor, each with and without the effect.
TEST_F(FeaturesTest, AmbientOcclusionDarkensACorner) {
    Start(R"({"renderFeatures": [{"type": "SSAO", "passEvent": "BeforeRenderingOpaques", "useSSAO": true,
                                  "intensity": 1.5, "samleRadius": 1.2, "sampleCount": 16}]})");
    LookDown({2, 5, -7});
    AddBox(Paint("Qel/Lit"), {0, -0.5f, 0}, {30, 1, 30});
    AddBox(Paint("Qel/Lit"), {0, 1.5f, 1.5f}, {5, 3, 3});
    const host::Image shaded = Shoot("ssao");
    // Switches the effect off on the live feature, so both images share the same scene and camera
    // and differ in nothing else.
    static_cast<SSAO&>(*asset->renderFeatures[0]).useSSAO = false;
    const host::Image plain = Shoot();
    // Requires the crease to be more than 25 levels darker, so rounding or a faint tint cannot
    // satisfy it. The open floor has to keep its colour, which rules out an effect that darkens
    // everything.
    EXPECT_LT(PixelAt(shaded, {0, 0, -0.15f}).r, PixelAt(plain, {0, 0, -0.15f}).r - 25);
    EXPECT_THAT(PixelAt(shaded, {0, 0, -3}), IsColor(PixelAt(plain, {0, 0, -3})));
}

TEST_F(FeaturesTest, AmbientOcclusionWithoutItsMaterialOnlySwitchesTheKeywordOff) {
    Start(R"({"renderFeatures": [{"type": "SSAO", "passEvent": "BeforeRenderingOpaques", "useSSAO": true}]})");
    // Taken away after the start but before a frame is drawn, so the feature is switched on and
    // listed, yet has nothing to draw with.
    asset->builtinResources.featureMaterials.ssao = nullptr;
    AddBox(Unlit(kRed), {});
    // Turned on by hand first. Otherwise the keyword might be off simply because nothing had ever
    // switched it on.
    host::ShaderGlobals::Get().EnableKeyword("_SCREEN_SPACE_OCCLUSION");
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor(kRed));
    EXPECT_FALSE(host::ShaderGlobals::Get().IsKeywordEnabled("_SCREEN_SPACE_OCCLUSION"));
}

// The occlusion's own passes run before the keyword that they feed is switched on, so none of them sees it.
TEST_F(FeaturesTest, AmbientOcclusionSwitchesItsKeywordOnOnlyAfterItsPasses) {
    std::string keyed = R"(
@shader Keyed
#include "include/fullscreen.glsl"
#ifdef _SCREEN_SPACE_OCCLUSION
#define KEYED vec4(1.0, 0.0, 0.0, 1.0)
#else
#define KEYED vec4(0.0, 1.0, 0.0, 1.0)
#endif
)";
    // Adds passes P0 to P3, each built for both states of the keyword. The doubled braces come out
    // of Format as single ones, and {0} becomes the pass number.
    for (int pass = 0; pass < 4; ++pass)
        keyed += Format(
            "@pass P{0}\n@keywords _SCREEN_SPACE_OCCLUSION\n@fragment\nvoid main() {{ fragColor = KEYED; }}\n", pass);
    content.Write("art/keyed.shader", keyed);
    // The second feature is listed only to have its material loaded from the shader just written.
    // The material is then handed to the occlusion, and the feature is dropped so that it draws
    // nothing of its own.
    Start(R"({"renderFeatures": [{"type": "SSAO", "passEvent": "BeforeRenderingOpaques", "useSSAO": true},
                                 {"type": "ScriptableRenderFeature", "material": {"shader": "art/keyed.shader"}}]})");
    asset->builtinResources.featureMaterials.ssao =
        static_cast<ScriptableRenderFeature&>(*asset->renderFeatures[1]).material;
    asset->renderFeatures.pop_back();
    // Starts from a known state. A keyword left on from elsewhere would turn the passes red for a
    // reason that has nothing to do with their order.
    host::ShaderGlobals::Get().DisableKeyword("_SCREEN_SPACE_OCCLUSION");
    std::optional<Color32> occlusion;
    bool isKeywordOn = false;
    // Looks after the opaque objects, when the occlusion has finished: the texture shows what the
    // passes saw, and the keyword should be on by now. Both have to be read inside the frame.
    Probe reader([&](PipelineContext&) {
        host::Texture* texture = host::ShaderGlobals::Get().GetTexture(PropertyToId("_ScreenSpaceOcclusionTexture"));
        occlusion = ReadPixel(1, 1, static_cast<host::RenderTexture*>(texture));
        isKeywordOn = host::ShaderGlobals::Get().IsKeywordEnabled("_SCREEN_SPACE_OCCLUSION");
    });
    reader.Register(PassEvent::AfterRenderingOpaques);
    Shoot();
    // Empty if the reader never ran, in which case the colour below would say nothing.
    ASSERT_TRUE(occlusion);
    EXPECT_THAT(*occlusion, IsColor(kGreen));
    EXPECT_TRUE(isKeywordOn);
}

// Four features act on one frame: a green redraw of the right box, an inversion of the picture, a
// redraw into _Objects and an inverted copy in _Negative. The expected colours come out only if
// each one starts from what those before it left.
TEST_F(FeaturesTest, ListedFeaturesProcessThePictureAndRedrawObjects) {
    content.Write("art/invert.shader", kInvertShader);
    Start(R"({"renderFeatures": [
        {"type": "ScriptableRenderObjects", "renderingLayerMask": "Reflection", "overrideOpaqueMaterial":
            {"shader": "builtin/shaders/unlit.shader", "properties": {"_Color": "#00ff00"}}},
        {"type": "ScriptableRenderFeature", "renderType": "ProcessIRT", "material": {"shader": "art/invert.shader"}},
        {"type": "ScriptableRenderObjects", "isRenderToRT": true, "renderTextureName": "_Objects", "cmdName": "Copy"},
        {"type": "ScriptableRenderFeature", "renderTextureName": "_Negative", "material": {"shader": "art/invert.shader"},
         "colorRtForamt": "ARGBHalf"}
    ]})");
    AddBox(Unlit(kRed), {-2, 0, 0});
    // The box wears the Reflection layer alone, so the first feature picks it and leaves the left
    // box red. It also keeps the box out of _Objects, whose feature does not name that layer.
    AddBox(Unlit(kRed), {2, 0, 0})->renderingLayerMask = ToUnderlying(RenderingLayerMask::Reflection);
    // Lies farther along z than the left box and is three times as high. It is covered where the
    // two overlap and visible above, provided the depth survived the inversion.
    AddUIBox(kBlue, {-2, 0, 5}, {1, 3, 1})->GetGameObject()->SetLayer(0);
    std::vector<Color32> seen;
    Probe reader([&](PipelineContext&) {
        for (const char* name : {"_Objects", "_Negative"}) {
            host::Texture* texture = host::ShaderGlobals::Get().GetTexture(PropertyToId(name));
            // At 16 pixels to a unit and with the centre at 64, pixel 96 is x = 2, the middle of
            // the right box.
            seen.push_back(ReadPixel(96, 64, static_cast<host::RenderTexture*>(texture)));
        }
    });
    reader.Register(PassEvent::AfterRenderingTransparents);

    const host::Image image = Shoot();
    // Red was first redrawn as green, and the inversion then turned green into magenta.
    EXPECT_THAT(PixelAt(image, {2, 0, 0}), IsColor(kMagenta));
    EXPECT_THAT(PixelAt(image, {-2, 0, 0}), IsColor({0, 255, 255})) << "later draws still test against the depth";
    EXPECT_THAT(PixelAt(image, {-2, 1, 0}), IsColor(kBlue));
    // _Objects is black because the box there was not drawn into it. _Negative is the magenta
    // picture inverted once more, which is green.
    EXPECT_THAT(seen, ElementsAre(IsColor(kBlack), IsColor(kGreen)));
}

// The override material draws the pass of the name given, and every pass of it for no name, while the renderers are
// still picked by their "Forward" pass.
TEST_F(FeaturesTest, AnOverrideMaterialDrawsItsNamedPassOrEveryPassWithoutAName) {
    // The passes paint different colours over the same surface, green first and blue second, so
    // the colour left on the box tells whether the second one was drawn.
    content.Write("art/two.shader", R"(
@shader TwoPasses
#include "include/surface.glsl"
@pass Forward
@vertex
void main() { PlaceSurface(); }
@fragment
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
@pass Other
@vertex
void main() { PlaceSurface(); }
@fragment
void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0); }
)");
    Start(R"({"renderFeatures": [{"type": "ScriptableRenderObjects", "renderingLayerMask": "Reflection",
                                  "overrideOpaqueMaterial": {"shader": "art/two.shader"}}]})");
    AddBox(Unlit(kRed), {})->renderingLayerMask = ToUnderlying(RenderingLayerMask::Reflection);
    // Without a name in the JSON, the feature's own default applies and only the green pass is
    // drawn.
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor(kGreen));
    auto& objects = static_cast<ScriptableRenderObjects&>(*asset->renderFeatures[0]);
    objects.overrideOpaquePassName.clear();
    // The name was changed on a feature that has already drawn, so it is marked for the change to
    // be taken up. With both passes drawn, the blue one ends on top.
    objects.isDirty = true;
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor(kBlue));
}

// Before the camera has bound its picture there is nothing to process, and the frame goes on as if it were not there.
TEST_F(FeaturesTest, APictureProcessedBeforeTheCameraHasOneIsLeftAlone) {
    content.Write("art/invert.shader", kInvertShader);
    Start(R"({"renderFeatures": [{"type": "ScriptableRenderFeature", "renderType": "ProcessIRT",
                                  "passEvent": "BeforeEarlyDrawPass", "material": {"shader": "art/invert.shader"}}]})");
    AddBox(Unlit(kRed), {});
    const host::Image image = Shoot();
    // A unit box covers 16 by 16 pixels, which is 256, and everything else is the black
    // background. Had the picture been processed, cyan on white would stand here.
    EXPECT_EQ(CountPixels(image, kRed), 256);
    EXPECT_EQ(CountPixels(image, kBlack), kSide * kSide - 256);
}

// A camera that draws into the override picture has that picture processed, and shown.
TEST_F(FeaturesTest, APictureProcessedOnTheOverrideTargetStartsFromIt) {
    content.Write("art/invert.shader", kInvertShader);
    Start(R"({"renderFeatures": [{"type": "ScriptableRenderFeature", "renderType": "ProcessIRT",
                                  "material": {"shader": "art/invert.shader"}}]})");
    // The frame before draws no box, so that a picture kept from it cannot pass for this one.
    Shoot();
    AddBox(Unlit(kRed), {});
    // Draws nothing. It is registered only for its flag, which makes the camera use the override
    // picture as its target.
    Probe overriding([](PipelineContext&) {}, AttributeFlag::OverrideIntermediate);
    overriding.Register(PassEvent::AfterRenderingOpaques);
    const Ref<RRenderTexture> picture = RenderTextures::GetTemporary(kSide, kSide, 24);
    RenderTarget::Instance()->SetOverrideIntermediate(picture.Get());
    const host::Image image = Shoot();
    // The render target lets go of the picture before it is released, so it never points at a
    // texture that has gone back to the pool.
    RenderTarget::Instance()->SetOverrideIntermediate(nullptr);
    RenderTextures::ReleaseTemporary(picture.Get());
    // Cyan on white means that the box of this very frame was drawn into the override picture,
    // inverted once and shown.
    EXPECT_EQ(CountPixels(image, {0, 255, 255}), 256);
    EXPECT_EQ(CountPixels(image, kWhite), kSide * kSide - 256);
}

// One red column runs through the whole height range, so three pixels of it read the fog at full,
// half and no strength. A green UI box at the lowest height shows that the UI camera is left out.
TEST_F(FeaturesTest, HeightFogCoversWhatIsLowInTheMainCameraAlone) {
    Start();
    AddUICamera();
    AddBox(Unlit(kRed), {}, {2, 8, 1});
    AddUIBox(kGreen, {2, -3, 0}, {1, 1, 1});
    auto* fog = host::GameObject::Create("Fog")->AddComponent<SrpMatHeightFog>();
    fog->heightColor = {0, 0, 1};
    // Takes the distance out of the picture, so that only the height decides the colour.
    fog->fogRate = fog->depthStart = 0;
    // The fog is full at y = -2 and gone at y = 2. At y = 0 it is (2 - 0) / 4 = 0.5, which mixes
    // red and blue to about (128, 0, 128).
    fog->heightStart = -2;
    fog->heightEnd = fog->depthEnd = 2;
    fog->heightRate = 1;

    const host::Image image = Shoot("height_fog");
    EXPECT_THAT(PixelAt(image, {0, -3, 0}), IsColor(kBlue));
    EXPECT_THAT(PixelAt(image, {0, 0, 0}), IsColor({128, 0, 128}, 4));
    EXPECT_THAT(PixelAt(image, {0, 3, 0}), IsColor(kRed));
    EXPECT_THAT(PixelAt(image, {2, -3, 0}), IsColor(kGreen));
    fog->SetEnabled(false);
    EXPECT_THAT(PixelAt(Shoot(), {0, -3, 0}), IsColor(kRed));
}

// An edit reaches the shaders and the batch renderer's rows at the first camera after it is marked, and only then; the
// keyword is on only while the main camera draws.
TEST_F(FeaturesTest, HeightFogPublishesAnEditOnceItIsMarked) {
    Start();
    auto* fog = host::GameObject::Create("Fog")->AddComponent<SrpMatHeightFog>();
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    const host::PropertyId param1 = PropertyToId("_HightFogParam1");
    StepFrames();
    // The values that the component publishes with its defaults. Only x is followed further down:
    // it carries fogDensity, which starts at 1.
    EXPECT_EQ(globals.GetVector(param1), Vector4(1, 0.5f, 1.8f, 2.36f));
    // Read between frames, when the main camera has finished drawing and the keyword is off again
    // although the fog is enabled.
    EXPECT_FALSE(globals.IsKeywordEnabled("ENABLE_HEIGHT_FOG"));

    fog->fogDensity = 3;
    StepFrames();
    EXPECT_EQ(globals.GetVector(param1).x, 1) << "not marked";
    fog->SetDirt();
    StepFrames();
    EXPECT_EQ(globals.GetVector(param1).x, 3);
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(RBatchGlobalBuffers::HightFogParam1).x, 3);
    // Wipes the published value. If the mark were not used up by the first publishing, the next
    // frame would write the vector again and the zeros would not last.
    globals.SetVector(param1, {});
    StepFrames();
    EXPECT_EQ(globals.GetVector(param1), Vector4()) << "published twice";
}

// The radius is in pixels of a picture 512 high, and the horizontal step is narrowed by the aspect. A picture of no
// size steps as a square one, not by NaN.
TEST(BlurOffsets, FollowTheRadiusAndTheAspect) {
    // The step is radius / 512, so a radius of 2 gives 1/256 and a radius of 8 gives 1/64. For
    // 1024 by 512 the aspect is 2, which halves the horizontal step to 1/512. For the empty size,
    // 0 / 0 has to be replaced by an aspect of 1.
    const struct {
        float radius;
        Vector2Int size;
        Vector4 vertical, horizontal;
    } cases[] = {{2, {1024, 512}, {0, 1.0f / 256, 0, 0}, {1.0f / 512, 0, 0, 0}},
                 {8, {512, 512}, {0, 1.0f / 64, 0, 0}, {1.0f / 64, 0, 0, 0}},
                 {2, {0, 0}, {0, 1.0f / 256, 0, 0}, {1.0f / 256, 0, 0, 0}}};
    for (const auto& [radius, size, vertical, horizontal] : cases) {
        const auto [actualVertical, actualHorizontal] = BlurNewK7::GetOffsets(radius, size);
        // Exact comparison holds here because all the steps are powers of two, which floats
        // represent without rounding.
        EXPECT_EQ(actualVertical, vertical) << size.x;
        EXPECT_EQ(actualHorizontal, horizontal) << size.x;
    }
}

// Counts draws to find out how many passes ran. With n levels the blur makes n pairs on the way
// down and n - 1 on the way back up, so 3 iterations give 5 pairs.
TEST_F(FeaturesTest, BlursIntoItsDestinationWithAClampedNumberOfPasses) {
    Start();
    AddBox(Unlit(kWhite), {}, {2, 2, 1});
    const auto destination = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{kSide, kSide});
    BlurNewK7 blur("MainCamera");
    blur.SetOverrideDestRt(destination, RtDimensionSize::Percent50);
    Features::Instance().AddFeature(&blur, CameraTagFlag::MainCamera, PassEvent::AfterRenderingTransparents, false,
                                    nullptr, true);
    // -3 is clamped to no levels and so no pairs, and 99 to 10 levels, which is 10 + 9 = 19 pairs.
    // The expected draws are 3, 41 and 13.
    for (const auto& [iterations, pairs] : {std::pair{-3, 0}, {99, 19}, {3, 5}}) {
        // The number of levels is fixed while the textures are held, so each case gives them back
        // before it sets its own number.
        blur.Releasetextures();
        blur.SetValueAll(8, iterations);
        // The counter runs on from frame to frame, so only the difference across one step tells
        // what that frame drew.
        const int64_t before = host::Graphics::GetCounters().draws;
        StepFrames();
        // Besides, there are the box, the copy to the destination and the final blit.
        EXPECT_EQ(host::Graphics::GetCounters().draws - before, 2 * pairs + 3);
    }
    // Another number of iterations waits until the textures are given back.
    blur.SetValueAll(8, 1);
    const int64_t before = host::Graphics::GetCounters().draws;
    StepFrames();
    // Still 13 draws. One iteration would have needed a single pair and 5 draws, had it been taken
    // up.
    EXPECT_EQ(host::Graphics::GetCounters().draws - before, 2 * 5 + 3);
    // The camera's own picture has no greys, so the blur went to its destination and left the
    // screen sharp.
    EXPECT_EQ(CountBetween(Shoot(), kBlack, kWhite), 0);
    // The box reaches from pixel 48 to pixel 80, so this one lies at its edge and has about half
    // the light.
    EXPECT_NEAR(ReadPixel(80, 64, destination.Get()).r, 120, 15);
    // The same distance from the centre sideways and upwards gives the same value, so both
    // directions are blurred alike.
    EXPECT_EQ(ReadPixel(80, 64, destination.Get()), ReadPixel(64, 80, destination.Get()));
    // Eight pixels outside the box, where only a blur can bring light.
    EXPECT_GT(ReadPixel(88, 64, destination.Get()).r, 10);
}

// Until it is given a destination, a registered blur draws nothing and takes no textures. It asks for an intermediate
// target once per pass event, and for the overriding one only when told to.
TEST_F(FeaturesTest, ABlurWithoutADestinationDrawsNothingAndTakesNoTextures) {
    Start();
    AddBox(Unlit(kWhite), {}, {2, 2, 1});
    BlurNewK7 blur("Idle");
    blur.SetValueAll(8, 3);
    Features::Instance().AddFeature(&blur, CameraTagFlag::MainCamera, PassEvent::AfterRenderingTransparents, false,
                                    nullptr, true);
    // Lets the frame's other textures be made first, so that the count taken below changes only
    // through the blur.
    StepFrames();
    const host::Material* material = asset->builtinResources.featureMaterials.blur.Get();
    int blurPasses = 0;
    // Recognises the blur's draws by its material. The observer writes to a local through a
    // reference, so it has to be taken off before that local goes.
    host::Graphics::SetDrawObserver([&](const host::DrawRecord& draw) { blurPasses += draw.material == material; });
    const int textures = RenderTextures::GetTotalRtCount();
    StepFrames();
    host::Graphics::SetDrawObserver({});
    EXPECT_EQ(blurPasses, 0);
    // Its levels come with its first destination.
    const auto destination = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{kSide, kSide});
    blur.SetOverrideDestRt(destination, RtDimensionSize::Percent50);
    StepFrames();
    // Three levels hold two textures each, one for the vertical and one for the horizontal pass.
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), textures + 2 * 3);

    PipelineContext context(*asset);
    EXPECT_EQ(ToUnderlying(blur.GetAttributeFlag(context)), 5);
    blur.SetIsUseOverrideIntermediate(true);
    // 5 + 64 = 69: the override adds one bit and keeps those that were asked for before.
    EXPECT_EQ(ToUnderlying(blur.GetAttributeFlag(context)), 69);
}

TEST_F(FeaturesTest, ABlurPublishesEveryLevelBeforeItsFirstPass) {
    Start();
    const auto destination = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{kSide, kSide});
    // The name begins the names of its level textures. One used nowhere else here means that a
    // texture found under it was published by this blur.
    BlurNewK7 blur("LevelProbe");
    blur.SetOverrideDestRt(destination, RtDimensionSize::Percent50);
    blur.SetValueAll(4, 3);
    Features::Instance().AddFeature(&blur, CameraTagFlag::MainCamera, PassEvent::AfterRenderingTransparents, false,
                                    nullptr, true);
    // Levels count from 0, so the deepest of three is 2, and its horizontal texture is the last
    // new one to be drawn on the way down.
    const host::PropertyId deepest = host::PropertyToId("LevelProbe_BlurMipH2");
    const host::Material* material = asset->builtinResources.featureMaterials.blur.Get();
    std::vector<bool> published;
    host::Graphics::SetDrawObserver([&](const host::DrawRecord& draw) {
        if (draw.material == material) published.push_back(host::ShaderGlobals::Get().Find(deepest) != nullptr);
    });
    // Exactly one frame from the first use. In a later one the texture would be there already from
    // the frame before.
    StepFrames(1);
    host::Graphics::SetDrawObserver({});
    // The level that it reaches last is there at its first pass already.
    ASSERT_EQ(published.size(), 10u);
    EXPECT_TRUE(published.front());
}

// Each level takes a vertical pass and then a horizontal one, down to the deepest level and back up to the first.
TEST_F(FeaturesTest, ABlurGoesDownItsLevelsAndBackUpAVerticalPassBeforeEachHorizontalOne) {
    Start();
    const auto destination = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{kSide, kSide});
    BlurNewK7 blur("OrderProbe");
    blur.SetOverrideDestRt(destination, RtDimensionSize::Percent50);
    blur.SetValueAll(4, 3);
    Features::Instance().AddFeature(&blur, CameraTagFlag::MainCamera, PassEvent::AfterRenderingTransparents, false,
                                    nullptr, true);
    const host::PropertyId offsets = PropertyToId("_Offsets");
    const host::Material* material = asset->builtinResources.featureMaterials.blur.Get();
    std::vector<std::string> passes;
    // Names each blur draw by the texture it draws into and the direction of its step. The target
    // is matched against the level textures published under the blur's name, and one that matches
    // none would show up as "elsewhere".
    host::Graphics::SetDrawObserver([&](const host::DrawRecord& draw) {
        if (draw.material != material) return;
        const host::Texture* target = &host::Graphics::GetActiveTarget();
        std::string name = "elsewhere";
        for (int i = 0; i < 3; ++i) {
            for (const char* side : {"V", "H"}) {
                const host::PropertyId level = PropertyToId(Format("OrderProbe_BlurMip{0}{1}", side, i));
                if (host::ShaderGlobals::Get().GetTexture(level) == target) name = Format("{0}{1}", side, i);
            }
        }
        // A vertical pass moves in y alone, so x is exactly 0. Anything else counts as horizontal.
        const host::PropertyValue* step = host::ShaderGlobals::Get().Find(offsets);
        const bool isVertical = step && step->vector.x == 0 && step->vector.y > 0;
        passes.push_back(name + (isVertical ? " up" : " across"));
    });
    StepFrames(1);
    host::Graphics::SetDrawObserver({});
    // Six passes lead down through levels 0, 1 and 2 and four lead back through 1 and 0, which
    // makes ten. Level 2 is not repeated at the turn.
    EXPECT_THAT(passes, ElementsAre("V0 up", "H0 across", "V1 up", "H1 across", "V2 up", "H2 across", "V1 up",
                                    "H1 across", "V0 up", "H0 across"));
}

// A stage with one helper, which sets up a projector of either kind so that both throw the same
// beam onto the plane z = 0.
class ProjectorTest : public Stage {
protected:
    /// It looks along z, and its beam is 4 units square at the origin.
    host::Projector* AddProjector(std::string_view shader, bool isOrthographic) {
        auto* projector = host::GameObject::Create("Projector")->AddComponent<host::Projector>();
        projector->GetTransform()->SetPosition({0, 0, -2});
        projector->orthographic = isOrthographic;
        // The orthographic size is half the height, so the beam is 4 high. With a field of view of
        // 90 degrees the half height equals the distance, which is 2 at the origin, and so gives 4
        // as well.
        projector->orthographicSize = 2;
        projector->fieldOfView = 90;
        projector->material = Paint(shader);
        return projector;
    }
};

// The front of the wall lies at z = 0 and fills the picture. Four differently coloured texels show
// at once whether the projection is flipped or mirrored.
TEST_F(ProjectorTest, CastsItsPictureUprightWithinTheBeam) {
    Start();
    AddBox(Unlit(kWhite), {0, 0, 0.5f}, {8, 8, 1});
    const auto picture = MakeRef<host::Texture2D>(2, 2);
    // Rows run from the bottom up: red and green below, blue and black above. Green therefore
    // belongs at the lower right and blue at the upper left.
    picture->Upload(BytesOf(std::array{kRed, kGreen, kBlue, kBlack}));
    // Without blending between texels each one covers a clean quarter of the beam, and counting
    // its pixels gives an exact number.
    picture->SetFilterMode(host::FilterMode::Point);
    Projection projection;
    Features::Instance().AddFeature(&projection, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques);
    for (const bool isOrthographic : {true, false}) {
        host::Projector* projector = AddProjector("Qel/Projector/Decal", isOrthographic);
        projector->material->SetMainTexture(picture.Get());
        projection.SetProjector(projector);
        const host::Image image = Shoot();
        EXPECT_THAT(PixelAt(image, {1, -1, 0}), IsColor(kGreen));
        EXPECT_THAT(PixelAt(image, {-1, 1, 0}), IsColor(kBlue));
        // A quarter of the beam is 2 by 2 units, or 32 by 32 pixels. More red than that would mean
        // that the picture repeats or smears outside the beam.
        EXPECT_EQ(CountPixels(image, kRed), 32 * 32);
    }
}

// The picture falls only on the layers that the projector does not ignore, and on the opaque renderers or, once it is
// set so, on the transparent ones alone.
TEST_F(ProjectorTest, CastsOnTheLayersItDoesNotIgnoreInTheQueueItIsSetTo) {
    // Three columns stand side by side in one beam: an opaque one, an opaque one on layer 8 and a
    // transparent one. The picture is red throughout, so a column is either hit or stays white.
    Start();
    const Ref<host::Material> glass = Unlit(kWhite);
    glass->SetRenderQueue(host::RenderQueue::kTransparent);
    AddBox(Unlit(kWhite), {-1.5f, 0, 0.5f}, {1, 4, 1});
    AddBox(Unlit(kWhite), {0, 0, 0.5f}, {1, 4, 1})->GetGameObject()->SetLayer(8);
    AddBox(glass, {1.5f, 0, 0.5f}, {1, 4, 1});
    const auto picture = MakeRef<host::Texture2D>(2, 2);
    picture->Upload(BytesOf(std::array{kRed, kRed, kRed, kRed}));
    host::Projector* projector = AddProjector("Qel/Projector/Decal", true);
    projector->material->SetMainTexture(picture.Get());
    // A mask with one bit for each layer, so bit 8 leaves out the middle column only.
    projector->ignoreLayers = 1 << 8;
    Projection projection;
    projection.SetProjector(projector);
    // After the transparent pass, which would otherwise cover what is cast on its renderers.
    Features::Instance().AddFeature(&projection, CameraTagFlag::MainCamera, PassEvent::AfterRenderingTransparents);

    for (const bool isTransparent : {false, true}) {
        projection.SetIsInTransparent(isTransparent);
        const host::Image image = Shoot();
        const std::string what = isTransparent ? "transparent" : "opaque";
        EXPECT_THAT(PixelAt(image, {-1.5f, 0, 0}), IsColor(isTransparent ? kWhite : kRed)) << what;
        EXPECT_THAT(PixelAt(image, {0, 0, 0}), IsColor(kWhite)) << what << ": an ignored layer";
        EXPECT_THAT(PixelAt(image, {1.5f, 0, 0}), IsColor(isTransparent ? kRed : kWhite)) << what;
    }
    Features::Instance().RemoveFeature(&projection);
}

// A feature may be given no projector, or one whose material has gone: either way it casts nothing and stays usable.
TEST_F(ProjectorTest, CastsNothingWithoutAProjectorOrItsMaterial) {
    Start();
    AddBox(Unlit(kWhite), {0, 0, 0.5f}, {8, 8, 1});
    Projection projection;
    Features::Instance().AddFeature(&projection, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques);
    host::Projector* projector = AddProjector("Qel/Projector/Decal", true);
    projector->material = nullptr;
    // The cast gives both entries the same pointer type, which the list in the loop needs. The
    // projector whose material is gone comes second, after the null one has already been given.
    for (host::Projector* given : {static_cast<host::Projector*>(nullptr), projector}) {
        projection.SetProjector(given);
        EXPECT_EQ(CountPixels(Shoot(), kWhite), kSide * kSide) << (given ? "no material" : "no projector");
    }
}

// A projector that draws nothing still culls its beam, so what lies in it counts as seen, and it still aims its
// material.
TEST_F(ProjectorTest, CullsItsBeamAndAimsItsMaterialWhenItDrawsNothing) {
    // The box and the projector are both behind the camera, the projector 5 units behind the box
    // and looking at it. The camera's own culling does not find the box, so only the beam's can
    // make it visible.
    Start();
    host::MeshRenderer* behindTheCamera = AddBox(Unlit(kWhite), {0, 0, -20});
    host::Projector* projector = AddProjector("Qel/Projector/Decal", true);
    projector->GetTransform()->SetPosition({0, 0, -25});
    Projection projection;
    projection.SetProjector(projector);
    projection.SetIsDraw(false);
    Features::Instance().AddFeature(&projection, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques);
    const host::PropertyId matrixId = PropertyToId("_ProjectionMatrix");
    // A known starting value: if the matrix differs afterwards, the projector has aimed its
    // material even with drawing switched off.
    projector->material->SetMatrix(matrixId, Matrix4x4::Identity());
    StepFrames();
    EXPECT_TRUE(behindTheCamera->IsVisible());
    EXPECT_NE(projector->material->GetMatrix(matrixId), Matrix4x4::Identity());
    Features::Instance().RemoveFeature(&projection);
}

// A beam wider than it is high: its corners at the near and far planes reach the corners of the picture, and depth
// runs from 0 at the near plane to 1 at the far one.
TEST_F(ProjectorTest, TheBeamsCornersMeetThePicturesCornersAtEitherAspect) {
    // Puts all eight corners of the beam through the matrix found on the material and compares
    // them with the corners of the texture. Drawing is switched off, as aiming the material is
    // enough.
    Start();
    const host::PropertyId matrixId = PropertyToId("_ProjectionMatrix");
    for (const bool isOrthographic : {true, false}) {
        host::Projector* projector = AddProjector("Qel/Projector/Decal", isOrthographic);
        projector->aspectRatio = 1.5f;
        projector->nearClipPlane = 1;
        projector->farClipPlane = 9;
        Projection projection;
        projection.SetProjector(projector);
        projection.SetIsDraw(false);
        Features::Instance().AddFeature(&projection, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques);
        StepFrames();
        Features::Instance().RemoveFeature(&projection);
        const Matrix4x4 matrix = projector->material->GetMatrix(matrixId);
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of the corner's number choose its place: 1 is up, 2 is right and 4 is far.
            // Corner 5 is thus up, left and far; in perspective it is local (-13.5, 9, 9) and has
            // to land on x = 0, y = 1 and depth 1.
            const bool isRight = (corner & 2) != 0, isUp = (corner & 1) != 0, isFar = (corner & 4) != 0;
            const float z = isFar ? 9.0f : 1.0f;
            // Size 2 when orthographic; a field of view of 90 degrees otherwise.
            const float halfHeight = isOrthographic ? 2 : z;
            const Vector3 local(isRight ? 1.5f * halfHeight : -1.5f * halfHeight, isUp ? halfHeight : -halfHeight, z);
            // The projector stands at (0, 0, -2) without a rotation, so adding its position takes
            // the local corner into the world.
            const Vector4 texture = matrix * Vector4(local + Vector3(0, 0, -2), 1);
            const std::string where = Format("{0} corner {1}", isOrthographic ? "orthographic" : "perspective", corner);
            EXPECT_NEAR(texture.x / texture.w, isRight ? 1 : 0, 1e-5f) << where;
            EXPECT_NEAR(texture.y / texture.w, isUp ? 1 : 0, 1e-5f) << where;
            // Unlike x and y, z is compared without dividing by w: the matrix gives the depth
            // itself, from 0 to 1, for both kinds of beam.
            EXPECT_NEAR(texture.z, isFar ? 1 : 0, 1e-5f) << where;
        }
    }
}

// A caster between the projector and a white wall leaves a grey square on the wall. A second
// projector, set for the UI, runs in the same frames and must not change the picture.
TEST_F(ProjectorTest, ShadowsFallOnReceiversAndAUIProjectorLeavesThePictureAlone) {
    Start(R"({"quality": {"forceMainCameraIntermediate": true}})");
    AddUICamera();
    constexpr auto kReceiving = RenderingLayerMask::Default | RenderingLayerMask::ShadowReceive;
    AddBox(Unlit(kWhite), {0, 0, 0.5f}, {8, 8, 1})->renderingLayerMask = ToUnderlying(kReceiving);
    // With the caster layer alone, the box is seen by the projector but not drawn in the scene. No
    // red turns up in the final count.
    AddBox(Unlit(kRed), {1, 0, -1})->renderingLayerMask = ToUnderlying(RenderingLayerMask::ShadowCaster);

    ZQShadowProject scene, ui;
    scene.SetProjector(AddProjector("Qel/Projector/Shadow", true), Unlit(kWhite).Get(), RtDimensionSize::Percent50);
    ui.SetProjector(AddProjector("Qel/Projector/Shadow", true), nullptr, RtDimensionSize::Percent50);
    ui.SetIsInUI(true);
    ui.SetIsDraw(false);
    Features& features = Features::Instance();
    // The same feature takes two events: at the first it draws the casters into its texture, at
    // the second it lays that texture over the receivers.
    for (const PassEvent passEvent : {PassEvent::BeforeEarlyDrawPass, PassEvent::AfterRenderingOpaques})
        features.AddFeature(&scene, CameraTagFlag::MainCamera, passEvent);
    features.AddFeature(&ui, CameraTagFlag::UICamera, PassEvent::BeforeEarlyDrawPass);

    StepFrames();
    const host::Image image = Shoot("projector_shadow");
    EXPECT_THAT(PixelAt(image, {1, 0, 0}), IsColor({128, 128, 128}));
    // The shadow of a unit box is 256 pixels, and all the others are untouched white. Neither the
    // caster nor the UI projector leaves a trace.
    EXPECT_EQ(CountPixels(image, kWhite), kSide * kSide - 256);
}

// Where batches draw, casters draw themselves with their own silhouette pass, and the caster material is not used.
TEST_F(ProjectorTest, UnderBatchDrawingCastersDrawTheirSilhouettePassInsteadOfTheCasterMaterial) {
    Start();
    constexpr auto kReceiving = RenderingLayerMask::Default | RenderingLayerMask::ShadowReceive;
    AddBox(Unlit(kWhite), {0, 0, 0.5f}, {8, 8, 1})->renderingLayerMask = ToUnderlying(kReceiving);
    AddBox(Unlit(kRed), {1, 0, -1})->renderingLayerMask = ToUnderlying(RenderingLayerMask::ShadowCaster);
    ZQShadowProject scene;
    // It casts no shadow where it draws.
    scene.SetProjector(AddProjector("Qel/Projector/Shadow", true), Unlit(kBlack).Get(), RtDimensionSize::Percent50);
    Features& features = Features::Instance();
    for (const PassEvent passEvent : {PassEvent::BeforeEarlyDrawPass, PassEvent::AfterRenderingOpaques})
        features.AddFeature(&scene, CameraTagFlag::MainCamera, passEvent);

    for (const bool isBatchDraw : {false, true}) {
        // The switch belongs to the engine as a whole, so the old value is kept and put back right
        // after the shot.
        const bool wasBatchDraw = std::exchange(RBatchEngine::isUseRBatchDraw, isBatchDraw);
        const host::Image image = Shoot();
        RBatchEngine::isUseRBatchDraw = wasBatchDraw;
        // In forward drawing the black caster material is used and leaves the wall white. In batch
        // drawing the caster's own silhouette makes the usual grey, which shows that the black
        // material was passed over.
        EXPECT_THAT(PixelAt(image, {1, 0, 0}), IsColor(isBatchDraw ? Color32{128, 128, 128} : kWhite))
            << (isBatchDraw ? "batch drawing" : "forward drawing");
    }
    features.RemoveFeature(&scene);
}

// A UI projector leaves its receivers to their own renderers: at its second event it only aims its material. Its
// shadow texture stays the global one until it is disposed, and a second disposal finds nothing to give back.
TEST_F(ProjectorTest, AUIProjectorOnlyAimsItsMaterialAndGivesItsTextureBackOnce) {
    Start(R"({"quality": {"forceMainCameraIntermediate": true}})");
    AddUICamera();
    const Ref<host::Material> glass = Unlit(kWhite);
    glass->SetRenderQueue(host::RenderQueue::kTransparent);
    constexpr auto kReceiving = RenderingLayerMask::Default | RenderingLayerMask::ShadowReceive;
    AddBox(glass, {0, 0, 0.5f}, {8, 8, 1})->renderingLayerMask = ToUnderlying(kReceiving);
    host::Projector* projector = AddProjector("Qel/Projector/Shadow", true);
    ZQShadowProject ui;
    ui.SetProjector(projector, nullptr, RtDimensionSize::Percent50);
    ui.SetIsInUI(true);
    ui.SetIsDraw(false);
    ui.SetIsInTransparent(true);
    Features& features = Features::Instance();
    // Steps one frame so that the new registration settles, then counts the draws of the next
    // frame alone.
    const auto drawsOfAFrame = [] {
        StepFrames();
        const int64_t before = host::Graphics::GetCounters().draws;
        StepFrames();
        return host::Graphics::GetCounters().draws - before;
    };
    features.AddFeature(&ui, CameraTagFlag::UICamera, PassEvent::BeforeEarlyDrawPass);
    const int64_t castOnly = drawsOfAFrame();
    features.AddFeature(&ui, CameraTagFlag::UICamera, PassEvent::BeforeRenderingTransparents);
    // The second event must add no draw at all, although a receiver lies in the beam.
    EXPECT_EQ(drawsOfAFrame(), castOnly);

    const float halfWidth = projector->aspectRatio * projector->orthographicSize;
    // Builds the expected matrix by hand from the projector's own settings, its half width being
    // the aspect times the half height.
    const Matrix4x4 beam =
        Matrix4x4::Ortho(-halfWidth, halfWidth, -projector->orthographicSize, projector->orthographicSize,
                         projector->nearClipPlane, projector->farClipPlane);
    // Undoes the projector's position by moving the world 2 units along z, then flips z, since a
    // view looks along its negative z axis.
    const Matrix4x4 view = Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::Translate({0, 0, 2});
    const Matrix4x4 expected = CameraUtility::GetGpuPMatrix(beam, true) * view;
    const Matrix4x4 aimed = projector->material->GetMatrix(PropertyToId("_ProjectionMatrix"));
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) EXPECT_NEAR(aimed(row, column), expected(row, column), 1e-5f);
    }

    const host::PropertyId shadowId = PropertyToId("_ProjectionShadowTexture");
    // The texture is still published between frames, for the receivers to read. Disposal has to
    // take it back, and the second disposal must find that already done.
    EXPECT_NE(host::ShaderGlobals::Get().GetTexture(shadowId), nullptr);
    ui.Dispose();
    EXPECT_EQ(host::ShaderGlobals::Get().GetTexture(shadowId), nullptr);
    ui.Dispose();
    features.RemoveFeature(&ui);
}

// A UI projector culls its own casters in its beam, on layers that its camera need not see, and only the transparent
// renderers of the layer "UI3D" that draw in the ordinary scene layers cast.
TEST_F(ProjectorTest, AUIProjectorCastsOnlyTheTransparentRenderersOfItsLayer) {
    // Puts four candidates into one beam, of which just the first meets every condition. The
    // others each miss one: the queue, the layer or the rendering layer.
    Start();
    AddUICamera();
    constexpr int kUI3D = 13;
    host::Layers::SetName(kUI3D, "UI3D");
    // Takes the layer's name away again on any way out, including the early return of a failed
    // assertion, because the names are shared with other tests.
    struct Unname {
        ~Unname() { host::Layers::SetName(kUI3D, ""); }
    } unname;
    const Ref<host::Material> glass = Unlit(kWhite);
    glass->SetRenderQueue(host::RenderQueue::kTransparent);
    const struct {
        std::string_view what;
        // May refer to a temporary, as in the second row: a temporary bound in the braces of an
        // aggregate lives as long as the aggregate does.
        const Ref<host::Material>& material;
        int layer;
        RenderingLayerMask renderingLayers;
        bool isCast;
    } casters[] = {
        {"transparent on UI3D", glass, kUI3D, RenderingLayerMask::Default, true},
        {"opaque on UI3D", Unlit(kWhite), kUI3D, RenderingLayerMask::Default, false},
        {"transparent on Default", glass, host::Layers::kDefault, RenderingLayerMask::Default, false},
        {"a scene shadow caster", glass, kUI3D, RenderingLayerMask::ShadowCaster, false},
    };
    // Each a unit square at the height of the beam's middle: the beam is 4 units wide, the texture 64 pixels.
    for (int i = 0; i < std::ssize(casters); ++i) {
        // The boxes stand at x = -1.5, -0.5, 0.5 and 1.5, side by side across the beam, so that no
        // caster covers another.
        host::MeshRenderer* box = AddBox(casters[i].material, {-1.5f + static_cast<float>(i), 0, -1});
        box->GetGameObject()->SetLayer(casters[i].layer);
        box->renderingLayerMask = ToUnderlying(casters[i].renderingLayers);
    }

    ZQShadowProject ui;
    ui.SetProjector(AddProjector("Qel/Projector/Shadow", true), nullptr, RtDimensionSize::Percent50);
    ui.SetIsInUI(true);
    ui.SetIsDraw(false);
    Features::Instance().AddFeature(&ui, CameraTagFlag::UICamera, PassEvent::BeforeEarlyDrawPass);
    StepFrames();
    auto* shadow = dynamic_cast<host::RenderTexture*>(
        host::ShaderGlobals::Get().GetTexture(PropertyToId("_ProjectionShadowTexture")));
    ASSERT_NE(shadow, nullptr);
    const host::Image image = host::Graphics::ReadPixels(shadow);
    // The columns below are worked out for this width, so any other makes them meaningless.
    ASSERT_EQ(image.width, 64);
    for (int i = 0; i < std::ssize(casters); ++i) {
        // 64 pixels for 4 units give 16 to a unit, so the middles of the boxes lie at 8, 24, 40
        // and 56. Row 32 is half way up.
        EXPECT_EQ(image.GetPixel(8 + 16 * i, 32).r, casters[i].isCast ? 255 : 0) << casters[i].what;
    }
    Features::Instance().RemoveFeature(&ui);
    ui.Dispose();
}

// The camera clears with a plain colour, so anything else in the empty parts of the picture comes
// from the dome. The pixels read are the top row, the bottom row and the centre, where a box
// stands.
TEST_F(FeaturesTest, ADomeIsTheSkyWhileItHasSomethingToShow) {
    Start();
    camera->SetOrthographic(false);
    camera->SetClearFlags(host::CameraClearFlags::SolidColor);
    AddBox(Unlit(kGreen), {0, 0, 20}, {4, 4, 1});
    const Ref<host::Mesh> wall = MakeQuad();
    wall->SetVertices(std::array<Vector3, 4>{{{-9, -9, 1}, {-9, 9, 1}, {9, -9, 1}, {9, 9, 1}}});
    auto* dome = host::GameObject::Create("Sky")->AddComponent<BackgroundDome>();
    dome->ChangeMesh(wall.Get());
    // The dome is enabled and has a mesh, but neither a texture nor the toon sky, so the clear
    // colour stays.
    EXPECT_THAT(Shoot().GetPixel(64, 127), IsColor(kBlack));

    dome->enableToonSky = true;
    dome->colorTop = {0, 0, 1};
    dome->colorMid = dome->colorBot = {1, 0, 0};
    const host::Image image = Shoot("dome");
    // The top colour is blue and the middle one red. The upper edge of the picture reaches about
    // half way between them.
    EXPECT_THAT(image.GetPixel(64, 127), IsColor({128, 0, 127}, 3));
    EXPECT_THAT(image.GetPixel(64, 0), IsColor(kRed));
    // The box still covers the dome, which is drawn as a background and not as an object in front.
    EXPECT_THAT(image.GetPixel(64, 64), IsColor(kGreen));
    dome->SetEnabled(false);
    EXPECT_THAT(Shoot().GetPixel(64, 0), IsColor(kBlack));
}

// Redrawn objects bring the sky along when asked, whatever the camera clears with, while a sky of the scene's own
// stands in for the camera's.
TEST_F(FeaturesTest, RedrawnObjectsDrawTheScenesOwnSkyOnlyWhenAsked) {
    Start(R"({"renderFeatures": [{"type": "ScriptableRenderObjects", "isRenderToRT": true, "isDrawkybox": true,
                                  "renderTextureName": "_Objects"}]})");
    camera->SetOrthographic(false);
    camera->SetClearFlags(host::CameraClearFlags::SolidColor);
    const Ref<host::Mesh> wall = MakeQuad();
    wall->SetVertices(std::array<Vector3, 4>{{{-9, -9, 1}, {-9, 9, 1}, {9, -9, 1}, {9, 9, 1}}});
    auto* dome = host::GameObject::Create("Sky")->AddComponent<BackgroundDome>();
    dome->ChangeMesh(wall.Get());
    dome->enableToonSky = true;
    // One colour for the whole dome, so the pixel read does not depend on the gradient.
    dome->colorTop = dome->colorMid = dome->colorBot = {1, 0, 0};
    Color32 seen;
    Probe reader([&](PipelineContext&) {
        host::Texture* texture = host::ShaderGlobals::Get().GetTexture(PropertyToId("_Objects"));
        seen = ReadPixel(64, 0, static_cast<host::RenderTexture*>(texture));
    });
    reader.Register(PassEvent::AfterRenderingTransparents);
    auto& objects = static_cast<ScriptableRenderObjects&>(*asset->renderFeatures[0]);
    // Switches only this flag between the two shots. The dome stays enabled throughout, so a black
    // pixel means that the redraw left the sky out.
    for (const bool isDrawkybox : {true, false}) {
        objects.isDrawkybox = isDrawkybox;
        Shoot();
        EXPECT_THAT(seen, IsColor(isDrawkybox ? kRed : kBlack)) << isDrawkybox;
    }
}

// A sky shader of its own may draw in more than one pass.
TEST_F(FeaturesTest, ADomeDrawsEveryPassOfItsShader) {
    Start();
    camera->SetOrthographic(false);
    camera->SetClearFlags(host::CameraClearFlags::SolidColor);
    // The first pass paints green and the second blue over the same wall, so green in the picture
    // would mean that drawing stopped after the first pass.
    const Ref<host::Material> layered = MakeMaterial(R"(
@shader LayeredSky
@pass Forward
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
@pass Haze
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0); }
)");
    const Ref<host::Mesh> wall = MakeQuad();
    wall->SetVertices(std::array<Vector3, 4>{{{-9, -9, 1}, {-9, 9, 1}, {9, -9, 1}, {9, 9, 1}}});
    auto* dome = host::GameObject::Create("Sky")->AddComponent<BackgroundDome>();
    // The shader, the toon sky and the mesh are set while the dome is off, so that enabling it
    // takes them all up together. Without the toon sky it would have nothing to show and would
    // draw nothing.
    dome->SetEnabled(false);
    dome->Shader = layered->GetShader();
    dome->enableToonSky = true;
    dome->ChangeMesh(wall.Get());
    dome->SetEnabled(true);
    EXPECT_THAT(Shoot().GetPixel(64, 0), IsColor(kBlue));
}

// A restart loads the first scene before the engine starts again, so its dome is enabled in between.
TEST_F(FeaturesTest, ADomeEnabledBeforeTheEngineStartsAgainStaysTheOverrideSky) {
    Start();
    Probe probe([](PipelineContext&) {});
    probe.Register(PassEvent::BeforeRenderingOpaques);
    // Drops the registrations, the probe's among them, and leaves the engine stopped while the
    // dome is added and enabled.
    DIZEredor::DisposeEngine();
    auto* dome = host::GameObject::Create("Sky")->AddComponent<BackgroundDome>();
    DIZEredor::StartUpEngine();
    // Starting up has to leave the override sky alone: resetting it here would lose a dome that
    // will not be enabled a second time.
    EXPECT_EQ(Features::Instance().GetOVerrideSkybox(), dome);
    EXPECT_TRUE(Features::Instance().GetFeatureItems().empty()) << "the registrations of the last run are gone";
    dome->SetEnabled(false);
}

// The material is made on demand by the first request, even while the dome is off. Enabling must
// then fill in that same material and not put a new one in its place.
TEST_F(FeaturesTest, ADomeEnabledAgainPutsItsValuesIntoAMaterialMadeWhileItWasOff) {
    Start();
    auto* dome = host::GameObject::Create("Sky")->AddComponent<BackgroundDome>();
    dome->SetEnabled(false);
    dome->MainTexST = {2, 1, 0.5f, 0};
    dome->enableToonSky = true;
    host::Material* material = dome->GetMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetVector(host::PropertyToId("_MainTex_ST")), Vector4(2, 1, 0.5f, 0));
    EXPECT_FALSE(material->IsKeywordEnabled("ENABLE_TOON_COLOR")) << "made with its picture and placement alone";
    const auto sky = MakeRef<host::Texture2D>(1, 1);
    // Set after the material was made, so it can arrive there only through the enabling on the
    // next line.
    dome->texture = sky;
    dome->SetEnabled(true);
    EXPECT_EQ(dome->GetMaterial(), material);
    EXPECT_EQ(material->GetMainTexture(), sky.Get());
    EXPECT_TRUE(material->IsKeywordEnabled("ENABLE_TOON_COLOR"));
}

TEST_F(FeaturesTest, ADomeWithoutAMeshFilterDrawsNothingAndTheAtmosphereOnlyRecordsTheSky) {
    Start();
    camera->SetOrthographic(false);
    camera->SetClearFlags(host::CameraClearFlags::SolidColor);
    host::GameObject* object = host::GameObject::Create("Sky");
    // An inactive object holds back the waking of its components, so every field is set before the
    // dome reads it.
    object->SetActive(false);
    auto* dome = object->AddComponent<BackgroundDome>();
    const auto shown = MakeRef<host::Texture2D>(1, 1);
    const auto chosen = MakeRef<host::Texture2D>(1, 1);
    dome->texture = shown;
    dome->preTexture = chosen;
    dome->enableToonSky = true;
    dome->colorTop = dome->colorMid = dome->colorBot = {1, 0, 0};
    // An object without a mesh filter. The dome has colours to show but no mesh to show them on,
    // so the picture stays black.
    dome->SkyDome = host::GameObject::Create("Bare");
    object->SetActive(true);
    EXPECT_THAT(Shoot().GetPixel(64, 0), IsColor(kBlack));

    dome->RecoverSceneAtmosphere();
    EXPECT_EQ(dome->GetCurTexture(), nullptr) << "nothing was changed";
    // With false as the last argument the sky is left as it was, so nothing is recorded. With
    // true, preTexture becomes the current texture.
    dome->ChangeSceneAtmosphere({1, 1, 1}, 10, 20, false);
    EXPECT_EQ(dome->GetCurTexture(), nullptr);
    dome->ChangeSceneAtmosphere({1, 1, 1}, 10, 20, true);
    EXPECT_EQ(dome->GetCurTexture(), chosen.Get());
    dome->RecoverSceneAtmosphere();
    EXPECT_EQ(dome->GetCurTexture(), shown.Get()) << "the texture it woke with";
    // Changing and recovering only move the recorded texture; the dome's own field keeps its
    // value.
    EXPECT_EQ(dome->texture, shown);
}

// The profile lists both features but switches the light off, so only the curved surface may write
// its globals at first.
TEST_F(FeaturesTest, SceneFeaturesSetTheirGlobalsUnlessTheProfileClosesThem) {
    Start(R"({"srpFeaturesSetting": {"components": [{"feature": "SrpCurvedSurfaceFeature"},
                                                    {"feature": "CharacterLightFeature", "active": false}]}})");
    camera->GetGameObject()->AddComponent<SrpCurvedSurfaceFeature>()->offsetPos = 3;
    auto* light = camera->GetGameObject()->AddComponent<CharacterLightFeature>();
    light->intensity = 2;
    const auto global = [](const char* name) { return host::ShaderGlobals::Get().GetVector(PropertyToId(name)); };
    StepFrames();
    // The centre lies 10 units along the view and then offsetPos further along the ground, so z
    // grows by 10 + 3 from the camera.
    EXPECT_EQ(global("_CurvedSurfacePos"), Vector4(0, 0, 3, 10000));
    EXPECT_EQ(global("_CharParams0"), Vector4());

    asset->srpFeaturesSetting->GetCom<CharacterLightSetting>()->active = true;
    // The profile remembers its answer for each type. Without the mark, the light would go on
    // being refused although its setting is now active.
    asset->srpFeaturesSetting->MarkDirty();
    StepFrames();
    EXPECT_EQ(global("_CharParams0"), Vector4(2, 0, 0, 0));
    // A negative intensity is taken as none, for good.
    light->intensity = -1;
    StepFrames();
    // The global drops to zero, and the component's own field is corrected too, so the negative
    // value does not come back in a later frame.
    EXPECT_EQ(global("_CharParams0"), Vector4());
    EXPECT_EQ(light->intensity, 0);

    // Looking straight down, the centre lies along the view alone: the ground offset has no direction to go in.
    const Vector3 eye = camera->GetTransform()->GetPosition();
    camera->GetTransform()->SetRotation(Quaternion::Euler({90, 0, 0}));
    StepFrames();
    const Vector4 centre = global("_CurvedSurfacePos");
    EXPECT_NEAR(centre.x, eye.x, 1e-4f);
    EXPECT_NEAR(centre.y, eye.y - 10, 1e-4f);
    EXPECT_NEAR(centre.z, eye.z, 1e-4f);
    EXPECT_EQ(centre.w, 10000);
}

TEST_F(FeaturesTest, CloudsTakeTurnsAtStaggeredTimes) {
    // The clouds' turns are set by the clock, which counts from the start of the process.
    test::InAProcessOfItsOwn([&] {
        Start();
        // Five clouds share three places for 3 seconds each, so their starts lie 3 / 3 = 1 second
        // apart and two clouds are idle at any time.
        ToonCloudConfig config{.animTime = 3, .maxCount = 3, .gos = {}};
        for (int i = 0; i < 5; ++i) config.gos.push_back(AddBox(Unlit(kWhite), {})->GetGameObject());
        // Noted before the cloud component exists, to compare with what the renderers hold once it
        // has run.
        std::vector<const host::Material*> authored;
        for (const Ref<host::GameObject>& cloud : config.gos)
            authored.push_back(cloud->GetComponent<host::MeshRenderer>()->GetSharedMaterial());
        // Fewer clouds than may show: all of them play, and no more.
        ToonCloudConfig few{.animTime = 3, .maxCount = 3, .gos = {}};
        for (int i = 0; i < 2; ++i) few.gos.push_back(AddBox(Unlit(kWhite), {})->GetGameObject());
        auto* clouds = host::GameObject::Create("Clouds")->AddComponent<ToonCloudSetting>();
        clouds->toonCloudConfigs = {config, few};
        // The configurations were set after the component was added, so it is switched off and on
        // again to take them up.
        clouds->SetEnabled(false);
        clouds->SetEnabled(true);
        // Idle clouds too hold a copy of their own, so that their start times never reach the authored material.
        for (std::size_t i = 0; i < config.gos.size(); ++i)
            EXPECT_NE(config.gos[i]->GetComponent<host::MeshRenderer>()->GetSharedMaterial(), authored[i]) << i;
        // Collects the start times of the clouds being shown, leaving out those whose rendering is
        // forced off. The multiset sorts them and keeps equal ones, so it does not matter which
        // cloud has which turn. Without an argument it reads the larger group.
        const auto startTimes = [&](const ToonCloudConfig& shown = {}) {
            std::multiset<int> times;
            for (const Ref<host::GameObject>& cloud : (shown.gos.empty() ? config : shown).gos) {
                auto* renderer = cloud->GetComponent<host::MeshRenderer>();
                if (!renderer->forceRenderingOff)
                    times.insert(RoundToInt(renderer->GetMaterial()->GetVector(PropertyToId("_CloudParams0")).y));
            }
            return times;
        };
        // The turns start in the past, so that the clouds are already spread over their animation
        // in the first frame.
        EXPECT_THAT(startTimes(), ElementsAre(-2, -1, 0));
        EXPECT_THAT(startTimes(few), ElementsAre(-1, 0));
        StepSeconds(1.2);
        // The cloud that started at -2 ended at -2 + 3 = 1, and an idle one took over at that
        // time. In the smaller group none has run its 3 seconds yet, so its times stay.
        EXPECT_THAT(startTimes(), ElementsAre(-1, 0, 1));
        EXPECT_THAT(startTimes(few), ElementsAre(-1, 0));
    });
}

TEST(CharacterLightProbeTest, SetsEveryCoefficientAsAGlobalValue) {
    // Every coefficient has a different number, so a swapped row or component cannot go unnoticed.
    CharacterLightProbe probe{.intensityMultiplier = 2,
                              .SHA = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
                              .SHB = {{{13, 14, 15, 16}, {17, 18, 19, 20}, {21, 22, 23, 24}}},
                              .SHC = {25, 26, 27, 28}};
    probe.SetLightProbe();
    const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    const auto global = [&](const char* name) { return globals.GetVector(PropertyToId(name)); };
    EXPECT_EQ(global("_Character_SHAr"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(global("_Character_SHAb"), Vector4(9, 10, 11, 12));
    EXPECT_EQ(global("_Character_SHBg"), Vector4(17, 18, 19, 20));
    EXPECT_EQ(global("_Character_SHBb"), Vector4(21, 22, 23, 24));
    EXPECT_EQ(global("_Character_SHC"), Vector4(25, 26, 27, 28));
    EXPECT_EQ(globals.GetFloat(PropertyToId("_Character_SH_Instensity")), 2);
}

// Asks the profile before and after its list changes. Answers are kept for each type, a refusal
// for want of a setting included, until the profile is marked.
TEST(FeaturesProfileTest, RemembersEachTypesAnswerUntilMarkedDirty) {
    SrpFeaturesProfile profile;
    EXPECT_FALSE(profile.IsQualityEnable("Light", typeid(CharacterLightFeature))) << "no setting names it";
    // Adds to the list directly and marks nothing, so the profile does not learn of the change.
    const auto add = [&](std::string_view feature, bool active) {
        auto setting = MakeRef<SrpFeaturesComponent>();
        setting->typeFeatureFullName = feature;
        setting->active = active;
        profile.components.push_back(setting);
    };
    add("CharacterLightFeature", true);
    add("SrpCurvedSurfaceFeature", true);
    add("SrpCurvedSurfaceFeature", false);
    EXPECT_FALSE(profile.IsQualityEnable("Light", typeid(CharacterLightFeature))) << "the first answer stands";
    // The answers go by type, whatever name the asker goes by.
    EXPECT_TRUE(profile.IsQualityEnable("Light", typeid(SrpCurvedSurfaceFeature)))
        << "the first setting of a type decides";
    profile.MarkDirty();
    EXPECT_TRUE(profile.IsQualityEnable("", typeid(CharacterLightFeature)));
}

// The first two instances take keys 1 and 2, which end with the disabling. The next keys have to
// be 3 and 4: lower ones would be repeats, higher ones a double registration. A test that adds
// instances earlier in the same process would shift these numbers.
TEST(SceneInstancingTest, KeysLastWhileEnabledAndNeverRepeat) {
    auto* scene = host::GameObject::Create("Scene")->AddComponent<SRPScene>();
    scene->SetInstances(std::vector<InstancingDrawItem>(2));
    scene->SetEnabled(false);
    EXPECT_TRUE(GPUInstances::Instance().instancingInfoDic.empty());
    // Given while disabled, they wait for the scene to be enabled, which registers them once.
    scene->SetInstances(std::vector<InstancingDrawItem>(2));
    EXPECT_TRUE(GPUInstances::Instance().instancingInfoDic.empty());
    scene->SetEnabled(true);
    EXPECT_THAT(std::vector(scene->GetInstancingKeys().begin(), scene->GetInstancingKeys().end()), ElementsAre(3, 4));
}

// The registry keeps an item of its own. The matrices and the lightmap index arrive there, while
// the mirror flag, set to true here, has to read false.
TEST(SceneInstancingTest, TheRegistryKeepsWhatItDrawsButNoMirrorFlag) {
    auto* scene = host::GameObject::Create("Mirrored")->AddComponent<SRPScene>();
    scene->SetInstances({{.oddNegativeScaling = true, .matrices = {Matrix4x4::Identity()}, .lightmapIndex = 3}});
    const GPUInstances::GPUInstancing& kept =
        *GPUInstances::Instance().instancingInfoDic.at(scene->GetInstancingKeys().front());
    EXPECT_EQ(std::tuple(kept.item.matrices.size(), kept.item.lightmapIndex, kept.item.oddNegativeScaling),
              std::tuple(1u, 3, false));
    scene->SetEnabled(false);
}

TEST(SceneInstancingTest, ARemovedItemGoesBackToItsPoolClearedOfWhatTheDrawerMade) {
    GPUInstances& registry = GPUInstances::Instance();
    const int key = registry.AddInstancing({.lightmapScaleOffsets = {Vector4(1, 1, 0, 0)}});
    // A plain pointer, which stays usable after the removal because the item goes to a pool and is
    // not freed. Comparing it later proves the reuse.
    GPUInstances::GPUInstancing* item = registry.instancingInfoDic.at(key);
    // What a drawer would have made for the item.
    item->isDirty = false;
    item->propertyBlock.SetFloat(PropertyToId("_CullMode"), 2);
    const auto buffer = MakeRef<host::GpuBuffer>(1, 16, host::GpuBufferKind::Constant);
    item->computeBuffer = buffer;
    registry.RemoveInstancing(key);
    // The same key once more has to do nothing. An item put into the pool twice could later be
    // handed out under two keys.
    registry.RemoveInstancing(key);
    EXPECT_FALSE(buffer) << "the compute buffer is disposed of, even while someone else holds it";
    const int next = registry.AddInstancing({});
    EXPECT_EQ(registry.instancingInfoDic.at(next), item) << "the pooled item is reused";
    // A reused item has to look new, so that a drawer builds everything again and does not draw
    // with what belonged to the item before.
    EXPECT_TRUE(item->isDirty);
    EXPECT_TRUE(item->propertyBlock.IsEmpty());
    EXPECT_TRUE(item->item.lightmapScaleOffsets.empty());
    EXPECT_FALSE(item->computeBuffer);
    registry.RemoveInstancing(next);
}

TEST(ModulesSettingTest, MarkDirtySetsTheTwoDirtyMarksWhichAreStoredWithTheAsset) {
    ModulesSetting setting;
    setting.MarkDirty();
    EXPECT_TRUE(setting.effect.isDirty && setting.actorSetting.isDirty);
    EffectSetting effect;
    ActorSetting actor;
    // Copies only the stored fields into a fresh object, so a mark that arrives there is known to
    // be one of them.
    host::CopyStoredFields(setting.effect, effect);
    host::CopyStoredFields(setting.actorSetting, actor);
    EXPECT_TRUE(effect.isDirty && actor.isDirty);
}

TEST(SceneLODsDataTest, FindsAMeshThroughTheIndexMapAndNothingOutsideEitherList) {
    SceneLODsData data;
    data.meshInfos = {{.key = 10}, {.key = 11}};
    // Each entry is a position in meshInfos: index 0 leads to position 1 and so to key 11, and
    // index 1 to position 0 and key 10.
    data.indexMap = {1, 0, 2, -1};
    EXPECT_EQ(data.GetMeshInfo(0)->key, 11);
    EXPECT_EQ(data.GetMeshInfo(1)->key, 10);
    // Index 2 maps to position 2, past the two meshes; index 3 maps to -1; index 4 lies past the
    // map itself. All three give nothing.
    for (const std::size_t index : {2, 3, 4}) EXPECT_FALSE(data.GetMeshInfo(index)) << index;
}

TEST(ReflectionUtilityTest, MirrorsTheViewAndClipsWhatIsBehindTheMirror) {
    auto* camera = host::GameObject::Create("Camera")->AddComponent<host::Camera>();
    camera->GetTransform()->SetPosition({0, 3, -10});
    Matrix4x4 view, projection;
    ReflectionUtility::GetMatrixs(*camera, Vector3::Up(), {0, 1, 0}, 0, view, projection);
    // The mirror lies flat at y = 1, so a point at y = 2 is reflected to 2 * 1 - 2 = 0. Through
    // the mirrored view it must appear where the plain view sees the origin.
    EXPECT_EQ(view.MultiplyPoint3x4({0, 2, 0}), camera->GetWorldToCameraMatrix().MultiplyPoint3x4({}));
    // In clip space the near plane is at z = -1, and here it is laid into the mirror. A point 0.1
    // above the mirror is kept, and one 0.1 below falls in front of the plane and is clipped.
    EXPECT_GT((projection * view).MultiplyPoint({0, 1.1f, 0}).z, -1);
    EXPECT_LT((projection * view).MultiplyPoint({0, 0.9f, 0}).z, -1);
}

}  // namespace
}  // namespace skiff::test
