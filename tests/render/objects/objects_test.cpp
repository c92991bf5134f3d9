/*
 * Checks the wrappers around host render objects on headless graphics. Tests make a wrapper
 * directly or through a GetOrCreate look-up, destroy or release it, and then ask the registries,
 * the host object and RMemoryTracker what is left. Registries and tallies are static, so order
 * matters: REngine::Initialize starts a run, OnGameStop ends it, and a wrapper destroyed late must
 * not disturb the run that follows. A Ref to a destroyed object tests false, but
 * GetEvenIfDestroyed still reaches the object.
 */
#include "core/system_infos.h"
#include "host/base/format.h"
#include "loading/cache/memory_pressure.h"
#include "render/objects/compute_buffer.h"
#include "render/objects/converter.h"
#include "render/objects/mesh.h"
#include "render/objects/property_sheet.h"
#include "render/objects/render_engine.h"
#include "render/objects/shader_object.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

using GroupType = RMemoryTracker::GroupType;
using MemInfo = RMemoryTracker::MemInfo;
using host::TextureFormat;

class RenderObjects : public testing::Test {
protected:
    // The graphics member is built before this body runs, so both calls find it ready. The tallies
    // are static, and starting the engine clears what an earlier test left in them.
    RenderObjects() {
        WebGLMemory::Initialize();
        REngine::Initialize();
    }

    // RGBA32 takes four bytes a texel, so size 8 uploads 8 * 8 * 4 = 256 bytes under ActorTexture.
    // The tallies expected below rest on this figure and on the single mip level asked for here.
    static Ref<RTexture2D> MakeTexture(int size, bool isUseGroup = false) {
        const auto texture = MakeRef<RTexture2D>(size, size, TextureFormat::RGBA32, 1, false, isUseGroup);
        texture->LoadRawTextureDataAndApply(Bytes(size * size * 4), false, true, MemoryTag::ActorTexture);
        return texture;
    }

    HeadlessGraphics graphics;
};

// An object is counted once however often it is uploaded, and taken off once however often it is
// destroyed. At the end the tracker, the tag totals and the host's own counters must all be back
// where they started.
TEST_F(RenderObjects, DestroyingReturnsTheCountsAndFreesTheGlObjects) {
    const host::GraphicsCounters before = host::Graphics::GetCounters();
    const Ref<RTexture2D> texture = MakeTexture(8);
    const auto array = MakeRef<RTexture2DArray>(4, 4, 3, TextureFormat::RGBA32, 1, false);
    const auto buffer = MakeRef<RComputeBuffer>(1024, 16, host::GpuBufferKind::Constant);
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertices(std::vector<Vector3>(3));
    mesh->SetTriangles(std::array{0, 1, 2});
    // The second pass uploads the same data again. If an upload were added to the earlier one
    // instead of replacing it, the array would show 384 bytes and the mesh 60.
    for (int repeat = 0; repeat < 2; ++repeat) {
        array->Apply(false, true);
        mesh->UploadMeshData(false, MemoryTag::ActorMesh);
    }

    // The sizes follow from the constructor arguments: 8 * 8 * 4 = 256 for the texture, 4 * 4 * 3
    // * 4 = 192 for the array and 1024 * 16 = 16384 for the buffer. The last field is zero for
    // both textures but repeats the size for the buffer and the mesh.
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), (MemInfo{1, 256, 0}));
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture2DArray), (MemInfo{1, 192, 0}));
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::ComputeBuffer), (MemInfo{1, 16384, 16384}));
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Mesh), (MemInfo{1, 30, 30}));
    EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::ActorMesh), 30);
    EXPECT_EQ(WebGLMemory::GetGraphicMem(), 256 + 192 + 16384 + 30);
    EXPECT_EQ(host::Graphics::GetCounters().textures, before.textures + 2);

    // The mesh stands here twice, so its second Destroy has to change nothing; otherwise its tally
    // would drop below zero.
    for (RObject* object : std::initializer_list<RObject*>{&*texture, &*array, &*buffer, &*mesh, &*mesh})
        RObject::Destroy(object);
    EXPECT_FALSE(texture);
    for (const GroupType group :
         {GroupType::Texture, GroupType::Texture2DArray, GroupType::ComputeBuffer, GroupType::Mesh}) {
        EXPECT_EQ(RMemoryTracker::GetMemInfo(group), MemInfo{}) << EnumName(group);
    }
    EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::ActorTexture), 0);
    EXPECT_EQ(WebGLMemory::GetGraphicMem(), 0);
    EXPECT_EQ(host::Graphics::GetCounters().textures, before.textures);
    EXPECT_EQ(host::Graphics::GetCounters().buffers, before.buffers);
}

