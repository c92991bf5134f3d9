/*
 * Keeps, for each font, the texts and text meshes that use it, and calls them when the host
 * reports that the font's texture was rebuilt. Tracking and untracking do nothing until Initialize
 * has run. The rebuild works on copied lists of handles, since the maps hold plain pointers and
 * may change while the callbacks run.
 */
#include "ui/text/fonts/font_update_tracker.h"

#include <vector>

#include "host/base/ordered_map.h"
#include "object/node.h"
#include "ui/text/text_generators.h"
#include "ui/text/text_graphic.h"
#include "ui/text/text_mesh.h"

namespace skiff {
namespace {

/// Each font's users, in the order they began to use it.
template <class Com>
using UsersByFont = OrderedMap<const host::Font*, OrderedMap<Com*, bool>>;

struct State {
    bool isInitialized = false;
    UsersByFont<RGUIText> m_Tracked;
    UsersByFont<RGUITextMesh> m_TrackedTextMesh;
} state;

template <class Com>
void Track(UsersByFont<Com>& users, const host::Font* font, Com* com) {
    // Tracking a component twice keeps its first place, and a single untrack removes it.
    if (state.isInitialized && font) users[font].try_emplace(com, true);
}

template <class Com>
void Untrack(UsersByFont<Com>& users, const host::Font* font, Com* com) {
    if (!state.isInitialized) return;
    // Find rather than the index operator, so that an unknown font gains no entry.
    if (auto* const ofFont = users.Find(font)) ofFont->erase(com);
}

/// A copy, as a text's callbacks may change fonts or release other texts.
template <class Com>
std::vector<Handle<Com>> ListUsers(UsersByFont<Com>& users, const host::Font& font) {
    std::vector<Handle<Com>> listed;
    if (const auto* const ofFont = users.Find(&font)) {
        for (const auto& [com, tracked] : *ofFont) listed.emplace_back(com);
    }
    return listed;
}

/// The texts that draw with their font, canvas by canvas in the order the canvases first come up, and those without
/// a canvas last.
std::vector<Handle<RGUIText>> ListTextsByCanvas(const host::Font& font) {
    OrderedMap<const RGUICanvas*, std::vector<Handle<RGUIText>>> byCanvas;
    std::vector<Handle<RGUIText>> withoutCanvas;
    for (Handle<RGUIText>& text : ListUsers(state.m_Tracked, font)) {
        if (!text || text->GetUseSdfText()) continue;
        const RGUICanvas* canvas = text->node ? text->node->GetCanvas() : nullptr;
        (canvas ? byCanvas[canvas] : withoutCanvas).push_back(std::move(text));
    }
    std::vector<Handle<RGUIText>> listed;
    for (auto& [canvas, texts] : byCanvas) listed.insert(listed.end(), texts.begin(), texts.end());
    listed.insert(listed.end(), withoutCanvas.begin(), withoutCanvas.end());
    return listed;
}

}  // namespace

void RGUIFontUpdateTracker::Initialize() {
    // The exchange lets a second call pass without adding the handler again.
    if (!std::exchange(state.isInitialized, true)) host::Font::OnTextureRebuilt().Add<&RebuildForFont>();
}

void RGUIFontUpdateTracker::OnGameStop() {
    host::Font::OnTextureRebuilt().Remove<&RebuildForFont>();
    // This clears isInitialized too, so the next Initialize adds the handler again.
    state = {};
}

void RGUIFontUpdateTracker::TrackFontRebuild(const host::Font* font, RGUIText* text) {
    Track(state.m_Tracked, font, text);
}

void RGUIFontUpdateTracker::TrackFontRebuild(const host::Font* font, RGUITextMesh* textMesh) {
    Track(state.m_TrackedTextMesh, font, textMesh);
}

void RGUIFontUpdateTracker::UntrackFontRebuild(const host::Font* font, RGUIText* text) {
    Untrack(state.m_Tracked, font, text);
}

void RGUIFontUpdateTracker::UntrackFontRebuild(const host::Font* font, RGUITextMesh* textMesh) {
    Untrack(state.m_TrackedTextMesh, font, textMesh);
}

void RGUIFontUpdateTracker::RebuildForFont(host::Font& font) {
    RGUITextGenerators::OnRebuildForFont();
    for (const Handle<RGUIText>& text : ListTextsByCanvas(font)) {
        // An earlier callback may have released this text, so its handle is tested again just
        // before use.
        if (text) text->OnRebuildFont();
    }
    // Listed only after the texts have run, so that meshes which their callbacks tracked or
    // untracked are taken into account.
    for (const Handle<RGUITextMesh>& textMesh : ListUsers(state.m_TrackedTextMesh, font)) {
        if (textMesh) textMesh->OnRebuildFont();
    }
}

}  // namespace skiff
