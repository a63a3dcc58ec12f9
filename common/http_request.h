// One synchronous HTTP request over the request object "WinHttp.WinHttpRequest.5.1".
// Server certificates are verified; any failure gives empty bytes and status 0.
#pragma once
#include <string>

#include "bytes.h"
#include "com_dispatch.h"

// Given with designated initializers: HttpRequest(url, {.method = 1, .text_body = "a=1"}).
struct HttpRequestOptions {
    // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; others GET.
    int method = 0;
    // Sent when byte_body is empty.
    std::string text_body{};
    // In and out. Given: sent as the Cookie header ("Cookie:" labels removed, also when
    // empty) and, when merging, rewritten with the merged cookies. Null: no Cookie header.
    std::string* cookies = nullptr;
    // The response's cookies, merged with `cookies` when merging applies.
    std::string* cookies_out = nullptr;
    // In and out: extra header lines; ends up holding the header text actually used.
    std::string* headers = nullptr;
    std::string* headers_out = nullptr;
    int* status_out = nullptr;
    bool no_redirect = false;
    Bytes byte_body{};
    std::string proxy{};
    // Every time-out of the request in seconds; 0 or below: 15; -1: the object's own.
    int timeout_s = 0;
    std::string proxy_user{};
    std::string proxy_password{};
    int credentials_target = 1;  // 0 the server, 1 the proxy
    // A request object to use instead of a new one.
    ComObject request_object{};
    bool merge_cookies = true;
    bool default_headers = true;
    bool normalize_header_names = true;
};

// The response body exactly as received.
Bytes HttpRequest(const std::string& url, const HttpRequestOptions& options = {});
