// The bag's showcase in the real client, in both kinds of frame: the player's skiff as a model of the view, drawn over
// the list and under the header, clipped to the list, with its shadow cast on its stand by the view's own projector.

#include <gmock/gmock.h>

#include "host/base/numeric.h"
#include "host/gfx/image.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/mesh_filter.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "world/actors/ui3d_model.h"
#include "world/effects/sample_harbour.h"

namespace skiff::test {
namespace {

constexpr std::string_view kStand = "GameRoot/UILayer/Bag/Panel/List/Showcase/Stand";
constexpr std::string_view kSkiff = "GameRoot/UILayer/Bag/Panel/List/Showcase/Stand/Boat";
constexpr std::string_view kCount = "GameRoot/UILayer/Bag/Panel/Header/Count";

/// Two pictures of the same screen, one with something shown and one without it, and a second picture with it, taken
/// after the other two, which tells the changes of the harbour that moves behind the translucent panel.
struct Pictures {
    host::Image with;
    host::Image without;
    host::Image again;

    /// Whether the pixel differs by more than a little.
    static bool Differs(const host::Image& a, const host::Image& b, int x, int y) {
        constexpr int kLeastDifference = 24;
        const Color32 one = a.GetPixel(x, y), other = b.GetPixel(x, y);
        return std::abs(one.r - other.r) + std::abs(one.g - other.g) + std::abs(one.b - other.b) > kLeastDifference;
    }
    /// Whether what was shown changed the pixel.
    bool Shows(int x, int y) const { return Differs(with, without, x, y) && !Differs(with, again, x, y); }
    bool Darkens(int x, int y) const {
        const Color32 a = with.GetPixel(x, y), b = without.GetPixel(x, y);
        return a.r + a.g + a.b < b.r + b.g + b.b;
    }
};

/// Pixels that what was shown changed, and where they lie on average.
struct Change {
    int count = 0;
    /// Those that got darker.
    int darker = 0;
    Vector2 centre;
};

/// Within `area` (screen pixels).
Change Compare(const Pictures& pictures, const Rect& area) {
    Change change;
    Vector2 sum;
    const int width = pictures.with.width, height = pictures.with.height;
    for (int y = std::max(0, ToInt32(area.y)); y < std::min(height, ToInt32(area.GetYMax())); ++y) {
        for (int x = std::max(0, ToInt32(area.x)); x < std::min(width, ToInt32(area.GetXMax())); ++x) {
            if (!pictures.Shows(x, y)) continue;
            ++change.count;
            change.darker += pictures.Darkens(x, y);
            sum += Vector2(static_cast<float>(x), static_cast<float>(y));
        }
    }
    if (change.count > 0) change.centre = sum / static_cast<float>(change.count);
    return change;
}

class SampleBag : public SampleHarbour {
protected:
    static host::GameObject& Find(std::string_view path) {
        host::GameObject* object = host::GameObject::Find(path);
        if (!object) throw std::runtime_error(Format("no {0}", path));
        return *object;
    }
    static RGUINode& NodeAt(std::string_view path) { return *RGUINodeTree::GetNodeInGo(&Find(path)); }

    /// Where a point in the space of an object of the view is on the screen.
    static Vector2 PixelOf(std::string_view path, Vector3 local) {
        return RGUICanvas::baseViewCamera->WorldToScreenPoint(Find(path).GetTransform()->TransformPoint(local)).XY();
    }

    /// The screen rectangle of a node of the view.
    static Rect ScreenRect(std::string_view path) {
        const RGUINode& node = NodeAt(path);
        const Rect rect = node.rectTransform->GetRect();
        const auto pixel = [&](Vector2 local) {
            return RGUICanvas::baseViewCamera->WorldToScreenPoint(node.transform->TransformPoint(Vector3(local))).XY();
        };
        const Vector2 least = pixel(rect.GetMin()), most = pixel(rect.GetMax());
        return Rect(least, most - least);
    }

    /// The pictures with the object at `path` shown and hidden.
    Pictures WithAndWithout(std::string_view path, std::string_view name) {
        const auto picture = [&](std::string_view suffix) {
            StepFrames(2);
            return game.Screenshot(Format("sample_{0}_{1}{2}", GetParam() ? "batch" : "forward", name, suffix));
        };
        host::GameObject& object = Find(path);
        Pictures pictures;
        pictures.with = picture("");
        object.SetActive(false);
        pictures.without = picture("_without");
        object.SetActive(true);
        pictures.again = picture("_again");
        return pictures;
    }

