#pragma once

#include <optional>
#include <string>

#include "host/font/text_generator.h"
#include "object/data/data_pool.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff {

class RMaterial;
class RMesh;

struct TextMeshItem {
    static constexpr std::string_view kPoolName = "RGUITextMeshComDataPool";
    /// What the packer writes for a text mesh that gives no size: the text records' default.
    static constexpr int kPackedFontSize = 14;
    template <class Fields>
    void Describe(Fields& f) {
        f.TextId("text", textStrId);
        // A depth offset and a character size, which nothing uses.
        f.Unused(2 * sizeof(float));
        f.Float("lineSpacing", lineSpacing, 1);
        // Nor the tab size.
        f.Unused(sizeof(float));
        f.Enum("anchor", anchor, host::TextAnchor::MiddleCenter);
        f.Choice("alignment", alignment, {"Left", "Center", "Right"});
        f.Short("fontSize", fontSize, kPackedFontSize);
        f.Enum("fontStyle", fontStyle, host::FontStyle::Normal);
        f.Bool("richText", richText, true);
        f.FontName("font", fontNameId);
    }

    int textStrId = -1;
    float lineSpacing = 1;
    host::TextAnchor anchor = host::TextAnchor::UpperLeft;
    /// Of the lines within the block: left, centre or right.
    uint8_t alignment = 0;
    int16_t fontSize = 0;
    host::FontStyle fontStyle = host::FontStyle::Normal;
    bool richText = true;
    int fontNameId = -1;
};
using RGUITextMeshComDataPool = ComDataPool<TextMeshItem>;

/// A label in the scene, which its node's mesh renderer draws at ten pixels to the unit. With the default font it sets
/// that renderer's material too; any other font needs a material of its own.
class RGUITextMesh final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::TextMesh;

    void NoneReadInPool() override { Apply({}); }
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void Release() override;

    void SetText(std::string_view value);
    /// Null is ignored.
    void SetFont(host::Font* font);
    const std::string& GetFontName() const { return fontAssetName; }
    const std::string& GetText() const { return text; }
    /// Whether it was laid out again.
    bool OnRebuildFont();

    struct InspectorInfo {
        std::string text;
        std::string fontName;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {text, fontAssetName}; }

private:
    void Apply(const TextMeshItem& item);
    void UpdateMesh();

    std::string text;
    std::string fontAssetName;
    host::TextSettings settings;
    /// The point of the glyphs' bounds that lies at the node's origin.
    host::TextAnchor anchor = host::TextAnchor::UpperLeft;
    /// What the last layout moved the scaled glyphs by, so that `anchor` lies at the node's origin.
    Vector3 offset;
    host::TextGenerator textGenerator;
    /// Made at the first awake and kept while the component is pooled; emptied at `Release`.
    Ref<RMesh> mesh;
    /// Where the quads are written before they go to `mesh`; kept while it is large enough for the text.
    std::optional<RGUIGraphicMeshSafe> graphicMesh;
};

}  // namespace skiff