// Tallies belong to a run. A texture that outlives its run was counted in figures that have since
// been cleared, so taking it off the new ones would make them wrong.
TEST_F(RenderObjects, AnObjectFromBeforeARestartLeavesTheNewTalliesAlone) {
    const Ref<RTexture2D> old = MakeTexture(8);
    const Ref<RTexture2D> white = RTextures::GetWhiteTexture();
    EXPECT_NE(white.Get(), RTextures::GetBatchWhiteTexture());
    EXPECT_TRUE(RMemoryTracker::IsInitialized());
    REngine::OnGameStop();
    EXPECT_FALSE(RMemoryTracker::IsInitialized());
    // The run's white texture is no longer counted, so the entry left is the 8 by 8 texture.
    // Clearing happens at the next start, not at the stop.
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), (MemInfo{1, 256, 0})) << "a stop keeps the tallies";
    REngine::Initialize();
    EXPECT_TRUE(RMemoryTracker::IsInitialized());
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), MemInfo{});
    EXPECT_FALSE(white);
    // This call makes a new white texture. Instance ids go on rising across the restart, so the
    // new texture cannot share an id with the old one.
    EXPECT_GT(RTextures::GetWhiteTexture()->GetInstanceID(), white->GetInstanceID());

    old->Destroy();
    // The entry is the new white texture. Had the old texture been taken off as well, the count
    // would read 0 and the bytes 64 - 256 = -192.
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), (MemInfo{1, 64, 64}));
}

// One living wrapper serves a host texture, and the look-up returns it again. The lifetimes are
// tied in one direction: destroying the host texture ends the wrapper, while destroying the
// wrapper leaves the host texture, which it does not own.
TEST_F(RenderObjects, AWrapperNeverDestroysABorrowedTextureAndEndsWithIt) {
    const auto hostTexture = MakeRef<host::Texture2D>(2, 2);
    hostTexture->SetName("atlas");
    Ref<RTexture2D> wrapper = RTextures::GetOrCreateRTexture2D(hostTexture.Get());
    EXPECT_EQ(wrapper->GetName(), "atlas");
    EXPECT_EQ(RTextures::GetOrCreateRTexture2D(hostTexture.Get()), wrapper.Get());
    wrapper->Destroy();
    ASSERT_TRUE(hostTexture);

    wrapper = RTextures::GetOrCreateRTexture2D(hostTexture.Get());
    ASSERT_TRUE(wrapper);
    hostTexture->Destroy();
    EXPECT_FALSE(wrapper);
    EXPECT_EQ(RMemoryTracker::GetCounter(GroupType::Texture), 0);

    // Uploads and resizes that come late find nothing to fill or to count.
    const std::array<uint8_t, 16> texels{};
    // The 16 bytes are the right length for 2 by 2 texels, so it is the wrapper's death, not a
    // wrong size, that keeps this upload out of the tallies.
    wrapper.GetEvenIfDestroyed()->LoadRawTextureDataAndApply(texels, false, false, MemoryTag::Default);
    wrapper.GetEvenIfDestroyed()->Reinitialize(4, 4, true);
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), MemInfo{});
    EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::Default), 0);

    // Between two runs only a game that loads from bundles has no wrappers to give.
    const KeptValues keep(SystemInfos::s_isAssetBundle);
    for (const bool isAssetBundle : {false, true}) {
        SystemInfos::s_isAssetBundle = isAssetBundle;
        // A new host texture in each pass keeps a wrapper registered in the first pass from
        // answering in the second.
        const auto other = MakeRef<host::Texture2D>(2, 2);
        RTextures::OnGameStop();
        EXPECT_EQ(RTextures::GetOrCreateRTexture2D(other.Get()) != nullptr, !isAssetBundle);
        RTextures::Initialize();
        EXPECT_TRUE(RTextures::GetOrCreateRTexture2D(other.Get()));
    }
}

