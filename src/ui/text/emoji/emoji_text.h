#pragma once

#include <functional>
#include <map>

#include "host/input/handlers.h"
#include "ui/text/emoji/emoji_markup.h"
#include "ui/text/text_graphic.h"

namespace skiff {

/// Where an underline's upper edge is on the tallest glyph that it runs along.
SKIFF_ENUM(EmojiLineMode, uint8_t, Top, Middle, Under);

struct EmojiTextStyle {
    EmojiLineMode lineMode = EmojiLineMode::Under;
    /// Leaves out the spare unit of the automatic height.
    bool notChangeHeight = false;
    // The bounds of the automatic width.
    float workingRowWidth = 200;
    float minRowWidth = 20;
    /// An underline's thickness, in heights of the font's underscore.
    float lineScale = 0.5f;
    float lineOffset = 0;
    float iconScale = 1;
    float bigIconScale = 1;
    float longIconScale = 1;
    // In a text that shows an emoji, these lift all quads, and the underlines.
    float textOffect = 0;
    float textOffectLine = 0;
    /// Lowers emoji.
    float emojiPaddingY = 0;
    /// Grows the rectangles in which links take clicks.
    Vector2 buttonScale{1, 1};
    /// Added to the automatic size.
    Vector2 padding;
};

struct RGUIEmojiTextItem {
    static constexpr std::string_view kPoolName = "RGUIEmojiTextComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        const EmojiTextStyle defaults;
        f.Enum("lineMode", style.lineMode, defaults.lineMode);
        // The zeros stand for the values of automatic padding, which nothing uses.
        f.Unused(2 * sizeof(uint8_t));
        f.Bool("notChangeHeight", style.notChangeHeight, false);
        f.Float("workingRowWidth", style.workingRowWidth, defaults.workingRowWidth);
        f.Float("minRowWidth", style.minRowWidth, defaults.minRowWidth);
        f.Float("lineScale", style.lineScale, defaults.lineScale);
        f.Float("lineOffset", style.lineOffset);
        f.Float("iconScale", style.iconScale, 1);
        f.Float("bigIconScale", style.bigIconScale, 1);
        f.Unused(sizeof(float));
        f.Float("longIconScale", style.longIconScale, 1);
        f.Float("textOffect", style.textOffect);
        f.Float("textOffectLine", style.textOffectLine);
        f.Float("emojiPaddingY", style.emojiPaddingY);
        f.Unused(sizeof(float));
        f.Float2Id("buttonScale", style.buttonScale, {1, 1});
        f.Float2Id("padding", style.padding);
        textItem.DescribeCommon(f);
    }

    EmojiTextStyle style;
    TextItem textItem;
};
using RGUIEmojiTextComDataPool = ComDataPool<RGUIEmojiTextItem>;

/// A chat line: a text with emoji, links, underlines and flashing words (see `RGUIEmojiTextUtil`), which sizes its own
/// rect. It takes pointer hits on its links only, and only on a canvas with a camera.
class RGUIEmojiText final : public RGUIText, public host::PointerClickHandler {
public:
    static constexpr ComType kComType = ComType::EmojiText;
    /// Is given the place of the press on the screen.
    using ClickListener = std::function<void(float x, float y)>;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnControlLayout() override;
    LayoutSize GetLayoutElementSize(int axis) override;
    bool IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) override;
    void OnPointerClick(host::PointerEvent& event) override;
    bool UpdateMesh() override;
    RMaterial* GetMaterial() override;

    /// An empty text is applied even if it was empty before.
    void SetUnsafeText(RString value) override;
    const std::string& GetRenderText() const override { return markup.renderText; }
    bool HasEmoji() const { return markup.hasEmoji; }
    /// Drops the text and the listeners.
    void Clear();
    void ForceSetAllDirty();
    void ForceCalculateRect() { CalculateRect(); }
    /// Reads the emoji table that every emoji text lays out with.
    static void BuildEmojiLookUp(std::string_view emojiContent) { RGUIEmojiTextUtil::BuildEmojiLookUp(emojiContent); }

    /// Replaces the listener of that link.
    void AddClickListener(ClickListener action, int index) { callBackDir[index] = std::move(action); }
    /// The index of the link there.
    std::optional<int> IsClickButton(Vector2 screenPoint) const;

    // These two take effect with the next text.
    void SetIconScale(float value);
    void SetWorkingRowWidth(float value) { style.workingRowWidth = value; }
    Vector2 GetPadding() const { return style.padding; }

    /// The emoji layout's own values; the text's are `RGUIText::GetInspectorInfo`.
    struct InspectorInfo {
        float iconScale = 1;
        float bigIconScale = 1;
        float textOffset = 0;
        float textOffsetLine = 0;
        float emojiPaddingY = 0;
        float workingRowWidth = 0;
    };
    void GetInspectorInfo(InspectorInfo& info) const {
        info = {style.iconScale,      style.bigIconScale,  style.textOffect,
                style.textOffectLine, style.emojiPaddingY, style.workingRowWidth};
    }
    void SetPadding(Vector2 value);

private:
    /// Neighbouring quads on one line, in one link or underline.
    struct Run {
        int spanIndex = 0;
        int firstQuad = 0;
        /// From the first quad to the last, and as high as the tallest.
        Rect rect;
    };

    void OnFontChanged() override;
    Vector2 GetMeshExtents() const override { return GetPixelAdjustedRect().GetSize(); }
    float GetSdfMeasuringWidth() const override { return settings.extents.x; }
    const RString& GetGeneratorKey() const override { return generatorKey; }
    int OnLaidOut(std::span<const RGUIVertex> vertices) override;
    /// Twice the glyphs' room, so that the underlines that follow them fit however many spans there are.
    int GetMeshRoom(int vertexCount) const override { return 2 * vertexCount; }
    bool IsLayoutDrawnAsItIs() const override { return false; }
    bool AddToMeshIdentifier(RGUIGraphicMeshIdentifier& identifier) const override;
    void WriteQuads(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> vertices) override;

    void ParseText();
    Vector2 PrepareToMeasure();
    void CalculateRect();
    const CharInfo& GetInfoOfQuad(std::size_t quad) const { return markup.characters[quadSources[quad].character]; }
    /// A link's run covers its glyphs to their lower right and leaves out quads of no width; an underline's runs along
    /// their upper edges.
    std::vector<Run> FindRuns(std::span<const RGUIVertex> vertices, std::optional<int> CharInfo::*span,
                              bool isLink) const;
    void BuildEmoji(std::span<RGUIVertex, kQuadVertexCount> quad, const EmojiInfo& info) const;
    void CreateLine(RGUIGraphicMesh& mesh, const Rect& glyphs, Color color) const;

    EmojiTextStyle style;
    EmojiMarkup markup;
    /// Both texts: other scales change the render text, and other emoji leave it the same.
    RString generatorKey;
    std::map<int, ClickListener> callBackDir;

    // Of the last layout. All are empty for a text without markup.
    std::vector<QuadSource> quadSources;
    std::vector<Run> buttonRects;
    std::vector<Run> underLines;
    /// Whether an emoji is among the quads.
    bool isTextOffect = false;
    /// In pixels; 0 if the font has none.
    float underscoreHeight = 0;
    /// A text whose padding a script changes is sized apart from its twins, so it stops sharing their meshes.
    bool isUseMeshPool = true;
};

}  // namespace skiff
