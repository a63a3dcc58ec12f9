// The links of one scheme in an HTML text, as the browser control offers them. Portable.
#pragma once
#include <string>
#include <vector>

// The href values (entities &amp; &lt; &gt; &quot; &#39; decoded) that begin with the scheme,
// compared without letter case, in document order, each once, at most `limit` of them.
std::vector<std::string> FindSchemeLinks(const std::string& html, const std::string& scheme, size_t limit);
