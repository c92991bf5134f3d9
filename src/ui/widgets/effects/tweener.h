#pragma once

#include "host/tween/tween.h"
#include "object/data/data_pool.h"

namespace skiff {

/// One target's way in.
struct RGUITweenerItem {
    SKIFF_MEMBER_ENUM(MoveTypeEnum, int, LeftToRight, RightToLeft, TopToDown, DownToTop);

    template <class Fields>
    void Describe(Fields& f) {
        f.Link("target", targetRectID, fields::Width::Int);
        f.EnumOrAny("moveType", moveType, MoveTypeEnum::LeftToRight);
        f.Short("distance", distance);
        f.Enum("ease", ease, host::Ease::Unset);
        f.Bool("isAlpha", isAlpha, false);
        f.Enum("alphaEase", alphaEase, host::Ease::Unset);
        f.Float("moveTime", moveTime, 0.3f);
    }
    /// Where a target that stands at `end` comes from: the origin for a move type without a name.
    Vector2 GetStart(Vector2 end) const;

    int targetRectID = -1;
    MoveTypeEnum moveType = MoveTypeEnum::LeftToRight;
    int distance = 0;
    host::Ease ease = host::Ease::Unset;
    /// Fades it in as well.
    bool isAlpha = false;
    host::Ease alphaEase = host::Ease::Unset;
    float moveTime = 0;
};

struct RGUITweenerData {
    static constexpr std::string_view kPoolName = "RGUITweenerComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.List("items", tweenItems);
    }

    std::vector<RGUITweenerItem> tweenItems;
};
using RGUITweenerComDataPool = ComDataPool<RGUITweenerData>;

/// A view's entrance: in the frame after each enable, its targets slide in to where they stand.
class RGUITweener final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UITweener;

    void ReadInPool(int index) override { itemList = RGUITweenerComDataPool::GetItem(*this, index).tweenItems; }
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override { KillTweens(false); }
    void OnUpdate() override;
    void Release() override;

    /// An entrance that is under way is brought to its end first.
    void Play();

private:
    void StartTween(const RGUITweenerItem& item, RGUINode& target);
    void KillTweens(bool complete);

    /// The record's, which all instances share.
    std::span<const RGUITweenerItem> itemList;
    /// One for each item.
    std::vector<Handle<RGUINode>> targetNodes;
    std::vector<Handle<host::Tween>> tweenerList;
};

}  // namespace skiff
