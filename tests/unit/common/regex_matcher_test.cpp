/*
 * Tests RegexMatcher, which runs a pattern over double-byte text and keeps every match for later
 * reading with one-based match and group numbers. As the cases show, Execute's later flags make
 * letter case count, turn off multi-line mode, keep only the first match and turn the quote marker
 * into a double quote. Positions are byte offsets found by searching from the start of their
 * match.
 */
#include "regex_matcher.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(RegexMatcher, AValidPatternThatMatchesNothingStillSucceeds) {
    RegexMatcher re;
    EXPECT_EQ(re.Pattern(), "");
    EXPECT_EQ(re.MatchCount(), 0);
    // A pattern that compiles but finds nothing still returns true; only failure to compile gives
    // false.
    EXPECT_TRUE(re.Execute("^x+$", "abc"));
    EXPECT_EQ(re.Pattern(), "^x+$");
    EXPECT_EQ(re.MatchCount(), 0);
    EXPECT_EQ(re.SubMatchCount(), 0);
    int position = 5;
    // A match that does not exist gives empty text and overwrites the position with -1.
    EXPECT_EQ(re.MatchText(1, &position), "");
    EXPECT_EQ(position, -1);
}

TEST(RegexMatcher, AnInvalidPatternGivesFalseAndNothingToRead) {
    RegexMatcher re;
    EXPECT_FALSE(re.Execute("(", "abc"));
    EXPECT_EQ(re.MatchCount(), 0);
    EXPECT_EQ(re.SubMatchCount(), 0);
    EXPECT_EQ(re.MatchText(1), "");
    EXPECT_EQ(re.SubMatchText(1, 1), "");
    EXPECT_EQ(re.Replace("x"), "");
}

TEST(RegexMatcher, PageQueriesSplitIntoSchemeCommandAndPayload) {
    const char* pattern = "^(velmora://)([a-zA-Z0-9_]+)/(.+)$";
    RegexMatcher re;
    ASSERT_TRUE(re.Execute(pattern, "VELMORA://download/ab/cd/ef?x=1"));
    EXPECT_EQ(re.SubMatchCount(), 3);
    // Group 1 keeps the subject's own letter case, not the pattern's.
    EXPECT_EQ(re.SubMatchText(1, 1), "VELMORA://");  // letter case ignored by default
    EXPECT_EQ(re.SubMatchText(1, 2), "download");
    EXPECT_EQ(re.SubMatchText(1, 3), "ab/cd/ef?x=1");
    // Multi-line: the payload ends before the first line feed.
    ASSERT_TRUE(re.Execute(pattern, "velmora://play/\xD6\xD0\xCE\xC4\nnext line"));
    EXPECT_EQ(re.SubMatchText(1, 3), "\xD6\xD0\xCE\xC4");
    // The third argument makes letter case count, so nothing matches yet Execute still succeeds.
    ASSERT_TRUE(re.Execute(pattern, "VELMORA://download/x", true));
    EXPECT_EQ(re.MatchCount(), 0);
    // With multi-line off, ^ anchors only at the very start, so the b after the line feed is not
    // found.
    ASSERT_TRUE(re.Execute("^b", "a\nb", false, false));
    EXPECT_EQ(re.MatchCount(), 0);
}

// A URL needs two slash-led segments at its very end: /abc has one and /a/b/ ends in a slash,
// while /API/Get passes because case is ignored.
TEST(RegexMatcher, LocalServerPathsNeedTwoSegments) {
    const char* pattern = "\\/([a-z0-9_]+)\\/([a-z0-9_]+)$";
    const struct {
        const char* url;
        int groups;
    } cases[] = {{"/abc", 0}, {"/api/get_info", 2}, {"http://127.0.0.1:50000/a/b/c_1", 2}, {"/API/Get", 2}, {"/a/b/", 0}};
    for (const auto& c : cases) {
        RegexMatcher re;
        ASSERT_TRUE(re.Execute(pattern, c.url));
        EXPECT_EQ(re.SubMatchCount(), c.groups) << c.url;
    }
}

TEST(RegexMatcher, ClipboardLinksAndHashesInChineseTextAtByteOffsets) {
    RegexMatcher re;
    const std::string copied = "复制的链接：magnet:?xt=urn:btih:ABCDEF0123456789&dn=电影";
    ASSERT_TRUE(re.Execute("magnet:\\?xt=urn:btih:[a-zA-Z0-9]+", copied));
    int position = -1;
    EXPECT_EQ(re.MatchText(1, &position), "magnet:?xt=urn:btih:ABCDEF0123456789");
    EXPECT_EQ(position, 12);  // six Chinese characters, two bytes each
    // The position is a byte offset usable directly with substr; the match is 36 bytes long.
    EXPECT_EQ(copied.substr(position, 36), re.MatchText(1));

    const std::string hash = "0123456789abcdef0123456789ABCDEF01234567";
    const std::string file = "种子：" + hash + ".电影.torrent";
    ASSERT_TRUE(re.Execute("([a-zA-Z0-9]{40})(\\..+)?$", file));
    EXPECT_EQ(re.SubMatchText(1, 1, &position), hash);
    // Three two-byte characters precede the hash, so it starts at byte 6 and the suffix at 6 + 40
    // = 46.
    EXPECT_EQ(position, 6);
    EXPECT_EQ(re.SubMatchText(1, 2, &position), ".电影.torrent");
    EXPECT_EQ(position, 46);
    ASSERT_TRUE(re.Execute("([a-zA-Z0-9]{40})(\\..+)?$", "种子" + hash));
    EXPECT_EQ(re.SubMatchText(1, 2, &position), "");  // the optional group took no part
    EXPECT_EQ(re.SubMatchText(1, 3), "");              // no such group

    // One Chinese character is one "." to the engine.
    ASSERT_TRUE(re.Execute("a.b", "xa中b"));
    EXPECT_EQ(re.MatchText(1, &position), "a中b");
    EXPECT_EQ(position, 1);
}

