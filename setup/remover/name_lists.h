// Lists of the names in a folder, and ordering them.
#pragma once
#include <string>
#include <vector>

using TextList = std::vector<std::string>;

// Subfolders of folder ("." and ".." left out); with full paths folder + "\" + name.
int ListSubfolders(const std::string& folder, TextList& list, bool full_paths = false, bool sorted = false);
// Files (not folders) of folder matching pattern, messages pumped after each; when
// recursive, those of every subfolder are appended too.
int ListFiles(const std::string& folder, const std::string& pattern, TextList& list, bool full_paths = false,
              bool sorted = false, bool recursive = false);
// Ascending by text (by upper-cased text when case is ignored), each text inserted where a
// binary search puts it; reversed at the end when asked.
void SortTexts(TextList& list, bool reverse = false, bool ignore_case = false);
void ReverseTexts(TextList& list);
