#include <gtest/gtest.h>

#include <cmath>

#include "assets/instance_pools.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/effect_profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/text.h"
#include "host/gfx/mesh.h"
#include "host/loop/time.h"
#include "host/particles/particle_system.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/game_object.h"
#include "object/com_type.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/own_process.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

using namespace test;

/// An effect of a spray of host particles beside a skinned part, scaled and authored to draw ten times over its
/// pixels; `scale` is its root's.
std::string Effect(std::string_view scale) {
    return Format(R"({{"name": "Fx", "Transform": {{"scale": {0}}},
        "SRPEffect": {{"overdraw": 10, "renderers": [{{"renderer": "Spray"}}]}},
        "children": [{{"name": "Spray", "ParticleSystem": {{"emission": {{"rateOverTime": 30}}, "renderer": {{}}}}}},
                     {{"name": "Body", "SkinnedMeshRenderer": {{"rootBone": "."}}}}]}})",
                  scale);
}

/// A mesh of `triangles` triangles under its name.
Ref<host::Mesh> MeshOf(std::string_view name, int triangles) {
    auto mesh = MakeRef<host::Mesh>();
    mesh->SetName(name);
    const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(corners);
    std::vector<int> indices;
    for (int i = 0; i < triangles; ++i) indices.insert(indices.end(), {0, 1, 2});
    mesh->SetIndices(indices);
    return mesh;
}

class EffectRecorders : public testing::Test {
protected:
    EffectRecorders() {
        ui.Define("fx", Effect("[0.5, 2, 2]"));
        ui.Define("big", Effect("[3, 3, 3]"));
        ui.Define("blink", Effect("[1, 1, 1]"));
        ui.Show("{}");
        // Spans last exactly what a test says; the reports are read, not uploaded.
        WebGLProfiles::ForgetSettings();
        host::Clock::UseManual(0);
        // Only the recorders under test: the profile window and the login log stay as a plain game has them.
        WebGLProfiles::isOpen = true;
        for (WebGLBaseProfile* profile :
             {static_cast<WebGLBaseProfile*>(&WebGLProfiles::GetProfile<WebGLEffectProfile>()),
              static_cast<WebGLBaseProfile*>(&WebGLProfiles::GetProfile<WebGLParticleSystemProfile>()),
              static_cast<WebGLBaseProfile*>(&WebGLProfiles::GetProfile<WebGLSkinProfile>()),
              static_cast<WebGLBaseProfile*>(&WebGLProfiles::GetProfile<WebGLGoProfile>())})
            profile->Start();
    }

    /// An instance of a template, as the template-instance manager gives one.
    host::GameObject* Create(std::string_view name) {
        host::GameObject* instance =
            GameObjects::TryGetOrCreate(kResourceUIBundle, Format("{0}.prefab", name), false, nullptr);
        EXPECT_NE(instance, nullptr) << name;
        return instance;
    }

    /// A frame, and the profile window's step of the recorders, which this test stands in for.
    static void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            StepFrames();
            WebGLProfiles::Update();
        }
    }
    static void Wait(double seconds) {
        host::Clock::Advance(seconds);
        Frame();
    }

    /// Destroys an instance while the hub is closed, so that no recorder is told, and opens the hub again.
    static void DestroyUnseen(host::GameObject* instance) {
        WebGLProfiles::isOpen = false;
        GameObjects::ReleaseInObj(instance);
        Frame(2);
        WebGLProfiles::isOpen = true;
    }

    static host::GameObject* Child(host::GameObject* root, std::string_view name) {
        return root->GetTransform()->Find(name)->GetGameObject();
    }

    ~EffectRecorders() override {
        WebGLProfiles::ForgetSettings();
        host::Clock::UseReal();
    }

    test::Ui ui;
};

