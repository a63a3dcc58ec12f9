/*
 * Checks whether a buffer holds a complete HTTP/1.x request head within a size limit, and if so
 * fills HttpRequestHead from it. ParseHttpRequestHead finds the blank line and validates the
 * request line through ParseRequestLine. It then walks each header line, reading Content-Length
 * through ParseContentLength and refusing any Transfer-Encoding other than identity.
 */
#include "http_request_head.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ParseRequestLine(const std::string& line, HttpRequestHead* head) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    // first == 0 rejects a leading space, and second == first + 1 rejects an empty target. For
    // example, "GET /a HTTP/1.1" splits at 3 and 6.
    if (first == 0 || second == std::string::npos || second == first + 1) return false;
    if (line.find(' ', second + 1) != std::string::npos) return false;
    // The version must be "HTTP/1." plus exactly one character, so the line is second + 1 + 8
    // bytes long.
    if (line.compare(second + 1, 7, "HTTP/1.") != 0 || line.size() != second + 9) return false;
    head->method = line.substr(0, first);
    head->target = line.substr(first + 1, second - first - 1);
    return true;
}

bool ParseContentLength(const std::string& value, long long* length) {
    // At most 15 digits keeps the value below 10^15, far inside long long. Allowing digits only
    // means no sign, so negatives fail.
    if (value.empty() || value.size() > 15) return false;
    for (char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    *length = std::strtoll(value.c_str(), nullptr, 10);
    return true;
}

}  // namespace

HeadParse ParseHttpRequestHead(const std::string& buffer, size_t max_head, HttpRequestHead* head) {
    const size_t end = buffer.find("\r\n\r\n");
    // Without the blank line, the head may still be arriving; it is bad only once the buffer
    // already exceeds max_head.
    if (end == std::string::npos) return buffer.size() > max_head ? HeadParse::kBad : HeadParse::kIncomplete;
    if (end + 4 > max_head) return HeadParse::kBad;
    *head = HttpRequestHead{};
    head->head_length = end + 4;
    // This CR LF always exists because end was found. The last header's line_end equals end, which
    // ends the loop.
    size_t line_end = buffer.find("\r\n");
    if (!ParseRequestLine(buffer.substr(0, line_end), head)) return HeadParse::kBad;
    while (line_end < end) {
        const size_t start = line_end + 2;
        line_end = buffer.find("\r\n", start);
        const std::string line = buffer.substr(start, line_end - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return HeadParse::kBad;
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        // A repeated Content-Length overwrites the earlier value.
        if (name == "content-length" && !ParseContentLength(value, &head->content_length)) return HeadParse::kBad;
        // Refusing other encodings means the body length can only come from Content-Length.
        if (name == "transfer-encoding" && Lower(value) != "identity") return HeadParse::kBad;
    }
    return HeadParse::kComplete;
}
