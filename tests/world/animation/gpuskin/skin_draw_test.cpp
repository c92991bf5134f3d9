#include <gtest/gtest.h>

#include "assets/sprites/textures.h"
#include "render/objects/materials/property_blocks.h"
#include "support/frames.h"
#include "world/animation/gpuskin/anim_state.h"
#include "world/animation/gpuskin/skin_stage.h"

namespace skiff::test {
namespace {

constexpr float kScale = 20;
constexpr Vector2 kPlace{100, 40};
/// Pixels along the bar's edges may round either way.
constexpr int kEdgePixels = 40;

struct ModeCase {
    GPUSkinAnimMode mode;
    std::string_view material;
};
constexpr ModeCase kModes[] = {{GPUSkinAnimMode::TwoBone, "skin_two"},
                               {GPUSkinAnimMode::OneBone, "skin_one"},
                               {GPUSkinAnimMode::Simple, "skin_simple"},
                               {GPUSkinAnimMode::SimpleLerp, "skin_lerp"}};

/// Draws the bar skinned by the shader, in the forward frame or in one of the batch frame's buffer forms, and then
/// the same bar skinned on the processor from the same texels, and compares the two pictures.
class SkinDraw : public BatchStage, public testing::WithParamInterface<const char*> {
protected:
    SkinDraw() {
        if (IsForward()) {
            ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        } else {
            ui.Set("batchBufferType", GetParam());
        }
        Define("skin_two", R"({"shader": "Qel/Skinned"})");
        Define("skin_one", R"({"shader": "Qel/Skinned", "keywords": ["ENABLE_SKIN_GPU_ONE_RUNTIME"]})");
        Define("skin_simple", R"({"shader": "Qel/Skinned", "keywords": ["ENABLE_SKIN_GPU_SIMPLE"]})");
        Define("skin_lerp", R"({"shader": "Qel/Skinned", "keywords": ["ENABLE_SKIN_GPU_SIMPLE_LERP"]})");
        Define("plain", R"({"shader": "Qel/Lit"})");
    }

    static bool IsForward() { return std::string_view(GetParam()) == "Forward"; }

    void BootStage() {
        if (IsForward()) {
            ui.Show("{}");
            AddCamera("UISceneCamera");
        } else {
            Boot();
        }
        skinned = shape.MakeSkinnedMesh();
    }

    RGUIMeshRenderer& AddBar(std::string_view material, RMesh& mesh) {
        RGUIMeshRenderer& renderer = Add(material, kPlace, kScale, &mesh);
        renderer.SetLocalBounds({{0, 2, 0}, {4, 4, 1}});
        return renderer;
    }

    /// What the players hand a renderer: the texture and the four vectors, as batch parameters or in its block.
    static void Feed(RGUIMeshRenderer& renderer, GPUSkinAnimMode mode, RTexture& texture,
                     const std::array<Vector4, 4>& info) {
        if (!IsForward()) {
            RBatchRendererData& data = renderer.batchData;
            data.SetGPUSkinRenderer(true);
            data.SetGPUSkinAnimMode(ToUnderlying(mode));
            data.SetSkinRows(&texture, info);
            return;
        }
        RGUIMaterialPropertyBlocks::SetPropertyBlockTexture(&renderer, host::PropertyToId("_BoneTex"), &texture);
        for (int i = 0; i < 4; ++i) {
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(
                &renderer, host::PropertyToId(Format("_SkinInfo{0}", i + 1)), info[i]);
        }
    }

    /// The frame drawn with the shader's skinning, and the clock that it drew at.
    std::pair<host::Image, float> DrawSkinned(const ModeCase& mode, RTexture& texture, std::array<Vector4, 4> info,
                                              float passTime) {
        // The start goes back from the coming frame's clock; the picture is compared at the clock it was drawn at.
        const float next = GPUSkinUtil::Time() + static_cast<float>(kFrameSeconds);
        info[0].x = next - passTime;
        info[0].y = next - passTime / 2;
        RGUIMeshRenderer& bar = AddBar(mode.material, *skinned);
        Feed(bar, mode.mode, texture, info);
        StepFrames(1);
        std::pair<host::Image, float> drawn{host::Graphics::ReadPixels(), GPUSkinUtil::Time()};
        lastInfo = info;
        bar.node->GetGameObject()->SetActive(false);
        return drawn;
    }

