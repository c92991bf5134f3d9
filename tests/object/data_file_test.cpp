/*
 * Builds packed UI data files in memory, some intact and some with chosen bytes or sections
 * altered, and checks what RGUIData makes of them. The fixture packs one small template into a
 * good file; its helpers copy that file with a value, a section or a duplicate section changed,
 * and the tests read the copy and compare the result and the captured log lines. Damage has to end
 * in a null result and a message, whereas unknown or surplus content has to load. Other tests go
 * through the packer for value pools, GPU-skin twins and error texts, and the last one reads a
 * file laid out without the packer.
 */
#include "core/logs.h"
#include "object/com_core.h"
#include "object/data/datas.h"
#include "object/name_table.h"
#include "object/probe.h"
#include "pack/formats.h"
#include "pack/package.h"
#include "pack/ui/value_pools.h"
#include "support/section_table.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// GoogleTest makes a fresh fixture for each test, so a test may overwrite good or add templates to
// world without touching the next one. What is process-wide, such as the batch drawing marks, has
// to be put back by hand.
class DataFile : public ::testing::Test {
protected:
    DataFile() {
        // Each test reads as frames without batch drawing do, whatever an earlier test of the process left.
        RGUICore::MarkExcludeComponentTypes(false, false);
        // The damage cases address nodes by their place in this tree: 0 is the root, 1 is a, 2 is
        // b under a, and 3 is c. Changing the shape or order of the children means reworking those
        // cases.
        world.AddTemplate("view.prefab", R"({"RectTransform": {}, "NameTable": {"entries": {"leaf": "a/b"}},
            "children": [{"name": "a", "children": [{"name": "b"}]}, {"name": "c"}]})");
        good = world.PackTemplates();
    }

    // Runs even when an ASSERT leaves a test early, so a test that turned the marks on cannot pass
    // them to tests outside this fixture.
    ~DataFile() override { RGUICore::MarkExcludeComponentTypes(false, false); }

    // Gives null when the load is refused. The 7 comes back as the rguiDataId of the trees, and
    // "test" is the name that the expected log lines contain. Callers pass temporary bytes and go
    // on using the result, so the data it returns must not point into them.
    static Ref<RGUIData> Read(ByteSpan bytes) {
        MemStream stream(bytes);
        return RGUIData::ReadDataInBuffer(7, "test", stream);
    }

    // Takes the id as the index into the section table, which holds as long as the packer writes
    // its sections in id order from 0 with no gaps. With and Twice keep that order, so their
    // output can be indexed the same way.
    Section Find(SerializeID id) const { return MemStream(good).ReadSectionTable()[ToUnderlying(id)]; }

    // T decides how many bytes are overwritten: a plain int literal changes four, Patched<int16_t>
    // two. A type wider than the field would spill into the next field and test something else.
    // The offset counts from the start of the section, and offset plus sizeof(T) must stay inside
    // it.
    template <class T>
    Bytes Patched(SerializeID section, int offset, T value) const {
        Bytes bytes = good;
        // memcpy, because the fields are packed without padding and may lie at odd addresses, such
        // as offset 5 or 17 of a section.
        std::memcpy(&bytes[Find(section).offset + offset], &value, sizeof(value));
        return bytes;
    }

    /// The good file with one section replaced.
    Bytes With(SerializeID id, ByteSpan content) const {
        // The table is written anew instead of being edited in place, since content may be longer
        // or shorter than what it replaces and would shift the sections after it.
        pack::SectionTable table;
        MemStream stream(good);
        for (const Section& section : stream.ReadSectionTable()) {
            // Sections keep their order and type. An id that the good file lacks would change
            // nothing, as content goes in only where a type matches.
            table.Add(section.type,
                      section.type == ToUnderlying(id) ? content : stream.Slice(section.offset, section.size));
        }
        return table.Write();
    }

    /// The good file with a second copy of one section at its end.
    Bytes Twice(SerializeID id) const {
        pack::SectionTable table;
        MemStream stream(good);
        for (const Section& section : stream.ReadSectionTable())
            table.Add(section.type, stream.Slice(section.offset, section.size));
        // The copy goes last, so the first one is still found at its usual index and the second is
        // met after the rest of the file.
        table.Add(ToUnderlying(id), stream.Slice(Find(id).offset, Find(id).size));
        return table.Write();
    }

    // Declared before world, hence built first and destroyed last: it is there for whatever world
    // logs while starting up or shutting down.
    LogCapture log;
    ObjectWorld world;
    // The packed form of the constructor's template. Adding templates to world later does not
    // change it; a test that wants them packs again.
    Bytes good;
};