// A wrapper asks its host object for a name once and keeps it; a name given to the wrapper reaches the host object only
// in debug mode, which profiling switches on as well.
TEST_F(RenderObjects, ANameIsAskedOfTheHostOnceAndPassedOnToItOnlyInDebugMode) {
    const KeptValues keep(SystemInfos::s_DebugMode, SystemInfos::s_isOpenProfile);
    SystemInfos::s_DebugMode = SystemInfos::s_isOpenProfile = false;
    const auto hostTexture = MakeRef<host::Texture2D>(2, 2);
    hostTexture->SetName("atlas");
    const Ref<RTexture2D> wrapper = RTextures::GetOrCreateRTexture2D(hostTexture.Get());
    EXPECT_EQ(wrapper->GetName(), "atlas");
    // The wrapper has already asked by now. One that asked again would answer with the new name,
    // so this tells a kept name from a fresh one.
    hostTexture->SetName("renamed by the host");
    EXPECT_EQ(wrapper->GetName(), "atlas");

    struct Case {
        bool isDebugMode, isOpenProfile;
        std::string_view given, hostName;
    };
    // The rows share one wrapper and run in order. The first must stay first: it expects the name
    // that the host set above, which the other two overwrite. Either flag alone is enough to pass
    // a name on.
    for (const Case& c : {Case{false, false, "quiet", "renamed by the host"}, Case{true, false, "debug", "debug"},
                          Case{false, true, "profiled", "profiled"}}) {
        SystemInfos::s_DebugMode = c.isDebugMode;
        SystemInfos::s_isOpenProfile = c.isOpenProfile;
        wrapper->SetName(c.given);
        EXPECT_EQ(wrapper->GetName(), c.given);
        EXPECT_EQ(hostTexture->GetName(), c.hostName) << c.given;
    }
}

// A tag is listed even when its count is back at zero. Sizes are cut to whole kilobytes: 1500 /
// 1024 and 2000 / 1024 both print 1. The total comes from the bytes, 3500 / 1024 = 3, where adding
// the printed figures would give 2.
TEST_F(RenderObjects, TheDebugReportListsEveryTagAndTotalsTheBytesBeforeRounding) {
    using DebugTag = RMemoryTracker::DebugGraphicMemTag;
    RMemoryTracker::IncDebugGraphicMem(DebugTag::BakeMesh, 1500);
    for (int i = 0; i < 2; ++i) RMemoryTracker::IncDebugGraphicMem(DebugTag::ParticleSystemMesh, 1000);
    RMemoryTracker::IncDebugGraphicMem(DebugTag::BoneTex, 300);
    RMemoryTracker::DecDebugGraphicMem(DebugTag::BoneTex, 300);

    const LogCapture log;
    RMemoryTracker::DebugGraphicMemInfo();
    const std::vector<std::string>& lines = log.GetLines();
    // The lines are read by position below, so their number is asserted first; with fewer of them
    // the indexing would run past the end.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_THAT(lines[3], testing::EndsWith("[WebGLMemory] [BakeMesh], count=1, size=1kb"));
    EXPECT_THAT(lines[5], testing::EndsWith("[WebGLMemory] [ParticleSystemMesh], count=2, size=1kb"));
    EXPECT_THAT(lines[10], testing::EndsWith("[WebGLMemory] [BoneTex], count=0, size=0kb"));
    EXPECT_THAT(lines[11], testing::EndsWith("[WebGLMemory] 总显存：3kb/0kb"));
}

// After the hand-over the texture reports a width of 4, yet the tally still holds the 256 bytes of
// its 8 by 8 upload, moved to the last field. Destroying has to take off those recorded bytes: a
// size worked out afresh, 4 * 4 * 4 = 64, would leave 192 behind.
TEST_F(RenderObjects, AGroupedTextureLeavesItsGroupTallyOnce) {
    const Ref<RTexture2D> texture = MakeTexture(8, true);
    texture->HandOverToGroup(nullptr, 3);
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), (MemInfo{1, 0, 256}));
    EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::ActorTexture), 256);
    texture->Destroy();
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::Texture), MemInfo{});
}

// With a graphics format, the flag decides the levels and the number asked for does not. With
// MipChain a 16 by 16 texture gets the levels 16, 8, 4, 2 and 1, five in all, though two were
// asked; without the flag it gets one, though three were asked.
TEST_F(RenderObjects, AHostTextureHasTheWholeMipChainOrOneLevelAndTheColourSpaceOfItsGraphicsFormat) {
    using host::GraphicsFormat;
    struct Case {
        GraphicsFormat format;
        TextureCreationFlags flags;
        int mipmapCount;
        bool linear;
        int mips;
        bool isSRGB;
    };
    // In both rows the linear argument contradicts the format, so IsDataSRGB shows that the format
    // is the one followed.
    for (const Case& c : {Case{GraphicsFormat::RGBA8_SRGB, TextureCreationFlags::MipChain, 2, true, 5, true},
                          Case{GraphicsFormat::RGBA8_UNorm, TextureCreationFlags::None, 3, false, 1, false}}) {
        SCOPED_TRACE(Format("{0}, {1} mips asked", c.format, c.mipmapCount));
        const auto texture = MakeRef<RTexture2D>(16, 16, c.format, c.flags, c.mipmapCount, c.linear);
        const auto array = MakeRef<RTexture2DArray>(16, 16, 2, c.format, c.flags, c.mipmapCount, c.linear);
        for (const RTexture* made : std::initializer_list<const RTexture*>{&*texture, &*array}) {
            EXPECT_EQ(made->GetMipmapCount(), c.mips);
            EXPECT_EQ(made->IsDataSRGB(), c.isSRGB);
        }
        RObject::Destroy(texture);
        RObject::Destroy(array);
    }
    // From a format code, more than one level asked is the whole chain too.
    const auto fromCode = MakeRef<RTexture2D>(16, 16, TextureFormat::RGBA32, 2, false);
    EXPECT_EQ(fromCode->GetMipmapCount(), 5);
    RObject::Destroy(fromCode);
}

