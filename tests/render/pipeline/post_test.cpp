/*
 * Renders small scenes through the pipeline and checks what post-processing leaves behind: pixels,
 * bound textures, draw counts and material values. The rendering tests call Start, add boxes,
 * cameras and volumes, then call Shoot, often twice with one setting changed in between, so that
 * the second picture is judged against the first. Where pixels cannot tell, a Probe registered at
 * a pass event runs inside the frame and copies state into locals of the test. The last tests need
 * no rendered frame and check volume blending, activity rules, bloom arithmetic and pack errors
 * directly.
 */
#include "host/bundle/asset_bundle.h"
#include "pack/error.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/post/bloom_pyramid.h"
#include "render/pipeline/post/posts.h"
#include "stage.h"

namespace skiff::test {
namespace {

using PostTest = Stage;

/// Swaps red and blue.
Ref<host::Texture2D> MakeSwappingTable() {
    std::vector<Color32> texels;
    // Spreads the 32 steps over a whole byte: 0 gives 0, 16 gives 132 and 31 gives 255.
    const auto level = [](int step) { return static_cast<uint8_t>(RoundToInt(step * 255 / 31.0)); };
    for (int y = 0; y < 32; ++y) {
        // The table is 32 slices of 32 by 32 side by side, with red along a slice, green down the
        // rows and blue choosing the slice. Writing the slice number as red and the column as blue
        // makes the swap: x = 31, y = 0 is the place of pure red and holds (0, 0, 255).
        for (int x = 0; x < 1024; ++x) texels.emplace_back(level(x / 32), level(y), level(x % 32));
    }
    const auto table = MakeRef<host::Texture2D>(1024, 32);
    table->Upload(BytesOf(texels));
    return table;
}

// Both boxes are slanted, so either would show in-between greys if it were smoothed. The first
// shot proves that there are none without FXAA, which lets the second count them as the work of
// the effect.
TEST_F(PostTest, FxaaSoftensASlantedEdgeAndLeavesTheUIAlone) {
    Start();
    AddUICamera();
    AddBox(Unlit(kWhite), {}, {5, 3, 1})->GetTransform()->SetEulerAngles({0, 0, 12});
    AddUIBox(kBlack, {}, {1, 1, 1})->GetTransform()->SetEulerAngles({0, 0, 30});
    host::Volume* volume = AddVolume(*camera);
    const host::Image hard = Shoot();
    EXPECT_EQ(CountBetween(hard, kBlack, kWhite), 0);

    volume->sharedProfile->Get<FXAA>().isActive.Override(true);
    const host::Image soft = Shoot("fxaa");
    EXPECT_GT(CountBetween(soft, kBlack, kWhite), 150);
    // An upper limit on the changed pixels keeps the effect to the edges; a blur over the whole
    // picture would pass the count above but fail here.
    EXPECT_LT(CountDifferentPixels(hard, soft), 600);
    for (int x = 50; x < 78; ++x) EXPECT_EQ(soft.GetPixel(x, 66), hard.GetPixel(x, 66));
}

TEST_F(PostTest, BloomSpreadsABrightSpotByTheVolumesWeight) {
    // At 1000 a second the period is 1 ms, shorter than a frame, so the pyramid is due in each
    // frame and a changed weight shows in the very next shot.
    Start(R"({"postProcessing": {"bloomFrameRate": 1000}})");
    AddUICamera();
    // A colour of 3 is brighter than white, which is what makes this box glow while the grey one
    // below stays dim.
    AddBox(Paint("Qel/Unlit", {3, 3, 3}), {-1, 0, 0});
    AddBox(Unlit({90, 90, 90}), {3, 3, 0});
    AddUIBox(kBlue, {-2, 0, 0}, {0.5f, 0.5f, 1});
    host::Volume* volume = AddVolume(*camera);
    volume->sharedProfile->Get<Bloom>().intensity.Override(0.3f);
    // Measures the glow on the background just beside the bright box, where any red comes from
    // bloom alone. The value is taken back to linear light because the glow is added there: half
    // the weight gives half the linear value, not half the stored byte.
    const auto glowAt = [&](float weight) {
        volume->weight = weight;
        return GammaToLinear(PixelAt(Shoot(), {-0.2f, 0, 0}).ToColor().r);
    };

    const host::Image image = Shoot("bloom");
    EXPECT_THAT(PixelAt(image, {-2, 0, 0}), IsColor(kBlue));
    // Both points lie 0.8 to the right of the centre of their box, so the two glows are compared
    // at the same distance.
    EXPECT_LT(PixelAt(image, {3.8f, 3, 0}).r, PixelAt(image, {-0.2f, 0, 0}).r / 3) << "what is dim does not glow";
    const float full = glowAt(1);
    EXPECT_GT(full, 0.05f);
    EXPECT_NEAR(glowAt(0.5f), full / 2, full / 20);
    EXPECT_EQ(glowAt(0), 0);
    volume->SetEnabled(false);
    // The weight goes back to 1 here, so the zero can only come from the disabled volume.
    EXPECT_EQ(glowAt(1), 0);
}

// The pyramid gives back the levels that it took, and no temporary of another pass that goes by the name of a level
// it never took: the result stands where the up chain's level 0 would be.
TEST_F(PostTest, BloomGivesBackOnlyTheLevelsItTook) {
    Start(R"({"postProcessing": {"bloomFrameRate": 1000}})");
    AddBox(Paint("Qel/Unlit", {3, 3, 3}), {});
    AddVolume(*camera)->sharedProfile->Get<Bloom>().intensity.Override(0.3f);
    const host::PropertyId upZero = host::PropertyToId("_BloomMipUp0"), upOne = host::PropertyToId("_BloomMipUp1");
    const host::PropertyId downZero = host::PropertyToId("_BloomMipDown0");
    // Takes three temporaries under the pyramid's own names before it runs. The pyramid then takes
    // and gives back "_BloomMipUp1" and "_BloomMipDown0", which unbinds those names, while
    // "_BloomMipUp0" must still be bound afterwards.
    Probe taker([&](PipelineContext&) {
        for (const host::PropertyId id : {upZero, upOne, downZero})
            host::Graphics::GetTemporaryRT(id, {8, 8, host::RenderTextureFormat::ARGB32}, host::FilterMode::Bilinear);
    });
    // Filled by the reader in the order of its list: up 0, up 1, down 0. Comparing the whole
    // vector also requires that the reader ran exactly once.
    std::vector<bool> held;
    Probe reader([&](PipelineContext&) {
        for (const host::PropertyId id : {upZero, upOne, downZero})
            held.push_back(host::ShaderGlobals::Get().GetTexture(id) != nullptr);
    });
    taker.Register(PassEvent::BeforeRenderingPostProcessing);
    reader.Register(PassEvent::AfterRenderingPostProcessing);
    Shoot();
    EXPECT_EQ(held, (std::vector<bool>{true, false, false}));
    // The feature list is shared and was given the address of a probe on this stack, whose lambda
    // refers to locals of the test. It has to be taken out before the test returns, or a later
    // frame would call into a dead object.
    Features::Instance().RemoveFeature(&taker);
    Features::Instance().RemoveFeature(&reader);
}

// A frame whose volumes switch bloom off leaves the bloom step's last result bound, unused, beside the colour table.
TEST_F(PostTest, AFrameWithoutBloomKeepsTheLastBloomResultBound) {
    Start(R"({"postProcessing": {"bloomFrameRate": 1000}})");
    AddBox(Paint("Qel/Unlit", {3, 3, 3}), {});
    host::Volume* volume = AddVolume(*camera);
    auto& bloom = volume->sharedProfile->Get<Bloom>();
    bloom.intensity.Override(0.3f);
    // The hue shift keeps one effect active after the bloom intensity drops to 0, so the second
    // shot still goes through post-processing.
    volume->sharedProfile->Get<ColorAdjustments>().hueShift.Override(120);
    const host::Texture* bound = nullptr;
    Probe reader(
        [&](PipelineContext&) { bound = host::ShaderGlobals::Get().GetTexture(host::PropertyToId("_Bloom_Texture")); });
    reader.Register(PassEvent::AfterRenderingPostProcessing);
    Shoot();
    // Keeps the first frame's pointer, since the reader overwrites the variable on the next shot.
    // Only the identity of the texture is compared, not its content.
    const host::Texture* const bloomed = bound;
    EXPECT_NE(bloomed, nullptr);
    bloom.intensity.Override(0);
    Shoot();
    EXPECT_EQ(bound, bloomed);
    Features::Instance().RemoveFeature(&reader);
}

// When a later camera goes on in the intermediates, the uber step leaves the picture it read as the global
// "_MainTex" for what comes after it.
TEST_F(PostTest, TheUberStepIntoTheNextIntermediateLeavesThePictureItReadAsTheMainTexture) {
    Start();
    AddUICamera();
    AddBox(Unlit({200, 100, 20}), {});
    AddVolume(*camera)->sharedProfile->Get<Bloom>().intensity.Override(1);
    // Does nothing itself; its Intermediate attribute, registered for the UI camera, is what makes
    // that camera go on in the intermediates instead of on the screen.
    Probe later([](PipelineContext&) {}, AttributeFlag::Intermediate);
    later.Register(PassEvent::AfterRenderingPostProcessing, CameraTagFlag::UICamera);
    const host::Texture* picture = nullptr;
    const host::Texture* mainTex = nullptr;
    Probe before([&](PipelineContext&) { picture = &host::Graphics::GetActiveTarget(); });
    Probe after(
        [&](PipelineContext&) { mainTex = host::ShaderGlobals::Get().GetTexture(host::PropertyToId("_MainTex")); });
    before.Register(PassEvent::BeforeRenderingPostProcessing);
    after.Register(PassEvent::AfterRenderingPostProcessing);
    Shoot();
    // Without this check two null pointers would compare equal below and the test would pass with
    // neither probe having seen a texture.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(mainTex, picture);
    for (IFeature* feature : std::initializer_list<IFeature*>{&later, &before, &after})
        Features::Instance().RemoveFeature(feature);
}

// Without the uber shader the effects cannot be applied, but the picture still reaches the screen, plainly.
TEST_F(PostTest, WithoutItsShaderTheUberStepStillShowsThePicture) {
    Start();
    AddBox(Unlit({200, 100, 20}), {});
    AddVolume(*camera)->sharedProfile->Get<Bloom>().intensity.Override(1);
    asset->builtinResources.postShaders.uber = nullptr;
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor({200, 100, 20}));
    // The background is checked as well, so a screen filled with the box's colour would not pass.
    EXPECT_THAT(PixelAt(Shoot(), {3, 3, 0}), IsColor(kBlack));
}

// Without the bloom and colour-table shaders those steps cannot run: the picture reaches the screen as it was, with
// nothing added for a bloom that was never rendered.
TEST_F(PostTest, WithoutTheirShadersBloomAndTheColourTableLeaveThePictureAlone) {
    Start();
    AddBox(Unlit({200, 100, 20}), {});
    host::VolumeProfile& profile = *AddVolume(*camera)->sharedProfile;
    profile.Get<Bloom>().intensity.Override(1);
    // With a threshold of 0 even this box, darker than white, would feed the bloom, and the hue
    // shift would turn its red to green. An unchanged pixel therefore shows that neither step had
    // any effect.
    profile.Get<Bloom>().threshold.Override(0);
    profile.Get<ColorAdjustments>().hueShift.Override(120);
    asset->builtinResources.postShaders.bloom = nullptr;
    asset->builtinResources.postShaders.colorLut = nullptr;
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor({200, 100, 20}));
}

