/*
 * Writes a material with its shader, include and picture into a temporary content folder, packs
 * them, and loads the packed bytes back through the runtime's bundle loader. The fixture lays down
 * sources that pack without error. The tests then draw the loaded material, cut the packed assets
 * short, or overwrite a source with a faulty one and look at the message.
 */
#include "pack/gfx/host_assets.h"

#include "host/bundle/asset_bundle.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace skiff::pack {
namespace {

using namespace test;
using host::AssetBundle;
using host::Material;

constexpr std::string_view kMaterialPath = "assets/props/wall.material.json";

class HostAssetsTest : public testing::Test {
protected:
    // Runs anew for each test, so a source that one test overwrites is whole again in the next.
    HostAssetsTest() {
        host::Image picture(2, 1);
        picture.SetPixel(0, 0, kBlack);
        picture.SetPixel(1, 0, kWhite);
        folder.Write("art/stripes.png", AsText(host::EncodePng(picture)));
        folder.Write("art/stripes.png.json", R"({"filter": "Point", "wrap": "Repeat"})");
        folder.Write("builtin/shaders/flat.glsl",
                     "VARYING vec2 uv;\n@vertex\nvoid main() { uv = aTexCoord0.xy; gl_Position = aPosition; }");
        folder.Write("art/wall.shader", R"(
            @shader Props/Wall
            @keywords HALF
            @property _MainTex texture
            @property _Color color 1 1 1 1
            @property _Blue float 0
            #include "flat.glsl"
            @pass Forward
            @fragment
            uniform sampler2D _MainTex;
            uniform vec4 _Color, _MainTex_ST;
            uniform float _Blue;
            void main() {
                fragColor = texture(_MainTex, uv * _MainTex_ST.xy) * _Color + vec4(0, 0, _Blue, 0);
            #ifdef HALF
                fragColor *= 0.5;
            #endif
            })");
        folder.Write(kMaterialPath, R"({"shader": "art/wall.shader", "queue": 2100, "keywords": ["HALF"], "properties":
            {"_MainTex": "art/stripes.png", "_MainTex_ST": [2, 1, 0, 0], "_Color": "#ff0000", "_Blue": 1}})");
    }

    // Reads the folder again at each call, so a file that a test has just overwritten counts in
    // the next pack.
    std::vector<HostAsset> Pack() const {
        Package package(ContentFolder(folder.GetPath(), folder / "none"));
        PackHostGraphics(package);
        return package.hostBundles.at("props");
    }
    static Ref<Material> LoadWall(std::span<const HostAsset> assets) {
        return AssetBundle::LoadFromBytes(WriteHostBundle("props", assets))->Load<Material>("wall.mat");
    }

    TempFolder folder;
};

TEST_F(HostAssetsTest, APackedMaterialDrawsWithItsShaderTextureAndValues) {
    const HeadlessGraphics graphics({4, 1});
    const Ref<Material> wall = LoadWall(Pack());
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->GetName(), "wall");
    EXPECT_EQ(wall->GetShader()->GetName(), "Props/Wall");
    EXPECT_EQ(wall->GetRenderQueue(), 2100);
    host::Graphics::DrawMesh(*MakeQuad(), {}, *wall);
    // Pixel 2 has its centre at u = 2.5 / 4 = 0.625. Tiled twice that is 1.25, which repeats to
    // 0.25, the black texel: only _Blue is left, and HALF brings 255 down to 128. Pixel 3 comes to
    // 1.75, the white texel, so the red of _Color is added.
    EXPECT_THAT(ReadPixel(2, 0), IsColor({0, 0, 128}));
    EXPECT_THAT(ReadPixel(3, 0), IsColor({128, 0, 128}));
}

TEST_F(HostAssetsTest, ADamagedAssetFailsItsLoadByName) {
    const std::vector<HostAsset> assets = Pack();
    ASSERT_EQ(assets.size(), 3u);
    for (std::size_t i = 0; i < assets.size(); ++i) {
        std::vector<HostAsset> damaged = assets;
        // The copy is made anew each round, so one asset is cut while the others stay whole, and
        // the message has to name that one.
        damaged[i].bytes.resize(damaged[i].bytes.size() / 2);
        LogCapture log;
        LoadWall(damaged);
        EXPECT_TRUE(log.Has("Cannot load " + assets[i].name)) << assets[i].name;
    }
}

TEST_F(HostAssetsTest, ABadSourceIsNamedWithItsFieldOrLine) {
    const struct {
        std::string_view path, text, message;
    } cases[] = {
        {kMaterialPath, R"({"shader": "art/none.shader"})", "wall.material.json: shader: there is no such file"},
        {kMaterialPath, R"({"shader": "art/wall.shader", "keywords": ["FULL"]})",
         "keywords[0]: is not a keyword of Props/Wall"},
        {kMaterialPath, R"({"shader": "art/wall.shader", "properties": {"_Red": 1}})",
         "properties._Red: is not a property"},
        {kMaterialPath, R"({"shader": "art/wall.shader", "properties": {"_MainTex": "art/stripes.png.json"}})",
         "stripes.png.json: is not a PNG"},
        {"shaders/flat.glsl", "\n@zwrite maybe", "flat.glsl:2: \"maybe\""},
    };
    // The cases share one folder, so the faulty material of the fourth is still there in the
    // fifth: the error in the include has to be reported ahead of the wrong texture.
    for (const auto& [path, text, message] : cases) {
        folder.Write(path, text);
        EXPECT_THAT([&] { Pack(); }, testing::ThrowsMessage<PackError>(testing::HasSubstr(std::string(message))));
    }
}

}  // namespace
}  // namespace skiff::pack