// A released wrapper is kept and handed out again, whatever size is asked next. The tracker counts
// such a target, 16 * 16 * 4 = 1024 bytes, but WebGLMemory's total leaves it out.
TEST_F(RenderObjects, TemporaryTargetsReuseTheirWrappersOutsideTheBudget) {
    const Ref<RRenderTexture> first = RRenderTexture::GetTemporary({16, 16});
    EXPECT_EQ(RTextures::GetOrCreateRRenderTexture(first->GetHostRenderTexture()), first.Get());
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::RenderTexture), (MemInfo{1, 1024, 0}));
    EXPECT_EQ(WebGLMemory::GetGraphicMem(), 0);

    RRenderTexture::ReleaseTemporary(first.GetEvenIfDestroyed());
    // A second release must not store the wrapper twice. If it did, the two GetTemporary calls
    // below would both hand out this wrapper, and the last check would fail.
    RRenderTexture::ReleaseTemporary(first.GetEvenIfDestroyed());
    EXPECT_FALSE(first);
    EXPECT_EQ(RMemoryTracker::GetMemInfo(GroupType::RenderTexture), MemInfo{});
    EXPECT_EQ(RRenderTexture::GetTemporary({8, 8}), first);
    EXPECT_EQ(first->GetWidth(), 8);
    EXPECT_NE(RRenderTexture::GetTemporary({8, 8}), first);
}

// Releasing a wrapper of a borrowed target puts the wrapper up for reuse but neither destroys the
// target nor passes it on. The next temporary gets the same wrapper around another host texture.
TEST_F(RenderObjects, ABorrowedTargetReleasedAsATemporaryServesTheNextTemporary) {
    const auto target = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{16, 16});
    const Ref<RRenderTexture> borrowed = RTextures::GetOrCreateRRenderTexture(target.Get());
    RRenderTexture::ReleaseTemporary(borrowed.Get());
    EXPECT_FALSE(borrowed);
    EXPECT_TRUE(target);

    EXPECT_EQ(RRenderTexture::GetTemporary({8, 8}), borrowed);
    EXPECT_EQ(borrowed->GetWidth(), 8);
    EXPECT_NE(borrowed->GetHostRenderTexture(), target.Get());
    // It now holds a texture of the pool, which goes back there and stays alive.
    host::RenderTexture* const pooled = borrowed->GetHostRenderTexture();
    RRenderTexture::ReleaseTemporary(borrowed.Get());
    EXPECT_TRUE(IsAlive(pooled));
    EXPECT_TRUE(target);
}

// Two wrappers can come to stand for one host target. The first keeps the registry entry; the
// second works but is refused with a log line. Releasing the second must therefore leave the entry
// alone.
TEST_F(RenderObjects, AWrapperRefusedForAHostTextureLeavesTheFirstRegisteredWhenItGoes) {
    // A script's wrapper of a pooled target that the pool then hands to the pipeline again.
    const Ref<host::RenderTexture> target = host::RenderTexture::GetTemporary({16, 16});
    const Ref<RRenderTexture> first = RTextures::GetOrCreateRRenderTexture(target.Get());
    host::RenderTexture::ReleaseTemporary(target.Get());
    const LogCapture log;
    const Ref<RRenderTexture> temporary = RRenderTexture::GetTemporary({16, 16});
    // The case depends on the host pool giving the same target back for the same size; with
    // another target there would be no double registration to check.
    ASSERT_EQ(temporary->GetHostRenderTexture(), target.Get());
    EXPECT_NE(temporary, first);
    EXPECT_EQ(log.Count("[RTextures] OnCreateRTexture  BigBug!!! 重复创建 : "), 1);
    EXPECT_EQ(RTextures::GetOrCreateRRenderTexture(target.Get()), first.Get());

    RRenderTexture::ReleaseTemporary(temporary.Get());
    EXPECT_EQ(RTextures::GetOrCreateRRenderTexture(target.Get()), first.Get());
    RObject::Destroy(first);
}

