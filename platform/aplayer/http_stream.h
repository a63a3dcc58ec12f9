// A streaming GET of a media address from a byte offset on, on a worker thread of its own
// (WinHTTP): each piece of the body is handed on as it arrives. Redirects are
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
    // kPastEnd: a Range request answered 416, the range not satisfiable (it begins at or
    // past the media's end, or the server serves no ranges of it).
    enum Kind { kStarted, kData, kComplete, kFailed, kPastEnd } kind;
    int64_t total = -1;     // kStarted, kPastEnd: the whole media's length, -1 when the server told none
    int64_t offset = 0;     // kStarted: where the body begins (0 when the server sent it whole);
                            // kData: where these bytes belong; kPastEnd: where the range began
    const char* data = nullptr;  // kData
    size_t size = 0;
    int64_t received = 0;   // body bytes so far
    int kilobytes_per_second = 0;
};

class HttpStream {
public:
    using Sink = std::function<void(const StreamEvent&)>;

    // Starts the worker, asking for the bytes from offset on (a Range request unless 0); the
    // sink is called on it and may block it. A report already under way when Cancel returns
    // may still arrive: the sink must tolerate a late call.
    static std::shared_ptr<HttpStream> Start(const std::string& url, const std::string& cookie, int64_t offset,
                                             Sink sink);
    // Ends the transfer: the request is closed. Wine's WinHTTP lets a call blocked on it
    // finish first, so the worker of a server gone silent ends at a WinHTTP time-out.
    void Cancel();

    HttpStream(std::string url, std::string cookie, int64_t offset, Sink sink);
    bool cancelled() const { return cancelled_; }

private:
    void Run();
    bool Keep(void* request);  // false when cancelled (the request is then closed here)
    void Report(const StreamEvent& event);

    std::string url_;
    std::string cookie_;
    const int64_t offset_;
    Sink sink_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    void* request_ = nullptr;  // the open request, closed by Cancel
};

// The cookie as it may stand in a header: up to its first CR or LF.
std::string CookieHeaderValue(const std::string& cookie);

// From a 206 answer's Content-Range ("bytes 100-199/1000"): the first byte and the whole
// length (-1 for "*"). False when the text is not of that form.
bool ParseContentRange(const std::string& text, int64_t* first, int64_t* total);
// From a 416 answer's Content-Range ("bytes */1000"): the whole length; -1 when the text is
// not of that form.
int64_t ParseUnsatisfiedRange(const std::string& text);
