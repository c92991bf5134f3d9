/*
 * Checks how script texts share counted strings from a pool and how raw bytes become valid UTF-8.
 * An RString holds a reference to an RUnsafeString, which RUnsafeStringPool hands out by length in
 * UTF-16 units and may hand out again once the last holder lets go. RUnsafeStringUtiltiy instead
 * turns bytes into ordinary std::string texts. The pool and the record of the longest table text
 * outlive a single test, so some results depend on what ran before.
 */
#include "core/native_string.h"

#include <gmock/gmock.h>

#include "support/allocations.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

TEST(RString, TextIsStableUntilItsLastHolderGoes) {
    RString first = RString::FromNative("你好😀");
    const RUnsafeString* pooled = first.GetUnsafeStr();
    // Length counts UTF-16 units: one for each Chinese character and two for the emoji, 1 + 1 + 2
    // = 4. The text therefore competes for the same pooled strings as "abcd" and "wxyz".
    EXPECT_EQ(pooled->Length(), 4);

    RString copy = first;
    first.Release();
    EXPECT_EQ(first, RString::Empty);
    // Also four units long, so it would overwrite the pooled string if the release above had given
    // it back while copy still held it.
    const RString other = RString::FromNative("abcd");
    EXPECT_EQ(copy, RString(std::string("你好😀")));
    EXPECT_EQ(copy.GetHashCode(), RString(std::string("你好😀")).GetHashCode());

    // Drops the last reference, after which the next text of four units gets the same object.
    copy = other;
    EXPECT_EQ(RString::FromNative("wxyz").GetUnsafeStr(), pooled);
}

// Texts of one length take turns in the same pooled strings, which held other bytes before.
TEST(RString, APooledStringTakesEachNewTextWhole) {
    RString label;
    for (const char* text : {"你好😀", "abcd", "wxyz", "pqrs", "你好😀", "ab", "abcd", ""}) {
        label = RString::FromNative(text);
        EXPECT_EQ(label.GetCsStr(), text);
    }
}

TEST(RString, WarmAssignmentsAllocateNothing) {
    const std::string latin(60, 'x');
    std::string chinese;
    // One UTF-16 unit but three bytes each: both texts are 60 units long, yet this one needs 180
    // bytes where the other needs 60.
    for (int i = 0; i < 60; ++i) chinese += "字";
    RString label;
    for (int i = 0; i < 3; ++i) label = RString::FromNative(latin);
    label = RString::FromNative(chinese);
    EXPECT_EQ(test::CountAllocations([&] { label = RString::FromNative(chinese); }), 0);
    EXPECT_EQ(label.GetCsStr(), chinese);
}

TEST(RString, TakesLongAndBrokenScriptTexts) {
    for (const size_t size : {0, 150, 5000}) {
        // The stray byte becomes one replacement character, so the texts have 1, 151 and 5001
        // units. The longest gets no pooled string: GetUnsafeStr() is null and only GetCsStr()
        // gives its text.
        const RString text = RString::FromNative(std::string(size, 'x') + '\xFF');
        EXPECT_EQ(text.GetCsStr(), std::string(size, 'x') + "\uFFFD");
        EXPECT_EQ(text.GetUnsafeStr() == nullptr, size == 5000);
    }
}

TEST(RUnsafeString, AFillKeepsNoMoreUnitsThanTheStringHolds) {
    // The emoji takes units two and three. With room for two units it is left out whole, because
    // half a surrogate pair is not a character.
    const std::pair<int, const char*> cases[] = {{5, "a😀bc"}, {4, "a😀b"}, {3, "a😀"}, {2, "a"}};
    for (const auto& [length, expected] : cases) {
        RUnsafeString* text = RUnsafeStringPool::Get(length);
        text->PtrToString("a😀bc", 7, length);
        EXPECT_EQ(text->GetInner(), expected) << length;
        text->Release();
    }
}

