/*
 * Checks the layer numbers and the post-effect switches that Lua scripts see, each time in a
 * freshly booted game. The layer test renames host layers between two reads. The keyword tests
 * build a small shader, let a script change a material's bit mask and its shader keyword together,
 * and compare the state noted after each step, first without a keyword table and then with one.
 */
#include <gmock/gmock.h>

#include "gameplay/game_layers.h"
#include "gameplay/render_settings.h"
#include "host/gfx/shader.h"
#include "host/scene/layers.h"
#include "support/game/game.h"

namespace skiff {
namespace {

using namespace test;

/// A shader that knows the post-effect keyword and its property, so that a material can hold them.
Ref<host::Shader> PostEffectShader(std::string_view name) {
    constexpr std::string_view kBody = R"(
@property _PostEffectType float 0
@keywords ENABLE_POST_EFFECT
@pass Main
@vertex
void main() { gl_Position = vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(1.0); }
)";
    // The name is joined in at run time because each test registers its own shader and its script
    // finds it by that name.
    return host::Shader::FromText("\n@shader \"" + std::string(name) + "\"" + std::string(kBody));
}

// Each layer is asked of the host once: content holds the numbers, so a layer renamed since keeps the number it had.
TEST(GameLayersFromLua, KeepTheNumberFirstReadWhenTheHostRenamesTheLayer) {
    Game game;
    game.Boot();
    const int road = host::Layers::NameToLayer("Road");
    ASSERT_GE(road, 0);
    // Searches downwards from the highest layer for one without a name. The loop stops at 0 in any
    // case, so 0 means that none was found and the assertion below ends the test.
    int unnamed = host::Layers::kCount - 1;
    while (unnamed > 0 && !host::Layers::LayerToName(unnamed).empty()) --unnamed;
    ASSERT_GT(unnamed, 0);
    // Read before the renaming, so that the number kept is the one that the host gave first.
    const std::string before = game.Eval("GameLayers.Road");
    // The old name goes first, so that two layers are never called Road at once. From here a fresh
    // lookup by name would give the other layer's number.
    host::Layers::SetName(road, "");
    host::Layers::SetName(unnamed, "Road");
    const std::string after = game.Eval("GameLayers.Road");
    const int fromCode = GameLayers::GetRoad();
    // The names belong to the host and not to this game, so they are put back, in the reverse
    // order, before anything is checked.
    host::Layers::SetName(unnamed, "");
    host::Layers::SetName(road, "Road");
    EXPECT_EQ(before, std::to_string(road));
    EXPECT_EQ(after, std::to_string(road));
    EXPECT_EQ(fromCode, road);
}

TEST(KeywordAssetFromLua, SwitchesThePostEffectBitsOfAMaterial) {
    Game game;
    game.Boot();
    // Held for the whole test, while the script makes its material from the shader.
    const Ref<host::Shader> shader = PostEffectShader("Test/PostEffects");
    // The helper passes on a missing third argument as a call with two arguments, so that the
    // default of EnableKeyword itself is tested.
    ASSERT_EQ(game.Run(R"(
        local Asset = OptimizeShaderKeywordAsset
        local m = OrvelEngine.Material.New(OrvelEngine.Shader.Find('Test/PostEffects'))
        local function bits(value, enable, isSingle)
            m:SetInt('_PostEffectType', value)
            if isSingle == nil then Asset.EnableKeyword(m, enable) else Asset.EnableKeyword(m, enable, isSingle) end
            return m:GetInt('_PostEffectType')
        end
        single = bits(3, 4)
        joined = bits(3, 4, false)
        m:SetInt('_PostEffectType', 4)
        m:EnableKeyword('ENABLE_POST_EFFECT')
        Asset.DisableKeyword(m, 4)
        off = m:GetInt('_PostEffectType') .. ' ' .. tostring(m:IsKeywordEnabled('ENABLE_POST_EFFECT'))
        m:SetInt('_PostEffectType', 5)
        m:EnableKeyword('ENABLE_POST_EFFECT')
        Asset.DisableKeyword(m, 1)
        kept = m:GetInt('_PostEffectType') .. ' ' .. tostring(m:IsKeywordEnabled('ENABLE_POST_EFFECT'))
        m:DisableKeyword('ENABLE_POST_EFFECT')
        zero = bits(6, 0) .. ' ' .. tostring(m:IsKeywordEnabled('ENABLE_POST_EFFECT'))
        Asset.DisablePostEffect(m)
        cleared = m:GetInt('_PostEffectType')
        local bare = OrvelEngine.Material.New(OrvelEngine.Shader.Find('Hidden/InternalErrorShader'))
        Asset.EnableKeyword(bare, 4)
        untouched = bare:GetInt('_PostEffectType') .. ' ' .. tostring(bare:IsKeywordEnabled('ENABLE_POST_EFFECT'))
        Asset.EnableKeyword(nil, 4)
        Asset.EnableKeyword(m, 'Bloom')
        instance = tostring(Asset.Instance)
        local ok, mask = Asset.TryGetMask('Bloom')
        tried = tostring(ok) .. ' ' .. mask
        Asset.ClearInstance()
    )"),
              "");
    // By default the new bit replaces the old ones, so 3 with 4 gives 4; with false it joins them,
    // 3 | 4 = 7. Taking 4 from 4 leaves 0 and turns the shader keyword off, while taking 1 from 5
    // leaves 4 and the keyword on. A material whose shader lacks the property stays as it was.
    for (const auto& [expression, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"single", "4"},
             {"joined", "7"},
             {"off", "0 false"},
             {"kept", "4 true"},
             {"zero", "0 false"},
             {"cleared", "0"},
             {"untouched", "0 false"},
             {"instance", "nil"},
             {"tried", "false 0"},
         })
        EXPECT_EQ(game.Eval(expression), expected) << expression;
    // No table is loaded here, so the name cannot be turned into a bit and the call only logs.
    EXPECT_TRUE(game.log.Has("EnableKeyword Fail! Not Exist Key:Bloom"));
}