// Each case breaks one field of an otherwise good file, so a refusal can be put down to that
// field. The label is printed when a case does not behave.
TEST_F(DataFile, DamageFailsTheLoadWithAMessage) {
    using enum SerializeID;
    // Offset of a field of a node in the first tree. Before the nodes come the tree count (4
    // bytes), a short (2), the two name ids (8) and the node count (2), 16 in total, and each node
    // takes 12. The parent of node 1 is therefore at 16 + 12 + 6 = 34.
    const auto node = [](int linkId, int field) { return 16 + linkId * 12 + field; };
    constexpr int kParent = 6, kBlock = 8, kName = 2;
    // Offsets follow the layout that HandLaidFile spells out. In ComDataPool, 5 comes after the
    // entry count and a kind byte, 13 is the first record's length and 17 its first field. In
    // ComBlockPool, 5 is the first component's kind and 7 its record index. "cycle" hangs node 1
    // under its own child 2, and "second root" gives node 3 the parent -1.
    const std::pair<const char*, Bytes> cases[] = {
        {"string count", Patched(StringPool, 0, 1 << 28)},
        {"string start", Patched(StringPool, 8, 9999)},
        {"vector count", Patched(VectorPool, 0, -1)},
        {"record count", Patched(ComDataPool, 5, 1 << 30)},
        {"record length", Patched(ComDataPool, 13, -4)},
        {"value index", Patched<uint16_t>(ComDataPool, 17, 500)},
        {"kind", Patched<uint8_t>(ComBlockPool, 5, 200)},
        {"record index", Patched(ComBlockPool, 7, 4)},
        {"node count", Patched<int16_t>(NodeTrees, 14, -1)},
        {"name", Patched(NodeTrees, node(1, kName), 99)},
        {"block", Patched(NodeTrees, node(1, kBlock), 4)},
        {"own parent", Patched<int16_t>(NodeTrees, node(1, kParent), 1)},
        {"cycle", Patched<int16_t>(NodeTrees, node(1, kParent), 2)},
        {"second root", Patched<int16_t>(NodeTrees, node(3, kParent), -1)},
        {"missing pool", With(ComDataPool, pack::ByteWriter().Int(0).View())},
        // The names and indices checked against the first copy would not hold for the second.
        {"section twice", Twice(StringPool)},
    };
    // The control: if the untouched file were refused or logged anything, the cases below would
    // prove nothing.
    ASSERT_TRUE(Read(good));
    ASSERT_THAT(log.GetLines(), testing::IsEmpty());
    for (const auto& [what, bytes] : cases) {
        // Without this, the message of an earlier case would satisfy the check of a later one.
        log.Clear();
        EXPECT_FALSE(Read(bytes)) << what;
        EXPECT_TRUE(log.Has("test is damaged")) << what;
    }
}

// The second half has no expectation on the outcome of a flip: a changed byte may be refused or
// may yield another valid file. It passes by getting through the loads and instances without a
// crash.
TEST_F(DataFile, NoTruncationOrFlippedByteDoesHarm) {
    // Runs over each proper prefix, the empty one included; the full size is left out because that
    // file does load.
    for (std::size_t size = 0; size < good.size(); ++size) EXPECT_FALSE(Read(ByteSpan(good).first(size))) << size;

    // Supplies the host object that Instantiate is called with. The bytes altered below still come
    // from good, which was packed before this call.
    host::GameObject* identifier = world.AddTemplate("view.prefab", "{}");
    for (std::size_t at = 0; at < good.size(); ++at) {
        // The lowest and the highest bit of the byte: one shifts a value by one, the other makes
        // it large or, in the top byte of a signed number, negative.
        for (const uint8_t flip : {0x01, 0x80}) {
            Bytes bytes = good;
            bytes[at] ^= flip;
            MemStream stream(bytes);
            // Two outcomes end the round early: the file is refused, or it loads but the flip hit
            // a name and the template can no longer be found.
            if (!RGUIDatas::ReadResourceData(stream) ||
                !RGUIDatas::TryGetNodeTreeItem(ObjectWorld::kBundle, "view.prefab"))
                continue;
            // Loading alone would not touch each index in the data. Building the view, running
            // frames and destroying it makes the runtime follow them.
            host::GameObject* view = RGUIGameObjects::Instantiate(identifier, nullptr);
            StepFrames();
            RGUIGameObjects::Destroy(view);
        }
    }
    // Settles what the many destroyed views left pending before the fixture goes away.
    world.Drain();
}

