#include "extract_command.h"

#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits on blanks outside quotation marks; the marks themselves are dropped. False when a
// quotation is left open.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (IsBlank(c) && !quoted) {
            if (in_word) words->push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) return false;
    if (in_word) words->push_back(word);
    return true;
}

// A drive path ("C:\...") or a network path ("\\server\..."): a relative path would land
// wherever the caller's working folder happens to be.
bool IsAbsolutePath(const std::string& path) {
    const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                       path[2] == '\\';
    const bool network = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || network;
}

}  // namespace

std::optional<ExtractCommand> ParseExtractCommand(const std::string& line) {
    std::vector<std::string> words;
    if (!SplitWords(line, &words)) return std::nullopt;
    if (words.size() != 6) return std::nullopt;
    if (words[0] != "x" || words[2] != "-hide" || words[3] != "-y" || words[5] != "*") return std::nullopt;
    if (!IsAbsolutePath(words[1]) || !IsAbsolutePath(words[4])) return std::nullopt;
    return ExtractCommand{words[1], words[4]};
}
