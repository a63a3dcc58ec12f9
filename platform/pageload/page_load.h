// One page load of the stand-in browser components: a real HTTP(S) request.
#pragma once
#include <string>

namespace pageload {

struct PageRequest {
    std::string url;
    std::string user_agent;
    std::string accept_language;  // no header when empty
    bool post = false;            // POST with `body`, else GET
    std::string body;
};

// Why a load got no response.
enum class LoadFailure { kNone, kNotWebAddress, kNoConnection, kTimedOut, kOther };

struct PageResponse {
    int status = 0;      // 0: no response, or not an http/https address
    std::string url;     // after redirects
    std::string body;    // at most kMaxPageBytes
    LoadFailure failure = LoadFailure::kNone;  // kNone whenever a status came back
};

constexpr size_t kMaxPageBytes = 8 * 1024 * 1024;

// Redirects are followed; server certificates are verified. Headers: User-Agent, and
// Accept-Language when given; a POST body goes out as a form.
PageResponse LoadPage(const PageRequest& request);

}  // namespace pageload