    host::Image DrawOnCpu(GPUSkinAnimMode mode, float clock) {
        const bool isHalf = mode == GPUSkinAnimMode::Simple || mode == GPUSkinAnimMode::SimpleLerp;
        const Ref<RMesh> mesh = shape.MakeCpuSkinnedMesh(mode, lastInfo, clock, isHalf);
        RGUIMeshRenderer& bar = AddBar("plain", *mesh);
        StepFrames(1);
        host::Image picture = host::Graphics::ReadPixels();
        bar.node->GetGameObject()->SetActive(false);
        return picture;
    }

    Ref<RTexture> LoadTexture(bool isHalf) {
        const Bytes record = shape.WriteTexture(isHalf);
        return RGUITextures::CreateTexture(record, 0, "skins", isHalf ? "bar_simple" : "bar", MemoryTag::Default);
    }

    SkinnedBar shape;
    /// Made once GL is there.
    Ref<RMesh> skinned;
    std::array<Vector4, 4> lastInfo{};
};

TEST_P(SkinDraw, EachModeMatchesTheBarSkinnedOnTheProcessor) {
    BootStage();
    const Ref<RTexture> full = LoadTexture(false), simple = LoadTexture(true);
    ASSERT_TRUE(full && simple);
    ASSERT_EQ(full->GetWidth(), shape.textureWidth);
    // A looping state of eight frames at 5.5 frames in, not fading.
    const std::array<Vector4, 4> playing{Vector4(0, 0, shape.firstTexels[0], 0),
                                         Vector4(SkinnedBar::kBoneCount, SkinnedBar::kFrameCount, 0, 1),
                                         Vector4(1, 0, static_cast<float>(shape.textureWidth), 0), Vector4(1, 1, 0, 0)};
    const float passTime = 5.5f * GPUSkinAnimationClip::ANIM_FRAME_TIME;
    std::vector<host::Image> pictures;
    for (const ModeCase& mode : kModes) {
        const bool isSimple = mode.mode == GPUSkinAnimMode::Simple || mode.mode == GPUSkinAnimMode::SimpleLerp;
        const auto [drawn, clock] = DrawSkinned(mode, isSimple ? *simple : *full, playing, passTime);
        SavePicture(Format("gpuskin_{0}_{1}", GetParam(), EnumName(mode.mode)));
        const host::Image expected = DrawOnCpu(mode.mode, clock);
        EXPECT_GT(CountPixels(drawn, kBlack), 0);
        EXPECT_GT(drawn.width * drawn.height - CountPixels(drawn, kBlack), 600) << EnumName(mode.mode);
        EXPECT_LE(CountDifferentPixels(drawn, expected, 8), kEdgePixels) << EnumName(mode.mode);
        pictures.push_back(drawn);
    }
    // One bone or two tells where a vertex has two, and one frame or two where the bar moves between them.
    EXPECT_GT(CountDifferentPixels(pictures[0], pictures[1], 8), kEdgePixels);
    EXPECT_GT(CountDifferentPixels(pictures[2], pictures[3], 8), kEdgePixels);
}

TEST_P(SkinDraw, MidFadeTheBarMatchesTheBlendedMatrices) {
    BootStage();
    const Ref<RTexture> full = LoadTexture(false);
    // The first state fades into the second, a third of the way; the second runs at twice the speed and does not
    // loop.
    const std::array<Vector4, 4> fading{
        Vector4(0, 0, shape.firstTexels[0], shape.firstTexels[1]),
        Vector4(SkinnedBar::kBoneCount, SkinnedBar::kFrameCount, 0.35f, SkinnedBar::kFrameCount),
        Vector4(1, 0, static_cast<float>(shape.textureWidth), 0), Vector4(1, 2, 0, 0)};
    const auto [drawn, clock] = DrawSkinned(kModes[0], *full, fading, 6.25f * GPUSkinAnimationClip::ANIM_FRAME_TIME);
    SavePicture(Format("gpuskin_{0}_fade", GetParam()));
    EXPECT_LE(CountDifferentPixels(drawn, DrawOnCpu(GPUSkinAnimMode::TwoBone, clock), 8), kEdgePixels);

    // Without the fade it is the first state alone, which is another picture.
    lastInfo[1].z = 0;
    EXPECT_GT(CountDifferentPixels(drawn, DrawOnCpu(GPUSkinAnimMode::TwoBone, clock), 8), kEdgePixels);
}

INSTANTIATE_TEST_SUITE_P(All, SkinDraw,
                         testing::Values("Forward", "CBuffer", "Texture", "StructBuffer", "RangeCBuffer",
                                         "NoneBuffer"));

}  // namespace
}  // namespace skiff::test
