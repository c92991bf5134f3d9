// The sample game, played as a player would: by input events, against the real server.

#include <nlohmann/json.hpp>

#include <cstring>

#include "app/game_root.h"
#include "assets/load_pools.h"
#include "devtools/inspector/debug_window.h"
#include "devtools/inspector/hierarchy.h"
#include "devtools/profiling/window/profile_window.h"
#include "devtools/profiling/window/show_fps.h"
#include "host/animation/controller.h"
#include "host/base/files.h"
#include "host/gui/gui.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/cache/bundle_cache.h"
#include "net/base_client.h"
#include "object/com_block.h"
#include "object/com_core.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "platform/audio/web_audio.h"
#include "render/batch/texture_groups.h"
#include "render/objects/mesh.h"
#include "render/objects/shims/transform.h"
#include "render/pipeline/render_textures.h"
#include "scene/draw/batch_draw.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "serve/game_server.h"
#include "support/allocations.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "world/animation/skeleton/skeleton_graphic.h"

namespace skiff::test {
namespace {

using serve::Fault;
using serve::GameServer;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Of the sample's palette.
constexpr Color32 kGold(0xff, 0xc8, 0x61), kTeal(0x4f, 0xd1, 0xc5), kRose(0xf2, 0x70, 0x8a);

// Gives a test a game of its own with the sample's sources copied in, and helpers that act by
// screen point and read what is shown. Paths go through TryFind, which yields null for what is
// absent or inactive; Find builds on it and throws instead, so Press, LabelsIn and CountIn fail
// the test with the path's name. AwaitView ends in Settle, so that a picture or a TakeDownloads
// after it sees the finished state. Nothing boots by itself: a test first sets its settings,
// faults and patched replies, then calls Boot or TryBoot.
class Sample : public testing::Test {
protected:
    // Copies the sources without booting, so a derived constructor or the test body can still
    // change settings. The default size matters to tests with literal screen positions, such as
    // the pixel beside the moon in ChangeSettings.
    explicit Sample(Vector2Int screenSize = {640, 360}) : game(screenSize) { game.Copy(SourcePath("sample")); }

    // Runs after each test of the fixture, so an error that reached the log fails the test even if
    // no expectation touched it. A derived fixture with a TearDown of its own has to call this
    // one.
    void TearDown() override {
        for (const char* fault : {"stack traceback", "BigBug", "Exception"}) EXPECT_FALSE(game.log.Has(fault)) << fault;
    }

    /// A path begins with the name of a view.
    static host::GameObject* TryFind(std::string_view path) {
        // An object that exists but is switched off, itself or through a parent, counts as absent.
        // That is why tests can use this both for "has opened" and for "has gone".
        host::GameObject* object = host::GameObject::Find(Format("GameRoot/UILayer/{0}", path));
        return object && object->GetActiveInHierarchy() ? object : nullptr;
    }

    static RGUINode& Find(std::string_view path) {
        // A missing object and an object without a node end in the same exception, so callers may
        // use the reference without a check. Take it again after a view has closed and reopened,
        // as destroyed nodes go back to pools.
        RGUINode* node = RGUINodeTree::GetNodeInGo(TryFind(path));
        if (!node) throw std::runtime_error(Format("{0} is not shown", path));
        return *node;
    }

    // The fraction runs from the rectangle's least corner: {0, 0} is the lower left, {1, 1} the
    // upper right, and values outside 0 to 1 lie beyond the edge. For a rectangle from (-50, -20)
    // of size 100 by 40, {0.9, 0.5} gives the local point (40, 0), which then goes through the
    // node's transform and the UI camera.
    static Vector2 PointOf(const RGUINode& node, Vector2 fraction = {0.5f, 0.5f}) {
        const Rect rect = node.rectTransform->GetRect();
        const Vector3 world = node.transform->TransformPoint(Vector3(rect.GetMin() + rect.GetSize() * fraction));
        return RGUICanvas::baseViewCamera->WorldToScreenPoint(world).XY();
    }

    // Clicks the middle of the node, so whatever lies on top there gets the click.
    // MakeABoxJumpAndRingTheBell and WalkTheDeckhand close a panel first for that reason.
    static void Press(std::string_view path) { Click(PointOf(Find(path))); }

    // Emoji texts are a kind of their own: the default kind does not find the chat's lines, which
    // need ComType::EmojiText.
    static std::vector<RGUIText*> LabelsIn(std::string_view path, ComType kind = ComType::Text) {
        std::vector<RGUIText*> labels;
        Find(path).GetComsInChildrenNodes(kind, labels, true, true, false);
        return labels;
    }

    // Keeps the order in which LabelsIn finds the labels; expectations with ElementsAre rest on
    // that order.
    static std::vector<std::string> TextsIn(std::string_view path, ComType kind = ComType::Text) {
        std::vector<std::string> texts;
        for (const RGUIText* label : LabelsIn(path, kind)) texts.push_back(label->GetText());
        return texts;
    }

    /// How many pixels of the node's rectangle have the colour, in the last frame.
    static int CountIn(const RGUINode& node, Color32 color) {
        constexpr int kTolerance = 24;
        const host::Image picture = host::Graphics::ReadPixels();
        // Opposite corners describe the area, which holds for nodes that are not rotated.
        const Vector2 least = PointOf(node, {0, 0}), most = PointOf(node, {1, 1});
        int count = 0;
        for (int y = CeilToInt(least.y); y < FloorToInt(most.y); ++y) {
            // Both ends are rounded inwards, so pixels that the node covers in part are left out.
            // From 10.3 to 20.7 the columns 11 to 19 are counted.
            for (int x = CeilToInt(least.x); x < FloorToInt(most.x); ++x)
                count += ColorDistance(picture.GetPixel(x, y), color) <= kTolerance;
        }
        return count;
    }

    // The options are looked up two frames after the press, once the list has had time to open.
    // The text must match in full, and the first label that has it is clicked.
    static void Choose(std::string_view dropdown, std::string_view option) {
        Press(dropdown);
        StepFrames(2);
        const std::vector<RGUIText*> labels = LabelsIn(dropdown);
        const auto item = std::ranges::find(labels, option, &RGUIText::GetText);
        if (item == labels.end()) throw std::runtime_error(Format("{0} has no option {1}", dropdown, option));
        Click(PointOf(*(*item)->node));
    }

    /// Waits until nothing has been downloading for a few frames.
    void Settle() {
        constexpr int kQuietFrames = 12;
        int quiet = 0;
        EXPECT_TRUE(game.Await([&] {
            // One running request sets the count back to 0, so the quiet looks must come in a row.
            // With five quiet looks, then a download, another thirteen are needed after it. This
            // also covers a request that starts shortly after the one before it has ended.
            quiet = host::Http::GetRunningCount() > 0 ? 0 : quiet + 1;
            return quiet > kQuietFrames;
        }));
    }

    // The view may already be there behind the loading view, where it could not be clicked, so
    // both conditions must hold at once.
    void AwaitView(std::string_view name) {
        if (!game.Await([&] { return TryFind(name) && !TryFind("LoadingView"); }))
            throw std::runtime_error(Format("{0} does not open", name));
        // Art may still be on its way when the view appears. Without this wait, pictures would
        // vary and late requests would land in the next TakeDownloads.
        Settle();
    }

    void EnterName(std::string_view name) {
        Press("Login/Card/Name");
        // The press gives the field the focus, and a frame passes before the typing starts.
        StepFrames();
        Type(name);
    }

