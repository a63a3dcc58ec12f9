/*
 * Checks three text helpers. Utf8ToGbk converts UTF-8 to GBK and stops at the first NUL.
 * TextByteLength counts the bytes before that NUL. GetBytesPointer gives null for an empty buffer.
 */
#include "text_convert.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8ToGbk, ConvertsAndStopsAtNul) {
    EXPECT_EQ(Utf8ToGbk(Bytes{}), "");
    EXPECT_EQ(Utf8ToGbk(std::string("\xE4\xB8\x8B\xE8\xBD\xBD")), "\xCF\xC2\xD4\xD8");  // 下载
    EXPECT_EQ(Utf8ToGbk(std::string("ab")), "ab");
    EXPECT_EQ(Utf8ToGbk(std::string("a\0b", 3)), "a");
    // Thai U+0E01 has no GBK form: the default character stands in.
    EXPECT_EQ(Utf8ToGbk(std::string("x\xE0\xB8\x81y")), "x?y");
}

TEST(TextByteLength, CountsBytesBeforeTheNul) {
    EXPECT_EQ(TextByteLength("下载"), 4);
    EXPECT_EQ(TextByteLength(std::string("ab\0cd", 5)), 2);
    EXPECT_EQ(TextByteLength(""), 0);
    // An empty Bytes has no first byte, so no pointer; a one-byte buffer points at its byte, 7.
    EXPECT_EQ(GetBytesPointer(Bytes{}), nullptr);
    const Bytes one{7};
    EXPECT_EQ(*GetBytesPointer(one), 7);
}

}  // namespace