TEST_F(EffectRecorders, AnEffectTemplateCountsItsPeakOfInstancesAndItsTimeOnScreenOnce) {
    // The recorder keeps float seconds and its report truncates them: 3 s between two readings that fall between
    // whole seconds may come out as 2.9999998. From a whole second on, the spans are exact.
    host::Clock::Advance(std::ceil(host::Clock::Now()) - host::Clock::Now());
    host::GameObject* first = Create("fx");
    host::GameObject* second = Create("fx");
    host::GameObject* big = Create("big");
    Frame();
    Wait(2);
    first->SetActive(false);
    Wait(1);
    second->SetActive(false);
    big->SetActive(false);
    // Shown and hidden again within a frame: never counted.
    Create("blink")->SetActive(false);
    Frame(2);

    const std::string report = WebGLProfiles::GetProfile<WebGLEffectProfile>().BuildReport();
    // The spray and the skinned part are its renderers, and the spray its one particle system; the least scale 0.5
    // halves the overdraw. Both instances overlapped for 2 s and the second stayed 1 s more.
    EXPECT_NE(report.find(Format("{0}, fx.prefab, 2, 1, 5, 2, 3, False\n", kResourceUIBundle)), std::string::npos)
        << report;
    // A scale above 1 counts as 1.
    EXPECT_NE(report.find(Format("{0}, big.prefab, 2, 1, 10, 1, 3, False\n", kResourceUIBundle)), std::string::npos)
        << report;
    EXPECT_EQ(report.find("blink.prefab"), std::string::npos) << report;

    // The instance recorder counts the renderers that an instance's effect culls as its particles.
    const std::string instances = WebGLProfiles::GetProfile<WebGLGoProfile>().BuildReport();
    const std::size_t row = instances.find(Format("fx.prefab, {0}, 2, ", kResourceUIBundle));
    ASSERT_NE(row, std::string::npos) << instances;
    const std::string line = instances.substr(row, instances.find('\n', row) - row);
    const std::vector<std::string_view> fields = Split(line, ',');
    ASSERT_EQ(fields.size(), 6u) << instances;
    EXPECT_EQ(Trim(fields[4]), "1") << instances;
}

TEST_F(EffectRecorders, AParticleSystemsRecordsTakeEachSpanOnceAndWeighTimeAndTriangles) {
    // The spans are sums of float seconds that fall on halves, which round to the even neighbour only while the
    // clock of the process is still small.
    InAProcessOfItsOwn([&] {
        host::GameObject* effect = Create("fx");
        auto* spray = Child(effect, "Spray")->GetComponent<host::ParticleSystemRenderer>();
        ASSERT_NE(spray, nullptr);
        spray->SetRendererMesh(MeshOf("drop", 1000).Get());
        Frame();
        Wait(90.5);
        auto& particles = WebGLProfiles::GetProfile<WebGLParticleSystemProfile>();
        const int limit = Child(effect, "Spray")->GetComponent<host::ParticleSystem>()->main.maxParticles;
        // 90.5 s is 90 to the even neighbour: 90 / 60 × 0.6 + 1000 / 1000 × 0.4.
        const std::string first = particles.BuildReport();
        EXPECT_EQ(first, Format("power, goName, particleName, totalActiveTime(s), maxParticleCount, triangleCount\n"
                                "1.3, {0}, Spray, 90, {1}, 1000\n",
                                ReplaceAll(effect->GetName(), "(Clone)", ""), limit));

        // What a report handed over is not counted again by the next report or by the destroy; a hidden effect's span
        // still reaches the records.
        Wait(10);
        effect->SetActive(false);
        Frame();
        Wait(30);
        // 100.5 s, whose even neighbour is 100.
        EXPECT_NE(particles.BuildReport().find(", Spray, 100, "), std::string::npos);
        effect->SetActive(true);
        Wait(5);
        GameObjects::ReleaseInObj(effect);
        Frame(2);
        const std::string last = particles.BuildReport();
        // 105.5 s in all, whose even neighbour is 106.
        EXPECT_NE(last.find(", Spray, 106, "), std::string::npos) << last;
    });
}

