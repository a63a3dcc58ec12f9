/*
 * Walks byte strings one GBK character at a time, so the second byte of a double-byte character is
 * never taken for an ASCII letter or a backslash. WithTrailingBackslash builds on FolderOfPath by
 * comparing lengths.
 */
#include "gbk_text.h"

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

std::string AsciiLower(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsGbkLeadByte(c) && i + 1 < out.size()) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string FolderOfPath(const std::string& path) {
    size_t end = 0;  // one past the last "\" seen
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsGbkLeadByte(c) && i + 1 < path.size()) {
            ++i;
        } else if (c == '\\') {
            end = i + 1;
        }
    }
    return path.substr(0, end);
}

std::string WithTrailingBackslash(const std::string& path) {
    // FolderOfPath keeps the whole path only when the path ends in a backslash. For example,
    // "C:\a\" keeps its length of 5, but "C:\a" shrinks to 3.
    if (path.empty() || FolderOfPath(path).size() == path.size()) return path;
    return path + "\\";
}
