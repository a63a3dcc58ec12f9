// Request and response header texts: lines "name: value" separated by CR LF. Portable.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The text before / after the first ":", trimmed; empty when there is no ":".
std::string HeaderLineName(const std::string& line);
std::string HeaderLineValue(const std::string& line);
// First byte upper-cased when it is an ASCII letter; the rest unchanged.
std::string CapitalizeFirstLetter(const std::string& text);
// Every header name capitalised part by part between dashes (x-time -> X-Time); lines
// without ":" dropped; joined with CR LF without a trailing one.
std::string NormalizeHeaderNames(const std::string& headers);
// Appends, each after CR LF, the defaults that `headers` lacks (names found in any
// case): Accept, Referer (the url), Accept-Language, User-Agent, and for POST Content-Type.
std::string AddDefaultHeaders(const std::string& headers, const std::string& url, bool post);
// The (name, value) pairs to set on a request for a header text. One line alone is
// taken as it is; of several, the empty lines and "Connection: keep-alive" are skipped.
// Lines with an empty name set nothing and are left out.
std::vector<std::pair<std::string, std::string>> RequestHeaderFields(const std::string& headers);