// The counterpart of the damage test: content the reader has no use for costs a log line, not the
// file.
TEST_F(DataFile, WhatIsMerelyOddOrUnknownStillLoads) {
    const Section records = Find(SerializeID::ComDataPool);
    MemStream stream(good);
    stream.position = records.offset;
    pack::ByteWriter more;
    // Puts an extra entry ahead of the existing ones and raises the entry count to match. Blob
    // writes a length before its bytes, and that length is what lets a reader step over the entry.
    more.Int(stream.ReadInt() + 1).Byte(ToUnderlying(ComType::WebglInputXiaoMi)).Int(3).Blob(AsBytes("anything"));
    // The stream stands just behind the entry count, so size - 4 is the rest of the section. The
    // extra zero byte leaves the section one byte longer than its entries.
    more.Raw(stream.ReadSpan(records.size - 4)).Byte(0);
    good = With(SerializeID::ComDataPool, more.View());
    // Every section has a reader now: take one away, so that the section stands for one that no layer reads.
    RGUIDataSections::Register(SerializeID::ActorAnimControllerSettingDataPool, nullptr);
    good = With(SerializeID::ActorAnimControllerSettingDataPool, AsBytes("whatever"));

    const Ref<RGUIData> file = Read(good);
    ASSERT_TRUE(file);
    // The name table was packed behind the inserted entry, so finding its single record shows that
    // reading went on at the right byte.
    EXPECT_EQ(file->comDataPools.GetPool(ComType::NameTable)->GetCount(), 1);
    // ElementsAre fixes the number and order of the lines: one for the component records, then one
    // for the section without a reader.
    EXPECT_THAT(log.GetLines(),
                testing::ElementsAre(HasSubstr("UnSerializeComDataPool"),
                                     testing::EndsWith("cannot use: ActorAnimControllerSettingDataPool")));

    // A file that declares zero sections is still a file. It loads empty and only the difference
    // from the expected 19 is logged.
    EXPECT_TRUE(Read(pack::ByteWriter().Int(0).View()));
    EXPECT_TRUE(log.Has("headCount数量不对，test, 0 != 19"));
}

// Its count would otherwise be read from the bytes after it: another section's, or past the file's end.
TEST_F(DataFile, ASectionOfNoBytesIsReadAsAbsent) {
    // Two sections with different readers; ColorPool also has a public pool whose emptiness can be
    // checked.
    for (const SerializeID id : {SerializeID::ColorPool, SerializeID::ParticleSystemPool}) {
        log.Clear();
        const Ref<RGUIData> file = Read(With(id, {}));
        ASSERT_TRUE(file) << EnumName(id);
        if (id == SerializeID::ColorPool) {
            EXPECT_TRUE(file->colorPool.empty());
        }
        // Absent means null here, not a pointer to a section of length zero.
        EXPECT_EQ(file->sectionDatas[ToUnderlying(id)], nullptr) << EnumName(id);
        EXPECT_THAT(log.GetLines(), testing::IsEmpty()) << EnumName(id);
    }
}

TEST_F(DataFile, ALaterEntryOfAKindTakesItsSlot) {
    const Section records = Find(SerializeID::ComDataPool);
    MemStream stream(good);
    stream.position = records.offset;
    pack::ByteWriter more;
    // Chained calls are evaluated left to right, so ReadInt has moved past the count before
    // ReadSpan takes the remaining bytes. Splitting or reordering this must keep that sequence.
    more.Int(stream.ReadInt() + 1).Raw(stream.ReadSpan(records.size - 4));
    // Three more name tables, each a length and a count of no entries.
    more.Byte(ToUnderlying(ComType::NameTable)).Int(3).Int(3 * 6);
    // The length of 2 covers what follows it, the short count. With its own four bytes each record
    // takes 6, hence the 3 * 6 above.
    for (int i = 0; i < 3; ++i) more.Int(2).Short(0);
    const Ref<RGUIData> file = Read(With(SerializeID::ComDataPool, more.View()));
    ASSERT_TRUE(file);
    // Three, not four: the later entry replaces the packed pool of one record and is not added to
    // it.
    EXPECT_EQ(file->comDataPools.GetPool(ComType::NameTable)->GetCount(), 3);
    EXPECT_THAT(log.GetLines(), testing::IsEmpty());
}

TEST_F(DataFile, BytesInTheSectionOfAnEmptyRecordAreReported) {
    // The records of these kinds hold nothing: the pass-through's not even a length, the blocker's and the mesh
    // filter's only their length.
    struct Case {
        // One inserted entry: its kind, the number of records it claims, the bytes it brings for
        // them, and the expected log text, or null when nothing may be logged.
        ComType kind;
        int count;
        Bytes records;
        const char* complaint;
    };
    // The zero bytes read as record lengths of 0. Two blockers use up 8 bytes exactly, while one
    // uses 4 and leaves 4 over, which is reported. For the pass-through kind any byte is already a
    // surplus.
    const Case cases[] = {
        {ComType::PassPointerClickEvent, 3, {}, nullptr},
        {ComType::PassPointerClickEvent, 3, Bytes(4),
         "[RGUIPassPointerClickEventComDataPool] ReadBuffer，反序列化失败!"},
        {ComType::UIBlock, 2, Bytes(8), nullptr},
        {ComType::UIBlock, 1, Bytes(8), "[RGUIUIBlockComDataPool] ReadBuffer，反序列化失败!"},
        {ComType::MeshFilter, 2, Bytes(8), nullptr},
        {ComType::MeshFilter, 1, Bytes(8), "[RGUIMeshFilterComDataPool] ReadBuffer，反序列化失败!"},
    };
    const Section section = Find(SerializeID::ComDataPool);
    for (const Case& test : cases) {
        MemStream stream(good);
        stream.position = section.offset;
        pack::ByteWriter more;
        more.Int(stream.ReadInt() + 1).Byte(ToUnderlying(test.kind)).Int(test.count).Blob(test.records);
        more.Raw(stream.ReadSpan(section.size - 4));
        log.Clear();
        const Ref<RGUIData> file = Read(With(SerializeID::ComDataPool, more.View()));
        // Surplus bytes do not cost the file: it loads in the reported cases too.
        ASSERT_TRUE(file) << EnumName(test.kind);
        if (test.complaint) {
            EXPECT_THAT(log.GetLines(), testing::ElementsAre(HasSubstr(test.complaint))) << EnumName(test.kind);
        } else {
            EXPECT_THAT(log.GetLines(), testing::IsEmpty()) << EnumName(test.kind);
        }
    }
}

