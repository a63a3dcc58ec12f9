/*
 * Covers the text helpers used around HTTP requests: splitting and normalising header lines,
 * adding default headers and building the request field list. It also covers Base64 encoding and
 * cookie parsing and merging. Headers travel as one string with lines joined by CRLF, and cookies
 * as items joined by "; ". Each helper takes and returns such strings. MergeCookies also writes
 * its result back into its first argument.
 */
#include <gtest/gtest.h>

#include "base64_text.h"
#include "cookie_text.h"
#include "header_text.h"

namespace {

TEST(HeaderText, NamesAndValuesAreTrimmedAroundTheFirstColon) {
    // Only the first colon splits, so a value may keep later colons, as the URL does. Both parts
    // are trimmed.
    EXPECT_EQ(HeaderLineName(" Referer : http://a/b "), "Referer");
    EXPECT_EQ(HeaderLineValue(" Referer : http://a/b "), "http://a/b");
    EXPECT_EQ(HeaderLineName("no colon"), "");
    EXPECT_EQ(HeaderLineValue("no colon"), "");
    EXPECT_EQ(CapitalizeFirstLetter("abc"), "Abc");
    // A leading non-letter is left as it is.
    EXPECT_EQ(CapitalizeFirstLetter("1abc"), "1abc");
    EXPECT_EQ(CapitalizeFirstLetter(""), "");
}

TEST(HeaderText, NormalizeCapitalisesEachDashPartAndDropsLinesWithoutColon) {
    // Every dash-separated part of a name gets a capital first letter, and the value after the
    // colon is never touched. Empty lines and lines without a colon are dropped, and the remaining
    // lines are rejoined with CRLF.
    const struct {
        const char* headers;
        const char* expected;
    } cases[] = {
        {"User-agent:x", "User-Agent:x"},
        {"x-time:1", "X-Time:1"},
        {"\r\naccept: */*\r\nnot a header\r\nx-a-b-c: v:w", "Accept: */*\r\nX-A-B-C: v:w"},
        {"content-type : a-b", "Content-Type : a-b"},  // the name is not trimmed, the value untouched
        {"-x-:1", "-X-:1"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeHeaderNames(c.headers), c.expected) << c.headers;
}

TEST(HeaderText, DefaultsAreAddedWhenMissingInAnyLetterCase) {
    const std::string url = "http://127.0.0.1/p";
    // Missing defaults are appended, each after CRLF, in a fixed order: Accept, then Referer set
    // to the URL, then Accept-Language. Content-Type comes last when the third argument is true,
    // and User-Agent when it is false. An empty input therefore gives output that starts with
    // CRLF.
    EXPECT_EQ(AddDefaultHeaders("User-agent:abc\r\nx-time:1234567890", url, true),
              "User-agent:abc\r\nx-time:1234567890\r\nAccept: */*\r\nReferer: " + url +
                  "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");
    EXPECT_EQ(AddDefaultHeaders("", url, false),
              "\r\nAccept: */*\r\nReferer: " + url +
                  "\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    const std::string all = "ACCEPT:a\r\nreferer:b\r\naccept-language:c\r\nuser-agent:d\r\ncontent-type:e";
    // Each default is present in some letter case, so the text comes back unchanged.
    EXPECT_EQ(AddDefaultHeaders(all, url, true), all);
}

TEST(HeaderText, RequestFieldsSkipEmptyNamesAndKeepAliveOnlyAmongSeveralLines) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(RequestHeaderFields("Connection: keep-alive"), (Fields{{"Connection", "keep-alive"}}));
    // Blank lines and a line with an empty name are skipped. Among several lines, "Connection:
    // keep-alive" in lower case is dropped while "Keep-Alive" stays; as the only line, it is kept.
    EXPECT_EQ(RequestHeaderFields("A: 1\r\n\r\nConnection: keep-alive\r\nConnection: Keep-Alive\r\n: x\r\nB:2"),
              (Fields{{"A", "1"}, {"Connection", "Keep-Alive"}, {"B", "2"}}));
    EXPECT_TRUE(RequestHeaderFields("").empty());
    EXPECT_TRUE(RequestHeaderFields("no colon").empty());
}

TEST(Base64Encode, MatchesTheRfc4648Vectors) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"user:pass", "dXNlcjpwYXNz"}};
    // One leftover byte gives two "=" of padding and two leftover bytes give one, as in the
    // standard vectors.
    for (const auto& c : cases) EXPECT_EQ(Base64Encode(BytesOf(c.in)), c.out) << c.in;
    // Zero and bytes at or above 0x80 are encoded like any other byte.
    EXPECT_EQ(Base64Encode({0xFF, 0xFE, 0x00}), "//4A");
}

