#pragma once

namespace skiff {

namespace host {
class Font;
}

class RGUIText;
class RGUITextMesh;

/// Has the users of a dynamic font lay themselves out again when its atlas was rebuilt. A component must untrack itself
/// before its release. A null font is ignored.
class RGUIFontUpdateTracker {
public:
    static void Initialize();
    static void OnGameStop();

    static void TrackFontRebuild(const host::Font* font, RGUIText* text);
    static void TrackFontRebuild(const host::Font* font, RGUITextMesh* textMesh);
    static void UntrackFontRebuild(const host::Font* font, RGUIText* text);
    static void UntrackFontRebuild(const host::Font* font, RGUITextMesh* textMesh);

private:
    static void RebuildForFont(host::Font& font);
};

}  // namespace skiff