TEST_F(DataFile, TheSectionOfAKindThatKeepsNoRecordsIsPassedOverWhateverItHolds) {
    // These kinds never had records: whatever bytes a file holds for them are stepped over, and nothing is said.
    const Section section = Find(SerializeID::ComDataPool);
    for (const ComType kind : RGUIComDataPools::kKindsWithoutRecords) {
        MemStream stream(good);
        stream.position = section.offset;
        pack::ByteWriter more;
        // Two records in 12 arbitrary bytes. The blob's length carries the reader to the next
        // entry, whatever the count says.
        more.Int(stream.ReadInt() + 1).Byte(ToUnderlying(kind)).Int(2).Blob(Bytes(12));
        more.Raw(stream.ReadSpan(section.size - 4));
        log.Clear();
        const Ref<RGUIData> file = Read(With(SerializeID::ComDataPool, more.View()));
        ASSERT_TRUE(file) << EnumName(kind);
        // No pool is made at all, so code asking for one of these kinds has to expect null.
        EXPECT_EQ(file->comDataPools.GetPool(kind), nullptr) << EnumName(kind);
        // The entries after it are still read.
        EXPECT_NE(file->comDataPools.GetPool(ComType::NameTable), nullptr) << EnumName(kind);
        EXPECT_THAT(log.GetLines(), testing::IsEmpty()) << EnumName(kind);
    }
}

TEST_F(DataFile, AMeshFilterRecordWithFieldsIsReportedWhereItsLengthFieldEnds) {
    // The reader reads the length and nothing more, so that is where it stands when the section does not end there.
    const Section section = Find(SerializeID::ComDataPool);
    MemStream stream(good);
    stream.position = section.offset;
    pack::ByteWriter more;
    more.Int(stream.ReadInt() + 1).Byte(ToUnderlying(ComType::MeshFilter)).Int(1);
    // The record claims 4 bytes and has them, so its length field is truthful. With that field the
    // section is 8 bytes, the number expected in the message below.
    more.Blob(pack::ByteWriter().Int(4).Int(0).View()).Raw(stream.ReadSpan(section.size - 4));
    const Bytes bytes = With(SerializeID::ComDataPool, more.View());
    // A pool's damage is logged once a run: another test in this process may have logged it already.
    WebGLLogs::OnGameStop();
    ASSERT_TRUE(Read(bytes));
    // The entry count, the kind, the record count and the section's length come before the record.
    const int recordStart = MemStream(bytes).ReadSectionTable()[ToUnderlying(SerializeID::ComDataPool)].offset + 13;
    EXPECT_THAT(log.GetLines(),
                testing::ElementsAre(HasSubstr(
                    Format("[RGUIMeshFilterComDataPool] ReadBuffer，反序列化失败! {0}, 8, 个数：1", recordStart + 4))));
}