/// What the UI camera's kind of post-processing allows, beside a main camera whose bloom is throttled.
struct Throttle {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // Placed between quotes in the settings JSON, so it has to be a flag name that the pipeline
    // settings accept.
    const char* uiPostProcessing;
};
class ThrottleTest : public Stage, public testing::WithParamInterface<Throttle> {};

// A rate of 10 gives a period of 0.1 s, which is six frames at sixty a second. Each frame in
// between has to show the held bloom, so the picture must not change at all while the number of
// draws does.
TEST_P(ThrottleTest, AThrottledMainCameraKeepsItsOwnBloom) {
    Start(std::string(R"({"postProcessing": {"bloomFrameRate": 10, "uiPostProcessing": ")") +
          GetParam().uiPostProcessing + R"("}})");
    AddBox(Paint("Qel/Unlit", {3, 0, 0}), {-2, 0, 0});
    AddUIBox(kWhite, {2, 0, 0}, {1, 1, 1});
    // Both cameras get a blooming volume; whether the UI camera may use its own depends on the
    // parameter alone.
    for (host::Camera* blooming : {camera, AddUICamera()})
        AddVolume(*blooming)->sharedProfile->Get<Bloom>().intensity.Override(0.3f);

    // Twelve frames at sixty a second are two periods of the throttle.
    constexpr int kFrames = 12, kRenders = 2;
    const host::Image first = Shoot();
    std::vector<int64_t> drawsInAFrame;
    for (int frame = 0; frame < kFrames; ++frame) {
        const int64_t before = host::Graphics::GetCounters().draws;
        StepFrames();
        drawsInAFrame.push_back(host::Graphics::GetCounters().draws - before);
        EXPECT_EQ(CountDifferentPixels(host::Graphics::ReadPixels(), first), 0) << frame;
    }
    // A frame that renders the pyramid draws more than one that reuses it. Counting the frames at
    // the peak avoids a fixed number of draws, which would differ between the two parameters.
    const int64_t most = std::ranges::max(drawsInAFrame);
    EXPECT_LT(std::ranges::min(drawsInAFrame), most);
    EXPECT_EQ(std::ranges::count(drawsInAFrame, most), kRenders) << "frames that render the main camera's pyramid";
}

