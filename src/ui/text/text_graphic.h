#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/native_string.h"
#include "host/font/text_generator.h"
#include "object/data/data_pool.h"
#include "object/view_contracts.h"
#include "ui/canvas/graphic.h"

namespace skiff {

class RGUISdfText;
class RGUITextGenerator;

struct TextItem {
    static constexpr std::string_view kPoolName = "RGUITextComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        DescribeCommon(f);
        f.Bool("useOverrideCanvas", useOverrideCanvas, false);
        if (useOverrideCanvas) f.Short("overrideCanvasOrder", overrideCanvasOrder);
        f.NonZero("disableRGUISdfText", disableRGUISdfText, false);
    }
    /// The fields that an emoji text's record has too.
    template <class Fields>
    void DescribeCommon(Fields& f) {
        f.TextId("text", textStrId);
        f.FontId(fontDataIndex);
        f.ColorId("color", colorId, fields::kWhite);
        f.Material("material", materialId, fields::Width::Int);
        f.Bool("maskable", maskable, true);
        f.Bool("maskStencilable", maskStencilable, true);
        f.Bool("raycastTarget", raycastTarget, true);
    }

    int textStrId = 0;
    int16_t fontDataIndex = 0;
    uint16_t colorId = 0;
    int materialId = 0;
    bool maskable = false;
    bool maskStencilable = false;
    bool raycastTarget = false;
    bool useOverrideCanvas = false;
    int16_t overrideCanvasOrder = 0;
    bool disableRGUISdfText = false;
};
using RGUITextComDataPool = ComDataPool<TextItem>;

constexpr int kQuadVertexCount = 4;

/// What a quad of a text's layout stands for.
struct QuadSource {
    /// In UTF-16 units of the render text.
    int character = 0;
    int line = 0;
};

/// A label. It draws with distance-field glyphs when those fonts are loaded and have every character, and otherwise
/// with the host's text generator. Labels that look the same share one layout and one mesh.
///
/// `node->comBlock->TryGetTextCom()` finds a node's text of either kind, plain or emoji.
class RGUIText : public RGUIGraphic, public IText {
public:
    static constexpr ComType kComType = ComType::Text;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnControlLayout() override;
    LayoutSize GetLayoutElementSize(int axis) override;

    bool UpdateMesh() override;
    void UpdateMaterial() override;
    void OnMaterialChange() override { TryCreateSdfText(); }
    void SetLayoutDirty() override;
    RTexture* GetMainTexture() override;

    const std::string& GetText() const { return text.GetCsStr(); }
    void SetText(std::string_view value) override { SetUnsafeText(RString(std::string(value))); }
    /// Shares a pooled string instead of copying it.
    virtual void SetUnsafeText(RString value);
    /// What is laid out: the text, less any markup that only this component understands.
    virtual const std::string& GetRenderText() const { return GetText(); }

    host::TextAnchor GetAlignment() const { return settings.anchor; }
    void SetAlignment(host::TextAnchor value);
    int GetFontSize() const { return settings.fontSize; }
    void SetFontSize(int value);
    float GetLineSpacing() const { return settings.lineSpacing; }
    void SetLineSpacing(float value);
    host::HorizontalOverflow GetHorizontalOverflow() const { return settings.horizontalOverflow; }
    void SetHorizontalOverflow(host::HorizontalOverflow value);
    host::VerticalOverflow GetVerticalOverflow() const { return settings.verticalOverflow; }
    int GetMinSize() const { return settings.minSize; }
    int GetMaxSize() const { return settings.maxSize; }
    bool GetBestFit() const { return settings.bestFit; }
    bool IsRichText() const { return settings.richText; }
    host::FontStyle GetFontStyle() const { return settings.fontStyle; }
    /// Extents, pivot, scale and colour are those of the last layout or measurement.
    const host::TextSettings& GetGenerationSettings() const { return settings; }

    /// Null until one has arrived.
    host::Font* GetFont() const { return settings.font.Get(); }
    /// Null is ignored.
    void SetFont(host::Font* font);
    /// The font that the record asks for, which may not be the one in use.
    const std::string& GetFontName() const { return fontAssetName; }
    /// Lays the text out again after its font's atlas was rebuilt. True if that happened at once.
    bool OnRebuildFont();

    // In the node's units. The height is for the extents of the last layout; `GetLayoutElementSize` renews those.
    float GetPreferredWidth();
    float GetPreferredHeight();
    /// The generator's pixels in one of the node's units. Only a static font makes it differ from 1.
    float GetPixelsPerUnit() const;
    /// Populated with the render text and the generation settings. Other texts may share it, so populate it with
    /// nothing else, and do not keep it.
    host::TextGenerator& GetTextGenerator();
    /// One for each glyph quad of the last layout, on either path.
    std::vector<QuadSource> GetQuadSources();

    bool GetUseSdfText() const { return sdfText != nullptr; }

    struct InspectorInfo : RGUIGraphic::InspectorInfo {
        std::string text;
        host::TextSettings settings;
        bool enableSdf = false;
    };
    /// Copies the current values and changes nothing.
    void GetInspectorInfo(InspectorInfo& info) const {
        RGUIGraphic::GetInspectorInfo(info);
        info.text = GetText();
        info.settings = settings;
        info.enableSdf = enableSdf;
    }
    void SetEnableSdf(bool value, bool checkSdfText);
    /// Chooses again between the two ways of drawing.
    void TryCreateSdfText();