TEST(CookieText, GetCookieValueFindsTheKeyExactlyWithSpacesRemoved) {
    const struct {
        const char* cookies;
        const char* key;
        const char* expected;
    } cases[] = {
        {"a=1; user_id = 42; b=2", "user_id", "42"},
        {"a=1; b=2", "user_id", ""},
        {"User_id=1; user_id=2", "user_id", "2"},
        {"t=a=b", "t", "a"},
        {"flag; x=1", "flag", ""},
        {"", "a", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetCookieValue(c.cookies, c.key), c.expected) << c.cookies;
}

TEST(CookieText, ItemNamesAndLabels) {
    // The name is the trimmed part before "=", or the whole trimmed item when there is no "=".
    EXPECT_EQ(CookieItemName(" sid =9"), "sid");
    EXPECT_EQ(CookieItemName(" k "), "k");
    EXPECT_TRUE(HasCookieItem({"a=1", "sid=2"}, "sid"));
    // HasCookieItem compares names case-sensitively.
    EXPECT_FALSE(HasCookieItem({"a=1", "Sid=2"}, "sid"));
    // The "Cookie:" label is removed in any letter case, and the space after it stays.
    EXPECT_EQ(RemoveCookieLabels("Cookie: a=1"), " a=1");
    EXPECT_EQ(RemoveCookieLabels("cookie:a=1; COOKIE: b=2"), "a=1;  b=2");
    EXPECT_EQ(RemoveCookieLabels("a=1"), "a=1");
}

TEST(CookieText, ResponseCookiesTakeOnlyExactSetCookieLinesWithoutAttributes) {
    const std::string headers =
        "HTTP/1.1 200 OK\r\nSet-Cookie: sid=9; path=/\r\nSet-Cookie: t=deleted\r\nset-cookie: low=1\r\n"
        "SET-COOKIE: up=1\r\nSet-Cookie: k\r\nSet-Cookie:nospace=1\r\nContent-Length: 0\r\n\r\n";
    // Only lines starting exactly "Set-Cookie: ", with that case and one space, count. Each keeps
    // the part before its first ";", and items are joined by "; ". Items valued "deleted" are kept
    // here.
    EXPECT_EQ(ResponseCookies(headers), "sid=9; t=deleted; k");
    EXPECT_EQ(ResponseCookies(""), "");
}

TEST(CookieText, MergeKeepsNewItemsFirstAndDropsDeletedAndDuplicates) {
    const struct {
        const char* old_cookies;
        const char* new_cookies;
        const char* expected;
    } cases[] = {
        {"sid=1; u=2", "sid=9; t=deleted", "sid=9; u=2"},
        {"sid=1; u=2", "sid=9; t=deleted; k", "sid=9; k; u=2"},
        {"  a=1;  ", "", "a=1"},
        {"a=1; a=2", "b=1; b=1", "b=1; a=1"},
        {"a=1; b=deleted", "c=3;", "c=3; a=1"},
        {"", "", ""},
        {"x=deleted", "", ""},
    };
    for (const auto& c : cases) {
        std::string old_cookies = c.old_cookies;
        EXPECT_EQ(MergeCookies(old_cookies, c.new_cookies), c.expected) << c.old_cookies << " + " << c.new_cookies;
        // The merged text has also been stored into old_cookies.
        EXPECT_EQ(old_cookies, c.expected);
    }
}

}  // namespace
