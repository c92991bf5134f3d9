/*
 * Draws the gradient sky through a real camera and checks both the pixel in the middle of the
 * picture and the state of the sky's material. The tests change the sky's public fields, then take
 * a picture, since the fields reach the material only when a frame runs. They cover blending, the
 * sun, moon and star keywords, rebaking, and what happens without a shader or outside a blend.
 */
#include "gameplay/sky/sky.h"

#include "host/gfx/property_id.h"
#include "host/render/light.h"
#include "stage.h"

namespace skiff::Vantrel {
namespace {

using test::IsColor;

// Equal keys at both ends give one colour at every height, so a blend with it has the same share
// to expect at the horizon and at the zenith.
Gradient Flat(Color color) {
    Gradient gradient;
    gradient.colorKeys = {{color, 0}, {color, 1}};
    return gradient;
}

// Rounds halves up: 240 and 51 give (240 + 51 + 1) / 2 = 146. The sum is made in int, so it does
// not wrap at 255.
Color32 Mean(Color32 a, Color32 b) {
    return {static_cast<uint8_t>((a.r + b.r + 1) / 2), static_cast<uint8_t>((a.g + b.g + 1) / 2),
            static_cast<uint8_t>((a.b + b.b + 1) / 2)};
}

/// A camera at the origin looking along z, clearing to the skybox that the sky installs.
class SkyTest : public test::Stage {
protected:
    static constexpr Color32 kHorizon{240, 247, 212};
    static constexpr Color32 kZenith{89, 115, 158};
    // Steps of a colour channel by which a drawn pixel may differ from the expected one.
    static constexpr int kTolerance = 3;

    void SetUp() override {
        Start();
        camera->SetOrthographic(false);
        camera->SetFieldOfView(30);
        camera->GetTransform()->SetPosition({});
        sky = host::GameObject::Create("Sky")->AddComponent<Sky>();
        sky->SkyboxShader = host::Shader::Find("Vantrel/GradientSky");
    }

    // Runs a frame and returns the middle pixel, so the pitch alone picks the part of the sky: 0
    // is the horizon and -90 straight up. Call it after changing a field and before reading the
    // material.
    Color32 Look(float pitch, std::string_view picture = {}) {
        camera->GetTransform()->SetEulerAngles({pitch, 0, 0});
        const host::Image image = Shoot(picture);
        return image.GetPixel(kSide / 2, kSide / 2);
    }
    // This and Vector need a live material, which a disabled sky does not have.
    bool Has(std::string_view keyword) const { return sky->GetMaterial()->IsKeywordEnabled(keyword); }
    Vector4 Vector(std::string_view name) const { return sky->GetMaterial()->GetVector(host::PropertyToId(name)); }