TEST_F(RenderObjects, OnlyEightBitCubemapsGoToLinearAndTheRecordStaysAsItIs) {
    const Ref<host::Material> material = MakeMaterial(R"(
        @shader Test/Cube
        @vertex
        void main() { gl_Position = vec4(aPosition.xy, 0.0, 1.0); }
        @fragment
        uniform samplerCube _MainTex;
        void main() { vec4 texel = texture(_MainTex, vec3(1, 0, 0)); fragColor = vec4(texel.rga, 1.0); }
        @pass Forward
    )");
    // The shader writes red, green and alpha into the three colour channels, so one pixel shows
    // alpha too. One direction is enough to sample, as the six faces hold the same texel.
    const auto sample = [&](TextureFormat format, ByteSpan faces) {
        const auto cubemap = MakeRef<RCubemap>(1, format);
        cubemap->LoadRawTextureDataAndApply(faces);
        material->SetMainTexture(cubemap->GetHostTexture());
        host::Graphics::DrawMesh(*MakeQuad(), {}, *material);
        return ReadPixel(5, 5);
    };

    const std::vector<Color32> bytes(6, Color32(128, 255, 0, 128));
    // The same bytes are loaded twice. A conversion that wrote its result back into them would
    // convert the 55 again and give about 10 the second time.
    for (int load = 0; load < 2; ++load)
        EXPECT_THAT(sample(TextureFormat::RGBA32, BytesOf(bytes)), IsColor({55, 255, 128}, 0));
    EXPECT_THAT(sample(TextureFormat::RGBAHalf, BytesOf(std::vector<uint16_t>(24, FloatToHalf(0.5f)))),
                IsColor({128, 128, 128}));
    // Six faces of one texel need 6 * 4 = 24 bytes in this format, so 23 are refused.
    EXPECT_THROW(sample(TextureFormat::RGBA32, Bytes(23)), host::GraphicsError);
}

// A null shader or a destroyed source is logged, and the material made from it can still be used.
// The first draws in magenta; the second drops the colour it is given and reads as white.
TEST_F(RenderObjects, AMaterialWithoutAShaderOrASourceIsStillSafeToUse) {
    const LogCapture log;
    // A bare nullptr would fit the constructor that clones a material as well, so the cast picks
    // the one that takes a shader.
    const auto material = MakeRef<RMaterial>(static_cast<RShader*>(nullptr));
    EXPECT_TRUE(log.Has("主动切换到ErrorShader, 请检查！！！s"));
    host::Graphics::DrawMesh(*MakeQuad(), {}, *material->GetHostMaterial());
    EXPECT_THAT(ReadPixel(5, 5), IsColor(kMagenta));

    material->Destroy();
    const auto clone = MakeRef<RMaterial>(material.GetEvenIfDestroyed());
    EXPECT_TRUE(log.Has("[RMaterial] BigBug!!, 提供克隆材质球为空!!"));
    clone->SetColor(1, Color::Black());
    EXPECT_EQ(clone->GetColor(1), Color::White());
    clone->Destroy();
    EXPECT_EQ(RMemoryTracker::GetCounter(GroupType::Matreial), 0);
}

// ConverToHost goes by the wrapper's life, not the host object's: the host material is still alive
// when its destroyed wrapper yields null. Refs, raw pointers and pointers to the RTexture base
// behave alike.
TEST_F(RenderObjects, TheHostObjectIsHandedOutOnlyWhileItsWrapperLives) {
    const Ref<host::Material> hostMaterial = MakeUnlitMaterial();
    const Ref<RMaterial> material = RMaterials::GetOrCreateRMaterial(hostMaterial.Get());
    EXPECT_EQ(RObjectConverter::ConverToHost(material), hostMaterial.Get());
    material->Destroy();
    ASSERT_TRUE(hostMaterial);
    EXPECT_EQ(RObjectConverter::ConverToHost(material), nullptr);

    const Ref<RTexture2D> texture = MakeTexture(4);
    const RTexture* base = texture.Get();
    EXPECT_EQ(RObjectConverter::ConverToHost(texture), texture->GetHostTexture());
    EXPECT_EQ(RObjectConverter::ConverToHost(base), texture->GetHostTexture());
    const Ref<RRenderTexture> target = RRenderTexture::GetTemporary({8, 8});
    EXPECT_EQ(RObjectConverter::ConverToHost(target), target->GetHostRenderTexture());
    texture->Destroy();
    RRenderTexture::ReleaseTemporary(target.Get());
    EXPECT_EQ(RObjectConverter::ConverToHost(texture), nullptr);
    EXPECT_EQ(RObjectConverter::ConverToHost(base), nullptr);
    EXPECT_EQ(RObjectConverter::ConverToHost(target), nullptr);
    EXPECT_EQ(RObjectConverter::ConverToHost(static_cast<RMesh*>(nullptr)), nullptr);
}

