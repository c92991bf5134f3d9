#pragma once

#include <map>
#include <memory>

#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "pack/ui/record.h"

namespace skiff::pack {

class SectionTable;

/// The font settings that text records share. The bytes are values of the text component's enums.
struct UiFont {
    std::string name;
    int fontSize = 14;
    int fontStyle = 0;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    int alignment = 0;
    bool alignByGeometry = false;
    bool richText = true;
    int horizontalOverflow = 0;
    int verticalOverflow = 0;
    float lineSpacing = 1;
};

/// The pools of one UI data file that records refer to by index. Equal values share an entry.
class UiValuePools {
public:
    int StringId(std::string_view text) { return AddString(text, false); }
    /// Words that a player reads. They never share an id with a name, which a translation must leave alone.
    int TextId(std::string_view text) { return AddString(text, !text.empty()); }

    int ByteId(int value) { return bytes.Add(ByteWriter().Byte(value)); }
    int ShortId(int value) { return shorts.Add(ByteWriter().Short(value)); }
    int IntId(int value) { return ints.Add(ByteWriter().Int(value)); }
    int FloatId(float value) { return floats.Add(ByteWriter().Float(value)); }
    int Float2Id(const Float2& value) { return float2s.Add(ByteWriter().Floats(value)); }
    int Float3Id(const Float3& value) { return float3s.Add(ByteWriter().Floats(value)); }
    int Float4Id(const Float4& value) { return float4s.Add(ByteWriter().Floats(value)); }
    int ColorId(const Float4& value) { return colors.Add(ByteWriter().Floats(value)); }
    int FontId(const UiFont& font);
    /// {"keys": [{"time", "value", "inTangent", "outTangent", "inWeight", "outWeight"}], "preWrap", "postWrap"};
    /// the constant 1 when missing.
    int CurveId(const Source& curve);
    /// {"mode", "colors": [{"color", "time"}], "alphas": [{"alpha", "time"}]}; opaque white when missing.
    int GradientId(const Source& gradient);
    // The same from values, for settings whose defaults are the runtime's own.
    int CurveId(const AnimationCurve& curve);
    int GradientId(const Gradient& gradient);

    /// A section that the records of some kinds add their settings to (trails, particle systems), made at its first
    /// use. Its bytes follow the value pools.
    class Section {
    public:
        virtual ~Section() = default;
        virtual Bytes Write() const = 0;
    };
    template <std::derived_from<Section> T>
    T& GetSection(SerializeID id) {
        std::unique_ptr<Section>& section = sectionsById[id];
        if (!section) section = std::make_unique<T>();
        return static_cast<T&>(*section);
    }
    /// Empty for a section that no record added to.
    Bytes WriteSection(SerializeID id) const;

    /// The string pool by id, with the empty text in place of each name.
    std::vector<std::string> GetTranslatableTexts() const;
    void AddSections(SectionTable& sections) const;

private:
    class Pool {
    public:
        int Add(const ByteWriter& entry);
        /// Appends the count, then the entries.
        ByteWriter& WriteTo(ByteWriter& out) const { return out.Int(std::ssize(ids)).Raw(entries.View()); }

    private:
        std::map<Bytes, int> ids;
        ByteWriter entries;
    };
    struct String {
        std::string text;
        bool isTranslatable;
        auto operator<=>(const String&) const = default;
    };

    int AddString(std::string_view text, bool isTranslatable);
    Bytes WriteStrings() const;

    std::vector<String> strings;
    std::map<String, int> stringIds;
    Pool bytes, shorts, ints, floats, float2s, float3s, float4s, colors, fonts, curves, gradients;
    std::map<SerializeID, std::unique_ptr<Section>> sectionsById;
};

}  // namespace skiff::pack