    /// Logs in, opens the bag and waits for the skiff to show in its model, then stops it turning.
    void OpenTheBag() {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(game.Await([] { return TryFind("GameRoot/UILayer/Lobby/Tabs/Bag") && !TryFind("LoadingView"); }));
        StepFrames(10);
        Press("Lobby/Tabs/Bag");
        ASSERT_TRUE(game.Await([&] {
            for (const char* part : {"Boat", "Deck"}) {
                host::GameObject* object = TryFind(Format("{0}/{1}", kStand, part));
                const RGUINode* node = object ? RGUINodeTree::GetNodeInGo(object) : nullptr;
                const RGUIRenderer* renderer = node ? node->GetEntity()->TryGetRendererCom() : nullptr;
                const auto* filter = node ? node->GetCom<RGUIMeshFilter>() : nullptr;
                if (!renderer || !renderer->GetSharedMaterial() || !filter || !filter->GetSharedMesh()) return false;
            }
            return !TryFind("LoadingView");
        }));
        StepFrames(10);
        // Held still, so that two pictures differ only in what a step changes.
        ASSERT_EQ(game.Run("local bag = require('views/bag'); UpdateBeat:Remove(bag.OnUpdate, bag)"), "");
        StepFrames(2);
    }
};

TEST_P(SampleBag, TheSkiffShowsOverTheListAndUnderTheHeaderClippedToTheList) {
    ASSERT_NO_FATAL_FAILURE(OpenTheBag());
    RGUIUI3DModel& model = *NodeAt("GameRoot/UILayer/Bag/Panel/List/Showcase").GetCom<RGUIUI3DModel>();
    const RGUIRenderer& skiff = *NodeAt(kSkiff).GetEntity()->TryGetRendererCom();
    ASSERT_NE(model.FindItem(&skiff), nullptr);
    EXPECT_EQ(skiff.GetSharedMaterial()->GetRenderQueue(), RGUIUI3DModel::kTransparentQueue);
    EXPECT_NE(model.GetClipRect(), Vector4()) << "clipped to the list";

    // Its orders lie above the view's canvas and below the header's.
    const int view = NodeAt("GameRoot/UILayer/Bag").GetCom<RGUICanvas>()->GetSortingOrder();
    const int header = NodeAt("GameRoot/UILayer/Bag/Panel/Header").GetCom<RGUICanvas>()->GetSortingOrder();
    EXPECT_GT(model.GetLogicSortingOrder(), view);
    EXPECT_GT(header, model.GetLogicSortingOrder());

    const Rect list = ScreenRect("GameRoot/UILayer/Bag/Panel/List");
    const Rect panel = ScreenRect("GameRoot/UILayer/Bag/Panel");
    const Pictures skiffShown = WithAndWithout(kSkiff, "bag_skiff");
    EXPECT_GT(Compare(skiffShown, list).count, 800) << "over the items";
    // The mast reaches above the list, where the panel shows instead.
    ASSERT_GT(PixelOf(kSkiff, {0, 3.3f, 0}).y, list.GetYMax() + 4);
    const Rect aboveTheList(Vector2(list.x, list.GetYMax()), Vector2(list.width, panel.GetYMax() - list.GetYMax()));
    EXPECT_EQ(Compare(skiffShown, aboveTheList).count, 0);

    // Brought down over the hull, the header's count is drawn on top of it.
    RGUIRectTransform& count = *NodeAt(kCount).rectTransform;
    const Vector2 home = count.GetAnchoredPosition();
    const float pixelsPerUnit = panel.height / NodeAt("GameRoot/UILayer/Bag/Panel").rectTransform->GetRect().height;
    const float hull = PixelOf(kSkiff, {0, 0.5f, 0}).y;
    count.SetAnchoredPosition({home.x, home.y - (ScreenRect(kCount).GetCenter().y - hull) / pixelsPerUnit});
    StepFrames(3);
    const Pictures lettered = WithAndWithout(kCount, "bag_header_over_skiff");
    host::GameObject& countObject = Find(kCount);
    countObject.SetActive(false);
    const Pictures skiffAlone = WithAndWithout(kSkiff, "bag_without_header");
    countObject.SetActive(true);
    const Rect letters = ScreenRect(kCount);
    int lettersOnTheSkiff = 0, skiffUnderLetters = 0;
    for (int y = ToInt32(letters.y); y < ToInt32(letters.GetYMax()); ++y) {
        for (int x = ToInt32(letters.x); x < ToInt32(letters.GetXMax()); ++x) {
            if (!skiffAlone.Shows(x, y)) continue;
            ++skiffUnderLetters;
            lettersOnTheSkiff += lettered.Shows(x, y);
        }
    }
    ASSERT_GT(skiffUnderLetters, 200) << "the count lies over the hull";
    EXPECT_GT(lettersOnTheSkiff, 8);
    count.SetAnchoredPosition(home);
}

TEST_P(SampleBag, TheSkiffsShadowFallsOnItsStandAndFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenTheBag());
    host::Transform& skiff = *Find(kSkiff).GetTransform();
    const auto pixelOf = [](Vector3 local) { return PixelOf(kSkiff, local); };
    // Around the hull, where the light from the upper right lays the shadow, away from the grass of the harbour that
    // sways behind the panel.
    const auto around = [&] {
        const Vector2 least = pixelOf({-4, -1.5f, -2}), most = pixelOf({4, 0.5f, 2});
        return Rect::MinMax(std::min(least.x, most.x), std::min(least.y, most.y), std::max(least.x, most.x),
                            std::max(least.y, most.y));
    };
    const std::string deck = Format("{0}/Deck", kStand);
    const Change shadow = Compare(WithAndWithout(deck, "bag_shadow"), around());
    EXPECT_GT(shadow.count, 150);
    EXPECT_GT(shadow.darker, shadow.count * 9 / 10) << "a shadow darkens";

    // Moved along its stand, the skiff takes its shadow with it.
    const Vector2 before = pixelOf({});
    skiff.SetLocalPosition(skiff.GetLocalPosition() + Vector3(-1.2f, 0, 0));
    StepFrames(2);
    const Vector2 moved = pixelOf({}) - before;
    ASSERT_GT(Magnitude(moved), 20);
    const Change followed = Compare(WithAndWithout(deck, "bag_shadow_moved"), around());
    EXPECT_GT(followed.count, 150);
    EXPECT_LT(Distance(followed.centre - shadow.centre, moved), Magnitude(moved) / 4)
        << followed.centre.x << ", " << followed.centre.y << " from " << shadow.centre.x << ", " << shadow.centre.y;
}

INSTANTIATE_TEST_SUITE_P(Frames, SampleBag, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