// The main camera's wait starts again from nothing while its kind may not bloom; once it may, it blooms at once rather
// than show a bloom that it never rendered.
TEST_F(PostTest, AThrottledMainCameraBloomsAtOnceWhenItHasNoBloomYet) {
    // A resetFrameTime of 0 leaves the wait no head start, so the bloom in the second shot cannot
    // come from a period that was nearly over.
    Start(R"({"postProcessing": {"bloomFrameRate": 10, "scenePostProcessing": "FXAA"}, "resetFrameTime": 0})");
    AddBox(Paint("Qel/Unlit", {3, 3, 3}), {-1, 0, 0});
    AddVolume(*camera)->sharedProfile->Get<Bloom>().intensity.Override(0.3f);
    EXPECT_EQ(PixelAt(Shoot(), {-0.2f, 0, 0}).r, 0);
    asset->postProcessing.scenePostProcessing = PostProcessingFlag::Bloom;
    EXPECT_GT(PixelAt(Shoot(), {-0.2f, 0, 0}).r, 20) << "within the first period";
}

// A UI camera that may not bloom must not restart the main camera's wait.
INSTANTIATE_TEST_SUITE_P(Throttles, ThrottleTest,
                         testing::Values(Throttle{"UICameraBlooms", "Bloom"}, Throttle{"UICameraMayNotBloom", "FXAA"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PostTest, APaintedTableGradesThePictureByItsContribution) {
    Start();
    AddBox(Unlit({200, 100, 20}), {});
    auto& lookup = AddVolume(*camera)->sharedProfile->Get<ColorLookup>();
    lookup.texture.Override(MakeSwappingTable());
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor({20, 100, 200}));
    lookup.contribution.Override(0.5f);
    // Half a contribution gives the mean of the plain and the swapped colour as displayed: (200 +
    // 20) / 2 = 110 for red and blue, while green is 100 in both.
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor({110, 100, 110}));
}

