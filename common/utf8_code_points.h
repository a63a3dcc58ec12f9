// Code points and their UTF-8 bytes. Portable.
#pragma once
#include <cstddef>
#include <string>

// The UTF-8 bytes of a code point up to U+10FFFF appended, a surrogate's too: a caller that
// may meet one decides what it stands for.
void AppendUtf8(char32_t code, std::string* out);
// The character of the UTF-8 text at `at` (not ASCII) and its byte count. Only the shortest
// form of a character counts, and no surrogate; any other byte is one U+FFFD, of one byte.
char32_t Utf8CharacterAt(const std::string& text, size_t at, size_t* length);