// A wrapper of the last run, destroyed late, must not take out the wrapper that a new run made for the same host
// material, or a third wrapper would come to stand beside the one still in use.
TEST_F(RenderObjects, AMaterialWrapperFromBeforeARestartLeavesItsSuccessorRegistered) {
    const Ref<host::Material> hostMaterial = MakeUnlitMaterial();
    const Ref<RMaterial> old = RMaterials::GetOrCreateRMaterial(hostMaterial.Get());
    REngine::OnGameStop();
    REngine::Initialize();
    const Ref<RMaterial> renewed = RMaterials::GetOrCreateRMaterial(hostMaterial.Get());
    // If the restart gave the same wrapper back, destroying old would also destroy the one in use,
    // and the checks below would prove nothing.
    ASSERT_NE(renewed, old);
    old->Destroy();
    ASSERT_TRUE(hostMaterial) << "a wrapper leaves the host material alone";
    EXPECT_EQ(RMaterials::GetOrCreateRMaterial(hostMaterial.Get()), renewed.Get());
    renewed->Destroy();
}

// Outside bundle mode wrappers are still made between two runs. One destroyed there must not stay behind for its host
// material, or every later look-up, in that run or the next, would answer with a dead wrapper.
TEST_F(RenderObjects, AMaterialWrapperDestroyedBetweenRunsIsMadeAgainForItsHostMaterial) {
    const KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = false;
    const Ref<host::Material> hostMaterial = MakeUnlitMaterial();
    REngine::OnGameStop();
    const Ref<RMaterial> between = RMaterials::GetOrCreateRMaterial(hostMaterial.Get());
    ASSERT_TRUE(between);
    between->Destroy();
    const Ref<RMaterial> again = RMaterials::GetOrCreateRMaterial(hostMaterial.Get());
    ASSERT_TRUE(again);
    EXPECT_NE(again, between);
    // The start must keep what was registered since the stop, so the wrapper made between the runs
    // still answers afterwards.
    REngine::Initialize();
    EXPECT_EQ(RMaterials::GetOrCreateRMaterial(hostMaterial.Get()), again.Get());
    again->Destroy();
}

// The target's shader decides what is copied: _Kept is declared by both shaders and goes over,
// _Own is not and stays behind. A null or destroyed source leaves the target as it was.
TEST_F(RenderObjects, AMaterialCopiesOnlyThePropertiesItsShaderSharesAndOnlyFromALiveSource) {
    const auto shaderOf = [](std::string_view name, std::string_view properties) {
        // The text passes through Format, so the braces that belong to the shader are doubled.
        return host::Shader::FromText(Format(R"(
            @shader {0}
            {1}
            @vertex
            void main() {{ gl_Position = vec4(aPosition.xyz, 1.0); }}
            @fragment
            void main() {{ fragColor = vec4(1.0); }}
            @pass Forward
        )",
                                             name, properties));
    };
    const Ref<host::Shader> fromHost = shaderOf("Test/CopyFrom", "@property _Kept float 1\n@property _Own float 2");
    const Ref<host::Shader> toHost = shaderOf("Test/CopyTo", "@property _Kept float 3");
    const int kept = RShader::PropertyToID("_Kept"), own = RShader::PropertyToID("_Own");
    const auto source = MakeRef<RMaterial>(RShaders::GetOrCreateRShader(fromHost.Get()));
    const auto target = MakeRef<RMaterial>(RShaders::GetOrCreateRShader(toHost.Get()));
    source->SetFloat(kept, 5);
    source->SetFloat(own, 6);

    target->CopyMatchingPropertiesFromMaterial(source.Get());
    EXPECT_EQ(target->GetFloat(kept), 5);
    EXPECT_FALSE(target->HasFloat(own)) << "a property of the source's shader alone";
    target->CopyMatchingPropertiesFromMaterial(nullptr);
    // The changed value tells a refusal from a copy: reading the destroyed source would turn the
    // target's 5 into 7.
    source->SetFloat(kept, 7);
    source->Destroy();
    target->CopyMatchingPropertiesFromMaterial(source.GetEvenIfDestroyed());
    EXPECT_EQ(target->GetFloat(kept), 5) << "nothing from a destroyed material";
    target->Destroy();
}

