#include "render/objects/materials/material_table.h"

#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "host/base/enum_names.h"
#include "host/gfx/property_id.h"
#include "host/gfx/shader.h"
#include "loading/string_pool.h"
#include "pack/formats.h"
#include "render/batch/batch_core.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/property_sheet.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/section_table.h"

namespace skiff::test {
namespace {

using pack::ByteWriter;

/// One material, whose one colour is entry `float4Index` of 40,000.
Bytes WriteTable(int float4Index, int keywordIndex) {
    constexpr int kVectorCount = 40000;
    std::vector<Vector4> vectors(kVectorCount);
    vectors.back() = {1, 2, 3, 4};
    ByteWriter records;
    records.Int(2);
    for (int id = 0; id < 2; ++id) records.Short(0).Short(0).Short(keywordIndex).Short(2000).Byte(2).Byte(0);

    pack::SectionTable table;
    table.Add(1, ByteWriter().Int(1).ShortString("_Color").Int(0).View());
    table.Add(2, ByteWriter().Int(kVectorCount).Raw(BytesOf(vectors)).View());
    table.Add(3, ByteWriter().Int(1).Short(1).Short(0).Byte(1).Int(float4Index).View());
    table.Add(5, ByteWriter().Int(1).ShortString("A B").View());
    table.Add(6, ByteWriter().Int(1).ShortString("Test/Shader").Short(0).View());
    table.Add(7, records.View());
    return table.Write();
}

MaterialTable Read(ByteSpan bytes) {
    MemStream stream(bytes);
    return MaterialTable::Read(stream, true);
}

TEST(MaterialTable, ValuesBeyondSixteenBitsAreFoundAndBadIndicesRefused) {
    const Bytes bytes = WriteTable(39999, 0);
    const MaterialTable table = Read(bytes);
    EXPECT_EQ(table.float4Pools[table.GetBlock(0)[0].float4Index], Vector4(1, 2, 3, 4));
    EXPECT_THAT(table.keywordsPools[0], testing::ElementsAre("A", "B"));
    EXPECT_FALSE(table.matDatas[1].isCanKeywordCombined);

    EXPECT_THROW(Read(WriteTable(40000, 0)), ReadError);
    EXPECT_THROW(Read(WriteTable(0, -1)), ReadError);
    EXPECT_THROW(Read(ByteSpan(bytes).first(bytes.size() - 1)), ReadError);
}

/// A part of a kind that the reader does not know is passed over, wherever its entry says it starts.
TEST(MaterialTable, APartOfAnotherKindIsPassedOverWhereverItPoints) {
    LogCapture log;
    const Bytes keywords = ByteWriter().Int(1).ShortString("A").Take();
    ByteWriter section;
    section.Int(2).Int(12).Int(0x7FFFFF00).Int(0).Int(5).Int(0).Int(static_cast<int>(keywords.size())).Raw(keywords);
    const MaterialTable table = Read(section.View());
    ASSERT_EQ(table.keywordsPools.size(), 1u);
    EXPECT_THAT(table.keywordsPools[0], testing::ElementsAre("A"));
    EXPECT_TRUE(log.Has("headCount数量不对，2"));
}

/// A head table of no entries, or of a count below that, is logged and reads nothing, whatever follows it.
TEST(MaterialTable, AHeadCountBelowOneReadsNothing) {
    for (const int headCount : {0, -1}) {
        LogCapture log;
        const Bytes section = ByteWriter().Int(headCount).Int(5).Int(0).Int(0).Int(1).ShortString("A").Take();
        const MaterialTable table = Read(section);
        EXPECT_TRUE(table.keywordsPools.empty()) << headCount;
        EXPECT_TRUE(log.Has(Format("headCount数量不对，{0}", headCount))) << headCount;
    }
}

/// The database laid out byte by byte as the format describes it, apart from the packer, three bytes into its stream:
/// all nine parts, the misc materials' table entry before the records'.
TEST(MaterialTable, ReadsAHandLaidDatabase) {
    const Bytes strings = LayStrings({"", "", "", "", "", "_Color", "_MainTex", "tex-guid", "sail.mat"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));

    const Bytes names = ByteWriter().Int(3).ShortString("none").ShortString("sail").ShortString("oar").Take();
    const Bytes propertyNames = ByteWriter().Int(2).ShortString("_Color").Int(5).ShortString("_MainTex").Int(6).Take();
    const Bytes vectors = ByteWriter().Int(1).Float(1).Float(0).Float(0).Float(1).Take();
    // A colour; then a float and a scale and offset.
    ByteWriter blocks;
    blocks.Int(2).Short(1).Short(0).Byte(1).Int(0);
    blocks.Short(2).Short(0).Byte(0).Float(0.5f).Short(0).Byte(3).Int(0);
    const Bytes textures = ByteWriter().Int(1).Short(1).Int(7).Int(0).Take();
    const Bytes keywords = ByteWriter().Int(2).ShortString("").ShortString("A B").Take();
    const Bytes shaders = ByteWriter().Int(1).ShortString("Test/Shader").Short(0).Take();
    const Bytes misc = ByteWriter().Int(1).Int(8).Int(1).Take();
    // The no-material record; one whose combinable byte is 2, with one texture; one whose byte is 1.
    ByteWriter records;
    records.Int(3).Short(0).Short(0).Short(0).Short(0).Byte(0).Byte(0);
    records.Short(0).Short(1).Short(1).Short(3000).Byte(2).Byte(1).UShort(0);
    records.Short(0).Short(0).Short(0).Short(2000).Byte(1).Byte(0);
    Bytes bytes(3, 0xEE);
    const Bytes section = LaySections({{0, names},
                                       {1, propertyNames},
                                       {2, vectors},
                                       {3, blocks.Take()},
                                       {4, textures},
                                       {5, keywords},
                                       {6, shaders},
                                       {8, misc},
                                       {7, records.Take()}});
    bytes.insert(bytes.end(), section.begin(), section.end());
    MemStream stream(bytes);
    stream.SetPosition(3);
    const MaterialTable table = MaterialTable::Read(stream, true);

    EXPECT_THAT(table.materialNames, testing::ElementsAre("none", "sail", "oar"));
    ASSERT_EQ(table.propertyNames.size(), 2u);
    EXPECT_EQ(table.propertyNames[0].propertyId, host::PropertyToId("_Color"));
    EXPECT_EQ(table.propertyNames[1].nameStrId, 6);
    ASSERT_EQ(table.GetBlock(0).size(), 1u);
    EXPECT_EQ(table.GetBlock(0)[0].type, MaterialTable::PropertyType::Color);
    EXPECT_EQ(table.float4Pools[table.GetBlock(0)[0].float4Index], Vector4(1, 0, 0, 1));
    ASSERT_EQ(table.GetBlock(1).size(), 2u);
    EXPECT_EQ(table.GetBlock(1)[0].value, 0.5f);
    EXPECT_EQ(table.GetBlock(1)[1].type, MaterialTable::PropertyType::ScaleOffset);
    EXPECT_TRUE(table.keywordsPools[0].empty());
    EXPECT_THAT(table.keywordsPools[1], testing::ElementsAre("A", "B"));
    EXPECT_EQ(table.shaders.at(0).name, "Test/Shader");
    ASSERT_EQ(table.matDatas.size(), 3u);
    const MaterialTable::MaterialDataItem& sail = table.matDatas[1];
    EXPECT_EQ(std::tuple(sail.propertiePoolIndex, sail.keywordIndex, sail.renderQueue, sail.isCanKeywordCombined),
              std::tuple(1, 1, 3000, false))
        << "the values' block comes before the keyword set";
    EXPECT_TRUE(table.matDatas[2].isCanKeywordCombined);
    const std::vector<MaterialTextureReference> references = table.GetTextureReferences(sail);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(std::tuple(references[0].nameId, references[0].assetGuidStrId, references[0].assetGuidStrIdLod1),
              std::tuple(6, 7, 0));
    EXPECT_EQ(table.miscAbMaterials.at("sail.mat"), 1);
}

/// Shader metadata laid out byte by byte as the format describes it, apart from the packer: one set of one shader
/// with a property of each kind and a pass of two programs, and no second list.
TEST(ShaderMetas, ReadsAHandLaidSet) {
    const HeadlessGraphics graphics;
    const Bytes strings = LayStrings({"", "Test/Hand", "_MainTex", "2D", "black", "_Cutoff", "Range", "_Offset",
                                      "Vector", "_Tint", "Color", "Forward", "A", "B"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));

    ByteWriter out;
    out.Raw(Bytes(3, 0xEE));
    out.Int(1).Int(1).Int(1).Int(4);
    // Each property: name, kind, default texture, float, four floats.
    out.Int(2).Int(3).Int(4).Float(9).Float(9).Float(9).Float(9).Float(9);
    out.Int(5).Int(6).Int(0).Float(0.5f).Float(0).Float(0).Float(0).Float(0);
    out.Int(7).Int(8).Int(0).Float(0).Float(1).Float(2).Float(3).Float(4);
    out.Int(9).Int(10).Int(0).Float(0).Float(1).Float(0).Float(0).Float(1);
    // One pass: a program of no keywords that samples the texture, and one of two keywords that samples nothing.
    out.Int(1).Int(11).Int(2).Int(0).Int(1).Int(2).Int(2).Int(12).Int(13).Int(0);
    out.Int(0);
    const Bytes section = out.Take();
    MemStream stream(section);
    ShaderMetas::SetKeptSet(0);
    ShaderMetas::ReadDataInBuffer(stream, 3, std::ssize(section) - 3);

    const std::shared_ptr<ShaderMetaItem> shader = ShaderMetas::GetShaderMetaItem("Test/Hand");
    ASSERT_TRUE(shader);
    using Type = ShaderMetas::PropertyItem::PropertyType;
    ASSERT_EQ(shader->propertys.size(), 4u);
    EXPECT_EQ(shader->propertys[0].type, Type::Texture2D);
    EXPECT_EQ(shader->propertys[0].textureValue.Get(), RTextures::GetBatchBlackTexture());
    EXPECT_EQ(std::pair(shader->propertys[1].type, shader->propertys[1].floatValue), std::pair(Type::Float, 0.5f));
    EXPECT_EQ(std::pair(shader->propertys[2].type, shader->propertys[2].vectorValue),
              std::pair(Type::Vector, Vector4(1, 2, 3, 4)));
    EXPECT_EQ(std::pair(shader->propertys[3].type, shader->propertys[3].colorValue),
              std::pair(Type::Color, Color(1, 0, 0, 1)));
    ASSERT_EQ(shader->passs.size(), 1u);
    EXPECT_EQ(shader->passs[0].name, "Forward");
    ASSERT_EQ(shader->passs[0].programs.size(), 2u);
    EXPECT_TRUE(shader->passs[0].programs[0].keywords.empty());
    EXPECT_THAT(shader->passs[0].programs[0].texturePropertyIds,
                testing::ElementsAre(RShader::PropertyToID("_MainTex")));
    EXPECT_THAT(shader->passs[0].programs[1].keywords, testing::ElementsAre("A", "B"));
    EXPECT_TRUE(shader->passs[0].programs[1].texturePropertyIds.empty());

    // What the batch renderer asks of it: stand-in textures, which textures a program samples, and a program for a
    // keyword set that the material database does not have, which is reported once.
    const int mainTex = RShader::PropertyToID("_MainTex");
    const int cutoff = RShader::PropertyToID("_Cutoff");
    EXPECT_EQ(ShaderMetas::GetDefaultTexture(shader.get(), cutoff), nullptr) << "not a texture";
    EXPECT_EQ(ShaderMetas::GetDefaultTexture(shader.get(), RShader::PropertyToID("_Unknown")),
              RTextures::GetBatchWhiteTexture());
    const ShaderMetas::ProgramItem& sampling = shader->passs[0].programs[0];
    EXPECT_TRUE(ShaderMetas::IsNeedBindTexture(shader.get(), &sampling, mainTex));
    EXPECT_FALSE(ShaderMetas::IsNeedBindTexture(shader.get(), &sampling, cutoff));
    EXPECT_TRUE(ShaderMetas::IsNeedBindTexture(shader.get(), &shader->passs[0].programs[1], cutoff))
        << "a program that names no textures binds them all";
    ShaderMetas::TryCreateDrawPasss("Test/Hand", std::array<std::string_view, 1>{"Forward"}, std::array{0});
    const LogCapture log;
    constexpr int kUnknownKeywords = 1 << 20;
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(ShaderMetas::GetProgramItemInKeyword(shader.get(), 0, kUnknownKeywords, 0), nullptr);
    EXPECT_EQ(log.Count("[ShaderMetas] GetProgramItemInKeyword失败, BigBug!!！keywordIndex无效, Test/Hand, Forward, "
                        "1048576"),
              1);
}

/// A pass is found by the keywords of the material's set that some program of the pass names, with the names of the
/// dynamic bits that some program names, sorted and joined: here two passes share a name, and the later one fills the
/// slot; two of its programs join to the same text, and the first of them is found.
TEST(ShaderMetas, AProgramIsFoundByTheSortedKeywordsThatThePassKnows) {
    const HeadlessGraphics graphics;
    const LogCapture log;
    const Bytes strings = LayStrings({"", "Test/Look", "Forward", "A", "B", "ENABLE_SKIN_GPU_SIMPLE"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    // Keyword sets: B before A with one that no program names, then A alone.
    const Bytes database = LaySections({{5, ByteWriter().Int(2).ShortString("B A Z").ShortString("A").Take()}});
    MemStream databaseStream(database);
    MaterialDatas::ReadDataInBuffer(databaseStream, 0, std::ssize(database));

    ByteWriter out;
    out.Int(1).Int(1).Int(1).Int(0).Int(2);
    // A first pass of the name, whose one program names no keywords.
    out.Int(2).Int(1).Int(0).Int(0);
    // The second: A B twice, none, and A with the first dynamic keyword.
    out.Int(2).Int(4);
    out.Int(2).Int(3).Int(4).Int(0);
    out.Int(2).Int(3).Int(4).Int(0);
    out.Int(0).Int(0);
    out.Int(2).Int(3).Int(5).Int(0);
    out.Int(0);
    const Bytes section = out.Take();
    MemStream stream(section);
    ShaderMetas::SetKeptSet(0);
    ShaderMetas::ReadDataInBuffer(stream, 0, std::ssize(section));
    const std::shared_ptr<ShaderMetaItem> shader = ShaderMetas::GetShaderMetaItem("Test/Look");
    ASSERT_TRUE(shader);
    ShaderMetas::TryCreateDrawPasss("Test/Look", std::array<std::string_view, 1>{"Forward"}, std::array{0});
    const std::vector<ShaderMetas::ProgramItem>& programs = shader->passs[1].programs;

    const struct {
        int keywordIndex;
        int dynamicFlag;
        const ShaderMetas::ProgramItem* program;
    } cases[] = {
        {0, 0, &programs[0]},
        // The second dynamic bit names a keyword that no program of the pass knows.
        {0, 2, &programs[0]},
        {1, 1, &programs[3]},
        {1, 0, nullptr},
    };
    for (const auto& [keywordIndex, dynamicFlag, program] : cases) {
        EXPECT_EQ(ShaderMetas::GetProgramItemInKeyword(shader.get(), 0, keywordIndex, dynamicFlag), program)
            << keywordIndex << ", " << dynamicFlag;
    }
    EXPECT_EQ(log.Count("找不到对应组合的Keyword, Test/Look, Forward, A"), 1);
    EXPECT_EQ(log.Count("GetProgramItemInKeyword失败"), 1);
}

/// Three sets of one shader each, then, for the GL layer's own drawing, two more. The second list is read only with GL
/// drawing on, and its set at the kept position takes the place of the first list's.
TEST(ShaderMetas, WithGlDrawingTheSecondListsSetAtTheKeptPositionWins) {
    const HeadlessGraphics graphics;
    const LogCapture log;
    const Bytes strings = LayStrings({"", "A", "B", "C", "D", "E"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    ByteWriter out;
    out.Int(3);
    for (const int name : {1, 2, 3}) out.Int(1).Int(name).Int(0).Int(0);
    out.Int(2);
    for (const int name : {4, 5}) out.Int(1).Int(name).Int(0).Int(0);
    const Bytes section = out.Take();

    const KeptValues keep(RGLEngine::isUseRGLDraw);
    const struct {
        bool isUseRGLDraw;
        int keptSet;
        std::string_view shader;
    } cases[] = {{false, 1, "B"}, {true, 1, "E"}, {true, 2, "C"}, {true, 0, "D"}};
    for (const auto& test : cases) {
        RGLEngine::isUseRGLDraw = test.isUseRGLDraw;
        ShaderMetas::SetKeptSet(test.keptSet);
        MemStream stream(section);
        ShaderMetas::ReadDataInBuffer(stream, 0, std::ssize(section));
        for (const std::string_view name : {"A", "B", "C", "D", "E"}) {
            EXPECT_EQ(bool(ShaderMetas::GetShaderMetaItem(name)), name == test.shader)
                << name << " " << test.isUseRGLDraw << " " << test.keptSet;
        }
    }
    EXPECT_EQ(log.Count("[ShaderMetas] ReadShaderMetasV2, Succ!, Version:1, Count : 1"), 3);
    EXPECT_EQ(log.Count("[ShaderMetas] ReadShaderMetasV2, Succ!, Version:2, Count : 1"), 3);
    ShaderMetas::SetKeptSet(0);
}

// Which set the batch renderer can draw with follows from the form of its buffers: the second for textures, the third
// for structured buffers, and the first for every other form.
TEST(ShaderMetas, TheBatchBufferFormChoosesTheSetThatIsKept) {
    const HeadlessGraphics graphics;
    const Bytes strings = LayStrings({"", "A", "B", "C"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    ByteWriter out;
    out.Int(3);
    for (const int name : {1, 2, 3}) out.Int(1).Int(name).Int(0).Int(0);
    const Bytes section = out.Take();

    const KeptValues keep(RGLEngine::isUseRGLDraw, RBatchCore::isUseGpuInstance, RBatchCore::isUseDynamicBatch,
                          RBatchCore::isForceOffMeshLod, RBatchCore::isStripRenderer,
                          RBatchCore::constBufferFloat4OffsetAlignment);
    RGLEngine::isUseRGLDraw = false;
    using enum BatchBufferType;
    const std::pair<BatchBufferType, std::string_view> cases[] = {
        {CBuffer, "A"}, {Texture, "B"}, {StructBuffer, "C"}, {RangeCBuffer, "A"}, {NoneBuffer, "A"}};
    for (const auto& [form, kept] : cases) {
        RBatchCore::Initialize(form);
        MemStream stream(section);
        ShaderMetas::ReadDataInBuffer(stream, 0, std::ssize(section));
        for (const std::string_view name : {"A", "B", "C"})
            EXPECT_EQ(bool(ShaderMetas::GetShaderMetaItem(name)), name == kept) << EnumName(form) << " " << name;
    }
    RBatchCore::Initialize(CBuffer);
}

/// A set is put in use and, in the GL layer's list, reported as soon as it has been read, even when a later set of the
/// section turns out to be damaged.
TEST(ShaderMetas, EachSetIsTakenAndReportedAsItIsRead) {
    const HeadlessGraphics graphics;
    const LogCapture log;
    const Bytes strings = LayStrings({"", "A", "D"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    ByteWriter out;
    out.Int(1).Int(1).Int(1).Int(0).Int(0);
    // The second set of the GL list names its shader and ends there.
    out.Int(2).Int(1).Int(2).Int(0).Int(0).Int(1).Int(1);
    const Bytes section = out.Take();

    const KeptValues keep(RGLEngine::isUseRGLDraw);
    RGLEngine::isUseRGLDraw = true;
    ShaderMetas::SetKeptSet(0);
    MemStream stream(section);
    EXPECT_THROW(ShaderMetas::ReadDataInBuffer(stream, 0, std::ssize(section)), ReadError);
    EXPECT_FALSE(ShaderMetas::GetShaderMetaItem("A"));
    EXPECT_TRUE(ShaderMetas::GetShaderMetaItem("D"));
    EXPECT_EQ(log.Count("[ShaderMetas] ReadShaderMetasV2, Succ!, Version:1, Count : 1"), 1);
    EXPECT_EQ(log.Count("[ShaderMetas] ReadShaderMetasV2, Succ!, Version:2"), 0);
}

TEST(ShaderMetas, AMaterialOfAGlShaderFallsBackOnTheShadersDefaults) {
    const HeadlessGraphics graphics;
    const Bytes strings = LayStrings({"", "Test/Sheet", "_MainTex", "2D", "black", "_Cutoff", "Range"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    ByteWriter out;
    out.Int(1).Int(1).Int(1).Int(2);
    out.Int(2).Int(3).Int(4).Float(0).Float(0).Float(0).Float(0).Float(0);
    out.Int(5).Int(6).Int(0).Float(2).Float(0).Float(0).Float(0).Float(0);
    out.Int(0);
    const Bytes section = out.Take();
    MemStream stream(section);
    ShaderMetas::SetKeptSet(0);
    ShaderMetas::ReadDataInBuffer(stream, 0, std::ssize(section));

    const auto shader = MakeRef<RShader>("Test/Sheet", "", "");
    const auto material = MakeRef<RMaterial>(shader.Get());
    ASSERT_FALSE(material->GetHostMaterial());
    const int cutoff = RShader::PropertyToID("_Cutoff");
    const int mainTex = RShader::PropertyToID("_MainTex");
    const int unknown = RShader::PropertyToID("_Unknown");
    EXPECT_TRUE(material->HasFloat(cutoff));
    EXPECT_EQ(material->GetFloat(cutoff), 2);
    material->SetFloat(cutoff, 5);
    EXPECT_EQ(material->GetFloat(cutoff), 5);
    // The shader's own default stays.
    const float* shaderDefault = shader->GetPropertySheet()->floatDic.Find(cutoff);
    ASSERT_TRUE(shaderDefault);
    EXPECT_EQ(*shaderDefault, 2);
    EXPECT_FALSE(material->HasColor(unknown));
    EXPECT_EQ(material->GetColor(unknown), Color(1, 1, 1, 1));
    EXPECT_EQ(material->GetVector(unknown), Vector4());
    EXPECT_EQ(material->GetTexture(mainTex), RTextures::GetBatchBlackTexture());
    EXPECT_FALSE(material->GetMainTexture());

    material->materialId = 7;
    const auto clone = MakeRef<RMaterial>(material.Get());
    EXPECT_TRUE(clone->isCloned);
    EXPECT_EQ(clone->materialId, 7);
    EXPECT_EQ(clone->GetShader(), shader.Get());
    EXPECT_EQ(clone->GetFloat(cutoff), 2);

    // Only a shader's defaults tell which properties there are: without them a material has none, yet keeps its values.
    material->SetShader(nullptr);
    EXPECT_FALSE(material->HasFloat(cutoff));
    EXPECT_EQ(material->GetFloat(cutoff), 5);
}

/// What a shader takes from its record: a GL shader its default values, any shader whether it can draw at all.
TEST(ShaderMetas, AShaderWithoutARecordOrAPassIsAnErrorShader) {
    const HeadlessGraphics graphics;
    const Bytes strings = LayStrings({"", "Test/Passless", "_Cutoff", "Range", "_Tint", "Color", "Test/Drawn",
                                      "Forward", "Qel/Builtin/ErrorShader"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    ByteWriter out;
    out.Int(1).Int(3);
    // Three properties, the first and the last of one id, and no pass.
    out.Int(1).Int(3);
    out.Int(2).Int(3).Int(0).Float(2).Float(0).Float(0).Float(0).Float(0);
    out.Int(4).Int(5).Int(0).Float(0).Float(0).Float(1).Float(0).Float(1);
    out.Int(2).Int(3).Int(0).Float(3).Float(0).Float(0).Float(0).Float(0);
    out.Int(0);
    // No properties, and one pass of one program.
    for (const int name : {6, 8}) out.Int(name).Int(0).Int(1).Int(7).Int(1).Int(0).Int(0);
    out.Int(0);
    const Bytes section = out.Take();
    MemStream stream(section);
    ShaderMetas::SetKeptSet(0);
    ShaderMetas::ReadDataInBuffer(stream, 0, std::ssize(section));

    const int cutoff = RShader::PropertyToID("_Cutoff");
    const LogCapture log;
    const auto passless = MakeRef<RShader>("Test/Passless", "", "");
    const RPropertySheet& defaults = *passless->GetPropertySheet();
    ASSERT_TRUE(defaults.floatDic.Find(cutoff));
    EXPECT_EQ(*defaults.floatDic.Find(cutoff), 3) << "the later property of an id";
    ASSERT_TRUE(defaults.colorDic.Find(RShader::PropertyToID("_Tint")));
    EXPECT_EQ(*defaults.colorDic.Find(RShader::PropertyToID("_Tint")), Color(0, 1, 0, 1));
    EXPECT_TRUE(passless->IsErrorShader());
    EXPECT_FALSE(MakeRef<RShader>("Test/Drawn", "", "")->IsErrorShader());
    EXPECT_EQ(log.Count("CreatePropertySheet"), 0);

    const auto unlisted = MakeRef<RShader>("Test/Unlisted", "", "");
    EXPECT_EQ(log.Count("[RShader] CreatePropertySheet失败！shaderMeta不存在Test/Unlisted"), 1);
    EXPECT_TRUE(unlisted->GetPropertySheet()->floatDic.empty());
    EXPECT_TRUE(unlisted->IsErrorShader());

    // The system's error shader is one whatever its record says.
    const Ref<host::Shader> errorHost = host::Shader::FromText(R"(
        @shader Qel/Builtin/ErrorShader
        @vertex
        void main() { gl_Position = vec4(aPosition.xyz, 1.0); }
        @fragment
        void main() { fragColor = vec4(1.0); }
        @pass Forward
    )");
    EXPECT_TRUE(RShaders::GetOrCreateRShader(errorHost.Get())->IsErrorShader());
}

TEST(ShaderMetas, TheCullModeIsTakenFromItsFloatOnceAndWrittenBackWhenSet) {
    const HeadlessGraphics graphics;
    using enum host::CullMode;
    const auto shader = MakeRef<RShader>("Test/Cull", "", "");
    const int cullModeId = RShader::PropertyToID("_CullMode");
    EXPECT_EQ(MakeRef<RMaterial>(shader.Get())->GetCullMode(), Back) << "a material without the float";

    const auto material = MakeRef<RMaterial>(shader.Get());
    material->SetFloat(cullModeId, 0.9f);
    EXPECT_EQ(material->GetCullMode(), Off) << "truncated";
    material->SetFloat(cullModeId, 2);
    EXPECT_EQ(material->GetCullMode(), Off) << "kept from the first read";
    material->SetCullMode(Front);
    EXPECT_EQ(material->GetFloat(cullModeId), 1);
    material->SetFloat(cullModeId, 0);
    material->ClearMaterialData();
    EXPECT_EQ(material->GetCullMode(), Off) << "read afresh for the material's next user";
}

}  // namespace
}  // namespace skiff::test
