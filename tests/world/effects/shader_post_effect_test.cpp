// The post effect of the effect shaders, fed per renderer in forward and batch frames.

#include <gmock/gmock.h>

#include <algorithm>

#include "assets/sprites/texture_pools.h"
#include "host/gfx/property_id.h"
#include "host/render/renderer.h"
#include "object/entity.h"
#include "render/components/renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "world/effects/effect_stage.h"
#include "world/effects/shader_post_effect.h"

namespace skiff::test {
namespace {

using PostEffect = RGUIShaderPostEffect;
using Type = RGUIShaderPostEffect::PostEffectType;
using serve::Fault;

// Checks that post effect types, parameters and the noise texture set on one renderer reach what
// it is drawn with. The fixture writes a small model into the game's assets, and each test then
// boots, spawns the model's body and calls the post effect's static functions on it. Forward tests
// read the host renderer's property block after a frame has passed, while the batch test reads the
// renderer's own batch data. Booting has to come before spawning, and a fault on the noise texture
// has to be in place before an effect that uses the texture is enabled.
class ShaderPostEffect : public EffectStage {
protected:
    // The mesh, the noise picture and the model are written here, before a test calls Boot. The
    // picture's path contains "noisetex", which is the text the faults below match on.
    explicit ShaderPostEffect(bool isBatch = false) : EffectStage({320, 240}, isBatch) {
        game.Write("assets/meshes/quad.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4");
        host::Image noise(4, 4);
        game.Write("assets/misc/textures/noisetex/noisetex.png", AsText(host::EncodePng(noise)));
        WriteModel("quad", R"({
            "MeshAttach": {"meshes": [{"renderer": "Body", "mesh": "meshes/quad.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Body", "material": "effect.mat"}]},
            "children": [{"name": "Body", "MeshFilter": {}, "MeshRenderer": {}}]})");
    }

    RGUIRenderer& SpawnBody() { return *Spawn("quad")->FindChildNodeByPath("Body")->GetEntity()->TryGetRendererCom(); }
    /// What the host renderer draws with, once the frame has handed the blocks over.
    static const host::PropertyBlock& DrawnBlock(RGUIRenderer& renderer) {
        // The block is filled only when a frame runs, so a read without this step could see the
        // state before the last call. Each call therefore also moves the game on by a step.
        StepFrames();
        return static_cast<host::Renderer*>(renderer.GetComponent())->GetPropertyBlock();
    }
    static bool IsNoiseLoaded() {
        return TexturePools::Instance().IsExistsTexture(PostEffect::kNoiseBundleName, PostEffect::kNoiseAssetName);
    }
};

TEST_F(ShaderPostEffect, TypesAndParametersReachTheBlockAndNoneClearsItWhole) {
    Boot();
    RGUIRenderer& body = SpawnBody();
    const PostEffect::ShaderIDs& ids = PostEffect::GetIDs();
    // Disabling a renderer that never had an effect must not write a type of 0, so the block stays
    // empty.
    PostEffect::DisablePostEffect(&body);
    EXPECT_TRUE(DrawnBlock(body).IsEmpty());
    EXPECT_FALSE(body.batchData.isUsePostEffect);

    // A colour that has nothing to do with the effect, so that the empty block at the end shows
    // that everything was cleared, not just the effect's own values.
    RGUIMaterialPropertyBlocks::SetPropertyBlockColor(&body, host::PropertyToId("_Color"), Color(1, 0, 0));
    PostEffect::SetPostEffectParam(&body, {1, 2, 3, 4});
    PostEffect::SetClipRect(&body, {10, 20, 30, 40});
    PostEffect::EnablePostEffect(&body, Type::ClipRect | Type::Dissolve);
    const host::PropertyBlock& block = DrawnBlock(body);
    EXPECT_TRUE(body.batchData.isUsePostEffect);
    // Both flags travel as one number in a float: clip rectangle and dissolve together make 9.
    EXPECT_EQ(block.GetFloat(ids.postEffectTypeID), 9);
    EXPECT_EQ(block.GetVector(ids.postEffectParamID), Vector4(1, 2, 3, 4));
    EXPECT_EQ(block.GetVector(ids.clipRectID), Vector4(10, 20, 30, 40));

    // Disabling writes type 0 and drops the mark but leaves the other values, so the clip
    // rectangle is still there.
    PostEffect::DisablePostEffect(&body);
    EXPECT_EQ(DrawnBlock(body).GetFloat(ids.postEffectTypeID), 0);
    EXPECT_FALSE(body.batchData.isUsePostEffect);
    EXPECT_TRUE(DrawnBlock(body).HasProperty(ids.clipRectID));

    PostEffect::SetPostEffectType(&body, Type::Rim);
    PostEffect::SetPostEffectType(&body, Type::None);
    EXPECT_TRUE(DrawnBlock(body).IsEmpty());
    EXPECT_FALSE(body.batchData.isUsePostEffect);
}

TEST_F(ShaderPostEffect, EnablingWritesTheTypeItIsGivenEvenNone) {
    Boot();
    RGUIRenderer& body = SpawnBody();
    const PostEffect::ShaderIDs& ids = PostEffect::GetIDs();
    PostEffect::SetClipRect(&body, {10, 20, 30, 40});
    PostEffect::EnablePostEffect(&body, Type::Rim);
    // Unlike setting the type to none, enabling none keeps the block and the mark, with the effects off.
    PostEffect::EnablePostEffect(&body, Type::None);
    const host::PropertyBlock& block = DrawnBlock(body);
    EXPECT_TRUE(body.batchData.isUsePostEffect);
    EXPECT_EQ(block.GetFloat(ids.postEffectTypeID), 0);
    EXPECT_TRUE(block.HasProperty(ids.clipRectID));
}

TEST_F(ShaderPostEffect, TheNoiseTextureIsBoundOnceItHasLoadedAndAskedForUntilThen) {
    Boot();
    RGUIRenderer& body = SpawnBody();
    const int texID = PostEffect::GetIDs().postEffectTexID;
    // Holds the reply back, so the texture stays unloaded through the frames below until the
    // faults are cleared.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "noisetex"});
    PostEffect::EnablePostEffect(&body, Type::Dissolve);
    EXPECT_FALSE(DrawnBlock(body).HasProperty(texID));
    StepFrames(5);
    // Asking again while the load is pending must bind nothing.
    PostEffect::UpdateUsePostEffectTextureTexture(&body);
    EXPECT_FALSE(DrawnBlock(body).HasProperty(texID));

    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([] { return IsNoiseLoaded(); }));
    PostEffect::UpdateUsePostEffectTextureTexture(&body);
    EXPECT_NE(DrawnBlock(body).GetTexture(texID), nullptr);
    // Held for the run: one reference, however many renderers bind it.
    PostEffect::UpdateUsePostEffectTextureTexture(&body);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount(PostEffect::kNoiseBundleName, PostEffect::kNoiseAssetName), 1);
}

