// GBK (code page 936) texts to UTF-8 and back, where a library works on Unicode text.
// Portable interface; one implementation per platform. Zero bytes are kept.
#pragma once
#include <cstddef>
#include <string>

// Bytes that form no GBK character become a replacement character.
std::string GbkToUtf8(const std::string& gbk);
// Characters that GBK cannot hold become "?" (one per character).
std::string Utf8ToGbkReplacing(const std::string& utf8);
// The Unicode character that one GBK character stands for: a lead byte with its second
// byte, or a single byte. U+FFFD when the bytes are no character of the code page.
char32_t DecodeGbkCharacter(const char* bytes, size_t length);
