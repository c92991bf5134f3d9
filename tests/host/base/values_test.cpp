/*
 * Runs the value helpers against fixed expected results: formatting and enum names, integer and
 * half-float arithmetic, UTF-8 and UTF-16 conversion, an insertion-ordered map and lookup by a
 * ready hash. Two enums, one plain and one of flags, feed both the formatting and the name parsing
 * tests. Otherwise each test builds its own data and leaves nothing for the next.
 */
#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/base/ordered_map.h"
#include "host/base/text.h"
#include "host/base/unicode.h"

namespace skiff {
namespace {

// Version counts on from -1 to 0 and Shader is 8; Last shares that 8, so it prints as Shader, the
// name declared first.
SKIFF_ENUM(Step, int, Query = -1, Version, Shader = 1 << 3, Last = Shader);

struct Node {
    SKIFF_MEMBER_FLAGS(Dirty, uint8_t, None = 0, Layout = 1, Mesh = 2, Material = 4);
};

TEST(Format, PrintsValuesAsMessagesExpect) {
    EXPECT_EQ(Format("{1} {0} {2} {3}", true, 0.1f, 3.0f, uint8_t(65)), "0.1 True 3 65");
    EXPECT_EQ(Format("{} {} {}", Step::Version, Step::Last, Step(3)), "Version Shader 3");
    // 9 is Layout plus a bit 8 that no flag has, so the whole value prints as a number, not as a
    // partial list of names.
    EXPECT_EQ(Format("{0}|{1}", Node::Dirty::Layout | Node::Dirty::Material, Node::Dirty(9)), "Layout, Material|9");
    // One placeholder without an argument leaves the whole text as it was, even the {0} that had
    // one.
    EXPECT_EQ(Format("{0} of {1}", 1), "{0} of {1}");
}

TEST(EnumNames, ParseOnlyWhatWasDeclared) {
    EXPECT_EQ(ParseEnum<Step>("Query"), Step::Query);
    EXPECT_EQ(ParseEnum<Step>("Last"), Step::Shader);
    EXPECT_EQ(ParseEnum<Step>("Query, Version"), std::nullopt);
    EXPECT_EQ(ParseEnum<Node::Dirty>("Mesh | Layout"), Node::Dirty(3));
    EXPECT_EQ(ParseEnum<Node::Dirty>("Mesh, "), std::nullopt);
    EXPECT_EQ(EnumFromNumber<Step>(0), Step::Version);
    // 257 cut to uint8_t would be 1, a valid Layout, so the range has to be checked before
    // narrowing.
    EXPECT_EQ(EnumFromNumber<Node::Dirty>(257), std::nullopt);
}

TEST(Numeric, IsDefinedAtTheEdges) {
    // Halves go to the even neighbour, and a float that no int can hold, NaN included, becomes
    // kIntMin. Shift counts are taken modulo 32, so 33 shifts by 1. 65536 * 65537 is 2^32 + 65536,
    // of which the low 32 bits are 65536.
    const std::pair<int, int> cases[] = {
        {RoundToInt(0.5), 0},        {RoundToInt(1.5), 2},           {RoundToInt(-2.5), -2},
        {ToInt32(-1.9f), -1},        {ToInt32(3e9f), kIntMin},       {ToInt32(NAN), kIntMin},
        {CeilToInt(-1e30), kIntMin}, {WrapAdd(kIntMax, 1), kIntMin}, {WrapMul(65536, 65537), 65536},
        {ShiftLeft(1, 33), 2},       {ShiftRight(-8, 34), -2},       {NextPowerOfTwo(kIntMax), 0},
        {FloatToHalf(1), 0x3C00},    {FloatToHalf(1e9f), 0x7C00},
    };
    for (const auto& entry : cases) EXPECT_EQ(entry.first, entry.second) << "case " << &entry - cases;
}

TEST(Unicode, RoundTripsAndRepairs) {
    EXPECT_EQ(ToUtf16("a船😀"), u"a船😀");
    EXPECT_EQ(ToUtf8(u"a船😀"), "a船😀");
    // One unit each for the letter and the Chinese character, two for the emoji, which needs a
    // surrogate pair.
    EXPECT_EQ(Utf16Length("a船😀"), 4);
    EXPECT_EQ(Utf16Length("plain 1234"), 10);
    EXPECT_EQ(Utf16Length("a\xFFz"), 3);
    // A sequence cut off after two of its three bytes gives one replacement character, not one for
    // each byte.
    EXPECT_EQ(ToUtf16("a\xFFz\xE8\x88"), u"a\uFFFDz\uFFFD");
    EXPECT_EQ(ToUtf8(std::u16string{0xD83D, u'x', 0xDE00}), "\uFFFDx\uFFFD");
}

TEST(Unicode, ChecksUtf8WhereverTheFirstByteOutsideAsciiFalls) {
    // A word of ASCII, or half of one, is passed over whole, so what follows one is found at each place in and after
    // it.
    const std::tuple<std::string_view, bool, bool> cases[] = {
        {"", true, true},
        {"12345678", true, true},
        {"123456789abcdef\x7F", true, true},
        {"1234567\xE8\x88\xB9", true, false},
        {"12345678船", true, false},
        {"123456789abcdef😀", true, false},
        {"1234567\xE8\x88", false, false},
        {"12345678\xFF", false, false},
        {"123456789abcdefg\x80", false, false},
        {"\xED\xA0\x80 a surrogate", false, false},
        {"123456789\xC0\xAF overlong", false, false},
        // And so is half a word.
        {"1234", true, true},
        {"12\xC3\xA9", true, false},
        {"123\x80", false, false},
        {"1234\xFF", false, false},
        {"123456781234é", true, false},
    };
    for (const auto& [text, valid, ascii] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
        EXPECT_EQ(IsAscii(text), ascii) << text;
    }
}

TEST(OrderedMap, KeepsInsertionOrderThroughErasingAndCopying) {
    OrderedMap<std::string, int> map = {{"c", 1}, {"a", 2}, {"b", 3}};
    // Erasing loses the place: a comes back at the end, while c, only assigned to, stays first
    // with its new value.
    map.erase("a");
    map["a"] = 4;
    map["c"] = 5;
    const auto copy = std::exchange(map, {});
    map = copy;

    using testing::Pair;
    EXPECT_THAT(map, testing::ElementsAre(Pair("c", 5), Pair("b", 3), Pair("a", 4)));
    EXPECT_NE(map.Find("b"), copy.Find("b"));
    EXPECT_EQ(map.Find("d"), nullptr);
}

TEST(StringHash, AHashedTextFindsWhatItsTextFindsAndStillComparesTheText) {
    StringMap<int> map;
    const std::string longName(300, 'x');
    for (const std::string_view name : {"", "a", "scenes/mesh/stream/m1", "scenes/mesh/stream/m12", longName.c_str()})
        map.emplace(name, static_cast<int>(map.size()));
    for (const auto& [name, value] : map) {
        const HashedText hashed(name);
        EXPECT_EQ(hashed.hash, StringHash()(name));
        ASSERT_NE(map.find(hashed), map.end()) << name;
        EXPECT_EQ(map.find(hashed)->second, value);
    }
    // The same hash under another text finds nothing: the kept hash only spares the work, not the comparison.
    const HashedText impostor("scenes/mesh/stream/m2", StringHash()("scenes/mesh/stream/m1"));
    EXPECT_EQ(map.find(impostor), map.end());
    EXPECT_EQ(map.find(HashedText("scenes/mesh/stream/m")), map.end());
}

}  // namespace
}  // namespace skiff
