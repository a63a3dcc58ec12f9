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
        {"plain ASCII", "abc 123 <>/\x7F", false, "abc 123 <>/\x7F"},
        {"empty", "", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeJsString(c.text, c.utf8), c.expected) << c.what;
}

// Every other character leaves as \uXXXX, so no reader of the script, whichever encoding
// it takes the bytes in, can pair a byte of a character with an escape or a quote.
TEST(EscapeJsString, WritesEveryOtherCharacterAsAUnicodeEscape) {
    const struct {
        const char* what;
        std::string text;
        bool utf8;
        std::string expected;
    } cases[] = {
        {"GBK text", "\xCF\xC2\xD4\xD8", false, "\\u4E0B\\u8F7D"},  // 下载
        // 0xD5 0x5C is one GBK character; its second byte is no backslash.
        {"GBK second byte 0x5C", "\xD5\x5C'", false, "\\u8AA0\\'"},
        {"GBK 81 5C 27", "\x81\x5C'", false, "\\u4E57\\'"},
        {"GBK byte 0x80", "\x80", false, "\\u20AC"},
        // A lead byte without a second byte is no character; what follows is read afresh.
        {"GBK E4 27", "\xE4'", false, "\\uFFFD\\'"},
        {"lone lead byte at the end", "a\xB0", false, "a\\uFFFD"},
        {"UTF-8 text", "\xE4\xB8\xAD\xE6\x96\x87", true, "\\u4E2D\\u6587"},  // 中文
        {"UTF-8 then apostrophe", "\xE4\xB8\xAD'", true, "\\u4E2D\\'"},
        {"UTF-8 E4 27", "\xE4'", true, "\\uFFFD\\'"},
        {"UTF-8 81 5C 27", "\x81\\'", true, "\\uFFFD\\\\\\'"},
        {"UTF-8 four bytes", "\xF0\x9F\x98\x80", true, "\\uD83D\\uDE00"},
        {"UTF-8 highest character", "\xF4\x8F\xBF\xBF", true, "\\uDBFF\\uDFFF"},
        {"UTF-8 cut short", "\xE4\xB8", true, "\\uFFFD\\uFFFD"},
        {"UTF-8 overlong slash", "\xC0\xAF", true, "\\uFFFD\\uFFFD"},
        {"UTF-8 overlong three bytes", "\xE0\x80\xAF", true, "\\uFFFD\\uFFFD\\uFFFD"},
        {"UTF-8 surrogate", "\xED\xA0\x80", true, "\\uFFFD\\uFFFD\\uFFFD"},
        {"UTF-8 beyond U+10FFFF", "\xF4\x90\x80\x80", true, "\\uFFFD\\uFFFD\\uFFFD\\uFFFD"},
        {"UTF-8 bytes F8 and FF", "\xF8\xFF", true, "\\uFFFD\\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeJsString(c.text, c.utf8), c.expected) << c.what;
}

}  // namespace
