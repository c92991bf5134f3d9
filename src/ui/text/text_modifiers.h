#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "object/data/data_pool.h"
#include "ui/text/text_graphic.h"

namespace skiff {

class RGUIText;

SKIFF_ENUM(TextAlignMode, uint8_t, Left = 1, Mid = 2, Right = 3);
SKIFF_ENUM(PosType, uint8_t, leftToRight, righTotLeft);

struct TextExpandItem {
    static constexpr std::string_view kPoolName = "RGUITextExpandComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("fitWidth", fitWidth, -1);
        f.Array("skips", skips, fields::Width::Int);
    }
    void AddTo(RGUIGraphicMeshIdentifier& identifier) const;

    /// The rect's width when it is not positive.
    float fitWidth = -1;
    /// Positions in a line after which no gap is added. -1 is the gap before its last character.
    std::vector<int> skips;
};
using RGUITextExpandComDataPool = ComDataPool<TextExpandItem>;

struct TextSpacingItem {
    static constexpr std::string_view kPoolName = "RGUITextSpacingComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("textSpacing", textSpacing);
        f.EnumOrAny("alignMode", alignMode, TextAlignMode::Mid);
    }
    void AddTo(RGUIGraphicMeshIdentifier& identifier) const;

    float textSpacing = -1;
    /// Any other byte leaves the glyphs where they are.
    TextAlignMode alignMode = TextAlignMode::Mid;
};
using RGUITextSpacingComDataPool = ComDataPool<TextSpacingItem>;

struct LetterSpacingItem {
    static constexpr std::string_view kPoolName = "RGUILetterSpacingDatas";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("spacing", spacing);
    }
    void AddTo(RGUIGraphicMeshIdentifier& identifier) const;

    /// In font sizes.
    float spacing = 0;
};
using RGUILetterSpacingComDataPool = ComDataPool<LetterSpacingItem>;

struct VerticalTextItem {
    static constexpr std::string_view kPoolName = "RGUIVerticalTextComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("spacing", spacing, 1);
        f.Enum("orientation", orientation, PosType::leftToRight);
    }
    void AddTo(RGUIGraphicMeshIdentifier& identifier) const;

    /// From one character down to the next, in font sizes.
    float spacing = 1;
    PosType orientation = PosType::leftToRight;
};
using RGUIVerticalTextComDataPool = ComDataPool<VerticalTextItem>;

/// Moves the glyph quads of its node's text, and adds none.
class TextModifierBase : public RGUICom {
public:
    void OnEnableInNodeTree() override { RenewText(); }
    void OnDisableInNodeTree() override { RenewText(); }

protected:
    RGUIText* GetText() const;
    void AddKindTo(RGUIGraphicMeshIdentifier& identifier) const;

private:
    void RenewText() const;
};

template <class Item, ComType Kind>
class TextModifier : public TextModifierBase {
public:
    static constexpr ComType kComType = Kind;

    void ReadInPool(int index) override { item = ComDataPool<Item>::GetItem(*this, index); }
    void Release() override { item = {}; }
    bool TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& identifier) override {
        AddKindTo(identifier);
        item.AddTo(identifier);
        return true;
    }

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = item; }

protected:
    Item item;
};

/// Spreads the characters of a plain text so that it fills a width.
class RGUITextExpand final : public TextModifier<TextExpandItem, ComType::UITextExpand> {
public:
    void ModifyMesh(RGUIGraphicMesh& mesh) override;
};

/// Adds a fixed gap between quads, taking the whole mesh as one row.
class RGUITextSpacing final : public TextModifier<TextSpacingItem, ComType::UITextSpacing> {
public:
    void ModifyMesh(RGUIGraphicMesh& mesh) override;
};

/// Adds a gap between letters, line by line, and keeps the text's alignment. A line counts every character it holds
/// but the style tags, a space or line feed at its end included.
class RGUILetterSpacing final : public TextModifier<LetterSpacingItem, ComType::LetterSpacing> {
public:
    /// A tag's start and length.
    using TagMatch = std::pair<int, int>;

    void ModifyMesh(RGUIGraphicMesh& mesh) override;

    /// The style tags in a text, in order, and the text's length without them.
    static std::vector<TagMatch> GetRegexMatchedTags(std::u16string_view text, int& lengthWithoutTags);
    /// How far each quad moves: `quads` are the text's, and `lineStarts` where its lines begin. Text after
    /// `visibleCount` was cut off.
    static std::vector<float> GetQuadShifts(std::u16string_view text, std::span<const QuadSource> quads,
                                            std::span<const int> lineStarts, int visibleCount, bool isRichText,
                                            float gap, float alignment);
};

/// Sets the characters in columns as high as the rect. A line feed starts a new column.
class RGUIVerticalText final : public TextModifier<VerticalTextItem, ComType::VerticalText> {
public:
    void ReadInPool(int index) override {
        TextModifier::ReadInPool(index);
        poolIndex = index;
    }
    void Release() override {
        TextModifier::Release();
        poolIndex = 0;
    }
    /// Texts share a mesh only under one record of one file.
    bool TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& identifier) override;
    void ModifyMesh(RGUIGraphicMesh& mesh) override;

private:
    int poolIndex = 0;
};

}  // namespace skiff