TEST_F(DataFile, ValuePoolsComeBackAsTheyWerePacked) {
    pack::UiValuePools pools;
    // The same words go in once as a plain string and once as text. The two must get separate ids,
    // or translating the text would change the name as well; the last check of this test depends
    // on it.
    const int name = pools.StringId("背包");
    const int words = pools.TextId("背包");
    const int font = pools.FontId({.name = "serif", .fontSize = 22, .lineSpacing = 1.5f});
    const int curve = pools.CurveId(pack::Source::Parse(
        "c", R"({"keys": [{"time": 0, "value": 0}, {"time": 2, "value": 4}], "postWrap": "Loop"})"));
    const int gradient = pools.GradientId(pack::Source::Parse(
        "g", R"({"colors": [{"color": "#ff0000"}], "alphas": [{"alpha": 0}, {"alpha": 1, "time": 1}]})"));
    // The same opaque red as the gradient's colour key. Gradients refer to colours by their index
    // in the colour pool, so the red must be found at entry 0.
    EXPECT_EQ(pools.ColorId({1, 0, 0, 1}), 0);
    pack::SectionTable sections;
    pools.AddSections(sections);

    const Ref<RGUIData> file = Read(sections.Write());
    ASSERT_TRUE(file);
    // Rules out just the message of a pool that could not be read. Other lines are let through,
    // since this file need not hold the full set of sections.
    EXPECT_FALSE(log.Has("反序列化失败"));
    EXPECT_EQ(file->GetString(file->fontPool[font].fontId), "serif");
    EXPECT_EQ(file->fontPool[font].lineSpacing, 1.5f);
    // Looping over 0 to 2 turns time 3 into 1, halfway between the values 0 and 4.
    EXPECT_FLOAT_EQ(file->animationCurvePool[curve].Evaluate(3), 2);
    // The alpha runs from 0 at time 0 to 1 at time 1, so it is 0.5 here, while the single colour
    // key holds throughout.
    EXPECT_TRUE(file->gradientPool[gradient].Evaluate(0.5f) == Color(1, 0, 0, 0.5f));

    // Three kinds of entry: a translation that is applied, an empty one that leaves the original
    // in place, and one for an id that does not exist and is ignored. Ids 99 and -1 both read as
    // empty, so the joined result is "Bag" and then the untouched name.
    file->ChangeStringPoolForLang(std::map<int, std::string>{{words, "Bag"}, {name, ""}, {99, "lost"}});
    EXPECT_EQ(file->GetString(words) + file->GetString(name) + file->GetString(99) + file->GetString(-1), "Bag背包");
}

TEST_F(DataFile, TheGpuSkinnedVariantServesWhileBatchDrawing) {
    world.AddTemplate("view_gpuskin.prefab", "{}");
    const Bytes bytes = world.PackTemplates();
    // The file lives until the end of the full expression, long enough to copy treeId. Keeping the
    // item pointer for a later line would outlive the data it belongs to.
    EXPECT_EQ(Read(bytes)->TryGetNodeTreeItem(ObjectWorld::kBundle, "view.prefab")->treeId, 0);
    // Set before the same bytes are read again: the requested name stays view.prefab, yet the
    // answer is now the second tree.
    RGUICore::MarkExcludeComponentTypes(true, false);
    EXPECT_EQ(Read(bytes)->TryGetNodeTreeItem(ObjectWorld::kBundle, "view.prefab")->treeId, 1);
}

TEST_F(DataFile, ATemplateWithGpuSkinComponentsIsPackedInBothFormsSharingWhatTheyHaveInCommon) {
    world.AddTemplate("figure.prefab", R"({"GPUSkinPlayer": {}, "children": [
        {"name": "Body", "GPUSkinRenderers": {}, "MeshRenderer": {}}, {"name": "Figure", "SkinnedMeshRenderer": {}}]})");
    const Bytes bytes = world.PackTemplates();
    // Lists the component kinds of a node by way of its block, so that the two forms can be
    // compared node by node.
    const auto kinds = [](const RGUIData& file, const NodeTreeItem& tree, int linkId) {
        std::vector<ComType> found;
        for (const RGUIData::ComItem& item : file.GetComItems(tree.nodes[linkId].comblockId))
            found.push_back(item.poolType);
        return found;
    };
    using ::testing::Contains;
    using ::testing::Not;

    // Frames that read no GPU-skin data get the template without those components, which would only complain.
    const Ref<RGUIData> forward = Read(bytes);
    const NodeTreeItem* twinItem = forward->TryGetNodeTreeItem(ObjectWorld::kBundle, "figure_gpuskin.prefab");
    // Stops here if no twin was written, before the pointer is turned into a reference below.
    ASSERT_NE(twinItem, nullptr);
    const NodeTreeItem& plain = *forward->TryGetNodeTreeItem(ObjectWorld::kBundle, "figure.prefab");
    const NodeTreeItem& twin = *twinItem;
    ASSERT_EQ(plain.GetNodeCount(), 3);
    EXPECT_THAT(kinds(*forward, plain, 0), Not(Contains(ComType::GPUSkinPlayer)));
    EXPECT_THAT(kinds(*forward, plain, 1), Not(Contains(ComType::GPUSkinRenderers)));
    // Only the GPU-skin kinds are dropped; an ordinary component on the same node stays.
    EXPECT_THAT(kinds(*forward, plain, 1), Contains(ComType::MeshRenderer));
    EXPECT_EQ(plain.nodes[2].comblockId, twin.nodes[2].comblockId) << "a node without them is written once";
    EXPECT_EQ(forward->GetString(plain.nodes[0].nameStrId), forward->GetString(twin.nodes[0].nameStrId));

    // Batch drawing gets it whole, by its own name.
    RGUICore::MarkExcludeComponentTypes(true, false);
    const Ref<RGUIData> batch = Read(bytes);
    const NodeTreeItem& whole = *batch->TryGetNodeTreeItem(ObjectWorld::kBundle, "figure.prefab");
    EXPECT_THAT(kinds(*batch, whole, 0), Contains(ComType::GPUSkinPlayer));
    EXPECT_THAT(kinds(*batch, whole, 1), Contains(ComType::GPUSkinRenderers));

    // A hand-made twin beside it would be a second template of that name.
    EXPECT_THAT([&] { world.AddTemplate("figure_gpuskin.prefab", "{}"); },
                ThrowsMessage<pack::PackError>(HasSubstr("would be a second figure_gpuskin.prefab")));
}

