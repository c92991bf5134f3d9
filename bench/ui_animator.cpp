#include <array>

#include "allocations.h"
#include "assets/animation_pools.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/images/image_graphic.h"
#include "world/animation/animator/animator.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 60;
constexpr int kBlocks = 10;
constexpr int kFramesPerBlock = 21;
constexpr int kWarmFrames = 20;
constexpr int kCardCount = 200;
constexpr int kCurvesPerCard = 10;

const RGUIAnimationClip* FindClip() {
    return dynamic_cast<RGUIAnimationClip*>(RGUIAnimationClipPools::Instance().TryGetClip("anims/bench", "card.anim"));
}

/// Gives the cards' clip once the animators have it. They ask for it as they wake, and it comes from its bundle in the
/// loader's own time, which a busy machine stretches over any number of frames.
const RGUIAnimationClip& StartCards() {
    static const Game game("ui_animator");
    game.StartHere();
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!Game::GetGlobal("isReady").AsBool()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the cards do not open");
        host::Loop::Step();
    }
    const RGUIAnimationClip* clip = nullptr;
    while (!(clip = FindClip())) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the card's clip is not loaded");
        host::Loop::Step();
    }
    // The animators find it and enter their state.
    for (int frame = 0; frame < 10; ++frame) host::Loop::Step();
    return *clip;
}

/// What the floor writes by hand: the card's two parts.
struct Card {
    RGUIAnimator* animator = nullptr;
    RGUIRectTransform* bar = nullptr;
    RGUIRectTransform* dot = nullptr;
    RGUIImage* fill = nullptr;
    RGUIImage* tint = nullptr;
    RGUICanvasGroup* group = nullptr;
};

std::vector<Card> FindCards() {
    std::vector<Card> cards;
    host::Transform* parent = host::GameObject::Find("GameRoot/UILayer/Cards")->GetTransform();
    for (host::Transform* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
        RGUINode* node = RGUINodeTree::GetNodeInGo(child->GetGameObject());
        const RGUINode* bar = node->FindChildNodeByPath("Bar");
        const RGUINode* dot = node->FindChildNodeByPath("Dot");
        cards.push_back({node->GetCom<RGUIAnimator>(), bar->rectTransform, dot->rectTransform, bar->GetCom<RGUIImage>(),
                         dot->GetCom<RGUIImage>(), dot->GetCom<RGUICanvasGroup>()});
    }
    if (cards.size() != kCardCount) throw std::runtime_error("the cards are not all there");
    return cards;
}

/// The clip's curves, in the order of its source, as the floor evaluates them.
std::array<const AnimationCurve*, kCurvesPerCard> CurvesOf(const RGUIAnimationClip& clip) {
    if (clip.GetCurves().size() != kCurvesPerCard) throw std::runtime_error("the card's clip has other curves");
    std::array<const AnimationCurve*, kCurvesPerCard> curves{};
    for (int i = 0; i < kCurvesPerCard; ++i) curves[i] = &clip.GetCurves()[i].items[0].curve;
    return curves;
}

double AllocationsPerCall(const std::function<void()>& work) {
    const int64_t before = GetAllocationCount();
    for (int frame = 0; frame < kWarmFrames; ++frame) work();
    return static_cast<double>(GetAllocationCount() - before) / kWarmFrames;
}

/// Ours, the floor and the allocations of a warm frame of ours.
std::vector<double> Measure() {
    const RGUIAnimationClip& clip = StartCards();
    const std::vector<Card> cards = FindCards();
    const std::array<const AnimationCurve*, kCurvesPerCard> curves = CurvesOf(clip);
    const float length = clip.GetEndTime();

    // Ours and the floor take turns in one process. Each block's first frame, which is not counted, hands the cards
    // over: the animators wake into their state for ours, and stand aside for the floor's hand-written values.
    bool isAnimating = true;
    const auto handOver = [&](bool animate) {
        if (isAnimating == animate) return;
        isAnimating = animate;
        for (const Card& card : cards) card.animator->SetIsEnabled(animate);
    };
    const auto ours = [&] {
        handOver(true);
        host::Loop::Step();
    };
    float time = 0;
    const auto floor = [&] {
        handOver(false);
        time = TruncatedRemainder(time + host::Time::GetDeltaTime(), length);
        for (const Card& card : cards) {
            std::array<float, kCurvesPerCard> v;
            for (int i = 0; i < kCurvesPerCard; ++i) v[i] = curves[i]->Evaluate(time);
            card.bar->SetAnchoredPosition({v[0], v[1]});
            card.dot->SetAnchoredPosition({v[2], v[3]});
            card.group->SetAlpha(v[4]);
            card.fill->SetFillAmount(v[5]);
            card.tint->SetColor({v[6], v[7], v[8], v[9]});
        }
        host::Loop::Step();
    };

    const Vector2 before = cards.front().dot->GetAnchoredPosition();
    for (int warm = 0; warm < kWarmFrames; ++warm) ours();
    if (cards.front().dot->GetAnchoredPosition() == before) throw std::runtime_error("the animators do not move");
    // Both run on this thread alone and never wait, so they are timed by its processor time.
    const Figure figure = MedianInBlocks(kBlocks, kFramesPerBlock, ours, floor, Clock::Thread);
    for (int warm = 0; warm < kWarmFrames; ++warm) ours();
    return {figure.ours, figure.floor, AllocationsPerCall(ours)};
}

// The client's output goes nowhere once it starts, so it runs in a process of its own that hands back the figures.
const Row uiAnimator("ui_animator", [] {
    const std::vector<double> values = RunInChild(3, Measure);
    return Figure{values[0], values[1], "ms", Format("{0:.2f} allocations in a warm frame", values[2])};
});

}  // namespace
}  // namespace skiff::bench
