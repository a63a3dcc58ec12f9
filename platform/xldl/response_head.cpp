/*
 * Turns a response head, fed one line at a time, into a ResponseHead. A status line resets the
 * whole record, so each redirect's head starts again from the defaults. Every other line is split
 * at its first colon, its name is matched without regard to ASCII case, and only four names are
 * kept. Later lines overwrite earlier ones, so a repeated header keeps its last value.
 */
#include "response_head.h"

#include <charconv>

namespace {

// Strips spaces and tabs at the front, and also CR and LF at the back, so a line still carrying
// its CR LF yields a clean value.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds ASCII case only, so "Content-Length" matches "content-length"; all other bytes must be
// equal.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// A whole non-negative decimal number, or -1.
int64_t Number(std::string_view text) {
    int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts neither leading spaces nor a '+', so " 12", "+12", "12a", "-5" and a
    // value too big for int64_t all give -1.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return -1;
    return value;
}

// "bytes FIRST-LAST/TOTAL", TOTAL possibly "*"; anything else leaves the head as it was.
void ReadContentRange(ResponseHead& head, std::string_view value) {
    if (value.substr(0, 6) != "bytes ") return;
    value.remove_prefix(6);
    const size_t dash = value.find('-');
    const size_t slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return;
    const int64_t first = Number(Trim(value.substr(0, dash)));
    const int64_t last = Number(Trim(value.substr(dash + 1, slash - dash - 1)));
    const std::string_view total_text = Trim(value.substr(slash + 1));
    const int64_t total = total_text == "*" ? -1 : Number(total_text);
    if (first < 0 || last < first || (total_text != "*" && (total < 0 || last >= total))) return;
    head.range_first = first;
    head.range_total = total;
}

}  // namespace

void ReadHeaderLine(ResponseHead& head, std::string_view line) {
    if (line.substr(0, 5) == "HTTP/") {
        head = ResponseHead();
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            // Takes the three characters after the first space: "HTTP/1.1 206 Partial Content"
            // gives 206, while a line cut short, such as "HTTP/1.1 20", leaves status 0.
            const std::string_view code = line.substr(space + 1, 3);
            const int64_t status = code.size() == 3 ? Number(code) : -1;
            head.status = status < 0 ? 0 : static_cast<int>(status);
        }
        return;
    }
    const size_t colon = line.find(':');
    // The blank line that ends the head changes nothing, and neither does any other line without a
    // colon.
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameLetters(name, "content-length")) {
        // An unreadable length becomes -1, the same as no length announced.
        head.content_length = Number(value);
    } else if (SameLetters(name, "content-range")) {
        ReadContentRange(head, value);
    } else if (SameLetters(name, "etag")) {
        head.etag = value;
    } else if (SameLetters(name, "last-modified")) {
        head.last_modified = value;
    }
}
