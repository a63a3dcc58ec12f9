// Paths compared as the places Windows resolves them to, not as texts: "Z:\a\down\",
// "z:/a/down" and "Z:\a\b\..\down" name one folder.
#pragma once
#include <string>

// The full path GetFullPathNameW gives (relative paths, "." and ".." parts resolved), or
// an empty text where it gives none.
std::wstring FullPathOf(const std::wstring& path);
// The full path (GetFullPathNameW: relative paths, "." and ".." parts resolved), with "\"
// for "/", in lower case and without trailing separators.
std::wstring ComparablePath(const std::wstring& path);
bool IsSamePath(const std::wstring& a, const std::wstring& b);
