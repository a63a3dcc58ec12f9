// The links of one scheme in an HTML text, as the browser control offers them. Portable.
#pragma once
#include <string>
#include <vector>

struct PageLink {
    std::string address;  // the href value, entities decoded
    std::string text;     // the anchor's text: tags left out, entities decoded, blanks joined; may be empty

    bool operator==(const PageLink&) const = default;
};

// The links whose href value begins with the scheme (compared without letter case), in
// document order, each address once (with the text of its first anchor), at most `limit` of
// them. Entities &amp; &lt; &gt; &quot; &#39; &nbsp; and numeric ones are decoded; comments
// and the contents of script and style elements are not looked into.
std::vector<PageLink> FindSchemeLinks(const std::string& html, const std::string& scheme, size_t limit);

// The text of a link as a button shows it: its own text, or its address when it has none.
std::string LinkCaption(const PageLink& link);
