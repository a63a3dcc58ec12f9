/*
 * Splits an entry name into its parts and rejects the whole name as soon as one part fails
 * IsSafePart.
 */
#include "entry_name.h"

namespace {

bool IsRejectedCharacter(char16_t c) {
    return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

bool IsSafePart(const std::u16string& part) {
    if (part.empty() || part == u"." || part == u"..") return false;
    for (char16_t c : part)
        if (IsRejectedCharacter(c)) return false;
    // Windows drops a trailing blank or dot, so "a." would land on "a".
    return part.back() != u' ' && part.back() != u'.';
}

}  // namespace

bool SplitEntryName(const std::u16string& name, std::vector<std::u16string>* parts) {
    parts->clear();
    if (name.empty() || name[0] == u'/' || name[0] == u'\\') return false;
    std::u16string part;
    // The end of the name counts as a separator, so the last part is checked too. "a/" and "a//b"
    // yield an empty part and fail, while "dir\a.txt" gives "dir" and "a.txt".
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == u'/' || name[i] == u'\\') {
            if (!IsSafePart(part)) return false;
            parts->push_back(part);
            part.clear();
        } else {
            part += name[i];
        }
    }
    return true;
}
