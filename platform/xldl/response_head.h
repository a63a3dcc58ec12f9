// What the engine reads from a response's head, line by line as the lines arrive.
// Portable: the lines come from the network.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct ResponseHead {
    int status = 0;
    int64_t content_length = -1;  // -1: not announced
    int64_t range_first = -1;     // Content-Range: the first byte of the part; -1: none
    int64_t range_total = -1;     // Content-Range: the whole file's length; -1: none or "*"
    std::string etag;
    std::string last_modified;
};

// Reads one header line (its CR LF may be there). A status line starts a new head:
// every followed redirect brings a head of its own.
void ReadHeaderLine(ResponseHead& head, std::string_view line);