    // Needs a name in the field: with an empty one the button brings a complaint, as LogIn checks,
    // and the wait for the chat would end in an exception. After a restart or a lost connection
    // the name is still there, so tests call this without EnterName.
    void SetSail() {
        Press("Login/Card/Start");
        AwaitView("Chat");
    }

    // The tab is a switch: a press while its panel is open closes the panel, and the wait would
    // then throw. Call this only while the panel is closed.
    void OpenPanel(std::string_view name) {
        Press(Format("Lobby/Tabs/{0}", name));
        AwaitView(name);
    }

    /// The messages that the game server has had, each as "transport id text".
    std::vector<std::string> GetReceived() {
        // The list is never cleared here, so it grows over the whole test, across restarts too. A
        // line reads, for instance, "tcp 3 hello".
        std::vector<std::string> lines;
        for (const GameServer::Message& message : game.GetServer().GetGame().GetReceived())
            lines.push_back(Format("{0} {1} {2}", message.isOverWebSocket ? "ws" : "tcp", message.id, message.text));
        return lines;
    }

    /// The name of the main scene's root, once it has loaded.
    static std::string GetSceneRoot() {
        const RTransform* root = RSceneEngine::GetMainScenes().GetRoot();
        // The name is held back while loads are queued, even if a root is already there. Comparing
        // it with a name therefore waits for the scene and for its loads in one condition.
        return root && RSceneLoads::GetQueueCount() == 0 ? root->GetName() : std::string();
    }

    /// An item that the in-game windows drew in the last frame.
    static const host::GuiItem* FindGuiItem(std::string_view label) {
        // The first item with the label wins. The pointer leads into the record of the last frame,
        // so use it before stepping on.
        for (const host::GuiItem& item : host::Gui::GetRecord()) {
            if (item.label == label) return &item;
        }
        return nullptr;
    }

    static void ClickGuiItem(std::string_view label) {
        const host::GuiItem* item = FindGuiItem(label);
        if (!item) throw std::runtime_error(Format("{0} is not drawn", label));
        const float screenHeight = host::Gui::GetScreenSize().y;
        // In-game windows measure y from the top, input from the bottom. On a screen 360 high, an
        // item at y 100 with height 20 is clicked at 360 - 110 = 250.
        Click({item->rect.x + item->rect.width / 2, screenHeight - (item->rect.y + item->rect.height / 2)});
    }

    /// The files asked of the CDN since the last call.
    std::vector<std::string> TakeDownloads() {
        std::vector<std::string> targets;
        for (const serve::LoggedRequest& request : game.GetServer().GetRequests("/cdn/"))
            targets.push_back(request.target);
        // Clearing after reading makes two calls bracket an action: the first drops what came
        // before, the second returns what the action asked for. The whole log is cleared, not just
        // the requests under "/cdn/".
        game.GetServer().ClearRequests();
        return targets;
    }

    // Lives as long as the fixture, so TearDown can still read its log.
    Game game;
};

/// The parameter tells whether to use batch drawing.
class Tour : public Sample, public testing::WithParamInterface<bool> {
protected:
    // Both settings go on or off together, and before the boot that reads them.
    Tour() {
        for (const char* setting : {"isUseRBatch", "isUseRBatchDraw"}) game.Set(setting, GetParam() ? "true" : "false");
    }

    host::Image Look(std::string_view screen) {
        // The pipeline is part of the picture's name, as in "sample_batch_login", so that the two
        // runs of the tour do not overwrite each other's pictures.
        return game.Screenshot(Format("sample_{0}_{1}", GetParam() ? "batch" : "forward", screen));
    }

    // The first step of the tour, which packs the game and leaves it at the login view with no
    // fault set. The start fails because the query for the start-up settings does, and the message
    // box's button repeats it.
    void FailToStartAndTryAgain() {
        game.Pack();
        game.GetServer().AddFault({.match = "init-query"});
        ASSERT_FALSE(game.TryBoot());
        Look("failure");
        EXPECT_THAT(TextsIn("LoadingView/MessageBox"), ElementsAre("连接服务器失败", "确定"));
        EXPECT_GT(CountIn(Find("LoadingView/MessageBox/Box/Button"), kGold), 1000);
        // The faults have to go before the button is pressed, or the second try would fail like
        // the first.
        game.GetServer().ClearFaults();
        Press("LoadingView/MessageBox/Box/Button");
        AwaitView("Login");
        // Checked once the game has started, to prove that the setting has really chosen the
        // pipeline that this run is named after.
        EXPECT_EQ(RGUICore::IsBatchDrawing(), GetParam());
    }

    void TapTheGull() {
        auto* gull = Find("Login/Gull").GetCom<RGUISkeletonGraphic>();
        ASSERT_NE(gull, nullptr);
        // The skeleton and its texture arrive after the view does; the current animation is asked
        // for only when both are there.
        ASSERT_TRUE(game.Await([&] { return gull->IsValid() && gull->IsTextureLoaded(); }));
        // Reads track 0 afresh at each call, so the same lambda shows the change from "glide" to
        // "flap".
        const auto playing = [&] { return gull->GetAnimationState()->Get().GetCurrent(0)->GetAnimationName(); };
        EXPECT_EQ(playing(), "glide");
        Press("Login/Gull");
        StepFrames(2);
        EXPECT_EQ(playing(), "flap");
    }

    void LogIn() {
        // Has to come before EnterName, as the complaint is about the empty field.
        Press("Login/Card/Start");
        EXPECT_THAT(TextsIn("Login/Card/Complaint"), ElementsAre("请先输入名字"));
        EnterName("小舟 Ada");
        Look("login");
        // The first TakeDownloads of the tour, so it covers all that the cold start has asked of
        // the CDN. The lobby's bundle must not be among it and must turn up once the player has
        // set sail.
        EXPECT_THAT(TakeDownloads(), testing::Not(Contains(HasSubstr("lobby"))));
        SetSail();
        EXPECT_THAT(TakeDownloads(), Contains(HasSubstr("lobby")));
        EXPECT_THAT(TextsIn("Lobby/Player"), ElementsAre("小舟 Ada", "1 人在线 · TCP"));
    }

    void TurnAPage() {
        // The news panel fades in as it opens.
        StepSeconds(0.5f);
        Look("lobby");
        EXPECT_GT(CountIn(Find("News/Panel/Dot1"), kGold), 0);
        const RGUINode& pages = Find("News/Panel/Pages");
        // Dragging left by 70% of the width turns to the second page. The step after it gives the
        // page time to come to rest before the dots are compared.
        Drag(PointOf(pages, {0.9f, 0.5f}), PointOf(pages, {0.2f, 0.5f}));
        StepSeconds(0.6f);
        EXPECT_GT(CountIn(Find("News/Panel/Dot2"), kGold), 0);
        EXPECT_THAT(TextsIn("News/Panel/Pages"), Contains("夏季帆船赛"));
    }

    // Checks on one line that typed angle brackets are shown as look-alikes and do not act as
    // markup, that the heart is drawn as a picture, and that "#bag" becomes a link to the bag.
    void ChatAndFollowALink() {
        Press("Chat/Panel/Input");
        StepFrames();
        Type("#bag <b>满了");
        Press("Chat/Panel/Heart");
        Press("Chat/Panel/Send");
        // The sent line appears when it has come back from the server, hence the wait for the
        // third line before the last one is read.
        ASSERT_TRUE(game.Await([] { return LabelsIn("Chat/Panel/Log", ComType::EmojiText).size() == 3; }));
        Settle();
        Look("chat");
        const RGUIText& line = *LabelsIn("Chat/Panel/Log", ComType::EmojiText).back();
        EXPECT_THAT(line.GetText(), HasSubstr("‹b›满了[heart]"));
        // Pixels of the heart's colour tell the picture from the plain letters "[heart]", which
        // the text would hold either way.
        EXPECT_GT(CountIn(*line.node, kRose), 10);

        // The link comes just after the speaker's name.
        Click(PointOf(*line.node, {0.27f, 0.5f}));
        AwaitView("Bag");
        // The panels take turns: opening the bag by the link has closed the news.
        EXPECT_FALSE(TryFind("News"));
    }

