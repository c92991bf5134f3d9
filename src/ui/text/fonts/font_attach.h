#pragma once

#include "object/data/data_pool.h"

namespace skiff {

SKIFF_ENUM(RGUIFontType, uint8_t, DefaultTTF, ArtFont, BuildinMinTTF, MainSceneDefaultTTF, MaxCount);

struct FontAttachItem {
    static constexpr std::string_view kPoolName = "RGUIFontAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Enum("fontType", fontType, RGUIFontType::DefaultTTF);
    }

    RGUIFontType fontType = RGUIFontType::DefaultTTF;
};
using RGUIFontAttachComDataPool = ComDataPool<FontAttachItem>;

/// Only a marker on a text's node, for tools: the text loads its font by itself.
class RGUIFontAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::FontAttach;

    void ReadInPool(int index) override { fontType = RGUIFontAttachComDataPool::GetItem(*this, index).fontType; }
    void Release() override { fontType = RGUIFontType::DefaultTTF; }

    struct InspectorInfo {
        RGUIFontType fontType = RGUIFontType::DefaultTTF;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {fontType}; }

    RGUIFontType fontType = RGUIFontType::DefaultTTF;
};

}  // namespace skiff