    // The first is called after every mesh update, even one without vertices; the second after every material update.
    void RegisterDirtyVerticesCallback(ListenerKey key, std::function<void()> callback) {
        GetListeners().onDirtyVertsCallback.Add(key, std::move(callback));
    }
    void UnregisterDirtyVerticesCallback(ListenerKey key) {
        if (listeners) listeners->onDirtyVertsCallback.Remove(key);
    }
    void RegisterDirtyMaterialCallback(ListenerKey key, std::function<void()> callback) {
        GetListeners().onDirtyMaterialCallback.Add(key, std::move(callback));
    }
    void UnregisterDirtyMaterialCallback(ListenerKey key) {
        if (listeners) listeners->onDirtyMaterialCallback.Remove(key);
    }

    /// Keeps the generator's layout up to date while distance-field glyphs are drawn, for a caret to go by.
    bool updateSettingsWhenUseSdf = false;

protected:
    void ReadTextItem(const TextItem& item);
    /// Lays the text out in this size from now on.
    void SetExtents(Vector2 extents);

    // What an emoji text does differently.
    virtual void OnFontChanged() {}
    virtual Vector2 GetMeshExtents() const;
    /// The width at which distance-field glyphs wrap while the preferred height is measured: the rect's, or 32767
    /// for a rect without a width. An emoji text measures in its generation extents instead.
    virtual float GetSdfMeasuringWidth() const;
    /// Texts with the same key and settings may share a generator.
    virtual const RString& GetGeneratorKey() const { return text; }
    /// Called after the layout of the generator, or of `sdfText`, has become `vertices`. Gives the count of vertices
    /// for which the mesh modifiers declare their growth.
    virtual int OnLaidOut(std::span<const RGUIVertex> vertices) { return static_cast<int>(vertices.size()); }
    /// The capacity of the mesh, for that count once the modifiers have raised it: room for all that `WriteQuads`
    /// and the modifiers write.
    virtual int GetMeshRoom(int vertexCount) const { return vertexCount; }
    /// Whether `OnLaidOut` and `WriteQuads` are those of a plain text, which need not see the vertices before the
    /// mesh is written.
    virtual bool IsLayoutDrawnAsItIs() const { return true; }
    /// Adds what the mesh depends on besides its vertices. False if it must not be shared.
    virtual bool AddToMeshIdentifier(RGUIGraphicMeshIdentifier& /*identifier*/) const { return true; }
    virtual void WriteQuads(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> vertices);

    RString text;
    host::TextSettings settings;
    /// Null on the generator's path.
    RGUISdfText* sdfText = nullptr;

private:
    void UseFont(host::Font* font);
    void TakeFontTexture();
    bool MayUseSdf() const;
    void ClearTextGenerator();
    RGUITextGenerator& TakeTextGenerator();
    bool UpdateRGUIMesh();
    bool UpdateSdfTextMesh();
    void UpdateMeshData(std::span<const RGUIVertex> vertices, int verticesId);
    /// As `UpdateMeshData` with the vertices converted from `layout` and no id, converting them into the mesh itself.
    bool UpdateMeshFromLayout(std::span<const host::TextVertex> layout, float unitsPerPixel);
    // Around writing the quads: the mesh is chosen for the count that the modifiers raise, and they run on it last.
    RGUIGraphicMesh& BeginMeshWrite(RGUIGraphicMeshIdentifier* identifier, int vertexCount);
    void EndMeshWrite(RGUIGraphicMesh& mesh);
    // The rare font's glyphs of a text that mixes both distance-field fonts, drawn by a second mesh on its atlas.
    /// Copies them out of the finished mesh into `list`, and leaves their quads there unseen.
    void GenerateMesh2(std::vector<RGUIVertex>& list);
    /// Keeps `graphicMesh2` while it has room, else takes one that has.
    void TryCreateGraphicMesh2(int vertexCount);
    /// Writes the quads as they are: they come from the finished mesh, so nothing is scaled and no modifier runs.
    void UpdateMeshData2(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> list);
    /// Hands `graphicMesh2` and the rare atlas to the canvas renderer's second renderer.
    void UpdateCanvasSubRenderer();
    void RemoveMesh2();

    std::string fontAssetName;
    int materialId = 0;
    bool enableSdf = false;

    RGUITextGenerator* textGenerator = nullptr;
    /// Ends with a font other than the default one, or when the text has changed too often.
    bool isUseCacheTextGenerator = true;
    int cacheSettingChangeCount = 0;
    // What `textGenerator` was taken for, while the cache is in use.
    RString cacheTextGeneratorText;
    /// Kept by `RGUITextGenerators`, with those of the shared generators: thousands of labels have equal ones.
    const host::TextSettings* cacheTextGeneratorSettings = nullptr;

    /// The glyphs of the rare font, in a text that mixes both distance-field fonts.
    RGUIGraphicMesh* graphicMesh2 = nullptr;

    /// Made for the first listener, as only an input field listens and thousands of labels live at once.
    struct Listeners {
        Event<> onDirtyVertsCallback;
        Event<> onDirtyMaterialCallback;
    };
    Listeners& GetListeners() {
        if (!listeners) listeners = std::make_unique<Listeners>();
        return *listeners;
    }
    std::unique_ptr<Listeners> listeners;
};

}  // namespace skiff