TEST(RegexMatcher, PlayerCommandLineGivesThreeFields) {
    RegexMatcher re;
    const std::string line = "\"C:\\播放器\\player.exe\" 电影.mp4||http://127.0.0.1/v.mp4||sid=1;u=2";
    ASSERT_TRUE(re.Execute("([^\\s]+)\\|\\|([^\\s]+)\\|\\|([^\\s]+)", line));
    ASSERT_EQ(re.SubMatchCount(), 3);
    int position = -1;
    EXPECT_EQ(re.SubMatchText(1, 1, &position), "电影.mp4");
    // The quote, C:, backslash, three two-byte characters, backslash, player.exe, quote and space
    // take 1+2+1+6+1+10+1+1 = 23 bytes.
    EXPECT_EQ(position, 23);
    EXPECT_EQ(re.SubMatchText(1, 2), "http://127.0.0.1/v.mp4");
    EXPECT_EQ(re.SubMatchText(1, 3, &position), "sid=1;u=2");
    EXPECT_EQ(line.substr(position), "sid=1;u=2");
    // The third field needs at least one non-space character, so a trailing || gives no match.
    EXPECT_TRUE(re.Execute("([^\\s]+)\\|\\|([^\\s]+)\\|\\|([^\\s]+)", "player.exe a||b||"));
    EXPECT_EQ(re.SubMatchCount(), 0);
}

TEST(RegexMatcher, PositionsAreSearchedAmongCharactersFromTheStartOfTheirMatch) {
    RegexMatcher re;
    // 0x81 0x40 is one character whose second byte is "@": a byte search would find it.
    const std::string subject = "\x81\x40@ 中1-1 中1-1";
    ASSERT_TRUE(re.Execute("(@)|(\\d)-(\\d)", subject));
    ASSERT_EQ(re.MatchCount(), 3);
    int position = -1;
    EXPECT_EQ(re.SubMatchText(1, 1, &position), "@");
    // The @ found is the one at byte 2, not the second byte of the leading character.
    EXPECT_EQ(position, 2);
    EXPECT_EQ(re.MatchText(3, &position), "1-1");
    // Two bytes of leading character, @, space, two bytes, 1-1, space and two bytes put the third
    // match at byte 12.
    EXPECT_EQ(position, 12);
    EXPECT_EQ(re.SubMatchText(3, 2, &position), "1");  // not the "1" of match 2 at byte 6
    EXPECT_EQ(position, 12);
    EXPECT_EQ(re.SubMatchText(3, 3, &position), "1");  // a search finds the first "1" of the match
    EXPECT_EQ(position, 12);
    EXPECT_EQ(re.SubMatchText(4, 1, &position), "");
    EXPECT_EQ(position, -1);
}

TEST(RegexMatcher, ReplaceUsesTheEngineSyntax) {
    RegexMatcher re;
    ASSERT_TRUE(re.Execute("(\\d+)", "a1中22"));
    // $1 inserts group one and $& the whole match, applied to every match while the search is
    // global.
    EXPECT_EQ(re.Replace("<$1>"), "a<1>中<22>");
    EXPECT_EQ(re.Replace("[$&$&]"), "a[11]中[2222]");
    // With the fifth argument false only the first match is kept, so only it is replaced.
    ASSERT_TRUE(re.Execute("(\\d+)", "a1中22", false, true, false));
    EXPECT_EQ(re.MatchCount(), 1);
    EXPECT_EQ(re.Replace("<$1>"), "a<1>中22");
}

TEST(RegexMatcher, TheQuoteMarkerStandsForADoubleQuote) {
    RegexMatcher re;
    ASSERT_TRUE(re.Execute("href=#引号([^#引号]+)#引号", "<a href=\"下载.htm\">", false, true, true, true));
    // Pattern() returns the pattern after each #引号 marker became a double quote.
    EXPECT_EQ(re.Pattern(), "href=\"([^\"]+)\"");
    EXPECT_EQ(re.SubMatchText(1, 1), "下载.htm");
    // Without the sixth argument the marker stays literal text and matches itself.
    ASSERT_TRUE(re.Execute("#引号", "\"#引号\""));
    EXPECT_EQ(re.MatchText(1), "#引号");
}

TEST(RegexMatcher, ACopySharesTheMatchesAndOutlivesTheOriginal) {
    auto original = std::make_unique<RegexMatcher>();
    ASSERT_TRUE(original->Execute("(b+)", "abbc"));
    RegexMatcher copy = original->Copy();
    original.reset();
    EXPECT_EQ(copy.MatchCount(), 1);
    EXPECT_EQ(copy.SubMatchText(1, 1), "bb");
    EXPECT_EQ(copy.Replace("-"), "a-c");
    // Destroy empties the copy, leaving no matches and an empty pattern.
    copy.Destroy();
    EXPECT_EQ(copy.MatchCount(), 0);
    EXPECT_EQ(copy.Pattern(), "");
}

}  // namespace