TEST(RUnsafeString, MisuseIsLoggedAndChangesNothing) {
    test::LogCapture log;
    const RString holder = RString::FromNative("a.b");
    RUnsafeString& text = *holder.GetUnsafeStr();
    text.Replace('.', '/');
    text.PtrToString(nullptr, 3, 3);
    text.PtrToString("long", 4, 4);
    // The holder still counts one reference, so the string is not given back; the log line ends
    // with that count.
    text.Release();
    EXPECT_EQ(holder.GetCsStr(), "a/b");
    RUnsafeString* unheld = RUnsafeStringPool::Get(1);
    unheld->PtrToString("z", 1, 1);
    unheld->DecRef();
    EXPECT_EQ(unheld->GetRefCount(), -1);
    // Get hands a string out with a count of zero and DecRef took it to -1. Back at zero, the
    // Release below adds no fifth log line.
    unheld->IncRef();
    unheld->Release();
    EXPECT_THAT(log.GetLines(),
                testing::ElementsAre(testing::HasSubstr("指针为空"), testing::HasSubstr("长度超出定值: 4, 4, 3"),
                                     testing::HasSubstr("请调整代码! a/b, 1"),
                                     testing::EndsWith("DecRef!!!, 引用计数管理错乱 z, -1")));
}

// Labels of up to 99 units are set over and over, so theirs are kept; longer ones are rare and are freed.
TEST(RUnsafeStringPool, KeepsStringsBelowAHundredUnitsAndFreesLongerOnes) {
    for (const int length : {0, 99, 100, 150}) {
        // The first round leaves a string in the pool if that length is kept, so the counted round
        // allocates only for lengths that are freed.
        RUnsafeStringPool::Release(RUnsafeStringPool::Get(length));
        const int64_t taken =
            test::CountAllocations([&] { RUnsafeStringPool::Release(RUnsafeStringPool::Get(length)); });
        EXPECT_EQ(taken > 0, length >= 100) << length;
    }
}

TEST(RUnsafeStringUtiltiy, ARecordLongTableTextIsLoggedOnce) {
    test::LogCapture log;
    const std::string text(3000, 'x');
    EXPECT_EQ(RUnsafeStringUtiltiy::IntPtrToString(text.data(), 3000), text);
    EXPECT_TRUE(log.GetLines().empty());
    for (int i = 0; i < 2; ++i) EXPECT_EQ(RUnsafeStringUtiltiy::ByetPtrToString(text.data(), 3000), text);
    // The record starts at 2048 and rises to 3000 on the first read, so the second read of equal
    // length logs nothing. This needs no longer table text to have been read earlier in the
    // process.
    EXPECT_THAT(log.GetLines(), testing::ElementsAre(testing::EndsWith("2048=>3000"), testing::EndsWith(text)));
}

// A script text of 2048 bytes or more is read whole as UTF-8, so the ASCII flag no longer applies to it.
TEST(RUnsafeStringUtiltiy, ScriptTextsFrom2048BytesIgnoreTheAsciiFlag) {
    for (const auto& [size, tail] : {std::pair<size_t, const char*>{2047, "?"}, {2048, "\uFFFD"}}) {
        // The last byte opens a three-byte sequence that never ends. Read as ASCII it becomes '?',
        // read as UTF-8 it becomes U+FFFD.
        const std::string text = std::string(size - 1, 'x') + '\xE8';
        EXPECT_EQ(RUnsafeStringUtiltiy::IntPtrToString(text.data(), static_cast<int>(size), true),
                  std::string(size - 1, 'x') + tail)
            << size;
    }
}

TEST(RUnsafeStringUtiltiy, AppendsTableTextsRepairedAsTheyWouldBeRead) {
    std::string text = "a";
    RUnsafeStringUtiltiy::AppendByetPtrString(text, "b\xFF", 2);
    RUnsafeStringUtiltiy::AppendByetPtrString(text, "c\xE8", 2, true);
    RUnsafeStringUtiltiy::AppendByetPtrString(text, "quay", 4);
    EXPECT_EQ(text, "ab\uFFFDc?quay");

    // A text longer than any before is logged by itself, not with what it was appended to.
    test::LogCapture log;
    const std::string longText(20000, 'y');
    const size_t before = text.size();
    RUnsafeStringUtiltiy::AppendByetPtrString(text, longText.data(), 20000);
    EXPECT_EQ(text.size(), before + longText.size());
    ASSERT_EQ(log.GetLines().size(), 2u);
    EXPECT_EQ(log.GetLines()[1].find("quay"), std::string::npos);
}

}  // namespace
}  // namespace skiff
