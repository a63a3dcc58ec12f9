/*
 * Scans HTML once from left to right. It skips comments and the contents of script and style
 * elements, reads each tag with ReadTag, and collects the hrefs that begin with the scheme. While
 * an anchor with a kept href is open, its raw text accumulates until the next a tag (opening or
 * closing) or the end of input. That text is then entity-decoded and blank-joined into the link.
 * Entity decoding is shared by hrefs and anchor text.
 */
#include "html_links.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "utf8_code_points.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix) {
    // The size check uses a subtraction after the first test, so adding at + prefix.size() cannot
    // overflow. `at` may equal text.size(), and then only an empty prefix matches.
    if (at > text.size() || text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != Lower(prefix[i])) return false;
    }
    return true;
}

std::string LowerText(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

// A numeric reference "&#65;" or "&#x41;" at `at`: its length, with the character appended;
// 0 when there is none (a code that is no character stays as it was written).
size_t DecodeNumeric(const std::string& text, size_t at, std::string& out) {
    if (text.compare(at, 2, "&#") != 0) return 0;
    size_t i = at + 2;
    const bool hex = i < text.size() && Lower(text[i]) == 'x';
    if (hex) ++i;
    uint32_t code = 0;
    const size_t digits_at = i;
    // At most 8 digits are read, which keeps code within uint32_t. A ninth digit leaves i on a
    // byte that is not ";", so the reference stays as written.
    for (; i < text.size() && i - digits_at < 8; ++i) {
        const char c = Lower(text[i]);
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    // The reference needs at least one digit and a closing ";". For example, "&#65;" appends "A"
    // and returns 5, while "&#65" and "&#;" return 0.
    if (i == digits_at || i >= text.size() || text[i] != ';') return 0;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    AppendUtf8(code, &out);
    return i + 1 - at;
}

std::string DecodeEntities(const std::string& text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool replaced = false;
        // Named entities are tried first; "&#39;" is among them.
        for (const auto& [name, value] : kEntities) {
            const std::string entity = name;
            if (text.compare(i, entity.size(), entity) == 0) {
                out += value;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const size_t length = DecodeNumeric(text, i, out);
        if (length > 0) {
            i += length;
        } else {
            // An "&" that starts no known reference is copied on its own, and scanning resumes at
            // the next byte.
            out += text[i++];
        }
    }
    return out;
}

// Runs of blanks become one blank; none at either end.
std::string JoinBlanks(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (IsBlank(c)) {
            // A blank counts only once something has been written, so leading blanks vanish.
            // Trailing blanks vanish too, because the space is written only before a following
            // non-blank.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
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
        // An unclosed quote takes the rest of the text as the value. std::min keeps `at` at
        // html.size() in that case.
        if (end == std::string::npos) end = html.size();
        std::string value = html.substr(at + 1, end - at - 1);
        at = std::min(end + 1, html.size());
        return value;
    }
    end = at;
    while (end < html.size() && !IsBlank(html[end]) && html[end] != '>') ++end;
    std::string value = html.substr(at, end - at);
    at = end;
    return value;
}

struct Tag {
    std::string name;  // in lower case
    bool closing = false;
    bool has_href = false;
    std::string href;
};

// The tag whose "<" lies at `at`; `at` moves past its ">".
Tag ReadTag(const std::string& html, size_t& at) {
    Tag tag;
    // Steps over the "<"; a "/" right after it marks an end tag.
    ++at;
    if (at < html.size() && html[at] == '/') {
        tag.closing = true;
        ++at;
    }
    const size_t name_at = at;
    while (at < html.size() && !IsBlank(html[at]) && html[at] != '>' && html[at] != '/') ++at;
    tag.name = LowerText(html.substr(name_at, at - name_at));
    while (at < html.size() && html[at] != '>') {
        if (IsBlank(html[at]) || html[at] == '/') {
            ++at;
            continue;
        }
        const size_t attribute_at = at;
        while (at < html.size() && !IsBlank(html[at]) && html[at] != '>' && html[at] != '=') ++at;
        const std::string attribute = LowerText(html.substr(attribute_at, at - attribute_at));
        while (at < html.size() && IsBlank(html[at])) ++at;
        // An attribute without "=" has no value. The loop resumes at the byte that ended the
        // attribute, which may begin the next one.
        if (at >= html.size() || html[at] != '=') continue;
        ++at;
        std::string value = ReadAttributeValue(html, at);
        // Only the first href of a tag counts; later ones are read past and ignored.
        if (attribute == "href" && !tag.has_href) {
            tag.has_href = true;
            tag.href = DecodeEntities(value);
        }
    }
    // A tag without ">" consumes the rest of the input.
    if (at < html.size()) ++at;  // the ">"
    return tag;
}

// Past the end of the element whose contents are no markup (script, style), from `at`.
size_t SkipRawText(const std::string& html, size_t at, const std::string& name) {
    // Returns the index of the "</" itself, so the main loop then reads that end tag with ReadTag.
    // With no end tag, the rest of the text is treated as raw.
    for (size_t end = html.find("</", at); end != std::string::npos; end = html.find("</", end + 2)) {
        if (StartsWithNoCase(html, end + 2, name)) return end;
    }
    return html.size();
}

}  // namespace

std::vector<PageLink> FindSchemeLinks(const std::string& html, const std::string& scheme, size_t limit) {
    std::vector<PageLink> links;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t open = kNone;  // the index of the link whose anchor is being read, if any
    std::string text;     // that anchor's raw text so far
    auto close_anchor = [&] {
        // The text is kept raw until the anchor closes, so entities and blanks are handled once
        // over the whole anchor, even across inner tags.
        if (open != kNone) links[open].text = JoinBlanks(DecodeEntities(text));
        open = kNone;
        text.clear();
    };
    size_t at = 0;
    while (at < html.size()) {
        if (html[at] != '<') {
            // Only bytes outside tags are kept, so inner markup such as <b> drops out of the
            // anchor text.
            if (open != kNone) text += html[at];
            ++at;
            continue;
        }
        if (html.compare(at, 4, "<!--") == 0) {
            const size_t end = html.find("-->", at + 4);
            at = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        const Tag tag = ReadTag(html, at);
        // This runs before the closing check, so both "</a>" and a following "<a" end the current
        // anchor. Other end tags leave it open.
        if (tag.name == "a") close_anchor();  // an anchor ends at its end tag or at the next anchor
        if (tag.closing) continue;
        if (tag.name == "script" || tag.name == "style") {
            at = SkipRawText(html, at, tag.name);
            continue;
        }
        // Any tag with a matching href counts, not only a. For example, a <link> tag adds a link
        // that never gets text.
        if (!tag.has_href || !StartsWithNoCase(tag.href, 0, scheme)) continue;
        const bool known = std::any_of(links.begin(), links.end(),
                                       [&tag](const PageLink& link) { return link.address == tag.href; });
        // A repeated address keeps its first anchor's text, since open stays unset for the repeat.
        if (known) continue;
        // The limit is checked only for a new address. With limit 3, the scan stops at the fourth
        // distinct address, and limit 0 yields no links.
        if (links.size() >= limit) break;
        links.push_back({tag.href, ""});
        if (tag.name == "a") open = links.size() - 1;
    }
    // Completes an anchor still open at the end of the input.
    close_anchor();
    return links;
}

std::string LinkCaption(const PageLink& link) { return link.text.empty() ? link.address : link.text; }
