#include "js_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeJsString, EscapesQuotesBackslashLineBreaksAndControlBytes) {
    const struct {
        const char* what;
        std::string text;
        bool utf8;
        std::string expected;
    } cases[] = {
        {"quotes and backslash", "it's \"x\" a\\b", false, "it\\'s \\\"x\\\" a\\\\b"},
        {"line breaks", "a\r\nb\n", false, "a\\r\\nb\\n"},
        {"control bytes", std::string("\x01\t\x1F\0", 4), false, "\\x01\\x09\\x1F\\x00"},
        {"plain ASCII", "abc 123 <>/", false, "abc 123 <>/"},
        // 0xD5 0x5C is one GBK character; its second byte is no backslash.
        {"GBK second byte 0x5C", "\xD5\x5C'", false, "\xD5\x5C\\'"},
        {"GBK text", "\xCF\xC2\xD4\xD8", false, "\xCF\xC2\xD4\xD8"},
        // A lead byte without a second byte never stays raw in front of an escape or the
        // closing quote, where a GBK reader would pair them.
        {"malformed GBK before a quote", "\x81'", false, "\\uFFFD\\'"},
        {"lone lead byte at the end", "a\xB0", false, "a\\uFFFD"},
        {"bytes 0x80 and 0xFF alone", "\x80\xFF", false, "\x80\xFF"},
        // UTF-8 "中" then an apostrophe: the bytes from 0x80 up never hide an ASCII one.
        {"UTF-8 then apostrophe", "\xE4\xB8\xAD'", true, "\xE4\xB8\xAD\\'"},
        {"UTF-8 byte 0x5C after a high byte", "\xC3\\", true, "\xC3\\\\"},
        {"GBK-looking pair read as UTF-8", "\xD5\x5C", true, "\xD5\\\\"},
        {"empty", "", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeJsString(c.text, c.utf8), c.expected) << c.what;
}

}  // namespace