// RShaders has two look-ups with different rules. By host shader, the first wrapper keeps the
// entry until it is destroyed. By name, the last one registered wins and stays even when
// destroyed, until another takes the name.
TEST_F(RenderObjects, ShadersAreFoundByTheirLastNameAndNumberedFromOneInEachRun) {
    constexpr std::string_view kShader = R"(
        @shader Test/Twin
        @vertex
        void main() { gl_Position = vec4(aPosition.xyz, 1.0); }
        @fragment
        void main() { fragColor = vec4(1.0); }
        @pass Forward
    )";
    const Ref<host::Shader> firstHost = host::Shader::FromText(kShader);
    const Ref<host::Shader> secondHost = host::Shader::FromText(kShader);
    const Ref<RShader> first = RShaders::GetOrCreateRShader(firstHost.Get());
    const Ref<RShader> second = RShaders::GetOrCreateRShader(secondHost.Get());
    EXPECT_EQ(RShaders::GetOrCreateRShader(firstHost.Get()), first.Get());
    EXPECT_EQ(second->GetShaderId(), first->GetShaderId() + 1);
    EXPECT_EQ(RShaders::Find("Test/Twin"), second);

    // A second wrapper of a host shader takes its name but not its host shader's entry.
    {
        const LogCapture log;
        // Building a wrapper this way goes past the look-up that would have returned the existing
        // one, which is how a host shader comes to have two.
        const Ref<RShader> twin = RShader::InternalCreateInHostShader(*firstHost);
        RShaders::OnCreateRShader(*twin);
        EXPECT_EQ(log.Count("[RShaders] OnCreateRShader  BigBug!!! 重复创建 : Test/Twin"), 1);
        EXPECT_EQ(RShaders::GetOrCreateRShader(firstHost.Get()), first.Get());
        EXPECT_EQ(RShaders::Find("Test/Twin"), twin);
        twin->Destroy();
        EXPECT_EQ(RShaders::GetOrCreateRShader(firstHost.Get()), first.Get()) << "nor does it take the entry out";
        // The name still leads to the destroyed twin, so second is registered again to take it
        // back. Its host shader already has an entry, second itself, so this is logged as another
        // duplicate and the count becomes 2.
        RShaders::OnCreateRShader(*second);
        EXPECT_EQ(RShaders::Find("Test/Twin"), second);
        EXPECT_EQ(log.Count("重复创建"), 2);
    }

    // A destroyed shader leaves its host shader's entry but keeps its name's.
    second->Destroy();
    EXPECT_TRUE(secondHost);
    // Find can thus return a destroyed shader, so a caller has to test the result.
    EXPECT_EQ(RShaders::Find("Test/Twin").GetEvenIfDestroyed(), second.GetEvenIfDestroyed());
    const Ref<RShader> again = RShaders::GetOrCreateRShader(secondHost.Get());
    EXPECT_NE(again.Get(), second.GetEvenIfDestroyed());
    EXPECT_EQ(RShaders::Find("Test/Twin"), again);

    REngine::OnGameStop();
    const Ref<RShader> renewed = RShaders::GetOrCreateRShader(firstHost.Get());
    // No Initialize has run since the stop, so it is the stop that sets the numbering back.
    EXPECT_EQ(renewed->GetShaderId(), 1);

    // A wrapper from the last run, destroyed late, leaves the host shader's new wrapper registered.
    first->Destroy();
    EXPECT_EQ(RShaders::GetOrCreateRShader(firstHost.Get()), renewed.Get());

    const LogCapture log;
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(RShaders::Find("Test/Missing"));
    EXPECT_EQ(log.Count("[RShaders] Find，BigBug!!!!! 找不到对应的Shader，可能造成严重渲染问题: Test/Missing"), 1);
}