    void ScrollTheBag() {
        constexpr size_t kTextsInAScreenful = 3 * 10;
        Look("bag");
        const RGUINode& list = Find("Bag/Panel/List");
        // The "#" in the ending pins the whole number: "#11" and "#10000" do not end with "#1".
        EXPECT_THAT(TextsIn("Bag/Panel/List"), Contains(testing::EndsWith("#1")));
        EXPECT_GT(CountIn(list, kRose), 10) << "the tonic's icon";
        Drag(PointOf(list, {0.5f, 0.1f}), PointOf(list, {0.5f, 0.9f}));
        EXPECT_THAT(TextsIn("Bag/Panel/List"), testing::Not(Contains(testing::EndsWith("#1"))));

        // The drag aims past the lower end of the bar, for a bar 200 pixels high 10 pixels below
        // it, so the handle reaches the very end however it is rounded.
        Drag(PointOf(Find("Bag/Panel/Scrollbar/Track/Handle")), PointOf(Find("Bag/Panel/Scrollbar"), {0.5f, -0.05f}));
        Settle();
        Look("bag_end");
        EXPECT_THAT(TextsIn("Bag/Panel/List"), Contains(testing::EndsWith("#10000")));
        // The list shows the item numbered 10000 with no more than 30 labels, which proves that
        // rows are reused as it scrolls and not made for each item.
        EXPECT_LE(TextsIn("Bag/Panel/List").size(), kTextsInAScreenful);
    }

    void Steer() {
        const host::Transform& skiff = *host::GameObject::Find("Skiff")->GetTransform();
        const Vector3 start = skiff.GetPosition();
        const Vector2 stick = PointOf(Find("Lobby/Stick"));
        // The stick is held 40 pixels to the left for 0.3 s. The button stays down throughout, so
        // this cannot be done with Drag, which would also let go.
        PressMouse(stick);
        MoveMouse(stick - Vector2(40, 0));
        StepSeconds(0.3f);
        ReleaseMouse(stick - Vector2(40, 0));
        const float stop = skiff.GetPosition().x;
        EXPECT_LT(stop, start.x - 0.5f);
        StepFrames(5);
        // Exact equality is meant: once the stick is let go the skiff stops dead, with no drift
        // over the next frames.
        EXPECT_EQ(skiff.GetPosition().x, stop);
    }

    /// A tap on the quay walks the deckhand there.
    void WalkTheDeckhand() {
        // A point of the scene, not of the UI, so the tap below goes through the main camera and
        // not through PointOf.
        constexpr Vector3 kQuayPoint{0, 0.5f, 1};
        constexpr float kPixelDepth = 0.4f;
        // The settings' panel covers the quay until its tab is switched off, and is opened again after.
        Press("Lobby/Tabs/Settings");
        ASSERT_TRUE(game.Await([] { return !TryFind("Settings"); }));
        const host::Transform& deckhand =
            *host::GameObject::Find("GameRoot/SceneObjLayer/Harbour/Deckhand")->GetTransform();
        // Height is left out, as the deckhand's origin need not lie at the height of the quay
        // point. An offset of (0.3, 2, 0.4) counts as 0.5.
        const auto flatDistance = [&] {
            const Vector3 offset = deckhand.GetPosition() - kQuayPoint;
            return Magnitude(Vector3(offset.x, 0, offset.z));
        };
        const float start = flatDistance();
        StepFrames();
        Click(host::Camera::GetMain()->WorldToScreenPoint(kQuayPoint).XY());
        // This wait must come before the next one: the path may be nil before the tap takes effect
        // too, so waiting for nil alone could pass before the deckhand has moved.
        ASSERT_TRUE(game.Await([&] { return flatDistance() < start - 0.5f; })) << "it sets off";
        ASSERT_TRUE(game.Await([&] { return game.Eval("package.loaded.harbour.path == nil") == "true"; }));
        EXPECT_LT(flatDistance(), kPixelDepth) << "where the tap's pixel meets the quay";
        Look("walked");
        // SwitchToEnglish, the next step of the tour, works in this panel and expects it open.
        OpenPanel("Settings");
    }

    /// The boxes' view is downloaded when it is first asked for. Its boxes fall onto the shelf and jump when tapped,
    /// and the star over the bell keeps taps at its middle from the bell.
    void MakeABoxJumpAndRingTheBell() {
        // Between two arms of the star, inside the bell's disc.
        constexpr Vector2 kBetweenTheArms(0.72f, 0.8f);
        constexpr float kJumpPixels = 20;
        // The settings' panel covers the boxes' button until its tab is switched off.
        Press("Lobby/Tabs/Settings");
        ASSERT_TRUE(game.Await([] { return !TryFind("Settings"); }));
        // Drops the requests made so far, so that the list checked below holds just those of
        // opening the view.
        TakeDownloads();
        Press("Lobby/Boxes");
        AwaitView("Physics");
        EXPECT_THAT(TakeDownloads(), Contains(HasSubstr("view_physics")));
        // Time for the boxes to fall and come to rest. The height read next is the base for the
        // jump, so it must not be taken in mid-fall.
        StepSeconds(1.5);
        Look("boxes");
        const float resting = PointOf(Find("Physics/Panel/Box1")).y;
        EXPECT_LT(resting, PointOf(Find("Physics/Panel/Floor")).y + 60) << "the box lies on the shelf";
        Press("Physics/Panel/Box1");
        // Short enough to catch the box in the air; later it would have dropped back towards the
        // shelf.
        StepSeconds(0.15);
        EXPECT_GT(PointOf(Find("Physics/Panel/Box1")).y, resting + kJumpPixels);

        // The middle belongs to the star, so the count stays at 0. The second tap, between two
        // arms, reaches the bell and makes it 1.
        Click(PointOf(Find("Physics/Panel/Bell")));
        StepFrames(2);
        EXPECT_THAT(TextsIn("Physics/Panel/Bell/Count"), ElementsAre("0"));
        Click(PointOf(Find("Physics/Panel/Bell"), kBetweenTheArms));
        StepFrames(2);
        EXPECT_THAT(TextsIn("Physics/Panel/Bell/Count"), ElementsAre("1"));
        // The sound has an entry once it has been asked for, which stands in for hearing it.
        EXPECT_TRUE(game.Await([] { return WebGLWebAudio::GetLoadItem("audio/bell") != nullptr; })) << "it rang";
        // The button that opened the view closes it as well.
        Press("Lobby/Boxes");
        StepFrames(2);
        EXPECT_FALSE(TryFind("Physics"));
    }

