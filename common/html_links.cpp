#include "html_links.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != Lower(prefix[i])) return false;
    }
    return true;
}

std::string DecodeEntities(const std::string& text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [name, value] : kEntities) {
            const std::string entity = name;
            if (text.compare(i, entity.size(), entity) == 0) {
                out += value;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// The attribute value starting at `at` (just after "="), quoted or bare; `at` moves past it.
std::string ReadAttributeValue(const std::string& html, size_t& at) {
    while (at < html.size() && IsBlank(html[at])) ++at;
    if (at >= html.size()) return "";
    const char quote = html[at];
    size_t end;
    if (quote == '"' || quote == '\'') {
        end = html.find(quote, at + 1);
        if (end == std::string::npos) end = html.size();
        std::string value = html.substr(at + 1, end - at - 1);
        at = end + 1;
        return value;
    }
    end = at;
    while (end < html.size() && !IsBlank(html[end]) && html[end] != '>') ++end;
    std::string value = html.substr(at, end - at);
    at = end;
    return value;
}

}  // namespace

std::vector<std::string> FindSchemeLinks(const std::string& html, const std::string& scheme, size_t limit) {
    std::vector<std::string> links;
    size_t at = 0;
    while (links.size() < limit && at < html.size()) {
        // An attribute named href: preceded by a blank, followed by optional blanks and "=".
        if (!(StartsWithNoCase(html, at, "href") && at > 0 && IsBlank(html[at - 1]))) {
            ++at;
            continue;
        }
        size_t after = at + 4;
        while (after < html.size() && IsBlank(html[after])) ++after;
        if (after >= html.size() || html[after] != '=') {
            at = after;
            continue;
        }
        ++after;
        std::string value = DecodeEntities(ReadAttributeValue(html, after));
        at = after;
        if (!StartsWithNoCase(value, 0, scheme)) continue;
        if (std::find(links.begin(), links.end(), value) == links.end()) links.push_back(std::move(value));
    }
    return links;
}