// The table is drawn on the first frame only; later grading reaches its material, for the next time it is drawn.
TEST_F(PostTest, TheRenderedTableIsDrawnOnceAndItsMaterialFollowsTheGrading) {
    Start();
    AddBox(Unlit({160, 100, 40}), {});
    auto& adjustments = AddVolume(*camera)->sharedProfile->Get<ColorAdjustments>();
    adjustments.hueShift.Override(120);
    Vector4 hueSatCon;
    Probe reader([&](PipelineContext& context) {
        const host::Material* material = context.TryGetSharedMaterial(context.resources.postShaders.colorLut);
        // A fatal assertion leaves only this lambda, not the test, and needs it to return void;
        // the vector would then keep its former value.
        ASSERT_NE(material, nullptr);
        hueSatCon = material->GetVector(host::PropertyToId("_HueSatCon"));
    });
    reader.Register(PassEvent::AfterRenderingPostProcessing);

    const Color32 first = PixelAt(Shoot(), {});
    // A shift of 120 degrees moves each channel one place on, red to green, green to blue and blue
    // to red. The tolerance of 4 allows for the limited steps of the table.
    EXPECT_THAT(first, IsColor({40, 160, 100}, 4));
    EXPECT_FLOAT_EQ(hueSatCon.x, 120.0f / 360);
    adjustments.hueShift.Override(-120);
    adjustments.saturation.Override(-50);
    EXPECT_EQ(PixelAt(Shoot(), {}), first) << "the table is not drawn again";
    // The material has the new grade although the picture does not: x is the hue in turns, -120 /
    // 360, and y is 1 + saturation / 100, here 0.5. Contrast was not touched and stays at 1.
    EXPECT_EQ(hueSatCon, Vector4(-120.0f / 360, 0.5f, 1, 0));
    Features::Instance().RemoveFeature(&reader);
}

