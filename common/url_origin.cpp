/*
 * Decides whether two URLs share a web origin by reducing each one to scheme, host and port with
 * ReadOrigin and comparing the three parts exactly. ReadOrigin accepts only http and https,
 * lower-cases the scheme and host, drops any user part, strips leading zeros from the port and
 * fills in 80 or 443 when no port is given. If either address fails to parse, the answer is false.
 */
#include "url_origin.h"

#include "gbk_text.h"

namespace {

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ReadOrigin(const std::string& url, Origin* origin) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    origin->scheme = AsciiLower(url.substr(0, colon));
    if (origin->scheme != "http" && origin->scheme != "https") return false;
    const size_t start = colon + 3;
    // A backslash also ends the host part, as a slash, query or fragment does.
    const size_t end = url.find_first_of("/?#\\", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only the last '@' counts, so "a@b@host" leaves "host".
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string port;
    // The port is taken from the last colon; "host:" leaves an empty port, which AllDigits
    // rejects.
    if (const size_t port_colon = authority.rfind(':'); port_colon != std::string::npos) {
        port = authority.substr(port_colon + 1);
        authority.erase(port_colon);
        if (!AllDigits(port)) return false;
        // "0080" becomes "80"; an all-zero port such as "000" keeps one digit and becomes "0".
        port.erase(0, port.find_first_not_of('0') == std::string::npos ? port.size() - 1
                                                                         : port.find_first_not_of('0'));
    }
    if (authority.empty()) return false;
    origin->host = AsciiLower(authority);
    origin->port = port.empty() ? (origin->scheme == "https" ? "443" : "80") : port;
    return true;
}

}  // namespace

bool IsSameOrigin(const std::string& url, const std::string& other) {
    Origin a, b;
    if (!ReadOrigin(url, &a) || !ReadOrigin(other, &b)) return false;
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}
