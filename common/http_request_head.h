// The head of one HTTP/1.x request as a small server reads it from its connection. Portable.
#pragma once
#include <string>

struct HttpRequestHead {
    std::string method;
    std::string target;          // as sent: "/path?query", or an absolute address
    long long content_length = 0;
    size_t head_length = 0;      // bytes of the request line and headers, blank line included
};

enum class HeadParse { kIncomplete, kComplete, kBad };

// Reads the head at the start of `buffer`. kBad for a malformed request line, a header
// without ":", a chunked body, a negative or unreadable Content-Length, or a head longer
// than `max_head` bytes (complete or not).
HeadParse ParseHttpRequestHead(const std::string& buffer, size_t max_head, HttpRequestHead* head);
