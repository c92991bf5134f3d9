#include <gtest/gtest.h>

#include "object/entity.h"
#include "object/node.h"
#include "pack/byte_writer.h"
#include "render/batch/batch_engine.h"
#include "support/log_capture.h"
#include "support/section_table.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"
#include "world/animation/gpuskin/ui_player.h"

namespace skiff {
namespace {

/// Reads one section from `bytes`, as the file reader hands it over: the section spans the whole stream.
template <class Pool>
std::unique_ptr<IRGUISectionData> Read(const RGUIData& file, const Bytes& bytes) {
    MemStream stream(bytes);
    return ReadSection<Pool>(file, stream, 0, static_cast<int>(bytes.size()));
}

class Sections : public testing::Test {
protected:
    Sections() { RBatchEngine::isUseRBatchDraw = true; }
    ~Sections() override { RBatchEngine::isUseRBatchDraw = false; }

    Ref<RGUIData> file = MakeRef<RGUIData>();
    test::LogCapture log;
};

TEST_F(Sections, EmptyPoolsReadTheirCountsAndNothingElse) {
    const Bytes empty15(5 * sizeof(int32_t), 0);
    const std::unique_ptr<IRGUISectionData> players = Read<RGUIGPUSkinPlayerDataPool>(*file, empty15);
    ASSERT_TRUE(players);
    EXPECT_TRUE(log.GetLines().empty());
    EXPECT_TRUE(Read<RGUIGPUSkinRenderersDataPool>(*file, Bytes(3 * sizeof(int32_t), 0)));
    EXPECT_TRUE(Read<RGUIGPUSkinAnimationPlayerDataPool>(*file, Bytes(4 * sizeof(int32_t), 0)));
    EXPECT_TRUE(log.GetLines().empty());

    // A section longer than its pools says so, and keeps what it read.
    Bytes longer = empty15;
    longer.push_back(0);
    EXPECT_TRUE(Read<RGUIGPUSkinPlayerDataPool>(*file, longer));
    EXPECT_TRUE(log.Has("[RGUIGPUSkinPlayerDataPool] ReadBuffer，反序列化失败! 0, 21"));

    // Without batch drawing none is read.
    RBatchEngine::isUseRBatchDraw = false;
    EXPECT_FALSE(Read<RGUIGPUSkinPlayerDataPool>(*file, empty15));
}

/// A UI data file laid out byte by byte as the format describes it, apart from the packer, holding the sections of
/// a bake: its renderers' links, bounds and bone nodes, and a view player's simple texture, states and bones.
TEST_F(Sections, ReadsTheBakeSectionsOfAHandLaidFile) {
    using W = pack::ByteWriter;
    const auto bounds = [](W& out, float y, float extent) {
        out.Float(0).Float(y).Float(0).Float(extent).Float(extent).Float(extent);
    };
    const Bytes strings = test::LayStrings({"", "skins/deckhand", "tex", "row"});
    const Bytes values = W().Int(0).Int(0).Int(3).Int(2).Int(35).Int(36).Int(0).Take();

    W renderers;
    renderers.Int(2);
    bounds(renderers, 1, 1);
    bounds(renderers, 2, 2);
    renderers.Int(3);
    // Renderer links: the count at int 0, the links at ints 1 and 2.
    renderers.Byte(0).Byte(3).Byte(0).Int(0).Byte(1).Int(1).Byte(1).Int(2);
    // Bounds: the count itself, then bounds 1 and 0.
    renderers.Byte(1).Byte(3).Byte(0).Int(2).Byte(1).Int(1).Byte(1).Int(0);
    // Bone nodes: the count itself, then per bone its id and its node's link.
    renderers.Byte(2).Byte(5).Byte(0).Int(2).Byte(1).Int(7).Byte(2).Int(40).Byte(1).Int(9).Byte(2).Int(41);
    renderers.Int(2).Byte(0).Byte(3).Int(0).Int(1).Int(2);

    W players;
    players.Int(1);
    bounds(players, 0, 0.5f);
    // A state at 60 frames a second that does not loop (its byte is 2), named "row", of a clip nobody knows.
    players.Int(1).Byte(1).Byte(2).Int(48).Int(96).Int(3).Int(4);
    players.Int(1).Byte(0).Byte(16);
    for (const auto& [key, index] : {std::pair(0, 9),
                                     {1, 1},
                                     {2, 2},
                                     {3, 256},
                                     {4, 128},
                                     {5, 1},
                                     {6, 35},
                                     {7, 1},
                                     {8, 0},
                                     {9, 0},
                                     {10, 1},
                                     {11, 1},
                                     {12, 7},
                                     {13, 40},
                                     {0, 3},
                                     {10, 0}})
        players.Byte(key).Int(index);
    players.Int(1).Byte(1).Int(0);

    GPUSkinPool::Initialize();
    const Bytes bytes = test::LaySections({{ToUnderlying(SerializeID::StringPool), strings},
                                           {ToUnderlying(SerializeID::ValuePool), values},
                                           {ToUnderlying(SerializeID::GPUSkinRenderersPool), renderers.Take()},
                                           {ToUnderlying(SerializeID::GPUSkinAnimationPlayerPool), players.Take()}});
    MemStream stream(bytes);
    const Ref<RGUIData> read = RGUIData::ReadDataInBuffer(3, "bake", stream);
    GPUSkinPool::OnGameStop();
    ASSERT_TRUE(read);
    EXPECT_FALSE(log.Has("反序列化失败"));

    const auto* renderersPool = read->GetSectionData<RGUIGPUSkinRenderersDataPool>(SerializeID::GPUSkinRenderersPool);
    ASSERT_TRUE(renderersPool);
    RGUIGPUSkinRenderers component;
    component.rguiData = read;
    renderersPool->SetGPUSkinRenderersData(component, 1);
    EXPECT_EQ(component.renderersLinkIDs, (std::vector<int>{35, 36}));
    EXPECT_EQ(component.localBounds, (std::vector<Bounds>{Bounds({0, 2, 0}, {2, 2, 2}), Bounds({0, 1, 0}, {1, 1, 1})}));
    EXPECT_EQ(component.boneIDs, (std::vector<int>{7, 9}));
    EXPECT_EQ(component.boneNodeTranLinkIDs, (std::vector<int>{40, 41}));

    const auto* playerPool =
        read->GetSectionData<RGUIGPUSkinAnimationPlayerDataPool>(SerializeID::GPUSkinAnimationPlayerPool);
    ASSERT_TRUE(playerPool);
    ASSERT_EQ(playerPool->animClipDataPool.size(), 1u);
    const RGUIAnimatorClipData& state = playerPool->animClipDataPool[0];
    EXPECT_TRUE(state.isFrameRate60);
    EXPECT_FALSE(state.isLooping);
    EXPECT_EQ(std::tuple(state.frameLength, state.animPosIndexSimple, state.stateName), std::tuple(48, 96, "row"));
    EXPECT_EQ(state.clipABName, "");
    RGUIGPUSkinAnimationPlayer player;
    player.rguiData = read;
    playerPool->SetPlayers(player, 0);
    ASSERT_EQ(player.simplePlayers.size(), 2u) << "a second bone count starts a second player";
    const RGUIGPUSkinSimplePlayer& first = *player.simplePlayers[0];
    EXPECT_EQ(std::tuple(first.boneCount, first.abNameSimple, first.assetNameSimple, first.texSizeSimple),
              std::tuple(9, "skins/deckhand", "tex", std::array{256, 128}));
    EXPECT_EQ(first.linkIDs, std::vector<int>{35});
    EXPECT_EQ(first.localBounds, std::vector<Bounds>{Bounds({0, 0, 0}, {0.5f, 0.5f, 0.5f})});
    EXPECT_EQ(first.animClipDatas, std::vector<const RGUIAnimatorClipData*>{&state});
    EXPECT_TRUE(first.enableGPUClip);
    EXPECT_EQ(first.updateBoneIDs, std::vector<int>{7});
    EXPECT_EQ(first.updateTransformLinks, std::vector<int>{40});
    const RGUIGPUSkinSimplePlayer& second = *player.simplePlayers[1];
    EXPECT_EQ(std::tuple(second.boneCount, second.texSizeSimple, second.enableGPUClip),
              std::tuple(3, std::array{1, 1}, false));
    player.Release();
}

/// Section 15 laid out byte by byte: a transition, a texture group, a state of layer 1 with two override names and
/// that transition, a state of layer 0 with neither, and a player entry whose controller takes them all.
TEST_F(Sections, APlayerSectionsPoolsAreReadInTheirOrderAndLinkedIntoTheController) {
    using W = pack::ByteWriter;
    const Bytes strings = test::LayStrings({"", "skins/deckhand", "tex", "tex_s", "run", "angry", "sad"});
    W values;
    values.Int(2).Byte(0).Byte(1).Int(0);
    values.Int(10);
    for (const int value : {0, 1, 2, 777, 30, 5, 256, 128, 555, 9}) values.Int(value);
    values.Int(4).Float(0.25f).Float(0.5f).Float(0.75f).Float(0.9f);

    W section;
    // Hash, destination time, duration, offset, ordered, exit time, has exit time, fixed, to itself, conditions.
    section.Int(1);
    for (const int id : {8, 0, 1, 2, 1, 3, 0, 1, 0, 1}) section.Int(id);
    // Group, bundle, asset, size, simple bundle, simple asset, simple size.
    section.Int(1);
    for (const int id : {0, 1, 2, 6, 7, 1, 3, 7, 6}) section.Int(id);
    // 60 frames, looping, layer, hash, frames, first texel, group, simple texel, name; clip, overrides, transitions.
    section.Int(2);
    for (const int id : {1, 0, 1, 3, 4, 5, 0, 9, 4}) section.Int(id);
    section.Int(0).Int(2).Int(5).Int(6).Int(1).Int(0);
    for (const int id : {0, 1, 0, 8, 4, 0, 0, 0, 4}) section.Int(id);
    section.Int(0).Int(0).Int(0);
    // A controller of 2 layers, the group, both states and a node id that is read past; then the links.
    section.Int(2).Byte(0).Byte(5);
    section.Byte(3).Int(2).Byte(2).Int(0).Byte(5).Int(1).Byte(5).Int(0).Byte(6).Int(9);
    section.Byte(1).Byte(2).Byte(0).Int(5).Byte(1).Int(9);
    section.Int(1).Byte(2).Int(0).Int(1);

    GPUSkinPool::Initialize();
    const Bytes bytes = test::LaySections({{ToUnderlying(SerializeID::StringPool), strings},
                                           {ToUnderlying(SerializeID::ValuePool), values.Take()},
                                           {ToUnderlying(SerializeID::GPUSkinPlayerPool), section.Take()}});
    MemStream stream(bytes);
    const Ref<RGUIData> read = RGUIData::ReadDataInBuffer(4, "deck", stream);
    GPUSkinPool::OnGameStop();
    ASSERT_TRUE(read);
    EXPECT_FALSE(log.Has("反序列化失败"));
    EXPECT_FALSE(log.Has("no entry"));
    const auto* pool = read->GetSectionData<RGUIGPUSkinPlayerDataPool>(SerializeID::GPUSkinPlayerPool);
    ASSERT_TRUE(pool);

    ASSERT_EQ(pool->transitionPool.size(), 1u);
    ASSERT_TRUE(pool->transitionPool[0]);
    const RGUIAnimClipTransitionData& transition = *pool->transitionPool[0];
    const auto* const linked = &transition;
    EXPECT_EQ(std::tuple(transition.destNameHash, transition.destStateTime, transition.duration, transition.offset,
                         transition.exitTime),
              std::tuple(555, 0.25f, 0.5f, 0.75f, 0.9f));
    EXPECT_EQ(std::tuple(transition.orderedInterruption, transition.hasExitTime, transition.hasFixedDuration,
                         transition.canTransitionToSelf, transition.hasComditions),
              std::tuple(true, false, true, false, true));
    ASSERT_EQ(pool->statePool.size(), 2u);
    ASSERT_TRUE(pool->statePool[0] && pool->statePool[1]);
    const RGUIAnimatorClipData& run = *pool->statePool[0];
    EXPECT_EQ(std::tuple(run.isFrameRate60, run.isLooping, run.layer, run.nameHash, run.frameLength, run.animPosIndex,
                         run.animGroupID, run.animPosIndexSimple, run.stateName),
              std::tuple(true, false, 1, 777, 30, 5, 0, 9, "run"));
    EXPECT_EQ(run.overrideClipNames, (std::vector<std::string>{"angry", "sad"}));
    ASSERT_EQ(run.transitionDatas.size(), 1u);
    EXPECT_EQ(run.transitionDatas[0], linked);
    const RGUIAnimatorClipData& idle = *pool->statePool[1];
    EXPECT_EQ(std::tuple(idle.isLooping, idle.layer, idle.nameHash), std::tuple(true, 0, 555));
    EXPECT_TRUE(idle.overrideClipNames.empty());
    EXPECT_TRUE(idle.transitionDatas.empty());

    NodeTreeItem tree{.rguiDataId = 4, .treeId = 8, .abName = "skins/deck"};
    const Ref<host::GameObject> object = host::GameObject::Create("Deckhand");
    RGUIEntity* entity = object->AddComponent<RGUIEntity>();
    entity->treeInfo = &tree;
    RGUINode node;
    node.Attach(*object, *entity);
    RGUIGPUSkinPlayer player;
    player.node = &node;
    player.rguiData = read;
    pool->SetGPUSkinPlayerData(player, 0);
    RGUIGPUSkinAnimController* controller = player.GetController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->prefabID, 400008);
    ASSERT_EQ(controller->animTexDatas.size(), 1u);
    const RGUIAnimTexData& group = *controller->animTexDatas[0];
    EXPECT_EQ(
        std::tuple(group.abName, group.assetName, group.texSize, group.abNameSimple, group.assetNameSimple,
                   group.texSizeSimple),
        std::tuple("skins/deckhand", "tex", std::array{256, 128}, "skins/deckhand", "tex_s", std::array{128, 256}));
    ASSERT_EQ(controller->layerControllers.size(), 2u);
    EXPECT_EQ(controller->layerControllers[0]->animClipDatas, std::vector<const RGUIAnimatorClipData*>{&idle});
    EXPECT_EQ(controller->layerControllers[1]->animClipDatas, std::vector<const RGUIAnimatorClipData*>{&run});
    EXPECT_EQ(std::tuple(player.renderersLinkID, player.animatorLinkID), std::tuple(5, 9));
    controller->IncRef();
    controller->DecRef();
    player.Release();
}

TEST_F(Sections, IndicesThatLeaveTheirPoolsAreLoggedAndSkipped) {
    file->intPool = {5, 2};
    // Renderers: no bounds; one struct of renderer links whose count lies at int 0 (5) and whose link lies past the
    // int pool; one entry of that struct and of a struct that does not exist.
    pack::ByteWriter renderers;
    renderers.Int(0).Int(1).Byte(0).Byte(2).Byte(0).Int(0).Byte(1).Int(99);
    renderers.Int(1).Byte(2).Int(0).Int(7);
    const std::unique_ptr<IRGUISectionData> pool = Read<RGUIGPUSkinRenderersDataPool>(*file, renderers.Take());
    ASSERT_TRUE(pool);
    const auto& section = static_cast<const RGUIGPUSkinRenderersDataPool&>(*pool);
    RGUIGPUSkinRenderers component;
    component.rguiData = file;
    section.SetGPUSkinRenderersData(component, 0);
    EXPECT_TRUE(log.Has("the struct pool has no entry 7"));
    EXPECT_TRUE(log.Has("intPool has no entry 99"));
    // The count is bounded by the items that follow it.
    EXPECT_EQ(component.renderersLinkIDs, std::vector<int>{-1});
    section.SetGPUSkinRenderersData(component, 3);
    EXPECT_TRUE(log.Has("the entry pool has no entry 3"));

    // A state whose name lies outside the string pool is skipped.
    file->intPool = {0, 1, 3, 30, 7};
    file->bytePool = {0, 1};
    pack::ByteWriter players;
    players.Int(0).Int(0).Int(1);
    for (const int id : {0, 1, 2, 3, 3, 0, 0, 0}) players.Int(id);
    players.Int(-1).Int(0).Int(0).Int(0);
    players.Int(1).Byte(0).Byte(2).Byte(3).Int(1).Byte(5).Int(0);
    players.Int(1).Byte(1).Int(0);
    const std::unique_ptr<IRGUISectionData> playerPool = Read<RGUIGPUSkinPlayerDataPool>(*file, players.Take());
    ASSERT_TRUE(playerPool);
    EXPECT_TRUE(log.Has("stringPool has no entry -1")) << "the state without a name";
    EXPECT_FALSE(static_cast<const RGUIGPUSkinPlayerDataPool&>(*playerPool).statePool[0]);
}

TEST_F(Sections, AUiPlayersArrayLengthsAreHeldBetweenNoneAndAFewThousand) {
    // A damaged length must neither throw nor ask for gigabytes: a negative one gives no entries, a huge one 4,096.
    pack::ByteWriter players;
    players.Int(0).Int(0).Int(1).Byte(0).Byte(4);
    for (const auto& [key, index] : {std::pair(0, 2), {5, -1}, {7, -5}, {11, 2'000'000'000}})
        players.Byte(key).Int(index);
    players.Int(1).Byte(1).Int(0);
    const std::unique_ptr<IRGUISectionData> pool = Read<RGUIGPUSkinAnimationPlayerDataPool>(*file, players.Take());
    ASSERT_TRUE(pool);
    GPUSkinPool::Initialize();
    RGUIGPUSkinAnimationPlayer player;
    player.rguiData = file;
    static_cast<const RGUIGPUSkinAnimationPlayerDataPool&>(*pool).SetPlayers(player, 0);
    ASSERT_EQ(player.simplePlayers.size(), 1u);
    const RGUIGPUSkinSimplePlayer& simple = *player.simplePlayers[0];
    EXPECT_TRUE(simple.linkIDs.empty());
    EXPECT_TRUE(simple.localBounds.empty());
    EXPECT_EQ(simple.updateBoneIDs.size(), 4096u);
    EXPECT_EQ(simple.updateTransformLinks.size(), 4096u);
    player.Release();
    GPUSkinPool::OnGameStop();
}

TEST_F(Sections, APlayerEntryBuildsItsTemplatesControllerOnce) {
    // Ints: 40 layers, a renderers' link of 35, 9 bones.
    file->intPool = {40, 35, 9};
    file->bytePool = {1};
    pack::ByteWriter bytes;
    bytes.Int(0).Int(0).Int(0);
    // A controller: frame rate, bones, a count that is never read, the layers, a node id never read; then the
    // renderers' links.
    bytes.Int(2).Byte(0).Byte(5);
    bytes.Byte(0).Int(0).Byte(1).Int(2).Byte(4).Int(99).Byte(3).Int(0).Byte(7).Int(99);
    bytes.Byte(1).Byte(2).Byte(0).Int(1).Byte(1).Int(2);
    bytes.Int(1).Byte(2).Int(0).Int(1);
    const std::unique_ptr<IRGUISectionData> read = Read<RGUIGPUSkinPlayerDataPool>(*file, bytes.Take());
    ASSERT_TRUE(read);
    const auto& section = static_cast<const RGUIGPUSkinPlayerDataPool&>(*read);

    NodeTreeItem tree{.rguiDataId = 2, .treeId = 5, .abName = "skins/bar"};
    const Ref<host::GameObject> object = host::GameObject::Create("Bar");
    RGUIEntity* entity = object->AddComponent<RGUIEntity>();
    entity->treeInfo = &tree;
    entity->linkId = 0;
    RGUINode node;
    node.Attach(*object, *entity);
    RGUIGPUSkinPlayer first, second;
    for (RGUIGPUSkinPlayer* player : {&first, &second}) {
        player->node = &node;
        player->rguiData = file;
        section.SetGPUSkinPlayerData(*player, 0);
    }
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    RGUIGPUSkinAnimController* controller = first.GetController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(second.GetController(), controller);
    EXPECT_EQ(controller->prefabID, 200005);
    EXPECT_EQ(controller->abName, "skins/bar");
    EXPECT_TRUE(controller->isFrameRate60);
    EXPECT_EQ(controller->boneCount, 9);
    EXPECT_EQ(controller->layerControllers.size(), 40u);
    EXPECT_EQ(first.renderersLinkID, 35);
    EXPECT_EQ(first.animatorLinkID, 9);
    // Back in the pool, a player links nothing until its next record says what.
    first.Release();
    EXPECT_EQ(first.renderersLinkID, -1);
    EXPECT_EQ(first.animatorLinkID, -1);

    controller->IncRef();
    controller->DecRef();
    EXPECT_EQ(RGUIGPUSkinAnimControllerShared::GetCount(), 0);

    // A damaged count is bounded, and says so.
    file->intPool[0] = 2000000000;
    RGUIGPUSkinPlayer damaged;
    damaged.node = &node;
    damaged.rguiData = file;
    section.SetGPUSkinPlayerData(damaged, 0);
    EXPECT_TRUE(log.Has("layerControllerCount 2000000000 is more than 1024 layers"));
    EXPECT_EQ(damaged.GetController()->layerControllers.size(), 1024u);
    damaged.GetController()->IncRef();
    damaged.GetController()->DecRef();
}

}  // namespace
}  // namespace skiff
