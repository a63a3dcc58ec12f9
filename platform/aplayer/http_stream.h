// A streaming GET of a media address on a worker thread of its own (WinHTTP): the body is
// counted as it arrives and thrown away, since the engine decodes nothing. Redirects are
// followed here, so the cookie goes only to the host it was given for, and never from https
// to plain http; certificates are verified as the platform does by default.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct StreamEvent {
    enum Kind { kStarted, kData, kComplete, kFailed } kind;
    int64_t length = -1;    // kStarted: the announced body length, -1 when none
    int64_t received = 0;   // kData: body bytes so far
    int kilobytes_per_second = 0;
};

class HttpStream {
public:
    using Sink = std::function<void(const StreamEvent&)>;

    // Starts the worker; the sink is called on it. A report already under way when Cancel
    // returns may still arrive: the sink must tolerate a late call.
    static std::shared_ptr<HttpStream> Start(const std::string& url, const std::string& cookie, Sink sink);
    // Ends the transfer; the worker stops at its next read.
    void Cancel();

    HttpStream(std::string url, std::string cookie, Sink sink);

private:
    void Run();
    bool Keep(void* request);  // false when cancelled (the request is then closed here)
    void Report(const StreamEvent& event);

    std::string url_;
    std::string cookie_;
    Sink sink_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    void* request_ = nullptr;  // the open request, closed by Cancel to end a blocked read
};

// The cookie as it may stand in a header: up to its first CR or LF.
std::string CookieHeaderValue(const std::string& cookie);
