// One page load: a real HTTP(S) GET request.
#pragma once
#include <string>

namespace aquarius {

struct PageResponse {
    int status = 0;      // 0: no response, or not an http/https address
    std::string url;     // after redirects
    std::string body;    // at most kMaxPageBytes
};

constexpr size_t kMaxPageBytes = 8 * 1024 * 1024;

// Redirects are followed; server certificates are verified. Headers: User-Agent and,
// when not empty, Accept-Language.
PageResponse LoadPage(const std::string& url, const std::string& user_agent, const std::string& accept_language);

}  // namespace aquarius
