#pragma once

#include "object/data/data_pool.h"

namespace skiff {

class RGUIInputField;

/// Trims its node's input field by width when editing ends: 6 units hold 6 Chinese characters, or 9 Latin letters.
class RGUITextInputLimitChar final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::TextInputLimitChar;

    struct TextInputLimitCharItem {
        static constexpr std::string_view kPoolName = "RGUITextInputLimitCharComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Byte("maxCharacters", maxCharacters, 6);
        }

        int maxCharacters = 6;
    };

    void Release() override { settings = {}; }
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;

    void TrimContent();

    using InspectorInfo = TextInputLimitCharItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    void OnEditEnd(std::string_view) { TrimContent(); }

    TextInputLimitCharItem settings;
};
using RGUITextInputLimitCharComDataPool = ComDataPool<RGUITextInputLimitChar::TextInputLimitCharItem>;

}  // namespace skiff
