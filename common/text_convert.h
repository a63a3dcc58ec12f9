// Text lengths and the UTF-8 to GBK conversion of page payloads and service replies.
#pragma once
#include <string>

#include "bytes.h"

// Bytes before the terminating NUL (a Chinese character counts 2).
int TextByteLength(const std::string& text);
const char* GetTextPointer(const std::string& text);
// Null for an absent (empty) byte array.
const unsigned char* GetBytesPointer(const Bytes& bytes);
// UTF-8 bytes as GBK text; characters GBK lacks become "?", a NUL ends the text.
std::string Utf8ToGbk(const Bytes& bytes);
std::string Utf8ToGbk(const std::string& bytes);
