#include "html_links.h"

#include <gtest/gtest.h>

namespace {

using Links = std::vector<std::string>;

struct LinkCase {
    const char* html;
    Links expected;
};

TEST(FindSchemeLinks, TakesHrefValuesOfTheSchemeInDocumentOrder) {
    const LinkCase cases[] = {
        {"", {}},
        {"<a href=\"velmora://download/41\">x</a>", {"velmora://download/41"}},
        {"<a href='velmora://play/42'>", {"velmora://play/42"}},
        {"<a href=velmora://batch_download/start>go</a>", {"velmora://batch_download/start"}},
        {"<a HREF = \"VELMORA://ajax/1||p||d||c\">", {"VELMORA://ajax/1||p||d||c"}},
        {"<a href=\"http://x/\"><a href=\"velmora://b/1\"><a href=\"velmora://a/2\">",
         {"velmora://b/1", "velmora://a/2"}},
        {"<a href=\"velmora://a/1\"><a href=\"velmora://a/1\">", {"velmora://a/1"}},
        {"<a href=\"velmora://a/x&amp;y&quot;&#39;&lt;&gt;\">", {"velmora://a/x&y\"'<>"}},
        {"<a data-href=\"velmora://a/1\">", {}},               // another attribute
        {"<p>href=\"velmora://a/1\"</p>", {}},                 // not preceded by a blank
        {"<a href=\"velmora://a/1", {"velmora://a/1"}},        // quote never closed
        {"<a href=", {}},
        {"<a href", {}},
        {"<a href=\"velmora:/\">", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FindSchemeLinks(c.html, "velmora://", 64), c.expected) << c.html;
}

TEST(FindSchemeLinks, StopsAtTheLimit) {
    std::string html;
    for (int i = 0; i < 10; ++i) html += " href=\"velmora://q/" + std::to_string(i) + "\"";
    const Links links = FindSchemeLinks(html, "velmora://", 3);
    EXPECT_EQ(links, (Links{"velmora://q/0", "velmora://q/1", "velmora://q/2"}));
}

}  // namespace