TEST_F(ShaderPostEffect, AMissingNoiseTextureBindsNoneAndIsAskedForAgain) {
    Boot();
    RGUIRenderer& body = SpawnBody();
    // This fault is never cleared, so asking again after the 30 frames must also leave the texture
    // unbound and not loaded.
    game.GetServer().AddFault({.kind = Fault::Kind::Reply, .match = "noisetex", .status = 404});
    PostEffect::EnablePostEffect(&body, Type::Dissolve);
    StepFrames(30);
    PostEffect::UpdateUsePostEffectTextureTexture(&body);
    EXPECT_FALSE(DrawnBlock(body).HasProperty(PostEffect::GetIDs().postEffectTexID));
    EXPECT_FALSE(IsNoiseLoaded());
}

class BatchShaderPostEffect : public ShaderPostEffect {
protected:
    BatchShaderPostEffect() : ShaderPostEffect(true) {}

    // Searches the entries by id. The batch data is filled by the calls themselves, so the test
    // below steps no frame before looking.
    static bool HasBatchProperty(const RGUIRenderer& renderer, int id) {
        return std::ranges::any_of(renderer.batchData.dynamicPropertyDic,
                                   [&](const auto& each) { return each.id == id; });
    }
};

TEST_F(BatchShaderPostEffect, DisablingRemovesTheTypeFromTheRenderersBatchDataAndKeepsTheRest) {
    Boot();
    RGUIRenderer& body = SpawnBody();
    const PostEffect::ShaderIDs& ids = PostEffect::GetIDs();
    PostEffect::EnablePostEffect(&body, Type::Dissolve);
    ASSERT_TRUE(HasBatchProperty(body, ids.postEffectTypeID));

    // Gives the batch data a second entry, which must outlive the removal of the type.
    PostEffect::SetClipRect(&body, {10, 20, 30, 40});
    PostEffect::DisablePostEffect(&body);
    EXPECT_FALSE(body.batchData.isUsePostEffect);
    EXPECT_FALSE(HasBatchProperty(body, ids.postEffectTypeID)) << "removed, not written as 0";
    EXPECT_TRUE(HasBatchProperty(body, ids.clipRectID));
}

}  // namespace
}  // namespace skiff::test