TEST_F(PostTest, TheTableMaterialKeepsTheValuesOfAGradeThatWentOff) {
    Start();
    AddBox(Unlit({160, 100, 40}), {});
    auto& profile = *AddVolume(*camera)->sharedProfile;
    auto& balance = profile.Get<WhiteBalance>();
    auto& adjustments = profile.Get<ColorAdjustments>();
    auto& tone = profile.Get<Tonemapping>();
    balance.temperature.Override(50);
    adjustments.hueShift.Override(120);
    tone.mode.Override(TonemappingMode::Neutral);
    tone.factorA.Override(0.3f);
    // The index of a name here is its index in the values as well, and the checks below rely on
    // that order.
    const std::array names{"_ColorBalance", "_HueSatCon", "_ColorFilter", "_TonemapParams1"};
    std::array<Vector4, names.size()> values;
    Probe reader([&](PipelineContext& context) {
        const host::Material* material = context.TryGetSharedMaterial(context.resources.postShaders.colorLut);
        ASSERT_NE(material, nullptr);
        for (std::size_t i = 0; i < names.size(); ++i) values[i] = material->GetVector(host::PropertyToId(names[i]));
    });
    reader.Register(PassEvent::AfterRenderingPostProcessing);
    Shoot();
    // A copy, because the reader writes over the values on the next shot.
    const auto graded = values;
    // Shows that the balance was really written, since (1, 1, 1, 0) is its neutral value;
    // otherwise the later comparison would prove nothing.
    EXPECT_NE(graded[0], Vector4(1, 1, 1, 0));

    // Each grade writes its values only while it is on; the shader ignores them once it is off.
    balance.temperature.Override(0);
    adjustments.hueShift.Override(0);
    adjustments.colorFilter.Override(Color(1, 0, 0, 1));
    tone.mode.Override(TonemappingMode::None);
    // Changed while tonemapping is off, so that a write which ignored the mode would show up in
    // "_TonemapParams1".
    tone.factorA.Override(0.9f);
    // A colour filter alone does not make the adjustments active, and the hue shift is back at 0.
    // The exposure keeps them on, so their filter and neutral hue still reach the material.
    adjustments.postExposure.Override(0.5f);
    Shoot();
    EXPECT_EQ(values[0], graded[0]) << names[0];
    EXPECT_EQ(values[3], graded[3]) << names[3];
    EXPECT_EQ(values[2], Vector4(1, 0, 0, 1)) << "the adjustments are still on";
    EXPECT_EQ(values[1], Vector4(0, 1, 1, 0));
    Features::Instance().RemoveFeature(&reader);
}

// One profile, as the JSON source of a volume file, and the colour that a box of (160, 100, 40)
// must show under it.
struct Grade {
    const char* name;
    const char* profile;
    Color32 expected;
};
class GradeTest : public Stage, public testing::WithParamInterface<Grade> {};

TEST_P(GradeTest, APackedProfileGradesThroughTheRenderedTable) {
    // Written before Start because the profile is loaded below from a published bundle, found by
    // its "looks_" prefix.
    content.Write("assets/looks/grade.volume.json", GetParam().profile);
    Start();
    AddBox(Unlit({160, 100, 40}), {});
    const auto bundle = host::AssetBundle::LoadFromFile(content.GetCdnFolder() + "/" + content.FindPublished("looks_"));
    AddVolume(*camera)->sharedProfile = bundle->Load<PostProfile>("grade.asset");
    EXPECT_THAT(PixelAt(Shoot(), {}), IsColor(GetParam().expected, 4));
}

