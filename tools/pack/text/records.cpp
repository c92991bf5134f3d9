/*
 * Pairs each text component type with the function that writes its record fields, and hands out
 * the table through TextKinds. The kinds here all use the generic WriteFields, with the item type
 * alone deciding what is written.
 */
#include "pack/render/materials.h"
#include "pack/text/fonts.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/fonts/font_attach.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/text_graphic.h"
#include "ui/text/text_mesh.h"
#include "ui/text/text_modifiers.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::Text, WriteFields<TextItem>},
    {ComType::EmojiText, WriteFields<RGUIEmojiTextItem>},
    {ComType::TextMesh, WriteFields<TextMeshItem>},
    {ComType::FontAttach, WriteFields<FontAttachItem>},
    {ComType::UITextExpand, WriteFields<TextExpandItem>},
    {ComType::UITextSpacing, WriteFields<TextSpacingItem>},
    {ComType::LetterSpacing, WriteFields<LetterSpacingItem>},
    {ComType::VerticalText, WriteFields<VerticalTextItem>},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const UiKind> TextKinds() {
    return kKinds;
}

}  // namespace skiff::pack
