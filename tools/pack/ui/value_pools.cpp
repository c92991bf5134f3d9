/*
 * Builds the pools of one UI data file and writes them as sections. Each value is first
 * serialised, and those bytes are its identity: a pool hands back the known index for bytes it has
 * seen and appends the others. Fonts, curves and gradients are composed of such bytes too, with
 * names and colours replaced by their own pool indices, so equal settings end up as equal bytes.
 * AddSections writes only what has been added by then, so it has to come after the records that
 * take ids.
 */
#include "pack/ui/value_pools.h"

#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "object/com_type.h"
#include "pack/formats.h"

namespace skiff::pack {
namespace {

// The key count is stored in one byte, hence the limit.
std::vector<Source> ReadKeys(const Source& list) {
    std::vector<Source> keys = list.Items();
    if (keys.size() > UINT8_MAX) list.Fail("has more than 255 keys");
    return keys;
}

}  // namespace

// The size of the map before the insertion is the new index: with 3 entries known, a fourth
// different one gets 3. The map serves lookup only; the entries keep the order in which they came,
// which is what makes the index valid in the file.
int UiValuePools::Pool::Add(const ByteWriter& entry) {
    const auto [known, isNew] = ids.try_emplace(Bytes(entry.View().begin(), entry.View().end()), std::ssize(ids));
    if (isNew) entries.Raw(entry.View());
    return known->second;
}

// The flag is part of the key, so the same word as a name and as translatable text takes two ids.
int UiValuePools::AddString(std::string_view text, bool isTranslatable) {
    const auto [known, isNew] = stringIds.try_emplace({std::string(text), isTranslatable}, std::ssize(strings));
    if (isNew) strings.push_back(known->first);
    return known->second;
}

int UiValuePools::FontId(const UiFont& font) {
    ByteWriter out;
    out.Int(StringId(font.name)).Short(font.fontSize).Byte(font.fontStyle);
    out.Bool(font.bestFit).Short(font.minSize).Short(font.maxSize);
    out.Byte(font.alignment).Bool(font.alignByGeometry).Bool(font.richText);
    out.Byte(font.horizontalOverflow).Byte(font.verticalOverflow).Float(font.lineSpacing);
    return fonts.Add(out);
}

int UiValuePools::CurveId(const Source& curve) {
    // A missing curve becomes one key read from an empty source, so the fallbacks below give it
    // time 0 and value 1.
    const std::vector<Source> keys = curve ? ReadKeys(curve["keys"]) : std::vector<Source>(1);
    ByteWriter out;
    out.Byte(std::ssize(keys));
    for (const char* field : {"preWrap", "postWrap"}) out.Byte(ToUnderlying(curve[field].Enum(WrapMode::ClampForever)));
    for (const Source& key : keys) {
        out.Float(key["time"].Float(0)).Float(key["value"].Float(1));
        for (const char* field : {"inTangent", "outTangent", "inWeight", "outWeight"}) out.Float(key[field].Float(0));
        // A weight counts only if the source gives it: a key with just "inWeight" gets In, one
        // with both gets In and Out combined.
        out.Byte(ToUnderlying((key["inWeight"] ? WeightedMode::In : WeightedMode::None) |
                              (key["outWeight"] ? WeightedMode::Out : WeightedMode::None)));
    }
    return curves.Add(out);
}

int UiValuePools::GradientId(const Source& gradient) {
    ByteWriter out;
    out.Byte(ToUnderlying(gradient["mode"].Enum(GradientMode::Blend)));
    const std::vector<Source> colorKeys = ReadKeys(gradient["colors"]);
    out.Byte(std::ssize(colorKeys));
    // Colours go to the colour pool, and the gradient keeps a two-byte index; alphas below are
    // stored in place.
    for (const Source& key : colorKeys) out.UShort(ColorId(key["color"].Rgba())).Float(key["time"].Float(0));
    const std::vector<Source> alphaKeys = ReadKeys(gradient["alphas"]);
    out.Byte(std::ssize(alphaKeys));
    for (const Source& key : alphaKeys) out.Float(key["alpha"].Float()).Float(key["time"].Float(0));
    return gradients.Add(out);
}

// Writes the same layout as the overload for sources, field by field, so that both can share
// entries of one pool. A change to one has to be made in the other.
int UiValuePools::CurveId(const AnimationCurve& curve) {
    ByteWriter out;
    out.Byte(std::ssize(curve.keys)).Byte(ToUnderlying(curve.preWrapMode)).Byte(ToUnderlying(curve.postWrapMode));
    for (const Keyframe& key : curve.keys) {
        out.Float(key.time).Float(key.value).Float(key.inTangent).Float(key.outTangent).Float(key.inWeight);
        out.Float(key.outWeight).Byte(ToUnderlying(key.weightedMode));
    }
    return curves.Add(out);
}

int UiValuePools::GradientId(const Gradient& gradient) {
    ByteWriter out;
    out.Byte(ToUnderlying(gradient.mode)).Byte(std::ssize(gradient.colorKeys));
    for (const Gradient::ColorKey& key : gradient.colorKeys)
        out.UShort(ColorId({key.color.r, key.color.g, key.color.b, key.color.a})).Float(key.time);
    out.Byte(std::ssize(gradient.alphaKeys));
    for (const Gradient::AlphaKey& key : gradient.alphaKeys) out.Float(key.alpha).Float(key.time);
    return gradients.Add(out);
}

// Names keep their place as empty texts, so the position in the result is still the string id.
std::vector<std::string> UiValuePools::GetTranslatableTexts() const {
    std::vector<std::string> texts;
    for (const String& string : strings) texts.push_back(string.isTranslatable ? string.text : "");
    return texts;
}

// Writes the count, one start offset for each string, then the texts without terminators. Offsets
// count from the end of the count field: for "ab" and "c" they are 8 and 10, as the two offsets
// themselves take 8 bytes. A text ends where the next one starts.
Bytes UiValuePools::WriteStrings() const {
    ByteWriter out;
    out.Int(std::ssize(strings));
    std::size_t start = strings.size() * sizeof(int32_t);
    for (const String& string : strings)
        out.Int(static_cast<int64_t>(std::exchange(start, start + string.text.size())));
    for (const String& string : strings) out.Raw(string.text);
    return out.Take();
}

Bytes UiValuePools::WriteSection(SerializeID id) const {
    // A lookup with find leaves the map alone, where operator[] would add a null section.
    const auto section = sectionsById.find(id);
    return section != sectionsById.end() ? section->second->Write() : Bytes();
}

void UiValuePools::AddSections(SectionTable& sections) const {
    // Pools in one section follow each other with nothing but their counts between them, so their
    // order in the list is part of the format.
    const auto add = [&](SerializeID id, std::initializer_list<const Pool*> pools) {
        ByteWriter out;
        for (const Pool* pool : pools) pool->WriteTo(out);
        sections.Add(ToUnderlying(id), out.View());
    };
    sections.Add(ToUnderlying(SerializeID::StringPool), WriteStrings());
    add(SerializeID::ValuePool, {&bytes, &shorts, &ints, &floats});
    add(SerializeID::VectorPool, {&float2s, &float3s, &float4s});
    add(SerializeID::ColorPool, {&colors});
    add(SerializeID::FontDataPool, {&fonts});
    add(SerializeID::AnimationCurvePool, {&curves});
    add(SerializeID::GradientPool, {&gradients});
}

}  // namespace skiff::pack