// A copy's "(Clone)" joins the records of its plain name; a pooled object's "(pool)" is left out of the line only.
TEST_F(EffectRecorders, ParticleReportsNameEffectsWithoutTheirCloneAndPoolMarks) {
    Create("fx")->SetName("Fx");
    Create("fx")->SetName("Fx(Clone)");
    Create("big")->SetName("Fx(pool)");
    Frame();
    Wait(1);
    const std::string report = WebGLProfiles::GetProfile<WebGLParticleSystemProfile>().BuildReport();
    EXPECT_EQ(report.find("(Clone)"), std::string::npos) << report;
    EXPECT_EQ(report.find("(pool)"), std::string::npos) << report;
    const std::vector<std::string_view> lines = Split(report, '\n');
    EXPECT_EQ(
        std::ranges::count_if(lines, [](std::string_view line) { return line.find(", Fx, Spray, ") != line.npos; }), 2)
        << report;
}

TEST_F(EffectRecorders, ReportsListEffectsInTheOrderInWhichTheirFirstRendererWasSeen) {
    // Shown first, but with its spray and its skinned part switched off through the first two reports.
    host::GameObject* late = Create("fx");
    late->SetName("Late");
    Child(late, "Spray")->SetActive(false);
    Child(late, "Body")->SetActive(false);
    Frame();
    Wait(1);
    auto& particles = WebGLProfiles::GetProfile<WebGLParticleSystemProfile>();
    auto& skins = WebGLProfiles::GetProfile<WebGLSkinProfile>();
    EXPECT_EQ(particles.BuildReport().find("Late"), std::string::npos);
    EXPECT_EQ(skins.BuildReport().find("fx"), std::string::npos);

    // Shown later, it has its records one report before the first effect has any.
    host::GameObject* early = Create("big");
    early->SetName("Early");
    Frame();
    Wait(1);
    particles.BuildReport();
    skins.BuildReport();
    Child(late, "Spray")->SetActive(true);
    Child(late, "Body")->SetActive(true);
    Wait(1);
    const std::string particleReport = particles.BuildReport();
    const std::size_t earlyRow = particleReport.find(", Early, Spray, ");
    ASSERT_NE(earlyRow, std::string::npos) << particleReport;
    EXPECT_GT(particleReport.find(", Late, Spray, "), earlyRow) << particleReport;
    const std::string skinReport = skins.BuildReport();
    const std::size_t bigRow = skinReport.find(Format(", {0}, big, Body, ", kResourceUIBundle));
    ASSERT_NE(bigRow, std::string::npos) << skinReport;
    EXPECT_GT(skinReport.find(Format(", {0}, fx, Body, ", kResourceUIBundle)), bigRow) << skinReport;
}

TEST_F(EffectRecorders, AnEffectMadeWhereAnUnseenDestroyedOneLayStartsWithNoneOfItsTime) {
    host::GameObject* first = Create("fx");
    Frame();
    RGUISRPEffect* firstEffect = RGUINodeTree::GetNodeInGo(first)->GetCom<RGUISRPEffect>();
    const Handle<RGUISRPEffect> firstHandle(firstEffect);
    Wait(50);
    // Its span ends with the disable, and waits in its item for a report.
    first->SetActive(false);
    Frame();
    DestroyUnseen(first);
    ASSERT_FALSE(firstHandle) << "destroyed";
    host::GameObject* second = Create("fx");
    Frame();
    ASSERT_EQ(RGUINodeTree::GetNodeInGo(second)->GetCom<RGUISRPEffect>(), firstEffect)
        << "the new effect lies where the destroyed one did";
    Wait(10);
    const std::string report = WebGLProfiles::GetProfile<WebGLParticleSystemProfile>().BuildReport();
    EXPECT_NE(report.find(", Spray, 10, "), std::string::npos) << report;
}