// Adding a template loads a new file in place of the one the view was built from. The old one has
// to stay readable until the view is gone.
TEST_F(DataFile, AReplacedFileLastsAsLongAsItsInstances) {
    RGUINode* view = world.Build(R"({"NameTable": {"entries": {"self": "."}}})");
    // Taken after the build, so the array behind the view's file is part of the baseline. One more
    // then means that old and new exist side by side.
    const int arrays = NativeMems::totalCount;
    world.AddTemplate("other.prefab", "{}");
    EXPECT_EQ(NativeMems::totalCount, arrays + 1);
    // Read after the replacement, so the name has to come out of the old file.
    EXPECT_EQ(view->GetCom<RGUINameTable>()->GetLinkNodeName(0), "self");
    RGUIGameObjects::Destroy(view->GetGameObject());
    world.Drain();
    // Back to the baseline: the new file's array took the place of the old one, which was released
    // once the view was destroyed and drained.
    EXPECT_EQ(NativeMems::totalCount, arrays);
}

// Each message starts with the path to the fault, such as children[0].Imgae, so that someone
// editing a template can find it. The cases cover an unknown component, an unknown field, an entry
// path without a node, a kind the packer does not write and a child that is no object.
TEST_F(DataFile, ThePackerNamesTheFaultyField) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"children": [{"Imgae": {}}]})", "children[0].Imgae: is neither"},
        {R"({"RectTransform": {"size": [1, 1]}})", "RectTransform.size: is not a known field"},
        {R"({"NameTable": {"entries": {"x": "../y"}}})", R"(NameTable.entries.x: "../y" leads to no node)"},
        {R"({"WebglInputXiaoMi": {}})", "cannot be packed"},
        {R"({"children": [3]})", "children[0]: must be an object"},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_THAT([&] { world.AddTemplate("bad.prefab", json); }, ThrowsMessage<pack::PackError>(HasSubstr(message)));
    }
}

