/*
 * Lists the files and subfolders of a folder with the ANSI find functions, and orders text lists
 * by insertion. ListFiles recurses through ListSubfolders, appending into one list. It pumps
 * pending messages after each file and each subfolder, so a window keeps running through a long
 * scan.
 */
#include "name_lists.h"

#include <windows.h>

#include <algorithm>

#include "gbk_text.h"
#include "wait_pumping.h"

namespace {

// An empty folder becomes "\", so the patterns below search the root of the current drive.
std::string WithBackslash(const std::string& folder) { return folder.empty() ? "\\" : WithTrailingBackslash(folder); }

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsDots(const char* name) { return std::string(name) == "." || std::string(name) == ".."; }

}  // namespace

int ListSubfolders(const std::string& folder, TextList& list, bool full_paths, bool sorted) {
    list.clear();
    const std::string base = WithBackslash(folder);
    WIN32_FIND_DATAA found;
    // "*.*" matches every name, including names without an extension.
    HANDLE search = FindFirstFileA((base + "*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDots(found.cFileName))
                list.push_back(full_paths ? base + found.cFileName : found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (sorted) SortTexts(list);
    return static_cast<int>(list.size());
}

int ListFiles(const std::string& folder, const std::string& pattern, TextList& list, bool full_paths, bool sorted,
              bool recursive) {
    // Recursive calls append to the caller's list, so a top-level recursive call also keeps
    // whatever the list held before.
    if (!recursive) list.clear();
    const std::string base = WithBackslash(folder);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((base + pattern).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                list.push_back(full_paths ? base + found.cFileName : found.cFileName);
                ProcessPendingMessages();
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Each level sorts the whole list gathered so far, and the last level to sort adds nothing
    // after it, so a sorted recursive listing ends up ordered as a whole.
    if (sorted) SortTexts(list);
    if (recursive) {
        TextList subfolders;
        // Subfolders are listed by bare name, so base + name gives the next folder to search.
        ListSubfolders(base, subfolders);
        for (const std::string& name : subfolders) {
            ListFiles(base + name, pattern, list, full_paths, sorted, true);
            ProcessPendingMessages();
        }
    }
    return static_cast<int>(list.size());
}

void SortTexts(TextList& list, bool reverse, bool ignore_case) {
    TextList ordered;
    ordered.reserve(list.size());
    for (const std::string& text : list) {
        // upper_bound puts a text after any equal ones already placed, so equal texts keep their
        // input order; with ignore_case, "b" then "B" stays in that order. Upper folds only ASCII
        // letters, and it copies both texts on every comparison.
        const auto at = std::upper_bound(ordered.begin(), ordered.end(), text,
                                         [ignore_case](const std::string& a, const std::string& b) {
                                             return ignore_case ? Upper(a) < Upper(b) : a < b;
                                         });
        ordered.insert(at, text);
    }
    list = std::move(ordered);
    // Reversing after the stable sort also reverses the order of equal texts.
    if (reverse) ReverseTexts(list);
}

void ReverseTexts(TextList& list) { std::reverse(list.begin(), list.end()); }
