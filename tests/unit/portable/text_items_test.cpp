/*
 * Tests the byte-text helpers: cutting before a separator, taking text between markers, splitting
 * into characters with double-byte pairs kept whole, finding, deduplicating and replacing items,
 * trimming and splitting. Positions passed in and returned count from 1.
 */
#include "text_items.h"

#include <gtest/gtest.h>

namespace {

// A positive start searches forward from that position, a negative one backward counting from the
// end; in a:b:c, -1 starts at c and finds the second colon, -3 starts at b and finds the first. No
// match gives an empty text.
TEST(TextBefore, CutsInFrontOfTheSeparatorFoundFromTheStartOrFromTheEnd) {
    const struct {
        const char* text;
        const char* separator;
        int start;
        bool case_sensitive;
        const char* expected;
    } cases[] = {
        {"Set-Cookie: a=1", ": ", 1, true, "Set-Cookie"},
        {"a:b:c", ":", 1, true, "a"},
        {"a:b:c", ":", 3, true, "a:b"},   // the first ":" lies before position 3
        {"a:b:c", ":", -1, true, "a:b"},  // backwards from the end
        {"a:b:c", ":", -3, true, "a"},
        {"a:b:c", ";", 1, true, ""},
        {"KeyXvalue", "x", 1, true, ""},
        {"KeyXvalue", "x", 1, false, "Key"},
        {"", ":", 1, true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBefore(c.text, c.separator, c.start, c.case_sensitive), c.expected)
            << c.text << " / " << c.separator << " from " << c.start;
    }
}

// The left marker is searched from the start position, here 3 skipping the first <, and the result
// runs to the next right marker; no right marker gives an empty text. kQuoteMarker matches a
// double quote, and the last call's false makes name= match NAME=.
TEST(TextBetween, TakesTheTextUpToTheNextRightMarkerAndReadsTheQuoteMarker) {
    EXPECT_EQ(TextBetween("Set-Cookie: sid=9; path=/", "Set-Cookie:", ";"), " sid=9");
    EXPECT_EQ(TextBetween("<a><b>", "<", ">", 3), "b");
    EXPECT_EQ(TextBetween("no markers", "[", "]"), "");
    EXPECT_EQ(TextBetween("[open", "[", "]"), "");
    EXPECT_EQ(TextBetween("NAME=\"v\"", "name=" + std::string(kQuoteMarker), kQuoteMarker, 1, false), "v");
}

// 0xD6 0xD0 stays one item while 0x80 before b and a final 0xFF stay single; \r\n is one item but
// a lone \r is its own.
TEST(SplitCharacters, KeepsDoubleByteCharactersAndCrLfWhole) {
    const std::vector<std::string> expected = {"a", "\xD6\xD0", "\r\n", "\n", "\x80", "b", "\xFF"};
    EXPECT_EQ(SplitCharacters("a\xD6\xD0\r\n\n\x80" "b\xFF"), expected);
    EXPECT_EQ(SplitCharacters("\r"), std::vector<std::string>{"\r"});
    EXPECT_TRUE(SplitCharacters("").empty());
}

// The position of the first equal item counts from 1; no match gives -1.
TEST(FindTextItem, CountsPositionsFromOne) {
    const std::vector<std::string> list = {"a", "b", "a"};
    EXPECT_EQ(FindTextItem(list, "a"), 1);
    EXPECT_EQ(FindTextItem(list, "b"), 2);
    EXPECT_EQ(FindTextItem(list, "c"), -1);
}

// Items are split at the separator and the first of equal ones kept; passing false splits into
// characters, double-byte ones whole, and the separator then only joins what is kept, so abca with
// - gives a-b-c.
TEST(RemoveDuplicateItems, KeepsTheFirstOfEqualItemsOrCharacters) {
    EXPECT_EQ(RemoveDuplicateItems("a=1; b=2; a=1; a=3", "; "), "a=1; b=2; a=3");
    EXPECT_EQ(RemoveDuplicateItems("", "; "), "");
    EXPECT_EQ(RemoveDuplicateItems("abca\xD6\xD0\xD6\xD0", "", false), "abc\xD6\xD0");
    EXPECT_EQ(RemoveDuplicateItems("abca", "-", false), "a-b-c");
}

TEST(ReplaceTextPairs, AppliesEachPairToTheResultOfTheOneBefore) {
    // The backslash pair first, so the apostrophe's new backslash is not doubled again.
    EXPECT_EQ(ReplaceTextPairs("it's a\\b", {{"\\", "\\\\"}, {"'", "\\'"}}), "it\\'s a\\\\b");
    // The third argument limits replacements per pair, -1 for none, and the fourth is where
    // replacing starts: aaaa with limit 2 gives bbaa, from position 3 gives aabb.
    EXPECT_EQ(ReplaceTextPairs("aaaa", {{"a", "b"}}, 2), "bbaa");
    EXPECT_EQ(ReplaceTextPairs("aaaa", {{"a", "b"}}, -1, 3), "aabb");
    // Matching ignores letter case unless the fifth argument is true.
    EXPECT_EQ(ReplaceTextPairs("AbA", {{"a", "x"}}), "xbx");
    EXPECT_EQ(ReplaceTextPairs("AbA", {{"a", "x"}}, -1, 1, true), "AbA");
    // a becomes b, then every b c, every c d, the empty pair changes nothing, and every d becomes
    // e, giving eee.
    EXPECT_EQ(ReplaceTextPairs("abc", {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"", "z"}, {"d", "e"}}), "eee");
    // A start beyond the end of the text leaves it unchanged.
    EXPECT_EQ(ReplaceTextPairs("abc", {{"a", "x"}}, -1, 10), "abc");
}

// Tabs, CR and LF count as blanks; SplitText keeps the empty piece after a trailing separator, so
// a; b; gives three items.
TEST(TrimText, RemovesAsciiBlanksAtBothEnds) {
    EXPECT_EQ(TrimText(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimText("   "), "");
    EXPECT_EQ(SplitText("a; b; ", "; "), (std::vector<std::string>{"a", "b", ""}));
}

}  // namespace