    /// The server's order takes the lobby from the harbour to the isle, whose scene and art are downloaded then,
    /// behind a cut-scene that the first time is skipped and the second plays out.
    void SailToTheIsleAndBack() {
        TakeDownloads();
        Press("Lobby/Sail");
        ASSERT_TRUE(game.Await([] { return TryFind("Voyage"); }));
        EXPECT_THAT(TextsIn("Voyage/Caption"), ElementsAre("驶向小岛"));
        StepSeconds(0.6);
        Look("voyage");
        EXPECT_GT(CountIn(Find("Voyage/Caption/Title"), kGold), 100);
        Press("Voyage/Skip");
        StepFrames(2);
        EXPECT_FALSE(TryFind("Voyage"));
        // Skipping ends the cut-scene but not the loading, so the scene is waited for separately.
        ASSERT_TRUE(game.Await([] { return GetSceneRoot() == "Main(isle_main)"; }));
        Settle();
        Look("isle");
        EXPECT_THAT(TakeDownloads(), Contains(HasSubstr("isle")));

        Press("Lobby/Sail");
        ASSERT_TRUE(game.Await([] { return TryFind("Voyage"); }));
        EXPECT_THAT(TextsIn("Voyage/Caption"), ElementsAre("返回港湾"));
        // Nothing is pressed this time; the cut-scene has to end by itself.
        ASSERT_TRUE(game.Await([] { return !TryFind("Voyage"); }));
        ASSERT_TRUE(game.Await([] { return GetSceneRoot() == "Main(harbour_main)"; }));
        Settle();
        // No request at all may be made on the way back, neither for the harbour nor for the
        // cut-scene.
        EXPECT_THAT(TakeDownloads(), IsEmpty()) << "the harbour is still here";
    }

    void OpenAndCloseTheInspector() {
        Press("Lobby/Debug");
        StepFrames(3);
        ClickGuiItem("Open");
        StepFrames(2);
        // The scene rows, unfolded as their arrows would, hold the game's root.
        RGUIRuntimeHierarchy& hierarchy = *RGUIRuntimeDebugWindow::GetInstance()->runtimeHierarchy;
        // False means unfolded in this dictionary. The rows beneath are drawn in the frames that
        // follow, so they are stepped before the record is searched.
        hierarchy.hierarchyFoldoutDict[0] = hierarchy.hierarchyFoldoutDict[1] = false;
        StepFrames(2);
        EXPECT_NE(FindGuiItem("GameRoot"), nullptr);
        Look("inspector");
        ClickGuiItem("RGUIRuntimeDebug(点击关闭)");
        StepFrames(2);
        EXPECT_EQ(FindGuiItem("GameRoot"), nullptr);
        EXPECT_NE(FindGuiItem("Open"), nullptr) << "it waits at the edge again";
        EXPECT_TRUE(TryFind("Lobby"));
    }

    void ChangeSettings() {
        // A pixel of the 640 by 360 picture where bloom spreads the moon's light. Changing the
        // fixture's screen size or the camera's view of the harbour moves the spot.
        constexpr int kBesideMoonX = 226, kBesideMoonY = 288;
        OpenPanel("Settings");
        // Taken while bloom is still on, as the base for the next look. Red must fall by more than
        // 15: from 90, say, to 74 or less.
        const Color32 glow = Look("settings").GetPixel(kBesideMoonX, kBesideMoonY);
        EXPECT_GT(CountIn(Find("Settings/Panel/Bloom"), kTeal), 100);
        Press("Settings/Panel/Bloom");
        EXPECT_LT(Look("no_bloom").GetPixel(kBesideMoonX, kBesideMoonY).r, glow.r - 15);
        EXPECT_EQ(CountIn(Find("Settings/Panel/Bloom"), kTeal), 0);
        const RGUINode& slider = Find("Settings/Panel/Scale/Slider");
        // The lower end of the slider stands for 50%, not for 0.
        Drag(PointOf(slider, {0.8f, 0.5f}), PointOf(slider, {0, 0.5f}));
        EXPECT_THAT(TextsIn("Settings/Panel/Scale/Percent"), ElementsAre("50%"));
    }

    void RestartFromTheCache() {
        // The panel is opened before the list is emptied, so that what is checked at the end is
        // the restart and the second visit alone.
        OpenPanel("Settings");
        TakeDownloads();
        Press("Settings/Panel/Restart");
        AwaitView("Login");
        Choose("Login/Card/Transport", "WebSocket");
        Settle();
        // No name is typed: the one from before the restart must still be in the field, which the
        // label below confirms.
        SetSail();
        EXPECT_THAT(TextsIn("Lobby/Player"), ElementsAre("小舟 Ada", "1 人在线 · WebSocket"));
        OpenPanel("Settings");
        // Bloom was switched off in ChangeSettings, and the restart must have kept that.
        EXPECT_TRUE(TryFind("Settings/Panel/Bloom/Off"));
        // The sounds too come from their local copies.
        EXPECT_THAT(TakeDownloads(), IsEmpty());
    }

    /// The setting shows the frame-rate overlay at once, and the profile window from the next start on.
    void ShowTheProfilers() {
        // Both are checked as absent first, to make sure that it is the press that brings the
        // overlay. The profile window is looked for in SwitchToEnglish, after the restart there.
        EXPECT_FALSE(TryFind("FPSControl/Root"));
        EXPECT_FALSE(game.GetRoot().GetProfileWindow().IsOpen());
        Press("Settings/Panel/Profiler");
        StepFrames(2);
        EXPECT_TRUE(TryFind("FPSControl/Root"));
    }