// The colours follow from linear light. One stop of exposure doubles it, which takes 160 to 218. A
// saturation of -500 is limited to -100 and leaves the luminance, 114 in each channel. The filter
// alone changes nothing, as it does not make the adjustments active.
INSTANTIATE_TEST_SUITE_P(
    Grades, GradeTest,
    testing::Values(Grade{"FilterAlone", R"({"ColorAdjustments": {"colorFilter": "#ff0000"}})", {160, 100, 40}},
                    Grade{"Exposure", R"({"ColorAdjustments": {"postExposure": 1}})", {218, 138, 58}},
                    Grade{"Grey", R"({"ColorAdjustments": {"saturation": -500}})", {114, 114, 114}},
                    Grade{"Hue", R"({"ColorAdjustments": {"hueShift": 120}})", {40, 160, 100}},
                    Grade{"Warm", R"({"WhiteBalance": {"temperature": 50}})", {169, 99, 20}},
                    Grade{"Tonemap", R"({"Tonemapping": {"mode": "Neutral"}})", {151, 100, 42}}),
    [](const auto& info) { return info.param.name; });

TEST_F(PostTest, VolumesBlendByPriorityPlaceAndLayer) {
    const auto add = [](float intensity, float priority) {
        auto* volume = host::GameObject::Create("Volume")->AddComponent<host::Volume>();
        volume->priority = priority;
        volume->sharedProfile = MakeRef<PostProfile>();
        volume->sharedProfile->Get<Bloom>().intensity.Override(intensity);
        return volume;
    };
    // The room reaches only its surroundings and outranks the global volume, but it overrides the
    // intensity alone, so the threshold of 0.5 must come through from the lower priority at each
    // place.
    host::Volume* room = add(10, 1);
    room->isGlobal = false;
    room->blendDistance = 2;
    add(2, 0)->sharedProfile->Get<Bloom>().threshold.Override(0.5f);
    // The strongest volume of all sits on layer 3, outside the mask of 1 used below; a 99 in the
    // result would mean that layers are ignored.
    add(99, 5)->GetGameObject()->SetLayer(3);

    host::VolumeStack stack;
    // Inside the room its 10 wins. At 1.5 it counts for three quarters, 2 + (10 - 2) * 0.75 = 8,
    // and at 3 it is out of reach, which leaves the global 2.
    for (const auto& [x, intensity] : {std::pair{0.0f, 10.0f}, {1.5f, 8.0f}, {3.0f, 2.0f}}) {
        stack.Update({x, 0, 0}, 1);
        EXPECT_FLOAT_EQ(stack.Get<Bloom>().intensity.Get(), intensity);
        EXPECT_EQ(stack.Get<Bloom>().threshold.Get(), 0.5f);
    }
    // A mask of 0 picks no volume, so the stack has to fall back to its defaults rather than keep
    // the values of the last update.
    stack.Update({}, 0);
    EXPECT_FALSE(stack.Get<Bloom>().IsActive());
}

TEST(VolumeComponentTest, AreActiveByTheirOwnRulesWithinTheirLimits) {
    ColorAdjustments adjustments;
    adjustments.colorFilter.Override({1, 0, 0});
    EXPECT_FALSE(adjustments.IsActive()) << "a filter alone";
    // Far below the limit on purpose: an override is held within the range of its parameter, so
    // -100 is read back.
    adjustments.saturation.Override(-500);
    EXPECT_EQ(adjustments.saturation.Get(), -100);
    EXPECT_TRUE(adjustments.IsActive());

    ColorLookup lookup;
    EXPECT_FALSE(lookup.IsActive());
    // A table of the wrong height must not count as a table, even though a texture is set.
    lookup.texture.Override(MakeRef<host::Texture2D>(1024, 31));
    EXPECT_FALSE(lookup.IsActive()) << "31 rows";
    lookup.texture.Override(MakeRef<host::Texture2D>(1024, 32));
    EXPECT_TRUE(lookup.IsActive());
    lookup.contribution.Override(-1);
    EXPECT_FALSE(lookup.IsActive()) << "no contribution";

    Distortion distortion;
    distortion.mode.Override(DistortionMode::Wave);
    EXPECT_TRUE(distortion.IsActive());
    // The wave mode alone is not enough; with no strength it would move nothing, so the component
    // reports itself inactive.
    distortion.waveStrength.Override(0);
    EXPECT_FALSE(distortion.IsActive());

    Bloom bloom;
    bloom.scatter.Override(-1);
    EXPECT_EQ(bloom.scatter.Get(), 0);
    EXPECT_FALSE(bloom.IsActive());
    WhiteBalance balance;
    balance.tint.Override(1);
    Tonemapping tonemapping;
    tonemapping.mode.Override(TonemappingMode::Neutral);
    EXPECT_TRUE(balance.IsActive() && tonemapping.IsActive());
}

TEST(BloomTest, SizesItsPyramidAndItsDirt) {
    // In both cases the count comes out below the number passed in, so the size of the picture
    // matters and not just that number.
    EXPECT_EQ(BloomPyramid::GetLevelCount({1280, 720}, 20), 8);
    EXPECT_EQ(BloomPyramid::GetLevelCount({200, 100}, 8), 6);
    // A pyramid of no levels would leave its result unwritten, so there is always one.
    EXPECT_EQ(BloomPyramid::GetLevelCount({0, 0}, -1), 1);
    EXPECT_EQ(BloomPyramid::GetLevelCount({1280, 720}, 0), 1);
    // A square dirt texture on a 16:9 screen is used over its full width and over 1 / 1.7778 =
    // 0.5625 of its height. The offset centres that band: (1 - 0.5625) / 2 = 0.21875.
    EXPECT_EQ(BloomPost::GetDirtScaleOffset(1, 1920.0f / 1080), Vector4(1, 0.5625f, 0, 0.21875f));
}

// The main camera's bloom is due once per period of its frame rate; a long frame counts as one period, so it never
// renders twice to catch up, and a rate of 0 or less renders every frame rather than never.
TEST(BloomTest, IsDueOncePerPeriodWithoutCatchingUp) {
    // Each entry in the list is the answer to one call. At 30 a second and steps of 1/60 s, two
    // steps fill a period, hence false, then true.
    const struct {
        int frameRate;
        float deltaTime;
        std::vector<bool> due;
    } cases[] = {
        {30, 1.0f / 60, {false, true, false, true}},
        {30, 1.0f, {true, true, true}},
        {0, 1.0f / 60, {true, true}},
        {-5, 1.0f / 60, {true, true}},
    };
    for (const auto& [frameRate, deltaTime, due] : cases) {
        SCOPED_TRACE(frameRate);
        // IsDue keeps the elapsed wait in this variable from call to call, so it starts at 0 for
        // each case and not for each step.
        float passTime = 0;
        std::vector<bool> seen;
        for (std::size_t i = 0; i < due.size(); ++i)
            seen.push_back(BloomPyramid::IsDue(passTime, deltaTime, frameRate));
        EXPECT_EQ(seen, due);
    }
}

// An author finds a mistake by the path in the message, so each case gives the place that the
// error must name: a misspelt key, an unknown enum value, an unknown feature type with its list
// index, and a texture that does not exist.
TEST(PipelinePackTest, NamesWhatIsWrongWithASource) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"game.json", R"({"pipeline": {"shadow": {"isSuportShadow": true}}})", "pipeline.shadow.isSuportShadow"},
        {"game.json", R"({"pipeline": {"depthmap": "Always"}})", "pipeline.depthmap"},
        {"game.json", R"({"pipeline": {"renderFeatures": [{"type": "Glow"}]}})", "renderFeatures[0].type"},
        {"assets/a/b.volume.json", R"({"Bloom": {"dirtTexture": "missing.png"}})", "Bloom.dirtTexture"},
    };
    for (const auto& [path, json, field] : cases) {
        // A fresh Content for each case, so that the broken source of one cannot cause the error
        // expected of the next.
        Content content;
        content.Write(path, json);
        EXPECT_THAT([&] { content.Pack(); }, testing::ThrowsMessage<pack::PackError>(testing::HasSubstr(field)));
    }
}

}  // namespace
}  // namespace skiff::test
