/*
 * Checks FindSchemeLinks and LinkCaption. FindSchemeLinks scans HTML for anchor href values that
 * start with a given scheme prefix and returns PageLink pairs of address and anchor text.
 * LinkCaption picks the text to show for one such link. The table cases pin down attribute
 * parsing: quoting styles, letter case, entity decoding, and skipping comments and script bodies.
 * The other tests cover the result limit, how an anchor's own text is gathered, and that a
 * repeated address keeps the text of its first anchor.
 */
#include "html_links.h"

#include <gtest/gtest.h>

namespace {

using Addresses = std::vector<std::string>;

// Keeps only each link's address, in result order, so the address table does not have to spell out
// anchor text.
Addresses AddressesOf(const std::vector<PageLink>& links) {
    Addresses addresses;
    for (const PageLink& link : links) addresses.push_back(link.address);
    return addresses;
}

struct LinkCase {
    const char* html;
    Addresses expected;
};

TEST(FindSchemeLinks, TakesHrefValuesOfTheSchemeInDocumentOrder) {
    // Quoting may be double, single or absent, and spaces may sit around "=". Matching the
    // attribute name and the prefix ignores letter case, but the address keeps its own case.
    // Entities in the value are decoded. A repeated address is listed once. An unclosed quote runs
    // to the end of the input. A value with only one slash after the colon does not match the
    // prefix, so it gives nothing.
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
        {"<p>href=\"velmora://a/1\"</p>", {}},                 // text, not an attribute
        {"<a href=\"velmora://a/1", {"velmora://a/1"}},        // quote never closed
        {"<a href=", {}},
        {"<a href", {}},
        {"<a href=\"velmora:/\">", {}},
        {"<a title=\"a > b\" href=\"velmora://a/1\">", {"velmora://a/1"}},  // ">" inside a quoted value
        {"<!-- <a href=\"velmora://a/1\"> --><a href=\"velmora://a/2\">", {"velmora://a/2"}},
        {"<script>if (a<b) x = '<a href=\"velmora://a/1\">';</script><a href=\"velmora://a/2\">",
         {"velmora://a/2"}},
    };
    // The limit of 64 is above every case's link count, so no case here is cut short by it.
    for (const auto& c : cases) EXPECT_EQ(AddressesOf(FindSchemeLinks(c.html, "velmora://", 64)), c.expected) << c.html;
}

TEST(FindSchemeLinks, StopsAtTheLimit) {
    std::string html;
    // Builds ten anchors whose addresses end in 0 to 9 and whose texts are the same digit.
    for (int i = 0; i < 10; ++i) html += "<a href=\"velmora://q/" + std::to_string(i) + "\">" + std::to_string(i) + "</a>";
    const std::vector<PageLink> links = FindSchemeLinks(html, "velmora://", 3);
    // With a limit of 3, the first three anchors in document order are kept, each with its own
    // text.
    EXPECT_EQ(links, (std::vector<PageLink>{{"velmora://q/0", "0"}, {"velmora://q/1", "1"}, {"velmora://q/2", "2"}}));
}

struct TextCase {
    const char* html;
    const char* text;
};

TEST(FindSchemeLinks, TakesTheAnchorsOwnText) {
    // Runs of whitespace collapse to one space and are trimmed, and nested tags are dropped. Named
    // and numeric entities are decoded, with numeric ones written as UTF-8, while zero, surrogate
    // and out-of-range numbers and unknown names stay literal. A non-anchor tag such as link still
    // yields its address but gets empty text.
    const TextCase cases[] = {
        {"<a href=\"velmora://a/1\">下载 示例.txt (2.0 MB)</a>", "下载 示例.txt (2.0 MB)"},
        {"<a href=\"velmora://a/1\">\n  Big   Buck\tBunny \n</a>", "Big Buck Bunny"},  // blanks joined
        {"<a href=\"velmora://a/1\"><b>Play</b> <i>it</i></a>", "Play it"},           // tags left out
        {"<a href=\"velmora://a/1\">Tom &amp; Jerry&nbsp;&lt;1&gt; &quot;x&quot; &#39;y&#39;</a>",
         "Tom & Jerry <1> \"x\" 'y'"},
        {"<a href=\"velmora://a/1\">&#20013;&#x6587; &#65;</a>", "\xE4\xB8\xAD\xE6\x96\x87 A"},  // numeric, as UTF-8
        {"<a href=\"velmora://a/1\">&#0; &#xD800; &#99999999; &bogus; &</a>", "&#0; &#xD800; &#99999999; &bogus; &"},
        {"<a href=\"velmora://a/1\"></a>", ""},
        {"<a href=\"velmora://a/1\">   </a>", ""},
        {"<a href=\"velmora://a/1\"><img src=\"x.png\"></a>", ""},
        {"<A HREF=\"velmora://a/1\">up</A>", "up"},
        {"<a href=\"velmora://a/1\">one<a href=\"velmora://a/2\">two</a>", "one"},  // the next anchor ends it
        {"<a href=\"velmora://a/1\">to the end", "to the end"},
        {"<link href=\"velmora://a/1\">not an anchor</link>", ""},
    };
    for (const auto& c : cases) {
        const std::vector<PageLink> links = FindSchemeLinks(c.html, "velmora://", 64);
        // An ASSERT ends the whole test, not just this case, so links[0] is never read from an
        // empty result.
        ASSERT_FALSE(links.empty()) << c.html;
        EXPECT_EQ(links[0].text, c.text) << c.html;
    }
}

TEST(FindSchemeLinks, KeepsTheFirstAnchorsTextOfAnAddress) {
    const std::vector<PageLink> links = FindSchemeLinks(
        "<a href=\"velmora://a/1\">first</a><a href=\"velmora://a/2\">other</a><a href=\"velmora://a/1\">again</a>",
        "velmora://", 64);
    // Address a/1 occurs first and third; one entry remains, at its first-seen position, with the
    // first anchor's text "first".
    EXPECT_EQ(links, (std::vector<PageLink>{{"velmora://a/1", "first"}, {"velmora://a/2", "other"}}));
}

TEST(LinkCaption, IsTheTextOrElseTheAddress) {
    EXPECT_EQ(LinkCaption({"velmora://a/1", "Play"}), "Play");
    // Empty text falls back to the address itself.
    EXPECT_EQ(LinkCaption({"velmora://a/1", ""}), "velmora://a/1");
}

}  // namespace
