/*
 * Checks how baked attach points are sampled and how their assets are counted. A track turns a
 * pass time into a frame and gives that frame's transform; a state picks the track for an attach
 * point index, and a controller passes its references on to its layers. The last test fills a
 * layer's slots by hand, so that the release has something to undo.
 */
#include <gmock/gmock.h>

#include <limits>

#include "support/log_capture.h"
#include "world/animation/attach_points/attach_points.h"

namespace skiff {
namespace {

/// A track whose frame f sits at x = f.
AnimAttachPointTrsData Track(int frames, bool looping, bool isFrameRate60 = false) {
    AnimAttachPointTrsData track;
    track.isLooping = looping;
    track.isFrameRate60 = isFrameRate60;
    for (int f = 0; f < frames; ++f) track.attachPointArray.push_back({{static_cast<float>(f), 0, 0}, {}, {1, 1, 1}});
    return track;
}

TEST(AttachPoints, FramesFollowTheBakedFrameTime) {
    struct Case {
        AnimAttachPointTrsData track;
        float passTime;
        float frame;
    };
    const Case cases[] = {
        // The period is a little above a second, so 1.5 s is 0.4999999 s in: frame 14, not 15.
        {Track(30, true), 1.5f, 14},
        {Track(30, false), 5, 29},
        // Long past the end, and past what a frame number can hold, still the last frame.
        {Track(30, false), 1e9f, 29},
        {Track(30, false), std::numeric_limits<float>::quiet_NaN(), 0},
        {Track(30, false, true), 0.25f, 15},
        // Before the start, the first frame rather than none.
        {Track(30, false), -1, 0},
    };
    // The position is the frame number itself, so comparing x compares the frame chosen.
    for (const Case& c : cases) EXPECT_EQ(c.track.GetLocalPosition(c.passTime).localPosition.x, c.frame) << c.passTime;

    AnimAttachPointTrsData still = Track(3, true);
    // A stopped track answers with stopData whatever the time, here even one before the start.
    still.isStop = true;
    still.stopData.localPosition = {7, 8, 9};
    EXPECT_EQ(still.GetLocalPosition(-3).localPosition, Vector3(7, 8, 9));
    EXPECT_EQ(Track(0, true).GetLocalPosition(1).localScale, Vector3());
}

TEST(AttachPoints, StatesMapPointsToTheirFirstTrack) {
    AnimAttachPointData state;
    state.trsDataArray = {Track(2, false), Track(5, false)};
    state.trsDataArray[0].indexs = {1, 2};
    state.trsDataArray[1].indexs = {2, 3};
    state.Init();
    // Time 10 is past both tracks, so x is the last frame: 1 in the first track, 4 in the second.
    // Index 2 is listed in both, and 1 shows that the first one wins.
    EXPECT_EQ(state.GetAttachPointData(2, 10).localPosition.x, 1);
    EXPECT_EQ(state.GetAttachPointData(3, 10).localPosition.x, 4);
    EXPECT_EQ(state.GetAttachPointData(4, 10).localScale, Vector3());
}

TEST(AttachPoints, LayersCountTheirUsersAndReleaseAtTheLast) {
    test::LogCapture log;
    ActorAttachPointController controller;
    controller.layerControllers.resize(2);
    controller.layerControllers[0].attachPointABInfos = {{11, "a", "x"}, {11, "a", "y"}, {12, "a", "z"}};
    controller.IncRef();
    controller.IncRef();
    ActorAttachPointLayerController& layer = controller.layerControllers[0];
    // Two infos share key 11; the map keeps the index of the earlier one, while the slots still
    // number one per info.
    EXPECT_EQ(layer.stateIndexDic.at(11), 0);
    EXPECT_EQ(layer.assetStates.size(), 3u);
    AnimAttachPointData loaded;
    layer.assetStates[2] = GPUSkinAssetState::Override;
    layer.assetStates[0] = GPUSkinAssetState::Loading;
    layer.loadedSlotList = {2};
    layer.loadingSlotList = {0};
    layer.attachPointAssetDic[12] = &loaded;
    controller.DecRef();
    EXPECT_TRUE(layer.IsInit());
    controller.DecRef();
    EXPECT_FALSE(layer.IsInit());
    EXPECT_THAT(layer.assetStates, testing::Each(GPUSkinAssetState::None));
    EXPECT_TRUE(layer.loadedSlotList.empty());
    EXPECT_TRUE(layer.loadingSlotList.empty());
    EXPECT_TRUE(layer.attachPointAssetDic.empty());
    // The count is already 0 here, so one release too many is logged.
    controller.DecRef();
    EXPECT_THAT(log.GetLines(), testing::Contains(testing::HasSubstr("引用小于0")));
}

}  // namespace
}  // namespace skiff