    Sky* sky = nullptr;
};

TEST_F(SkyTest, TheDefaultGradientShowsItsEndsAtTheHorizonAndTheZenithAndABlendShowsTheMean) {
    ASSERT_NE(sky->SkyboxShader, nullptr);
    EXPECT_THAT(Look(0, "gradient_sky_horizon"), IsColor(kHorizon, kTolerance));
    EXPECT_EQ(host::SceneLighting::Get().skybox.Get(), sky->GetMaterial());
    EXPECT_THAT(Look(-90, "gradient_sky_zenith"), IsColor(kZenith, kTolerance));
    EXPECT_EQ(sky->GetSkyTexture()->GetHeight(), 32);
    EXPECT_EQ(sky->GetSkyTexture()->GetWidth(), 1);

    // In bytes this is (51, 102, 153), the colour that the expectations below mix in.
    const Gradient second = Flat({0.2f, 0.4f, 0.6f});
    sky->StartBlending(&second);
    sky->UpdateBlending(0.5f);
    EXPECT_THAT(Look(0, "gradient_sky_blend"), IsColor(Mean(kHorizon, {51, 102, 153}), kTolerance));
    EXPECT_TRUE(Has("BLEND_ON"));
    EXPECT_THAT(Look(-90), IsColor(Mean(kZenith, {51, 102, 153}), kTolerance));

    // The target becomes the sky's own, and the next frame neither blends nor shows the old gradient.
    sky->StopBlending();
    EXPECT_THAT(Look(0), IsColor({51, 102, 153}, kTolerance));
    EXPECT_FALSE(Has("BLEND_ON"));
    EXPECT_FALSE(sky->IsBlending());
}

TEST_F(SkyTest, TheSunMoonAndStarSwitchesFollowTheirValues) {
    // The first frame sets the keywords from the default values: sun on, moon and stars off.
    Look(0);
    EXPECT_TRUE(Has("SUN_ON"));
    EXPECT_FALSE(Has("SUN_OFF"));
    EXPECT_FALSE(Has("MOON_ON"));
    EXPECT_TRUE(Has("MOON_OFF"));
    EXPECT_FALSE(Has("SPACE_ON"));
    EXPECT_FALSE(Has("SPACE_OFF")) << "no star keyword at all while the layer is off";
    const Vector4 sunColor = Vector("_SunColor");

    // A black sun switches it off and leaves the colour that it had.
    sky->SunColor = Color::Black();
    sky->MoonAlpha = 1;
    sky->MoonSize = 2;
    sky->SpaceAlpha = 0.5f;
    sky->SpaceTex = MakeRef<host::Cubemap>(4, host::TextureFormat::RGBA32, false);
    Look(0);
    EXPECT_TRUE(Has("SUN_OFF"));
    EXPECT_FALSE(Has("SUN_ON"));
    EXPECT_EQ(Vector("_SunColor"), sunColor);
    EXPECT_TRUE(Has("MOON_ON"));
    EXPECT_FALSE(Has("MOON_OFF"));
    // The shader gets the reciprocal of the size, 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(Vector("_MoonDirSize").w, 0.5f);
    // Forward turned 45 degrees up about x: the host's Euler angles, z then x then y.
    EXPECT_NEAR(Vector("_MoonDirSize").y, -0.7071f, 1e-4f);
    EXPECT_NEAR(Vector("_MoonDirSize").z, 0.7071f, 1e-4f);
    EXPECT_TRUE(Has("SPACE_ON"));
    EXPECT_FALSE(Has("SPACE_OFF"));

    // A negative size does not give a negative reciprocal: the value sent is 8, not -1.
    sky->MoonSize = -1;
    // An alpha of 0 alone turns the star layer off, though its cubemap is still set.
    sky->SpaceAlpha = 0;
    Look(0);
    EXPECT_FLOAT_EQ(Vector("_MoonDirSize").w, 8);
    EXPECT_FALSE(Has("SPACE_ON"));
    EXPECT_FALSE(Has("SPACE_OFF"));
}

TEST_F(SkyTest, EverySettingReachesTheMaterialEachFrame) {
    // A frame runs before the settings change, so the values below must arrive through the update
    // of a later frame and not just when the material is made.
    Look(0);
    sky->Stretch = 4;
    sky->Exposure = 1.5f;
    sky->SunOffset = 0.25f;
    sky->MoonAlpha = 0.75f;
    sky->MoonTex = MakeRef<host::Texture2D>(2, 2);
    sky->SpaceAlpha = 0.5f;
    sky->SpaceTex = MakeRef<host::Cubemap>(4, host::TextureFormat::RGBA32, false);
    sky->SpaceRotX = 10;
    sky->SpaceRotY = 20;
    sky->SpaceRotZ = 30;
    Look(0);
    const host::Material& material = *sky->GetMaterial();
    const auto id = [](std::string_view name) { return host::PropertyToId(name); };
    for (const auto& [name, value] :
         {std::pair("_Stretch", 4.0f), std::pair("_Exposure", 1.5f), std::pair("_SunOffset", 0.25f),
          std::pair("_MoonAlpha", 0.75f), std::pair("_SpaceAlpha", 0.5f)}) {
        EXPECT_FLOAT_EQ(material.GetFloat(id(name)), value) << name;
    }
    EXPECT_EQ(material.GetTexture(id("_MoonTex")), sky->MoonTex.Get());
    EXPECT_EQ(material.GetTexture(id("_SpaceTex")), sky->SpaceTex.Get());
    EXPECT_EQ(material.GetTexture(id("_MainTex")), sky->GetSkyTexture());
    // The expected matrix is a pure turn, without shift or scale, from the three star angles in
    // degrees.
    const Matrix4x4 turn = Matrix4x4::TRS({}, Quaternion::Euler(10, 20, 30), Vector3::One());
    const Matrix4x4 trans = material.GetMatrix(id("_SpaceTrans"));
    // Walks the 4 by 4 matrix as one row of 16 numbers: i = 6 compares the element (1, 2).
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(trans(i / 4, i % 4), turn(i / 4, i % 4), 1e-5f) << i;
}

TEST_F(SkyTest, ANewTextureSizeRebakesInTheNextFrameAndDisablingDropsOnlyTheMaterial) {
    Look(0);
    host::Texture2D* first = sky->GetSkyTexture();
    sky->TextureSize = EnumTextureSize::_64x1;
    // The finer texture must show the same colour, as only its height changes, from 32 to 64.
    EXPECT_THAT(Look(0), IsColor(kHorizon, kTolerance));
    ASSERT_NE(sky->GetSkyTexture(), first);
    EXPECT_EQ(sky->GetSkyTexture()->GetHeight(), 64);

    const Ref<host::Material> material = sky->GetMaterial();
    const Ref<host::Texture2D> texture = sky->GetSkyTexture();
    sky->SetEnabled(false);
    // The reference is still held, but it tests false once its object is destroyed.
    EXPECT_FALSE(material);
    EXPECT_EQ(sky->GetMaterial(), nullptr);
    EXPECT_EQ(sky->GetSkyTexture(), texture.Get());
    sky->SetEnabled(true);
    // Enabled again, the sky makes a new material and shows the gradient from the texture it kept.
    EXPECT_THAT(Look(-90), IsColor(kZenith, kTolerance));
    EXPECT_NE(sky->GetMaterial(), nullptr);
}

TEST_F(SkyTest, BlendCallsOutOfTurnOnlyWarnAndWithoutAShaderTheSkySwitchesOff) {
    // No blend is running, so this and StopBlending each log the same warning, hence the count of
    // 2, and the factor stays 0 instead of becoming 0.7.
    sky->UpdateBlending(0.7f);
    sky->StopBlending();
    sky->StartBlending(nullptr);
    EXPECT_EQ(log.Count(Sky::kNotBlendingWarning), 2);
    EXPECT_EQ(log.Count(Sky::kNoGradientWarning), 1);
    EXPECT_FALSE(sky->IsBlending());
    EXPECT_EQ(sky->GetBlendFactor(), 0);
    // A null gradient is ignored, and the sky keeps the two colour keys that it had.
    sky->SetGradient(nullptr);
    EXPECT_EQ(sky->SkyGradient.colorKeys.size(), 2u);

    sky->SkyboxShader = nullptr;
    Look(0);
    EXPECT_EQ(log.Count(Sky::kNoMaterialWarning), 1);
    EXPECT_FALSE(sky->GetEnabled());
    // The sky disabled itself in the frame before, so another frame does not repeat the warning.
    Look(0);
    EXPECT_EQ(log.Count(Sky::kNoMaterialWarning), 1);
}

}  // namespace
}  // namespace skiff::Vantrel
