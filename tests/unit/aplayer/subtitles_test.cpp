#include "subtitles.h"

#include <gtest/gtest.h>

namespace {

TEST(Subtitles, SrtCuesWithTheirLinesAndTimes) {
    const auto cues = ParseSubtitles(
        "1\r\n00:00:01,500 --> 00:00:03,000\r\nHello\r\nthere\r\n\r\n2\r\n00:01:02,005 --> 00:01:04,250\r\nBye\r\n");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].start_ms, 1500);
    EXPECT_EQ(cues[0].end_ms, 3000);
    EXPECT_EQ(cues[0].text, "Hello\nthere");
    EXPECT_EQ(cues[1].start_ms, 62005);
    EXPECT_EQ(SubtitleAt(cues, 1499), "");
    EXPECT_EQ(SubtitleAt(cues, 2000), "Hello\nthere");
    EXPECT_EQ(SubtitleAt(cues, 3000), "");
    EXPECT_EQ(SubtitleAt(cues, 63000), "Bye");
}

TEST(Subtitles, AssDialogueAsPlainText) {
    const auto cues = ParseSubtitles(
        "\xEF\xBB\xBF[Script Info]\nTitle: x\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:02.50,0:00:04.00,Default,,0,0,0,,{\\b1}Bold{\\b0}, with a comma\\Nnext\n");
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_TRUE(cues[0].utf8);
    EXPECT_EQ(cues[0].start_ms, 2500);
    EXPECT_EQ(cues[0].end_ms, 4000);
    EXPECT_EQ(cues[0].text, "Bold, with a comma\nnext");
}

TEST(Subtitles, NothingReadableGivesNoCues) {
    EXPECT_TRUE(ParseSubtitles("").empty());
    EXPECT_TRUE(ParseSubtitles("1\nnot a time --> either\ntext\n").empty());
    EXPECT_TRUE(ParseSubtitles("[Events]\nDialogue: broken\n").empty());
}

}  // namespace