TEST_F(EffectRecorders, AnEffectMadeWhereAnUnseenDestroyedOneLayIsCountedUnderItsOwnTemplate) {
    host::Clock::Advance(std::ceil(host::Clock::Now()) - host::Clock::Now());
    host::GameObject* first = Create("fx");
    Frame();
    RGUISRPEffect* firstEffect = RGUINodeTree::GetNodeInGo(first)->GetCom<RGUISRPEffect>();
    first->SetActive(false);
    Frame();
    // The effect stays registered under its template.
    DestroyUnseen(first);
    host::GameObject* second = Create("big");
    Frame();
    ASSERT_EQ(RGUINodeTree::GetNodeInGo(second)->GetCom<RGUISRPEffect>(), firstEffect)
        << "the new effect lies where the destroyed one did";
    Wait(4);
    second->SetActive(false);
    Frame();
    const std::string report = WebGLProfiles::GetProfile<WebGLEffectProfile>().BuildReport();
    EXPECT_NE(report.find(Format("{0}, fx.prefab, 2, 1, 5, 1, 0, False\n", kResourceUIBundle)), std::string::npos)
        << report;
    EXPECT_NE(report.find(Format("{0}, big.prefab, 2, 1, 10, 1, 4, False\n", kResourceUIBundle)), std::string::npos)
        << report;
}

TEST_F(EffectRecorders, AnEffectAddedWhereAnAuthoredOneLayHasNoOverdrawOfItsOwn) {
    host::GameObject* authored = Create("fx");
    Frame();
    RGUISRPEffect* effect = RGUINodeTree::GetNodeInGo(authored)->GetCom<RGUISRPEffect>();
    ASSERT_EQ(effect->GetOverdraw(), 10);
    GameObjects::ReleaseInObj(authored);
    Frame(2);
    RGUINode* bare = RGUIGameObjects::CreateEmptyNode("Bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->GetOrAddCom(ComType::SRPEffect), effect) << "the added effect lies where the authored one did";
    EXPECT_EQ(effect->GetOverdraw(), 0);
    RGUIGameObjects::Destroy(bare->GetGameObject());
    Frame(2);
}

TEST_F(EffectRecorders, ASkinRecordKeepsEachLevelOfDetailSeenAndTheLastMeshName) {
    host::GameObject* effect = Create("fx");
    auto* body = Child(effect, "Body")->GetComponent<host::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    const Ref<host::Mesh> lod1 = MeshOf("body_lod1.asset", 100);
    const Ref<host::Mesh> full = MeshOf("body.asset", 300);
    body->SetSharedMesh(lod1.Get());
    Frame();
    Wait(30);
    auto& skins = WebGLProfiles::GetProfile<WebGLSkinProfile>();
    skins.BuildReport();
    body->SetSharedMesh(full.Get());
    Wait(30);
    const std::string report = skins.BuildReport();
    // One minute and 300 triangles: 1 × 0.8 + 0.3 × 0.2.
    EXPECT_NE(report.find(Format("0.9, {0}, fx, Body, body.asset, 60, 300, 100, -\n", kResourceUIBundle)),
              std::string::npos)
        << report;

    // An object that no template-instance request made goes by its own name.
    RGUINode* loose = ui.Instantiate("big");
    Frame();
    Wait(1);
    const std::string later = skins.BuildReport();
    EXPECT_NE(later.find(Format(", -, {0}, Body, -, 1, -, -, -\n",
                                ReplaceAll(loose->GetGameObject()->GetName(), "(Clone)", ""))),
              std::string::npos)
        << later;
}

TEST_F(EffectRecorders, AnEffectHiddenBeforeItGoesGivesItsSkinnedPartsTheTimeItWasShown) {
    host::Clock::Advance(std::ceil(host::Clock::Now()) - host::Clock::Now());
    host::GameObject* effect = Create("fx");
    Frame();
    Wait(5);
    // Hidden, its parts are no longer shown in the scene, yet they keep the time they were.
    effect->SetActive(false);
    Frame();
    Wait(10);
    GameObjects::ReleaseInObj(effect);
    Frame(2);
    const std::string report = WebGLProfiles::GetProfile<WebGLSkinProfile>().BuildReport();
    // The 5 s shown and the few frames around them, which other programs' tests may have made long; never the 10 s
    // that it lay hidden.
    const std::string row = Format(", {0}, fx, Body, -, ", kResourceUIBundle);
    const std::size_t at = report.find(row);
    ASSERT_NE(at, std::string::npos) << report;
    const int seconds = std::stoi(report.substr(at + row.size()));
    EXPECT_GE(seconds, 5) << report;
    EXPECT_LE(seconds, 6) << report;
}

}  // namespace
}  // namespace skiff
