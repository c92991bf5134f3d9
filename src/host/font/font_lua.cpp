#include "host/font/text_settings.h"
#include "host/lua/binding.h"

namespace skiff {

void BindFonts(lua::State& state) {
    using namespace host;
    lua::Enum<TextAnchor>(state, "OrvelEngine.TextAnchor");
    lua::Class<Font, Object>(state, "OrvelEngine.Font")
        .Property<&Font::IsDynamic>("dynamic")
        .Property<&Font::GetFontSize>("fontSize");
}

}  // namespace skiff