/// A file laid out byte by byte as the format describes it, apart from the packer: the shared pools, name-table
/// records of which the first is three bytes longer than its fields, three blocks, one tree, and a section of an id
/// that no reader knows. The sections of particles, skinning and the like are left out.
Bytes HandLaidFile() {
    using W = pack::ByteWriter;
    // A plain list in place of pack::SectionTable, so that an error in the packer's table could
    // not cancel out the same error in the reader. Add copies the bytes, because the views passed
    // in come from temporary writers.
    struct {
        std::vector<std::pair<int, Bytes>> sections;
        void Add(int type, ByteSpan bytes) { sections.emplace_back(type, Bytes(bytes.begin(), bytes.end())); }
    } table;
    // Starts counted from the first byte of the table of starts; the last string ends with the section.
    table.Add(ToUnderlying(SerializeID::StringPool),
              W().Int(5).Int(20).Int(20).Int(27).Int(38).Int(42).Raw("ui/baseview.prefabrootleaf").View());
    // Four pools in a row, each with its own count: bytes, shorts, ints and floats.
    table.Add(ToUnderlying(SerializeID::ValuePool),
              W().Int(1).Byte(7).Int(1).Short(-2).Int(1).Int(100000).Int(2).Float(0.5f).Float(-1).View());
    // Pools of two, three and four floats; the middle one has a count of 0 and no data, so a
    // reader has to go straight on to the next count.
    table.Add(ToUnderlying(SerializeID::VectorPool),
              W().Int(1).Float(1).Float(2).Int(0).Int(1).Float(1).Float(2).Float(3).Float(4).View());
    table.Add(ToUnderlying(SerializeID::ColorPool),
              W().Int(2).Float(1).Float(0).Float(0).Float(1).Float(0).Float(0).Float(1).Float(0.5f).View());
    // One font of 21 bytes.
    table.Add(ToUnderlying(SerializeID::FontDataPool), W().Int(1)
                                                           .Int(3)
                                                           .Short(24)
                                                           .Byte(1)
                                                           .Byte(1)
                                                           .Short(10)
                                                           .Short(30)
                                                           .Byte(4)
                                                           .Byte(0)
                                                           .Byte(1)
                                                           .Byte(1)
                                                           .Byte(0)
                                                           .Float(1.25f)
                                                           .View());
    // One curve: two keys of 25 bytes, looping after its end.
    W curves;
    curves.Int(1).Byte(2).Byte(8).Byte(2);
    // Both keys lie on the line where value equals time and have slopes of 1, so the curve gives 1
    // at time 1.
    curves.Float(0).Float(0).Float(1).Float(1).Float(0).Float(0).Byte(0);
    curves.Float(2).Float(2).Float(1).Float(1).Float(0).Float(0).Byte(0);
    table.Add(ToUnderlying(SerializeID::AnimationCurvePool), curves.View());
    // One gradient: fixed, two colour keys that take the colour pool's entries 1 and 0, one alpha key.
    table.Add(ToUnderlying(SerializeID::GradientPool),
              W().Int(1).Byte(1).Byte(2).UShort(1).Float(0).UShort(0).Float(0.5f).Byte(1).Float(0.25f).Float(0).View());
    // Two name tables: a record length, n, n string ids, n link ids; the first record has 3 bytes more.
    W records;
    // The fields take 2 + 4 + 2 bytes, and the length of 11 includes the 3 extra ones. A reader
    // that advanced by the fields instead of the length would start the next record inside the
    // 0xEE bytes.
    records.Int(2 + 4 + 2 + 3).Short(1).Int(4).Short(1).Raw(Bytes(3, 0xEE));
    records.Int(2).Short(0);
    // One rect transform: anchored position x, y and the z that is kept but not applied, then four 2-vector ids.
    W rects;
    // Three floats and four 16-bit ids make the 20 bytes of the length. The ids are all 0, which
    // is the one 2-vector in the vector pool.
    rects.Int(20).Float(3).Float(-4).Float(9).UShort(0).UShort(0).UShort(0).UShort(0);
    W pools;
    pools.Int(2).Byte(ToUnderlying(ComType::NameTable)).Int(2).Int(records.Size()).Raw(records.View());
    pools.Byte(ToUnderlying(ComType::RectTransform)).Int(1).Int(rects.Size()).Raw(rects.View());
    table.Add(ToUnderlying(SerializeID::ComDataPool), pools.View());
    // Block 0 holds the second name table, disabled; block 1 is empty; block 2 lists host-backed kinds on both sides of
    // one of the engine's own, without records.
    W blocks;
    // A block is a component count, then for each component its kind, an enabled byte and a record
    // index.
    blocks.Int(3).Byte(1).Byte(ToUnderlying(ComType::NameTable)).Byte(0).Int(1).Byte(0).Byte(4);
    // An index of -1 marks a component without a record; these kinds are not all present in the
    // pools above.
    for (const ComType kind : {ComType::Transform, ComType::RectTransform, ComType::Image, ComType::Canvas})
        blocks.Byte(ToUnderlying(kind)).Byte(1).Int(-1);
    table.Add(ToUnderlying(SerializeID::ComBlockPool), blocks.View());
    // A section of a kind that a later writer may add: passed over.
    table.Add(ToUnderlying(SerializeID::Max) + 4, W().Int(-1).Int(12345).View());
    // One tree of two nodes; the root's parent is not read.
    table.Add(ToUnderlying(SerializeID::NodeTrees), W().Int(1)
                                                        .Short(-7)
                                                        .Int(1)
                                                        .Int(2)
                                                        .Short(2)
                                                        .UShort(0)
                                                        .Int(3)
                                                        .Short(0x7fff)
                                                        .Int(0)
                                                        .UShort(0)
                                                        .Int(4)
                                                        .Short(0)
                                                        .Int(1)
                                                        .View());
    return LaySections(table.sections);
}

