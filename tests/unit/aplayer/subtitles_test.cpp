/*
 * Checks subtitle parsing and text handling with byte-level cases. ParseSubtitles turns a whole
 * SRT, SSA or ASS file, in any of several encodings, into cues with UTF-8 text.
 * SubtitleBytesToUtf8 does the encoding step alone, and AssEventText pulls the text from an
 * embedded ASS event. SubtitleTrack answers which cue texts show at a given millisecond. Each
 * parameterised suite names its cases after their name field, so a failure points at the case.
 */
#include "subtitles.h"

#include <gtest/gtest.h>

#include <random>

#include "subtitle_text.h"

namespace {

// Texts as bytes: the Windows build compiles narrow literals to GBK.
const std::string kFirstUtf8 = "\xE7\xAC\xAC\xE4\xB8\x80\xE5\x8F\xA5";  // 第一句
const std::string kFirstGbk = "\xB5\xDA\xD2\xBB\xBE\xE4";
const std::string kSmileUtf8 = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
const std::string kReplacement = "\xEF\xBF\xBD";

// The text with a byte-order mark, in UTF-16 of either order.
std::string Utf16(const std::u16string& text, bool big_endian) {
    std::string bytes;
    for (const char16_t unit : u"\uFEFF" + text) {
        // Code points above 0xFFFF were already split into surrogate pairs by the u"" literal, so
        // only 16-bit units arrive here.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

const std::string kSrt = "1\n00:00:01,000 --> 00:00:02,500\n" + kFirstUtf8 + "\n\n";
const std::string kEventsHead =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// Copies SubtitleCue's three fields so that cue lists can be compared with the defaulted equality
// and printed by operator<< when a case fails.
struct Cue {
    int64_t start_ms, end_ms;
    std::string text;
    bool operator==(const Cue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cue& cue) {
    return out << "{" << cue.start_ms << ", " << cue.end_ms << ", \"" << cue.text << "\"}";
}

// Holds the case's test name, the file's raw bytes and the cues expected from them; an empty list
// means the file must give nothing.
struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<Cue> cues;
};

class SubtitleFile : public testing::TestWithParam<FileCase> {};

// SRT cases: an index line, then a time line with comma milliseconds and anything after the end
// time ignored, then text lines joined by \n. CRLF ends lines just as LF does. A block whose times
// are bad, negative, backwards or missing is skipped alone. Empty input, and input with no valid
// time, give no cues.
TEST_P(SubtitleFile, GivesItsReadableCuesInUtf8) {
    std::vector<Cue> cues;
    for (const SubtitleCue& cue : ParseSubtitles(GetParam().bytes)) cues.push_back({cue.start_ms, cue.end_ms, cue.text});
    EXPECT_EQ(cues, GetParam().cues);
}

// ASS cases: the Format line must name Start, End and Text, with Text last, and columns are read
// in the Format's order. Only the Format under [Events] counts. Dialogue lines with too few fields
// or bad times are dropped alone. Override blocks in braces are removed, \N and \n become line
// breaks, and \h becomes a space. Fractions are decimal: 0:01:00.5 is 60500 ms and 0:00:59.25 is
// 59250.
INSTANTIATE_TEST_SUITE_P(
    Files, SubtitleFile,
    testing::Values(
        FileCase{"AssFormatWithStartOnly", "[Events]\nFormat: Start\nDialogue: 0:00:01.00,hello\n", {}},
        FileCase{"AssFormatWithoutEnd", "[Events]\nFormat: Start, Text\nDialogue: 0:00:01.00,hello\n", {}},
        FileCase{"AssFormatWithTextNotLast",
                 "[Events]\nFormat: Start, Text, End\nDialogue: 0:00:01.00,hello,0:00:02.00\n", {}},
        FileCase{"AssDialogueBeforeAnyFormat", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,hello\n", {}},
        FileCase{"AssDialogueWithTooFewFields",
                 kEventsHead + "Dialogue: 0,0:00:01.00,0:00:02.00,Default\nDialogue: 0\nDialogue:\n"
                               "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,kept\n",
                 {{3000, 4000, "kept"}}},
        FileCase{"AssTextWithCommasOverridesAndBreaks",
                 kEventsHead + "Dialogue: 0,0:00:02.50,0:00:04.00,Default,,0,0,0,,{\\b1}Bold{\\b0}, a, b\\Nnext\\nlast\\hword\n",
                 {{2500, 4000, "Bold, a, b\nnext\nlast word"}}},
        FileCase{"AssColumnsInTheFormatsOrder",
                 "[Events]\nFormat: End, Start, Text\nDialogue: 0:01:00.5,0:00:59.25,x\n", {{59250, 60500, "x"}}},
        FileCase{"AssStylesFormatIsNotTheEvents",
                 "[Events]\nFormat: Layer, Start, End, Text\n[V4+ Styles]\nFormat: Name, Start\n"
                 "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,x\n",
                 {{1000, 2000, "x"}}},
        FileCase{"SsaWithMarked",
                 "[Script Info]\n[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
                 "Dialogue: Marked=0,0:00:01.00,0:00:02.00,*Default,NTP,0000,0000,0000,!Effect,hi\r\n",
                 {{1000, 2000, "hi"}}},
        FileCase{"AssBadTimesSkipped",
                 kEventsHead + "Dialogue: 0,0:00:0x.00,0:00:02.00,,,0,0,0,,letter\n"
                               "Dialogue: 0,-0:00:01.00,0:00:02.00,,,0,0,0,,negative\n"
                               "Dialogue: 0,0:00:05.00,0:00:04.00,,,0,0,0,,backwards\n"
                               "Dialogue: 0,0:00:01.00,,,,0,0,0,,no end\n"
                               "Dialogue: 0,9999999999:00:01.00,9999999999:00:02.00,,,0,0,0,,huge\n"
                               "Dialogue: 0,0:00:01.00,0:00:02.,,,0,0,0,,no fraction digits\n"
                               "Dialogue: 0,0:00:01,0:00:02.5,,,0,0,0,,kept\n",
                 {{1000, 2500, "kept"}}},
        FileCase{"SrtBadTimesSkipped",
                 "1\n00:00:01,000 --> 00:00:xx,000\nletter\n\n2\n-00:00:01,000 --> 00:00:02,000\nnegative\n\n"
                 "3\n00:00:03,000 --> 00:00:02,000\nbackwards\n\n4\n --> \nempty\n\n"
                 "5\n00:00:04,000 --> 00:00:05,123 X1:40 X2:600\nkept\n",
                 {{4000, 5123, "kept"}}},
        FileCase{"SrtWithCrlf", "1\r\n00:00:01,500 --> 00:00:03,000\r\nHello\r\nthere\r\n\r\n2\r\n00:01:02,005 --> 00:01:04,250\r\nBye\r\n",
                 {{1500, 3000, "Hello\nthere"}, {62005, 64250, "Bye"}}},
        FileCase{"SrtUtf8WithMark", "\xEF\xBB\xBF" + kSrt, {{1000, 2500, kFirstUtf8}}},
        FileCase{"SrtUtf8WithoutMark", kSrt, {{1000, 2500, kFirstUtf8}}},
        FileCase{"SrtUtf16LittleEndian", Utf16(u"1\r\n00:00:01,000 --> 00:00:02,500\r\n\u7B2C\u4E00\u53E5\r\n", false),
                 {{1000, 2500, kFirstUtf8}}},
        FileCase{"SrtUtf16BigEndian", Utf16(u"1\n00:00:01,000 --> 00:00:02,500\n\u7B2C\u4E00\u53E5\n", true),
                 {{1000, 2500, kFirstUtf8}}},
        FileCase{"SrtGbk", "1\n00:00:01,000 --> 00:00:02,500\n" + kFirstGbk + "\n", {{1000, 2500, kFirstUtf8}}},
        FileCase{"AssUtf16", Utf16(u"[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.50,\u7B2C\u4E00\u53E5\n", false),
                 {{1000, 2500, kFirstUtf8}}},
        FileCase{"Nothing", "", {}},
        FileCase{"NoTimesAtAll", "1\nnot a time --> either\ntext\n", {}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Encoding cases: a UTF-8 mark is dropped, and bytes that are not valid UTF-8 are read as GBK.
// UTF-16 of either byte order is picked by its mark. An unpaired surrogate or an odd final byte
// becomes one replacement character, and a mark alone gives an empty string.
struct BytesCase {
    const char* name;
    std::string bytes, utf8;
};

class SubtitleBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(SubtitleBytes, BecomeUtf8) { EXPECT_EQ(SubtitleBytesToUtf8(GetParam().bytes), GetParam().utf8); }

// In Utf16LoneHighSurrogate the two added bytes form a little-endian high surrogate unit and the
// next two form 'b', so the broken unit becomes one replacement character between a and b.
INSTANTIATE_TEST_SUITE_P(
    Encodings, SubtitleBytes,
    testing::Values(
        BytesCase{"Ascii", "a,b\n", "a,b\n"},
        BytesCase{"Utf8MarkDropped", "\xEF\xBB\xBF" + kFirstUtf8, kFirstUtf8},
        BytesCase{"Utf8WithoutMark", kFirstUtf8 + kSmileUtf8, kFirstUtf8 + kSmileUtf8},
        BytesCase{"GbkIsNoUtf8", kFirstGbk, kFirstUtf8},
        BytesCase{"Utf16SurrogatePair", Utf16(u"a\U0001F600b", false), "a" + kSmileUtf8 + "b"},
        BytesCase{"Utf16SurrogatePairBigEndian", Utf16(u"\U0001F600", true), kSmileUtf8},
        BytesCase{"Utf16LoneHighSurrogate", Utf16(u"a", false) + "\x3D\xD8" "b" + std::string(1, '\0'),
                  "a" + kReplacement + "b"},
        BytesCase{"Utf16HighSurrogateAtTheEnd", Utf16(u"a", false) + "\x3D\xD8", "a" + kReplacement},
        BytesCase{"Utf16LoneLowSurrogate", Utf16(u"a", true) + std::string("\xDE\x00\x00" "b", 4),
                  "a" + kReplacement + "b"},
        BytesCase{"Utf16OddByteAtTheEnd", Utf16(u"ab", false) + "c", "ab" + kReplacement},
        BytesCase{"Utf16MarkOnly", "\xFF\xFE", ""},
        BytesCase{"Utf16MarkAndOneByte", "\xFE\xFF" "a", kReplacement}),
    [](const testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

struct EventCase {
    const char* name;
    std::string event, text;
};

class EmbeddedAssEvent : public testing::TestWithParam<EventCase> {};

// The text is whatever follows the eighth comma, with commas inside it kept; fewer than eight
// commas, or empty input, gives an empty string.
TEST_P(EmbeddedAssEvent, TextAfterItsEighthComma) { EXPECT_EQ(AssEventText(GetParam().event), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Events, EmbeddedAssEvent,
    testing::Values(EventCase{"Plain", "0,0,Default,,0,0,0,,hello", "hello"},
                    EventCase{"CommasOverridesBreaks", "12,1,Sign,Bob,10,10,20,Scroll up,{\\an8}a, b\\Nc\\hd", "a, b\nc d"},
                    EventCase{"Utf8Kept", "3,0,Default,,0,0,0,," + kFirstUtf8, kFirstUtf8},
                    EventCase{"EmptyText", "0,0,Default,,0,0,0,,", ""},
                    EventCase{"TooFewFields", "0,0,Default,,0,0,0", ""},
                    EventCase{"Nothing", "", ""}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

SubtitleCue MakeCue(int64_t start_ms, int64_t end_ms, std::string text) { return {start_ms, end_ms, std::move(text)}; }

// Each cue shows over a half-open span: 1500 to 2999 show it, 3000 does not. The cues were given
// out of order, and a negative time or an empty track gives an empty string.
TEST(SubtitleTrack, ShowsEachCueFromItsStartUntilItsEnd) {
    const SubtitleTrack track({MakeCue(62005, 64250, "Bye"), MakeCue(1500, 3000, "Hello\nthere")});
    EXPECT_EQ(track.size(), 2u);
    EXPECT_EQ(track.TextAt(1499), "");
    EXPECT_EQ(track.TextAt(1500), "Hello\nthere");
    EXPECT_EQ(track.TextAt(2999), "Hello\nthere");
    EXPECT_EQ(track.TextAt(3000), "");
    EXPECT_EQ(track.TextAt(63000), "Bye");
    EXPECT_EQ(track.TextAt(-1), "");
    EXPECT_TRUE(SubtitleTrack().empty());
    EXPECT_EQ(SubtitleTrack().TextAt(0), "");
}

// Overlapping cues are joined with newlines in start order. c and d share 5000 and keep the order
// they were given, so all four show at 5200 and d has ended by 5700.
TEST(SubtitleTrack, OverlappingCuesShowTogetherInTheOrderOfTheirStart) {
    const SubtitleTrack track({MakeCue(5000, 6000, "c"), MakeCue(0, 10000, "a"), MakeCue(1000, 7000, "b"),
                               MakeCue(5000, 5500, "d")});
    EXPECT_EQ(track.TextAt(500), "a");
    EXPECT_EQ(track.TextAt(5200), "a\nb\nc\nd");
    EXPECT_EQ(track.TextAt(5700), "a\nb\nc");
    EXPECT_EQ(track.TextAt(6500), "a\nb");
    EXPECT_EQ(track.TextAt(9999), "a");
}

// A media's own track brings its cues in batches, and again after a seek back.
TEST(SubtitleTrack, AddsTheCuesItDoesNotHoldInTheOrderOfTheirStart) {
    // Add skips a cue equal in start, end and text to one already held, so the repeated a and c
    // are dropped. c2 has the same times as c but other text, so it is kept, making 5. c2 comes
    // after d because it was added later at the same start.
    SubtitleTrack track;
    track.Add({MakeCue(5000, 6000, "c"), MakeCue(0, 10000, "a")});
    track.Add({MakeCue(1000, 7000, "b"), MakeCue(5000, 5500, "d"), MakeCue(5000, 6000, "c")});
    track.Add({MakeCue(0, 10000, "a"), MakeCue(5000, 6000, "c2")});
    EXPECT_EQ(track.size(), 5u);
    EXPECT_EQ(track.TextAt(500), "a");
    EXPECT_EQ(track.TextAt(5200), "a\nb\nc\nd\nc2");
    EXPECT_EQ(track.TextAt(6500), "a\nb");
}

// Many cues of every length, some long ones over many short ones: the tree finds what a
// walk over every cue finds.
TEST(SubtitleTrack, FindsWhatAWalkOverEveryCueFinds) {
    // A fixed seed gives the same cues on every run; every 50th cue may last up to 60 s, so long
    // cues cover many short ones.
    std::mt19937 random(7);
    std::vector<SubtitleCue> cues;
    for (int i = 0; i < 2000; ++i) {
        const int64_t start = random() % 100000;
        const int64_t length = i % 50 == 0 ? random() % 60000 : random() % 3000;
        cues.push_back(MakeCue(start, start + length, std::to_string(i)));
    }
    const SubtitleTrack track(cues);
    // The stable sort keeps cues with equal starts in their given order, matching the order in
    // which the track joins them.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start_ms < b.start_ms; });
    // Times run from below zero to past the latest possible end of 100000 plus 60000, in 37 ms
    // steps so they land at many offsets. ASSERT stops at the first mismatch.
    for (int64_t ms = -10; ms < 170000; ms += 37) {
        std::string walked;
        for (const SubtitleCue& cue : cues)
            if (cue.start_ms <= ms && ms < cue.end_ms) walked += (walked.empty() ? "" : "\n") + cue.text;
        ASSERT_EQ(track.TextAt(ms), walked) << ms;
    }
}

}  // namespace