// With a keyword table loaded, scripts switch the bits by their names; a name the table lacks changes nothing.
TEST(KeywordAssetFromLua, NamesTheBitsOfTheTableLoadedLast) {
    Game game;
    game.Boot();
    const Ref<host::Shader> shader = PostEffectShader("Test/NamedPostEffects");
    // Making the table is enough to install it as the current instance, as the next assertion
    // shows.
    const auto table = MakeRef<OptimizeShaderKeywordAsset>(
        std::vector<OptimizeShaderKeywordAsset::Keyword>{{4, "Bloom"}, {8, "Blur"}});
    ASSERT_EQ(OptimizeShaderKeywordAsset::GetInstance(), table.Get());
    EXPECT_EQ(table->GetKeyword(8), "Blur");
    // Lookups that find nothing give an empty name or the mask 0 instead of failing.
    EXPECT_EQ(table->GetKeyword(2), "");
    EXPECT_EQ(table->GetKeywordMask("Bloom"), 4);
    EXPECT_EQ(table->GetKeywordMask("Glow"), 0);
    ASSERT_EQ(game.Run(R"(
        local Asset = OptimizeShaderKeywordAsset
        local m = OrvelEngine.Material.New(OrvelEngine.Shader.Find('Test/NamedPostEffects'))
        local function state() return m:GetInt('_PostEffectType') .. ' ' .. tostring(m:IsKeywordEnabled('ENABLE_POST_EFFECT')) end
        Asset.EnableKeyword(m, 'Bloom')
        bloom = state()
        Asset.EnableKeyword(m, 'Blur', false)
        both = state()
        Asset.DisableKeyword(m, 'Bloom')
        blur = state()
        Asset.DisableKeyword(m, 'Glow')
        Asset.EnableKeyword(m, 'Glow')
        unknown = state()
        Asset.DisableKeyword(m, 'Blur')
        none = state()
        local ok, mask = Asset.TryGetMask('Blur')
        tried = tostring(ok) .. ' ' .. mask
        current = tostring(Asset.Instance ~= nil)
        Asset.ClearInstance()
        cleared = tostring(Asset.Instance)
    )"),
              "");
    // Bloom sets 4, Blur joins it to 4 | 8 = 12, and taking Bloom away leaves 8. Glow is not in
    // the table, so both calls with it leave 8. Without Blur the mask is 0 and the shader keyword
    // goes off too.
    for (const auto& [expression, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"bloom", "4 true"},
             {"both", "12 true"},
             {"blur", "8 true"},
             {"unknown", "8 true"},
             {"none", "0 false"},
             {"tried", "true 8"},
             {"current", "true"},
             {"cleared", "nil"},
         })
        EXPECT_EQ(game.Eval(expression), expected) << expression;
    EXPECT_TRUE(game.log.Has("DisableKeyword Fail! Not Exist Key:Glow"));
    EXPECT_TRUE(game.log.Has("EnableKeyword Fail! Not Exist Key:Glow"));
    // The reference held here outlives ClearInstance, which is why the table can still be asked
    // whether it was destroyed.
    EXPECT_TRUE(table->IsDestroyed()) << "cleared, the table is unloaded";
}

}  // namespace
}  // namespace skiff
