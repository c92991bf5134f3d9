#include "ui/text/fonts/font_update_tracker.h"

#include <map>
#include <set>

#include "ui/text/text_generators.h"
#include "ui/text/text_graphic.h"
#include "ui/text/text_mesh.h"

namespace skiff {
namespace {

template <class Com>
using UsersByFont = std::map<const host::Font*, std::set<Com*>>;

struct State {
    bool isInitialized = false;
    UsersByFont<RGUIText> m_Tracked;
    UsersByFont<RGUITextMesh> m_TrackedTextMesh;
} state;

template <class Com>
void Track(UsersByFont<Com>& users, const host::Font* font, Com* com) {
    if (state.isInitialized && font) users[font].insert(com);
}

template <class Com>
void Untrack(UsersByFont<Com>& users, const host::Font* font, Com* com) {
    if (const auto found = users.find(font); found != users.end()) found->second.erase(com);
}

/// A copy, as a text's callbacks may change fonts or release other texts.
template <class Com>
std::vector<Handle<Com>> ListUsers(UsersByFont<Com>& users, const host::Font& font) {
    const std::set<Com*>& ofFont = users[&font];
    return {ofFont.begin(), ofFont.end()};
}

}  // namespace

void RGUIFontUpdateTracker::Initialize() {
    if (!std::exchange(state.isInitialized, true)) host::Font::OnTextureRebuilt().Add<&RebuildForFont>();
}

void RGUIFontUpdateTracker::OnGameStop() {
    host::Font::OnTextureRebuilt().Remove<&RebuildForFont>();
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
    for (const Handle<RGUIText>& text : ListUsers(state.m_Tracked, font)) {
        if (text && !text->GetUseSdfText()) text->OnRebuildFont();
    }
    for (const Handle<RGUITextMesh>& textMesh : ListUsers(state.m_TrackedTextMesh, font)) {
        if (textMesh) textMesh->OnRebuildFont();
    }
}

}  // namespace skiff
