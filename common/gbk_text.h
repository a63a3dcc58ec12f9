// Byte-level helpers for GBK (code page 936) texts. Portable.
#pragma once
#include <string>

// A lead byte of a GBK double-byte character; the byte after it is part of the same character.
bool IsGbkLeadByte(unsigned char byte);
// ASCII letters lowered; double-byte characters left whole (their second byte may look like a letter).
std::string AsciiLower(const std::string& text);
// The path up to and including its last "\" found character by character; empty when none.
std::string FolderOfPath(const std::string& path);
// The path with a "\" appended when its last character is not one (a double-byte character
// whose second byte is 0x5C does not count); the empty text stays empty.
std::string WithTrailingBackslash(const std::string& path);
