/*
 * Reshapes CR LF-separated header texts on their way to a request. NormalizeHeaderNames and
 * AddDefaultHeaders rewrite the text, and RequestHeaderFields then turns it into name-value pairs
 * through HeaderLineName and HeaderLineValue. Splitting and joining come from the text_items
 * helpers.
 */
#include "header_text.h"

#include "text_items.h"

std::string HeaderLineName(const std::string& line) {
    const size_t colon = line.find(':');
    return colon == std::string::npos ? "" : TrimText(line.substr(0, colon));
}

std::string HeaderLineValue(const std::string& line) {
    const size_t colon = line.find(':');
    return colon == std::string::npos ? "" : TrimText(line.substr(colon + 1));
}

std::string CapitalizeFirstLetter(const std::string& text) {
    std::string out = text;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

std::string NormalizeHeaderNames(const std::string& headers) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitText(headers, "\r\n")) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::vector<std::string> parts = SplitText(line.substr(0, colon), "-");
        for (std::string& part : parts) part = CapitalizeFirstLetter(part);
        // line.substr(colon) keeps the colon and the value untouched, so only the name changes
        // case. For example, "content-type: text/html" becomes "Content-Type: text/html".
        lines.push_back(JoinText(parts, "-") + line.substr(colon));
    }
    return JoinText(lines, "\r\n");
}

std::string AddDefaultHeaders(const std::string& headers, const std::string& url, bool post) {
    struct Default {
        const char* name;
        std::string line;
    };
    const Default defaults[] = {
        {"Accept:", "Accept: */*"},
        {"Referer:", "Referer: " + url},
        {"Accept-Language:", "Accept-Language: zh-cn"},
        {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
    };
    std::string out = headers;
    for (const Default& d : defaults) {
        // Each searched name includes its colon, so an "Accept-Language:" line does not count as
        // "Accept:". The search runs over `out` as it grows, so a default added earlier is also
        // seen.
        if (!ContainsText(out, d.name, false)) out += "\r\n" + d.line;
    }
    if (post && !ContainsText(out, "Content-Type:", false)) {
        out += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> RequestHeaderFields(const std::string& headers) {
    std::vector<std::pair<std::string, std::string>> fields;
    // A text without CR LF is a single line, so a lone "Connection: keep-alive" is still sent.
    // Only among several lines is that line dropped.
    const bool one_line = headers.find("\r\n") == std::string::npos;
    for (const std::string& line : SplitText(headers, "\r\n")) {
        const std::string name = HeaderLineName(line);
        const std::string value = HeaderLineValue(line);
        if (name.empty()) continue;
        if (!one_line && name == "Connection" && value == "keep-alive") continue;
        fields.emplace_back(name, value);
    }
    return fields;
}