// Scale and offset share one Vector4, scale in x and y, offset in z and w, stored under the id
// that mainTextureSTIdDic gives for the texture's id. Without an entry there, a sampler can hold a
// texture but no scale or offset.
TEST_F(RenderObjects, ASheetKeepsTextureScaleAndOffsetInTheSamplersVector) {
    constexpr int kTexture = 900001;
    constexpr int kScaleOffset = 900002;
    constexpr int kUnsampled = 900003;
    // The dictionary is static and outlives the sheet, which is why the entry is erased at the end
    // of the test.
    RPropertySheet::mainTextureSTIdDic[kTexture] = kScaleOffset;
    RPropertySheet sheet;
    EXPECT_EQ(sheet.GetTextureScale(kTexture), Vector2(1, 1));
    EXPECT_EQ(sheet.GetTextureOffset(kTexture), Vector2(0, 0));

    // Half of a vector that is not there yet leaves the other half zero.
    sheet.SetTextureOffset(kTexture, {0.5f, 0.5f});
    EXPECT_EQ(sheet.GetTextureScale(kTexture), Vector2(0, 0));
    EXPECT_EQ(sheet.GetTextureOffset(kTexture), Vector2(0.5f, 0.5f));
    sheet.SetTextureScale(kTexture, {2, 3});
    EXPECT_EQ(sheet.vector4Dic[kScaleOffset], Vector4(2, 3, 0.5f, 0.5f));

    const Ref<RTexture2D> texture = MakeTexture(4);
    sheet.SetTexture(kTexture, texture.Get());
    EXPECT_EQ(sheet.GetTexture(kTexture), texture.Get());
    // Setting the texture writes the scale again, from (2, 3) to (1, 1), and leaves the offset
    // alone. A caller that wants another scale has to set it after the texture.
    EXPECT_EQ(sheet.vector4Dic[kScaleOffset], Vector4(1, 1, 0.5f, 0.5f));

    const LogCapture log;
    sheet.SetTexture(kUnsampled, texture.Get());
    sheet.SetTextureOffset(kUnsampled, {1, 1});
    EXPECT_EQ(sheet.GetTexture(kUnsampled), texture.Get());
    EXPECT_EQ(sheet.GetTextureScale(kUnsampled), Vector2(1, 1));
    EXPECT_EQ(sheet.GetTextureOffset(kUnsampled), Vector2(0, 0));
    EXPECT_EQ(sheet.vector4Dic.size(), 1u);
    // SetTextureScale is not called directly for the unsampled id; its line comes from SetTexture,
    // which tries to write the scale too. The other three lines come from the calls above.
    for (const std::string_view call : {"SetTextureScale", "SetTextureOffset", "GetTextureScale", "GetTextureOffset"}) {
        EXPECT_EQ(log.Count(Format("[RPropertySheet] {0}失败，找不到对应的_ST", call)), 1) << call;
    }
    RPropertySheet::mainTextureSTIdDic.erase(kTexture);
}

// The level passed to the constructor is reported unchanged, -1 included. A mesh built with -1 for
// both arguments returns itself when asked for a level's mesh.
TEST_F(RenderObjects, AMeshOutsideEveryLevelGroupKeepsTheLevelItWasGiven) {
    EXPECT_EQ(MakeRef<RMesh>(7, 1)->GetLodLevel(), 1);
    const auto loose = MakeRef<RMesh>(-1, -1);
    EXPECT_EQ(loose->GetLodLevel(), -1);
    EXPECT_EQ(&loose->GetTempLodMesh(0), loose.Get());
}

// Batching reads the first sub-mesh's index count from here, so a range that the mesh refused must not reach it.
TEST_F(RenderObjects, TheFirstSubMeshsIndexCountIsTheLastOneTheMeshAccepted) {
    constexpr host::VertexAttributeDescriptor kPositions[] = {
        {host::VertexAttribute::Position, host::VertexFormat::Float32, 3}};
    const int kQuad[] = {0, 1, 2, 2, 1, 3};
    const auto mesh = MakeRef<RMesh>();
    ASSERT_TRUE(mesh->SetVertexBufferParams(4, kPositions));
    ASSERT_TRUE(mesh->SetIndices(kQuad, host::MeshTopology::Triangles));
    // SetIndices has stored six indices, yet the count is still 0: here it is SetSubMesh that sets
    // it.
    EXPECT_EQ(mesh->GetIndexCount(0), 0);

    ASSERT_TRUE(mesh->SetIndexBufferParams(6, host::IndexFormat::UInt16));
    EXPECT_TRUE(mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll));
    EXPECT_EQ(mesh->GetIndexCount(0), 3);
    // Twelve indices do not fit in a buffer of six, so the range is refused. The 3 recorded before
    // must stay, or batching would count indices that are not there.
    EXPECT_FALSE(mesh->SetSubMesh(0, {.indexCount = 12}, host::MeshUpdateFlags::SkipAll));
    EXPECT_EQ(mesh->GetIndexCount(0), 3);
}

}  // namespace
}  // namespace skiff::test
