/*
 * Checks ParseHttpRequestHead, which reads a request line and header block from a buffer under a
 * byte bound. It returns kComplete once the blank line is seen, filling method, target,
 * Content-Length and the head length. It returns kIncomplete while that line is still missing, and
 * kBad for malformed or oversized heads. Fields are compared only for complete heads.
 */
#include "http_request_head.h"

#include <gtest/gtest.h>

namespace {

// One buffer and its expected outcome; method, target and content_length matter only when the
// result is kComplete.
struct HeadCase {
    const char* buffer;
    HeadParse result;
    const char* method;
    const char* target;
    long long content_length;
};

TEST(ParseHttpRequestHead, ReadsRequestLineAndBodyLength) {
    // Only HTTP/1.0 and HTTP/1.1 are accepted, with exactly one space between the request-line
    // parts and a non-empty method. Every header needs a colon and a non-empty name, and header
    // names ignore letter case. Content-Length is trimmed and must be a non-negative decimal small
    // enough to hold, so sixteen nines are refused. Transfer-Encoding chunked is refused, while
    // identity passes.
    const HeadCase cases[] = {
        {"GET /a/b HTTP/1.1\r\nHost: x\r\n\r\n", HeadParse::kComplete, "GET", "/a/b", 0},
        {"GET / HTTP/1.0\r\n\r\n", HeadParse::kComplete, "GET", "/", 0},
        {"POST /p?q=1 HTTP/1.1\r\ncontent-LENGTH:  12 \r\n\r\nbody", HeadParse::kComplete, "POST", "/p?q=1", 12},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n", HeadParse::kComplete, "POST", "/", 0},
        {"GET /a HTTP/1.1\r\nHost: x\r\n", HeadParse::kIncomplete, "", "", 0},
        {"", HeadParse::kIncomplete, "", "", 0},
        {"GET /a HTTP/2\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"GET  /a HTTP/1.1\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"GET /a b HTTP/1.1\r\n\r\n", HeadParse::kBad, "", "", 0},
        {" /a HTTP/1.1\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"GET /a HTTP/1.1\r\nno colon\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"GET /a HTTP/1.1\r\n: v\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"POST / HTTP/1.1\r\nContent-Length: 9999999999999999\r\n\r\n", HeadParse::kBad, "", "", 0},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadParse::kBad, "", "", 0},
    };
    for (const auto& c : cases) {
        HttpRequestHead head;
        EXPECT_EQ(ParseHttpRequestHead(c.buffer, 1024, &head), c.result) << c.buffer;
        if (c.result != HeadParse::kComplete) continue;
        EXPECT_EQ(head.method, c.method);
        EXPECT_EQ(head.target, c.target);
        EXPECT_EQ(head.content_length, c.content_length);
        // head_length must point just past the blank line. With a body, the four bytes there are
        // "body"; otherwise substr at the end of the buffer yields an empty string.
        EXPECT_EQ(std::string(c.buffer).substr(head.head_length, 4), std::string(c.buffer).find("body") !=
                  std::string::npos ? "body" : "");
    }
}

TEST(ParseHttpRequestHead, RefusesAHeadLongerThanTheBound) {
    HttpRequestHead head;
    // The line is 16 + 3 + 100 + 2 = 121 bytes. With bound 64 it is refused even before its blank
    // line arrives, so an overlong head fails early rather than waiting. With bound 256 the full
    // 123-byte head completes.
    const std::string line = "GET / HTTP/1.1\r\nX: " + std::string(100, 'a') + "\r\n";
    EXPECT_EQ(ParseHttpRequestHead(line, 64, &head), HeadParse::kBad);
    EXPECT_EQ(ParseHttpRequestHead(line + "\r\n", 64, &head), HeadParse::kBad);
    EXPECT_EQ(ParseHttpRequestHead(line + "\r\n", 256, &head), HeadParse::kComplete);
}

}  // namespace
