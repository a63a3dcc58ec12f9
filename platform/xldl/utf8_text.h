// The engine keeps addresses and cookies in UTF-8 and names files in UTF-16.
#pragma once
#include <string>

std::string Utf8Of(const std::wstring& text);
std::wstring WideOfUtf8(const std::string& text);
