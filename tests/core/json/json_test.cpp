/*
 * Pins down the JSON dialect the parser accepts, where and how it rejects malformed text, and how
 * a parsed tree is walked and compared. Every test parses through one helper that returns an
 * owning pointer, so references into a tree hold only while its root lives.
 */
#include "core/json/json.h"

#include <gmock/gmock.h>

namespace skiff {
namespace {

std::unique_ptr<JsonElement> Parse(std::string_view text) {
    return JsonConvert::AnalysisJson(text);
}

TEST(Json, AcceptsItsDialect) {
    // Looser than standard JSON: the array case skips an ideographic space, reads 007 as 7, and
    // allows a comma before the bracket. Numbers print with 15 significant digits, strings inside
    // an array without quotes. Text after the root is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "[]"},
        {"\u3000[ 1 ,\t-0.5, 007, 2., ]", "[1,-0.5,7,2]"},
        {"[0.1234567890123456789,1234567890123456]", "[0.123456789012346,1.23456789012346E+15]"},
        {R"({"z":true,"a":[null,"s",false]} trailing)", R"({"z":true,"a":[null,s,false]})"},
        {R"(x"url":"http:\/\/a\"\u00e9"})", R"({"url":"http:\/\/a\"\u00e9"})"},
    };
    for (const auto& [text, printed] : cases) EXPECT_EQ(Parse(text)->ToString(), printed);
}

TEST(Json, RejectionsNameTheCharacterInUtf16Units) {
    // Indexes are zero-based. The emoji takes two units, so 好 is at 7, where UTF-8 bytes would
    // give 11. For 1.2.3 the index is that of the closing bracket, 6, not of the second point.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"{}", 1, "不能识别的字符“}”！应为“\"”"},
        {R"({"a":1,})", 7, "不能识别的字符“}”！应为“\"”"},
        {R"({"a" 1})", 5, "不能识别的字符“1”！"},
        {R"({"a":1,"a":2})", 10, "已经添加键值：“a”"},
        {"[,]", 1, "未知Element“,”应该为【[、{、\"、true、false、null】"},
        {"[1e5]", 2, "不能识别的字符“e”！"},
        {R"(["😀你" 好])", 7, "不能识别的字符“好”！"},
        {"[-,1]", 2, "不能识别的数字类型！"},
        {"[1.2.3]", 6, "不能识别的数字类型！"},
        {"[1２]", 3, "不能识别的数字类型！"},
        {"[trux]", 4, "读取布尔值出错！"},
        {"[nil]", 2, "读取null出错！"},
        {"[\"a\nb\"]", 3, "传入的JSON字符串内容中不允许有换行！"},
        {R"(["\u12g4"])", 6, "不是有效的Unicode字符！"},
        {R"(["\)", 2, "未知的结尾！"},
    };
    for (const auto& [text, index, message] : cases) {
        try {
            Parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const JsonAnalysisException& rejection) {
            EXPECT_EQ(rejection.Index, index) << text;
            EXPECT_STREQ(rejection.what(), message);
        }
    }
}

TEST(Json, RejectsEveryTruncationAndBottomlessNesting) {
    const std::string text = R"({"a":[12,true,null,"你\u00e9"],"b":{"c":-1.5}})";
    // Starts with the empty text and also cuts inside the three UTF-8 bytes of 你.
    for (size_t size = 0; size < text.size(); ++size) EXPECT_THROW(Parse(text.substr(0, size)), JsonAnalysisException);

    EXPECT_THROW(Parse(std::string(100'000, '[') + std::string(100'000, ']')), JsonAnalysisException);
    // The limit is inclusive: nesting exactly this deep must still parse and print.
    const std::string deepest = std::string(JsonConvert::kMaxDepth, '[') + std::string(JsonConvert::kMaxDepth, ']');
    EXPECT_EQ(Parse(deepest)->ToString(), deepest);
}

TEST(Json, PathsGoThroughObjectsOnly) {
    const auto root = Parse(R"({"a":{"b":{"c":2},"list":[1,2],"text":"x"},"array":[0]})");
    const JsonObject& object = *root->As<JsonObject>();
    EXPECT_EQ(object.GetValue("a", "b", "c")->As<JsonNumber>()->Value, 2);
    const JsonArray& list = *object.GetArrayValue("a", "list");
    EXPECT_EQ(list.IndexOf(JsonNumber(2)), 1);
    // An array is indexed as any list is: an index outside it is an error, not a value.
    EXPECT_EQ(list[1]->As<JsonNumber>()->Value, 2);
    EXPECT_THROW(list[2], std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
    EXPECT_EQ(object.GetArrayValue("a", "text"), nullptr);
    // A path step is a member key, so "0" doesn't select an array's first element.
    EXPECT_EQ(object.GetValue("array", "0"), nullptr);
    EXPECT_EQ(object.GetValue("missing", "b", "c"), nullptr);
}

TEST(Json, EqualityIgnoresMemberOrderAndComparesStringsByIdentity) {
    const auto first = Parse(R"({"a":1,"b":[true,null]})");
    const auto second = Parse(R"({"b":[true,null],"a":1})");
    EXPECT_TRUE(first->Equals(*second));
    // Equal trees must hash alike, so the hash can't depend on member order.
    EXPECT_EQ(first->GetHashCode(), second->GetHashCode());
    EXPECT_FALSE(first->Equals(*Parse(R"({"a":1,"b":[null,true]})")));
    EXPECT_FALSE(Parse(R"(["s"])")->Equals(*Parse(R"(["s"])")));
}

}  // namespace
}  // namespace skiff