TEST_F(DataFile, ReadsAHandLaidFile) {
    const Bytes bytes = HandLaidFile();
    log.Clear();
    const Ref<RGUIData> file = Read(bytes);
    ASSERT_TRUE(file);
    // Eleven counts the unknown section as well. The difference is reported, but the file loads.
    EXPECT_THAT(log.GetLines(), testing::ElementsAre(HasSubstr("headCount数量不对，test, 11 != 19")));

    EXPECT_EQ(file->GetStringCount(), 5);
    EXPECT_EQ(file->GetString(0), "");
    EXPECT_EQ(file->GetString(2), "view.prefab");
    EXPECT_EQ(file->GetString(4), "leaf");
    // One past the last id reads as empty, just like the real empty string at id 0, whose start
    // and end are both 20.
    EXPECT_EQ(file->GetString(5), "");
    EXPECT_EQ(file->bytePool, std::vector<uint8_t>{7});
    EXPECT_EQ(file->shortPool, std::vector<int16_t>{-2});
    EXPECT_EQ(file->intPool, std::vector<int32_t>{100000});
    EXPECT_EQ(file->floatPool, (std::vector<float>{0.5f, -1}));
    EXPECT_EQ(file->float2Pool, std::vector<Vector2>{Vector2(1, 2)});
    EXPECT_TRUE(file->float3Pool.empty());
    EXPECT_EQ(file->float4Pool, std::vector<Vector4>{Vector4(1, 2, 3, 4)});
    ASSERT_EQ(file->colorPool.size(), 2u);
    EXPECT_EQ(file->colorPool[1], Color(0, 0, 1, 0.5f));

    ASSERT_EQ(file->fontPool.size(), 1u);
    const RGUIData::FontItem& font = file->fontPool[0];
    EXPECT_EQ(std::tuple(font.fontId, font.fontSize, font.fontStyle, font.bestFit, font.minSize, font.maxSize),
              std::tuple(3, int16_t{24}, uint8_t{1}, true, int16_t{10}, int16_t{30}));
    EXPECT_EQ(std::tuple(font.alignment, font.alignByGeometry, font.richText, font.horizontalOverflow,
                         font.verticalOverflow, font.lineSpacing),
              std::tuple(uint8_t{4}, false, true, uint8_t{1}, uint8_t{0}, 1.25f));

    ASSERT_EQ(file->animationCurvePool.size(), 1u);
    const AnimationCurve& curve = file->animationCurvePool[0];
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_EQ(curve.keys[1].value, 2);
    EXPECT_EQ(curve.preWrapMode, WrapMode::ClampForever);
    EXPECT_EQ(curve.postWrapMode, WrapMode::Loop);
    EXPECT_FLOAT_EQ(curve.Evaluate(1), 1);

    ASSERT_EQ(file->gradientPool.size(), 1u);
    const Gradient& gradient = file->gradientPool[0];
    EXPECT_EQ(gradient.mode, GradientMode::Fixed);
    ASSERT_EQ(gradient.colorKeys.size(), 2u);
    // Entry 1 of the colour pool, as the key's index says; taking the pool in order would give red
    // here.
    EXPECT_EQ(gradient.colorKeys[0].color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(gradient.colorKeys[1].time, 0.5f);
    ASSERT_EQ(gradient.alphaKeys.size(), 1u);
    EXPECT_EQ(gradient.alphaKeys[0].alpha, 0.25f);

    // The pool for a kind comes back as a base pointer, and the kind asked for determines the type
    // to cast to. The two have to be changed together.
    const auto* names = static_cast<const RGUINameTableComDataPool*>(file->comDataPools.GetPool(ComType::NameTable));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_EQ(names->GetItem(0).abNameStrIds, std::vector<int>{4});
    EXPECT_EQ(names->GetItem(0).linkIds, std::vector<int16_t>{1});
    // Reached only if the first record's three surplus bytes were stepped over.
    EXPECT_TRUE(names->GetItem(1).abNameStrIds.empty());
    const auto* rects =
        static_cast<const RGUIRectTransformDataPool*>(file->comDataPools.GetPool(ComType::RectTransform));
    ASSERT_NE(rects, nullptr);
    ASSERT_EQ(rects->GetCount(), 1);
    EXPECT_EQ(rects->GetItem(0).anchoredPosition, Vector3(3, -4, 9));
    EXPECT_EQ(std::tuple(rects->GetItem(0).anchorMinId, rects->GetItem(0).pivotId), std::tuple(0, 0));

    ASSERT_EQ(file->comBlockPool.size(), 3u);
    ASSERT_EQ(file->GetComItems(0).size(), 1u);
    EXPECT_FALSE(file->GetComItems(0)[0].isEnabled);
    EXPECT_EQ(file->GetComItems(0)[0].poolType, ComType::NameTable);
    EXPECT_EQ(file->GetComItems(0)[0].poolIndex, 1);
    EXPECT_EQ(file->comBlockPool[1].index, 1) << "an empty block starts at the next component";
    EXPECT_EQ(file->comBlockPool[1].count, 0);
    // The host components of a block's objects are the host-backed kinds at its head.
    EXPECT_EQ(file->comBlockPool[0].componentGroupId, 0);
    // The two bits come from Transform and RectTransform. Canvas is host-backed too, but stands
    // behind the image and adds nothing.
    EXPECT_EQ(file->comBlockPool[2].componentGroupId, 1 | 2) << "the walk stops at the image";

    const NodeTreeItem* tree = file->TryGetNodeTreeItem("ui/base", "view.prefab");
    ASSERT_NE(tree, nullptr);
    // This id is the one Read passes in; nothing in the file's bytes supplies it.
    EXPECT_EQ(tree->rguiDataId, 7);
    EXPECT_EQ(tree->treeId, 0);
    ASSERT_EQ(tree->GetNodeCount(), 2);
    EXPECT_EQ(file->GetString(tree->nodes[0].nameStrId), "root");
    EXPECT_EQ(tree->nodes[1].parent, 0);
    EXPECT_EQ(tree->nodes[1].comblockId, 1);
    // The count includes the node itself: the root and its one child.
    EXPECT_EQ(tree->GetSubtreeSize(0), 2);
}

}  // namespace
}  // namespace skiff::test
