// Texts across the browser view's edge: the program's GBK texts as zero-terminated UTF-16
// bytes, and UTF-16 texts back as GBK.
#pragma once
#include <string>

#include "bytes.h"

// The text with its terminating zero as UTF-16LE bytes (2 per unit, terminator included);
// empty bytes when the conversion fails. An empty text gives the terminator alone.
Bytes GbkToUtf16(const std::string& text, unsigned code_page = 936);
// The zero-terminated UTF-16 text as an 8-bit text without its terminator; empty for null
// or when the conversion fails.
std::string Utf16ToGbk(const wchar_t* text, unsigned code_page = 936);
// The bytes as a zero-terminated UTF-16 text for ewe.dll; empty bytes give an empty text.
const wchar_t* WidePointer(const Bytes& bytes);
