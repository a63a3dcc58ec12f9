/*
 * Tests the escaping that packs fields into one player argument: EscapePlayerField percent-encodes
 * every byte that could end or split the argument, UnescapePlayerField reverses it, and
 * PlayerArgument escapes three fields and joins them with ||. Each escaping row is also checked in
 * reverse, so the pair must round-trip.
 */
#include "player_argument.h"

#include <gtest/gtest.h>

namespace {

// A literal % is itself escaped to %25, which is what lets %41 in the input come back as %41 and
// not as A.
TEST(EscapePlayerField, EscapesWhatCouldEndOrSplitARun) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a.mp4", "a.mp4"},
        {"", ""},
        {"Big Buck Bunny 1080p", "Big%20Buck%20Bunny%201080p"},
        {"a=1; b=2", "a=1;%20b=2"},
        {"a||b|c", "a%7C%7Cb%7Cc"},
        {"say \"hi\"", "say%20%22hi%22"},
        {"%41", "%2541"},
        {"\t\r\n\x01\x7F", "%09%0D%0A%01%7F"},
        // Every byte from 0x80 up too: the argument stays ASCII, so no code-page conversion
        // on the way can meet a lead byte standing alone.
        {"\xB5\xE7\xD3\xB0 1", "%B5%E7%D3%B0%201"},
        {"\x96\x7C\xBE\xA9", "%96%7C%BE%A9"},  // a trail byte that reads as "|"
        {"\x9C\x5C", "%9C\\"},                 // and one that reads as "\\"
        {"\x80\xFF", "%80%FF"},
        {"https://h/a?x=1&y='z'", "https://h/a?x=1&y='z'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapePlayerField(c.text), c.escaped) << c.text;
        EXPECT_EQ(UnescapePlayerField(c.escaped), c.text) << c.escaped;
    }
}

// Feeds all 256 byte values through: each escaped byte must be printable ASCII other than blank,
// quote and |, and unescaping must give the whole input back.
TEST(EscapePlayerField, EveryByteComesBack) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string escaped = EscapePlayerField(all);
    for (unsigned char c : escaped) EXPECT_TRUE(c > 0x20 && c < 0x7F && c != '"' && c != '|') << int(c);
    EXPECT_EQ(UnescapePlayerField(escaped), all);
}

// A percent is decoded only when two hex digits of either case follow; otherwise it stays as
// written, so %%41 keeps the first % and turns %41 into A.
TEST(UnescapePlayerField, LeavesAPercentWithoutTwoHexDigits) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"%41%62", "Ab"}, {"%4a%4A", "JJ"}, {"100%", "100%"}, {"%4", "%4"},
        {"%zz", "%zz"},   {"%%41", "%A"},   {"a=1", "a=1"},   {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UnescapePlayerField(c.text), c.plain) << c.text;
}

// The %20 already in the address becomes %2520, so unescaping returns the address exactly as
// given.
TEST(PlayerArgument, JoinsTheEscapedFields) {
    EXPECT_EQ(PlayerArgument("a b", "http://h/a%20b", "k=v; s=\"1\""),
              "a%20b||http://h/a%2520b||k=v;%20s=%221%22");
    EXPECT_EQ(PlayerArgument("a.mp4", "http://h/a", "k=v"), "a.mp4||http://h/a||k=v");
}

}  // namespace