    // Choosing a language restarts the game, which leads back to the login view. That is also the
    // next start which ShowTheProfilers leaves the profile window to.
    void SwitchToEnglish() {
        Choose("Settings/Panel/Language/Choice", "English");
        AwaitView("Login");
        Look("login_english");
        EXPECT_THAT(TextsIn("Login/Card/Start"), ElementsAre("Set sail"));
        EXPECT_TRUE(game.GetRoot().GetProfileWindow().IsOpen());
        EXPECT_TRUE(TryFind("FPSControl/Root"));
    }
};

// The steps share one game and lean on their order: each begins with the views, settings and cache
// that the one before has left. TapTheGull needs the login view, Steer and ChangeSettings the
// lobby, RestartFromTheCache a full cache and a closed settings panel. When moving a step, check
// which panel it expects open and which it leaves open.
TEST_P(Tour, FromAColdCacheThroughEveryScreenAndARestart) {
    FailToStartAndTryAgain();
    TapTheGull();
    LogIn();
    TurnAPage();
    ChatAndFollowALink();
    ScrollTheBag();
    Steer();
    ChangeSettings();
    MakeABoxJumpAndRingTheBell();
    SailToTheIsleAndBack();
    OpenAndCloseTheInspector();
    RestartFromTheCache();
    ShowTheProfilers();
    WalkTheDeckhand();
    SwitchToEnglish();
    // The complete record of the tour, in order: the login, one chat line, the orders to the isle
    // (1002) and back to the harbour (1001), and the second login over the WebSocket. An extra or
    // doubled message fails here even if no screen showed it.
    EXPECT_THAT(GetReceived(), ElementsAre("tcp 1 小舟 Ada", "tcp 3 #bag <b>满了[heart]", "tcp 5 1002", "tcp 5 1001",
                                           "ws 1 小舟 Ada"));
}

// The parameter is spelt out in the test's name, so a failure tells which pipeline it belongs to.
INSTANTIATE_TEST_SUITE_P(Pipelines, Tour, testing::Bool(),
                         [](const auto& info) { return info.param ? "Batch" : "Forward"; });

// Plays once to fill the cache, changes one view and one script, packs again and restarts. What is
// then asked of the CDN shows how finely the update is divided.
TEST_F(Sample, ANewAssetVersionFetchesOnlyWhatChanged) {
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();
    TakeDownloads();

    const auto edit = [&](std::string_view path, std::string_view from, std::string_view to) {
        // Reads from the source tree and writes to the game's copy, so the sources stay as they
        // are. A second edit of the same path would start from the source again and lose the
        // first.
        game.Write(path, ReplaceAll(host::ReadTextFile(SourcePath(Format("sample/{0}", path))).value(), from, to));
    };
    // Turns the button's gold into the rose that CountIn looks for after the restart.
    edit("assets/uis/view/login/login.prefab.json", "#ffc861", "#f2708a");
    edit("lua/game/views/news.lua", "灯塔重新点亮", "灯塔今夜熄灭");
    game.Pack();
    game.Restart();
    AwaitView("Login");
    EXPECT_GT(CountIn(Find("Login/Card/Start"), kRose), 1000);
    SetSail();
    EXPECT_THAT(TextsIn("News"), Contains("灯塔今夜熄灭"));
    // The matcher fixes the number of requests too: the two configuration files, the login view's
    // bundle and the scripts' bundle, in whatever order, and nothing more.
    EXPECT_THAT(TakeDownloads(), testing::UnorderedElementsAre(HasSubstr("initcfg"), HasSubstr("initres"),
                                                               HasSubstr("view_login"), HasSubstr("game_ab")));
}

/// A glTF binary with the heights of its first mesh's positions halved. Its bounds stay true: the model stands on y =
/// 0.
std::string WithHalfTheHeight(std::string glb) {
    // Copies the bytes out, since the offset need not suit a uint32_t. GLB stores its numbers
    // little-endian, so this reads them rightly on a little-endian machine.
    const auto word = [&](std::size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, glb.data() + at, sizeof value);
        return std::size_t{value};
    };
    // A GLB begins with a header of 12 bytes, and each chunk has 8 bytes of length and type before
    // its data. The first chunk is the JSON text.
    constexpr std::size_t kHeader = 12, kChunkHeader = 8;
    const std::size_t textSize = word(kHeader);
    const auto gltf = nlohmann::json::parse(glb.substr(kHeader + kChunkHeader, textSize));
    // Skips the file's header, the JSON chunk with its own header, and the header of the binary
    // chunk. With 1000 bytes of text the data starts at 12 + 8 + 1000 + 8 = 1028.
    const std::size_t binary = kHeader + kChunkHeader + textSize + kChunkHeader;
    // Follows the first mesh's first primitive to its positions; other primitives and meshes keep
    // their height.
    const auto& accessor = gltf["accessors"][gltf["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>()];
    const auto& view = gltf["bufferViews"][accessor["bufferView"].get<int>()];
    // Both offsets may be missing in glTF and then count as 0.
    const std::size_t first = binary + view.value("byteOffset", 0) + accessor.value("byteOffset", 0);
    // Without a stride the positions are packed, three floats or 12 bytes apart.
    const std::size_t stride = view.value("byteStride", 3 * sizeof(float));
    for (int vertex = 0; vertex < accessor["count"].get<int>(); ++vertex) {
        float y = 0;
        // The extra float steps over x to y. With the first position at 1028 and a stride of 12,
        // the y of vertex 2 lies at 1028 + 24 + 4 = 1056.
        char* at = glb.data() + first + vertex * stride + sizeof(float);
        std::memcpy(&y, at, sizeof y);
        y /= 2;
        std::memcpy(at, &y, sizeof y);
    }
    return glb;
}

TEST_F(Sample, ANewPropMeshAndANewClipAreAllThatIsFetchedAndBothShow) {
    constexpr std::string_view kHouse = "assets/scenes/mesh/harbour/house/house.glb";
    constexpr std::string_view kPulse = "assets/anims/ui/badge_pulse.anim.json";
    constexpr float kHouseHeight = 1.07f;
    const auto enterTheHarbour = [&] {
        AwaitView("Login");
        EnterName("Ada");
        SetSail();
        ASSERT_TRUE(game.Await([] { return GetSceneRoot() == "Main(harbour_main)"; }));
        Settle();
    };
    // The mooring's first house, once its mesh has come.
    const auto houseHeight = [] {
        RScene& scene = RSceneEngine::GetMainScenes().Shown();
        const RSceneData& data = *scene.GetSceneData();
        const auto nodes = scene.GetNodeTree().GetRendererNodes();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // The nodes and the scene data's renderers run in parallel, so index i means the same
            // renderer in both, and the name comes from the data.
            if (data.GetSceneString(data.renderers[i].transform.nameStrId) != "house_0") continue;
            const RMesh* mesh = nodes[i]->GetMesh();
            // 0 stands for a mesh that has not come yet, as for a house that is not found, so
            // callers wait for a height above 0 before comparing.
            return mesh ? mesh->GetBounds().GetSize().y : 0.0f;
        }
        return 0.0f;
    };
    // The badge beside the player's name, over one pulse.
    const auto largestBadge = [&] {
        // Samples the scale 20 times, 0.1 s apart, and keeps the largest over those 2 s. A sample
        // can fall beside the peak, so the expectations leave some room below it.
        const host::Transform& badge = *Find("Lobby/Player/Badge").transform;
        float largest = 0;
        for (int step = 0; step < 20; ++step) {
            StepSeconds(0.1f);
            largest = std::max(largest, badge.GetLocalScale().x);
        }
        return largest;
    };

    game.Boot();
    enterTheHarbour();
    ASSERT_TRUE(game.Await([&] { return houseHeight() > 0; }));
    EXPECT_NEAR(houseHeight(), kHouseHeight, 0.01f);
    EXPECT_NEAR(largestBadge(), 1.08f, 0.01f);
    TakeDownloads();

    // The mesh and the clip are replaced before the one call of Pack, so both changes reach the
    // game as a single new version.
    game.Write(kHouse, WithHalfTheHeight(host::ReadTextFile(SourcePath(Format("sample/{0}", kHouse))).value()));
    game.Write(kPulse, ReplaceAll(host::ReadTextFile(SourcePath(Format("sample/{0}", kPulse))).value(), "1.08", "1.3"));
    game.Pack();
    game.Restart();
    enterTheHarbour();
    // The restart loads the scene anew, so the mesh has to be waited for again.
    ASSERT_TRUE(game.Await([&] { return houseHeight() > 0; }));
    EXPECT_NEAR(houseHeight(), kHouseHeight / 2, 0.01f);
    EXPECT_GT(largestBadge(), 1.25f);
    // The two configuration files, the house's bundle and the UI clips' bundle.
    EXPECT_THAT(TakeDownloads(), testing::UnorderedElementsAre(HasSubstr("initcfg"), HasSubstr("initres"),
                                                               HasSubstr("harbour/house_"), HasSubstr("anims/ui_")));
}

TEST_F(Sample, SaysSoWhenTheGameServerDoesNotAnswer) {
    game.Pack();
    // Sends the client to a port where no game server answers. Patched before the boot, because
    // the reply is fetched as the game starts.
    game.GetServer().PatchQueryReply(R"({"param_list": {"game_port": 1}})");
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    // Pressed directly and not through SetSail, whose wait for the chat would throw here.
    Press("Login/Card/Start");
    EXPECT_TRUE(game.Await([] { return TextsIn("Login/Card/Complaint").at(0) == "无法连接游戏服务器"; }));
}

TEST_F(Sample, ChatSendsOnEnterKeepsTheFieldAndFollowsItsNewestLine) {
    constexpr int kLineCount = 32;
    constexpr int kMostLinesKept = 30;
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();
    Press("Chat/Panel/Input");
    StepFrames();
    // Types without clicking the field again, so each further line also proves that Enter has left
    // the focus there. The line must reach the server exactly once before the next is typed.
    const auto say = [&](const std::string& line) {
        Type(line);
        PressKey(host::KeyCode::Return);
        ASSERT_TRUE(game.Await([&] { return std::ranges::count(GetReceived(), "tcp 3 " + line) == 1; }))
            << testing::PrintToString(GetReceived());
    };
    for (int line = 1; line < kLineCount; ++line) say(Format("line {0}", line));
    // The last one is too long for a row of the log.
    const std::string longLine = "line 32: fair winds all night, and a full moon over the bay[boat]";
    say(longLine);
    // The server having the line is not enough: the log shows it when it comes back.
    ASSERT_TRUE(game.Await(
        [] { return LabelsIn("Chat/Panel/Log", ComType::EmojiText).back()->GetText().ends_with("[boat]"); }));
    Settle();
    StepFrames(5);
    game.Screenshot("sample_chat_long");

    const std::vector<RGUIText*> lines = LabelsIn("Chat/Panel/Log", ComType::EmojiText);
    EXPECT_EQ(lines.size(), kMostLinesKept);
    EXPECT_THAT(lines.front()->GetText(), testing::EndsWith("line 3"));
    EXPECT_THAT(TextsIn("Chat/Panel/Input/Text"), ElementsAre(""));
    const RGUINode& log = Find("Chat/Panel/Log");
    const Vector2 logBottom = PointOf(log, {0, 0}), logTop = PointOf(log, {1, 1});
    // Screen y grows upwards. The lower edge of the newest line must lie between 1 pixel below the
    // log's bottom and 40 above it, so the log has followed to its end.
    EXPECT_GE(PointOf(*lines.back()->node, {0, 0}).y, logBottom.y - 1) << "the newest line shows in full";
    EXPECT_LE(PointOf(*lines.back()->node, {0, 0}).y, logBottom.y + 40);
    const RGUIText& newest = *lines.back();
    // One row would be little higher than the letters; more than twice the font size takes at
    // least two rows.
    EXPECT_GT(newest.node->rectTransform->GetRect().height, 2 * newest.GetFontSize()) << "it wraps";
    EXPECT_LE(PointOf(*newest.node, {1, 0}).x, PointOf(log, {1, 0}).x + 1);
    EXPECT_GT(PointOf(*lines.front()->node, {0, 0}).y, logTop.y) << "the oldest lines have gone up out of sight";
    // The mask clips them at the log's top, below the title.
    EXPECT_EQ(CountIn(Find("Chat/Panel/Title"), Color32(0xf4, 0xef, 0xe2)), 0);
}

TEST_F(Sample, TheLobbyLiesInTheHarbourAndSailsToTheIsleAndBackByTheServersOrder) {
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();
    // Unlike GetSceneRoot, this names the root even while loads are queued, so the change of scene
    // and the emptying of the queue are awaited one after the other.
    const auto root = [] {
        const RTransform* root = RSceneEngine::GetMainScenes().GetRoot();
        return root ? root->GetName() : std::string();
    };
    ASSERT_TRUE(game.Await([&] { return root() == "Main(harbour_main)" && RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_NE(RSceneEngine::GetLinkTransform("skiff_mooring", false), nullptr);

    // The same command is typed twice: from the harbour it leads to the isle, and from the isle
    // back.
    for (const char* scene : {"isle_main", "harbour_main"}) {
        Press("Chat/Panel/Input");
        StepFrames();
        Type("/sail");
        PressKey(host::KeyCode::Return);
        ASSERT_TRUE(game.Await([&] { return root() == Format("Main({0})", scene); })) << scene;
        ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    }
    EXPECT_THAT(GetReceived(), Contains("tcp 5 1002"));
    EXPECT_THAT(GetReceived(), Contains("tcp 5 1001"));
    // The game logs this text when a change of scene was not completed within one frame.
    EXPECT_FALSE(game.log.Has("未能在一帧内完成切场景")) << "the order waited for the preload";
}

TEST_F(Sample, APressInTheLobbyRingsAndTheRingGoesWhenItsAnimationSaysExit) {
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();
    AwaitView("Lobby");
    // Counts the lobby's direct children by the start of their name. The lobby has to be shown, as
    // its object is used without a check.
    const auto rings = [] {
        int count = 0;
        for (const host::Transform* child = TryFind("Lobby")->GetTransform()->GetFirstChild(); child;
             child = child->GetNextSibling())
            count += child->GetName().starts_with("ClickEffect") ? 1 : 0;
        return count;
    };
    EXPECT_EQ(rings(), 0);
    Press("Lobby/Player");
    ASSERT_TRUE(game.Await([&] { return rings() == 1; }));
    game.Screenshot("sample_click_ring");
    // Its clip lasts 0.4 s, and the state after it says "exit".
    ASSERT_TRUE(game.Await([&] { return rings() == 0; }));
}

TEST_F(Sample, TheGullOnTheLoginViewFlapsWhenTappedAndGlidesOn) {
    game.Boot();
    AwaitView("Login");
    auto* gull = Find("Login/Gull").GetCom<RGUISkeletonGraphic>();
    ASSERT_NE(gull, nullptr);
    ASSERT_TRUE(game.Await([&] { return gull->IsValid() && gull->IsTextureLoaded(); }));
    StepFrames(2);
    const auto playing = [&] { return gull->GetAnimationState()->Get().GetCurrent(0)->GetAnimationName(); };
    EXPECT_EQ(playing(), "glide");
    game.Screenshot("sample_gull");
    // The body and the wings are pale against the dark harbour.
    EXPECT_GT(CountIn(Find("Login/Gull"), Color32(246, 244, 238)), 300);

    Press("Login/Gull");
    StepFrames(2);
    EXPECT_EQ(playing(), "flap");
    StepSeconds(0.15);
    game.Screenshot("sample_gull_flap");
    // By now 0.75 s have passed since the flap was seen, enough for it to end and for the glide to
    // take over without another tap.
    StepSeconds(0.6);
    EXPECT_EQ(playing(), "glide");
}

TEST_F(Sample, TheLobbysDebugButtonOpensTheInspectorOnTheSamplesTree) {
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();
    Press("Lobby/Debug");
    StepFrames(3);
    const auto find = [](std::string_view label) -> const host::GuiItem* {
        for (const host::GuiItem& item : host::Gui::GetRecord()) {
            if (item.label == label) return &item;
        }
        return nullptr;
    };
    const host::GuiItem* open = find("Open");
    ASSERT_NE(find("RGUI调试"), nullptr);
    ASSERT_NE(open, nullptr);
    game.Screenshot("sample_inspector_closed");
    // The 360 is the height of the fixture's default screen; it turns the window's y, measured
    // from the top, into the input's.
    Click({open->rect.x + open->rect.width / 2, 360 - (open->rect.y + open->rect.height / 2)});
    StepFrames(2);
    // The scene rows, unfolded as their arrows would, hold the game's root.
    RGUIRuntimeHierarchy& hierarchy = *RGUIRuntimeDebugWindow::GetInstance()->runtimeHierarchy;
    hierarchy.hierarchyFoldoutDict[0] = hierarchy.hierarchyFoldoutDict[1] = false;
    StepFrames(2);
    EXPECT_NE(find("GameRoot"), nullptr);
    EXPECT_NE(find("Persistent"), nullptr);
    game.Screenshot("sample_inspector_open");
}

TEST_F(Sample, TheFrameRateOverlaysCountersFollowTheGameAsItIsPlayed) {
    // The counters of batched draws and texture arrays, checked at the end, need both settings on.
    for (const char* setting : {"isUseRBatch", "isUseRBatchDraw"}) game.Set(setting, "true");
    game.Boot();
    AwaitView("Login");
    ASSERT_EQ(game.Run("LuaCall.ShowFps(true)"), "");
    StepFrames(2);
    const ShowFPS& overlay = *host::GameObject::Find("GameRoot/UILayer/FPSControl")->GetComponent<ShowFPS>();
    // The first figure after a label.
    const auto figure = [&](std::string_view label) {
        // Reads the number right after the first place where the label occurs; atof stops at the
        // first character that does not fit, so "net:0.003m" gives 0.003. A missing label gives
        // -1, which fails the comparisons with 0. Some labels carry their leading comma or blank,
        // to match at the start of an entry.
        const std::string text = overlay.GetShownText();
        const std::size_t at = text.find(label);
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
    };
    // Taken on the login view, before the lobby and its scene add to the figures.
    const double nodes = figure("rNode:"), textures = figure("atexture:"), sent = figure("net:");

    // Over the WebSocket transport, whose client counts what it moves.
    Choose("Login/Card/Transport", "WebSocket");
    Settle();
    EnterName("Ada");
    SetSail();
    ASSERT_TRUE(game.Await([] { return !GetSceneRoot().empty(); }));
    // A few chat lines, each sent and heard back: more than the half kilobyte that the figure's MB show.
    Press("Chat/Panel/Input");
    StepFrames();
    // 72 characters. Six lines sent and heard back come to at least 6 * 72 * 2 = 864 bytes, and a
    // figure in MB with three decimals first leaves 0.000 at about 524.
    const std::string line = "fair winds all night, and a full moon over the bay, " + std::string(20, 'o');
    for (int i = 0; i < 6; ++i) {
        Type(line);
        PressKey(host::KeyCode::Return);
        // The text is the same each time, so the count of equal messages has to rise by one per
        // round.
        ASSERT_TRUE(game.Await([&] { return std::ranges::count(GetReceived(), "ws 3 " + line) == i + 1; }));
    }
    // The overlay must have redrawn its text before it is compared with the live counters.
    StepFrames(3);
    EXPECT_GT(figure("rNode:"), nodes);
    EXPECT_EQ(figure("rNode:"), RGUINodeTree::GetNodeCounts().total);
    EXPECT_GT(figure("atexture:"), textures);
    EXPECT_GT(figure("net:"), sent);
    EXPECT_NE(overlay.GetShownText().find(Format(", net:{0:.3f}m", BaseNetClient::totalTransportSize / 1048576.0f)),
              std::string::npos);
    EXPECT_GT(figure("scene:"), 0) << "the harbour's batched draws";
    EXPECT_EQ(figure("scene:"), RSceneBatchDraw::totalDc);
    // The frame's temporary targets, and the texture arrays that the batched scene draws from.
    EXPECT_GT(figure(", rt:"), 0);
    EXPECT_EQ(figure(", rt:"), RenderTextures::GetTotalRtCount());
    EXPECT_GT(figure(" texAry:"), 0);
    EXPECT_EQ(figure(" texAry:"), RBatchTextureGroups::totalBatchTextureCount);
    game.Screenshot("sample_fps_overlay");
}

TEST_F(Sample, LosingTheGameServerInTheLobbyLeadsBackToLogin) {
    // A second game server, held in an optional so that the test can end it and later start
    // another on the same port.
    std::optional<GameServer> harbour(std::in_place);
    const int port = harbour->GetPort();
    game.Pack();
    // Doubled braces come out of Format as single ones, so port 4321 gives {"param_list":
    // {"game_port": 4321}}.
    game.GetServer().PatchQueryReply(Format(R"({{"param_list": {{"game_port": {0}}}}})", port));
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();

    // Destroying the server cuts the connection while the lobby is open.
    harbour.reset();
    ASSERT_TRUE(game.Await([] { return TryFind("Login") && !TryFind("Lobby") && !TryFind("Chat"); }));
    Settle();
    game.Screenshot("sample_connection_lost");
    EXPECT_THAT(TextsIn("Login/Card/Complaint"), ElementsAre("与港口的连接已断开，请重新启航"));
    EXPECT_THAT(TextsIn("Login/Card/Name"), Contains("Ada"));

    // The client is not restarted and still holds the port from the first reply, so the new server
    // has to take that same one.
    harbour.emplace(port);
    SetSail();
    EXPECT_THAT(TextsIn("Lobby/Player"), ElementsAre("Ada", "1 人在线 · TCP"));
    EXPECT_FALSE(TryFind("Login"));
}

TEST_F(Sample, APanelThatFailsToDownloadSaysSoAndTriesAgain) {
    game.Boot();
    AwaitView("Login");
    EnterName("Ada");
    SetSail();
    // Set when the lobby is already open, so that just the bag's bundle fails.
    game.GetServer().AddFault({.match = "view_bag"});
    Press("Lobby/Tabs/Bag");
    ASSERT_TRUE(game.Await([] { return TryFind("Lobby/Notice"); }));
    Settle();
    game.Screenshot("sample_download_failed");
    // The old panel has gone although the new one did not come; the notice stands in its place.
    EXPECT_FALSE(TryFind("News"));
    EXPECT_THAT(TextsIn("Lobby/Notice"), ElementsAre("下载失败", HasSubstr("背包没有下载下来"), "重试"));
    EXPECT_GT(CountIn(Find("Lobby/Notice/Retry"), kGold), 1000);

    // Cleared before the retry, which would otherwise fail again.
    game.GetServer().ClearFaults();
    Press("Lobby/Notice/Retry");
    AwaitView("Bag");
    EXPECT_FALSE(TryFind("Lobby/Notice"));
    EXPECT_THAT(TextsIn("Bag/Panel/List"), Contains(testing::EndsWith("#1")));

    // Another tab takes the notice away too.
    game.GetServer().AddFault({.match = "view_settings"});
    Press("Lobby/Tabs/Settings");
    ASSERT_TRUE(game.Await([] { return TryFind("Lobby/Notice"); }));
    OpenPanel("News");
    EXPECT_FALSE(TryFind("Lobby/Notice"));
}

/// The parameter is the screen's size in pixels.
class Layouts : public Sample, public testing::WithParamInterface<Vector2Int> {
protected:
    // GetParam is static and set before the fixture is built, so it may already be used for the
    // base class.
    Layouts() : Sample(GetParam()) {}

    // Besides the picture, checks what is on the screen at that moment; views that are closed are
    // skipped in both checks.
    void Look(std::string_view screen) {
        game.Screenshot(Format("sample_{0}x{1}_{2}", GetParam().x, GetParam().y, screen));
        ExpectLegible();
        ExpectApart();
    }

    /// Every text that shows is wholly on the screen, in letters big enough to read.
    static void ExpectLegible() {
        constexpr float kLeastLetterPixels = 12;
        // Half a pixel of tolerance, for texts that end exactly at the screen's edge.
        constexpr float kSlack = 0.5f;
        const Vector2 screen(GetParam().x, GetParam().y);
        for (const std::string_view view : {"Login", "Lobby", "Chat", "News", "Bag", "Settings"}) {
            if (!TryFind(view)) continue;
            for (const ComType kind : {ComType::Text, ComType::EmojiText}) {
                for (const RGUIText* label : LabelsIn(view, kind)) {
                    if (label->GetText().empty()) continue;
                    const Vector2 least = PointOf(*label->node, {0, 0}), most = PointOf(*label->node, {1, 1});
                    EXPECT_TRUE(least.x > -kSlack && least.y > -kSlack && most.x < screen.x + kSlack &&
                                most.y < screen.y + kSlack)
                        << view << ": " << label->GetText() << " is off the screen";
                    // The height in pixels over the height in canvas units gives the scale. A
                    // label 40 units high that covers 60 pixels has 1.5, so a font size of 10
                    // makes 15 pixels and passes, while 7 makes 10.5 and fails.
                    const float pixelsPerUnit = (most.y - least.y) / label->node->rectTransform->GetRect().height;
                    EXPECT_GE(label->GetFontSize() * pixelsPerUnit, kLeastLetterPixels)
                        << view << ": " << label->GetText() << " is too small";
                }
            }
        }
    }

    /// The parts of the screens that are shown do not cover each other.
    static void ExpectApart() {
        // Each part is compared with those found before it and added afterwards, so a pair is
        // checked once and a part never against itself. Four shown parts make six comparisons.
        std::vector<std::pair<std::string_view, Rect>> shown;
        for (const std::string_view part : {"Lobby/Player", "Lobby/Tabs", "Lobby/Stick", "Lobby/Notice", "Chat/Panel",
                                            "News/Panel", "Bag/Panel", "Settings/Panel"}) {
            if (!TryFind(part)) continue;
            const Vector2 least = PointOf(Find(part), {0, 0}), most = PointOf(Find(part), {1, 1});
            const Rect rect(least, most - least);
            for (const auto& [other, otherRect] : shown)
                EXPECT_FALSE(rect.Overlaps(otherRect)) << part << " covers " << other;
            shown.emplace_back(part, rect);
        }
    }
};

// Walks through the screens in one game and runs both checks at each stop. The news need no stop
// of their own, as they are open when the lobby is first looked at.
TEST_P(Layouts, KeepEveryScreenLegibleAndApart) {
    game.Boot();
    AwaitView("Login");
    Look("login");
    EnterName("Ada");
    SetSail();
    Look("lobby");
    OpenPanel("Bag");
    Look("bag");
    OpenPanel("Settings");
    Look("settings");
    // Switching the tab off shows what the panel covered.
    Press("Lobby/Tabs/Settings");
    AwaitView("Chat");
    EXPECT_FALSE(TryFind("Settings"));
    EXPECT_TRUE(TryFind("Lobby/Stick"));
    Look("harbour");
}

// One wide and one tall screen, as the views have to arrange themselves for both.
INSTANTIATE_TEST_SUITE_P(Screens, Layouts, testing::Values(Vector2Int{1280, 720}, Vector2Int{540, 1170}),
                         [](const auto& info) { return Format("{0}x{1}", info.param.x, info.param.y); });

// A tiny screen keeps drawing cheap for a test that runs many thousands of frames: its 200
// measured rounds step at least 82 frames each.
class SmallSample : public Sample {
protected:
    SmallSample() : Sample({64, 36}) {}
};

TEST_F(SmallSample, EnteringTheHarbourAndTheIsleAndOpeningEveryViewLeavesMemoryLevel) {
    constexpr int kWarmUpRounds = 20;
    constexpr int kRounds = 200;
    // Destroyed nodes go back to their pools a few in each frame.
    constexpr int kReleaseFrames = 80;
    constexpr int64_t kHeapNoise = 64 * 1024;
    // Has to be longer than the time for which the pools keep unused textures, or some would still
    // be loaded when the level is measured.
    constexpr double kTextureIdleSeconds = 310;
    game.Boot();
    AwaitView("Login");
    ASSERT_EQ(game.Run(R"(require("lib/server").LogIn("Ada", false))"), "");
    AwaitView("Chat");
    // The functions and Lobby are globals, so that later calls of Run can reach them. AreAllOpen
    // wants a root for the chat, the news and the four other views, and the harbour as the lobby's
    // scene.
    ASSERT_EQ(game.Run(R"(
        Lobby = require "views/lobby"
        local others = {require "views/login", require "views/bag", require "views/settings", require "views/physics"}
        function OpenAll()
            Lobby.Enter()
            for _, view in ipairs(others) do view:Open() end
        end
        function AreAllOpen()
            for _, view in ipairs({require "views/chat", require "views/news", unpack(others)}) do
                if not view.root then return false end
            end
            return Lobby.sceneName == "harbour_main"
        end
        function CloseAll()
            Lobby.Leave()
            others[1]:Close()
        end)"),
              "");

    const auto cycle = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            EXPECT_EQ(game.Run("CloseAll()"), "");
            // Lets the nodes of the closed views drain into their pools, so that the next opening
            // takes them from there.
            StepFrames(kReleaseFrames);
            EXPECT_EQ(game.Run("OpenAll()"), "");
            ASSERT_TRUE(game.AwaitLua("AreAllOpen()"));
            // The server's order, as it would come; the lobby is left from the isle, behind the voyage's cut-scene.
            EXPECT_EQ(game.Run("Lobby.Voyage('isle_main')"), "");
            ASSERT_TRUE(game.Await([] { return GetSceneRoot() == "Main(isle_main)"; }));
            StepFrames(2);
        }
        Settle();
        // Drops the compiled traces, then collects twice: Lua frees objects with finalizers in the
        // collection after the one that runs them.
        EXPECT_EQ(game.Run("jit.flush() collectgarbage() collectgarbage()"), "");
        StepFrames(2);
    };
    // Tuples compare field by field, so a gain in one kind of object cannot be hidden by a loss in
    // another.
    const auto countGlObjects = [] {
        const host::GraphicsCounters& gl = host::Graphics::GetCounters();
        return std::tuple(gl.textures, gl.buffers, gl.vertexArrays, gl.framebuffers, gl.programs);
    };
    // Lua reports kilobytes, with a fraction; 512.5 becomes 524800 bytes.
    const auto luaBytes = [&] { return std::stod(game.Eval("collectgarbage('count') * 1024")); };
    // Nodes made, nodes waiting in their pools, objects, assets that are asked for, and bundles in the cache.
    const auto countPooled = [] {
        return std::tuple(RGUINodeTree::GetTotalNodeCount(), RGUINodeTree::GetPoolNodeCount(),
                          RGUIGameObjects::GetTotalGoCount(), AssetLoadPools::GetAssetCount(),
                          WebGLBundleCache::GetStatistics().totalAssetBundleCount);
    };
    // The scene left last lets go of its textures, and the pools unload them after their idle time; the voyage's
    // cut-scene ends meanwhile. The level is measured after that, each time.
    const auto idle = [&] {
        // Jumps the clock rather than stepping through the time; the frames after it give the
        // pools the chance to act on it.
        host::Clock::Advance(kTextureIdleSeconds);
        Settle();
        StepFrames(kReleaseFrames);
    };
    // After the first idle the heap rises once, by some 80 KB over the next rounds, whatever those rounds hold; it
    // grows by a few kilobytes in fifty rounds after that. So the level is taken after a second warm-up and idle.
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        cycle(kWarmUpRounds);
        idle();
    }
    // The levels are read in the same state as at the end, after a cycle and an idle; otherwise
    // the comparison would measure the difference in state and not a leak.
    const auto glObjects = countGlObjects();
    const auto pooled = countPooled();
    const int64_t heap = GetHeapBytes();
    const double luaHeap = luaBytes();
    cycle(kRounds);
    idle();
    // Objects must match exactly, while the two heaps may vary by 64 KB. Over 200 rounds that is
    // about 327 bytes a round, so a steady leak above that shows.
    EXPECT_EQ(countGlObjects(), glObjects);
    EXPECT_EQ(countPooled(), pooled);
    EXPECT_LT(GetHeapBytes(), heap + kHeapNoise);
    EXPECT_LT(luaBytes(), luaHeap + kHeapNoise);
}

}  // namespace
}  // namespace skiff::test
