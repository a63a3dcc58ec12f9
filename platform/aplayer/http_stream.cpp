/*
 * Runs one GET of a media address on a worker thread and turns what it brings into StreamEvents
 * for the sink. Start makes the HttpStream and hands a shared pointer to the thread, so the object
 * lives until Run returns even when the caller drops its own. Run follows redirects itself,
 * reports kStarted, one kData for each piece, then kComplete or kFailed, or only kPastEnd or
 * kFailed when no usable answer came. Cancel and the worker share the open request handle through
 * Keep under the mutex, so exactly one of them closes it.
 */
#include "http_stream.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "application.h"
#include "com_dispatch.h"

namespace {

// Up to nine requests in all: the first and eight redirects. A redirect still unanswered after
// that leaves a redirect status, which counts as a failure.
constexpr int kMaxRedirects = 8;
// The most one WinHttpReadData takes, and the size of the buffer that data events point into.
constexpr DWORD kReadSize = 64 * 1024;
// WinHTTP's own time-outs. Each bounds one wait for the network, not a whole head or body:
// a server that sends a byte now and then keeps any of them from running out, so the
// source has time-outs of its own. They end a worker the source has given up on.
constexpr int kConnectTimeoutMs = 15000;
constexpr int kSendTimeoutMs = 15000;
constexpr DWORD kHeadTimeoutMs = 15000;      // for the next byte of the answer's head
constexpr int kReceiveTimeoutMs = 30000;     // for the next byte of the body

// Closes the handle it holds when it goes out of scope, so each early return and break in Run
// leaves no session or connection open.
struct InternetHandle {
    HINTERNET handle = nullptr;
    ~InternetHandle() {
        if (handle) WinHttpCloseHandle(handle);
    }
};

struct Address {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with the query
};

// Lengths set to 1 with null pointers make WinHttpCrackUrl point into url instead of copying, so
// the assigns below copy each part by its length. Only http and https with a host pass; an empty
// path becomes "/".
bool CrackAddress(const std::wstring& url, Address* address) {
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = parts.dwSchemeLength = 1;
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    address->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address->host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address->port = parts.nPort;
    address->path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    address->path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (address->path.empty()) address->path = L"/";
    return !address->host.empty();
}

// The first call only learns the size in bytes; a header that is absent fails with another error
// and gives an empty string. The buffer has room for the terminator, and the resize cuts it off,
// since the second call gives the length without it.
std::wstring Header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return L"";
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return L"";
    text.resize(size / sizeof(wchar_t));
    return text;
}

// A Location against the address it came from: absolute, or a path on the same server.
std::wstring ResolveLocation(const Address& from, const std::wstring& location) {
    if (location.find(L"://") != std::wstring::npos) return location;
    const std::wstring origin = std::wstring(from.secure ? L"https://" : L"http://") + from.host + L":" +
                                std::to_wstring(from.port);
    if (!location.empty() && location[0] == L'/') return origin + location;
    // A relative location replaces the last segment, searching for the slash only before any
    // query: path "/a/b.mp4?x=1/y" with "c.mp4" gives origin + "/a/c.mp4".
    const size_t slash = from.path.find_last_of(L'/', from.path.find(L'?'));
    return origin + from.path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + location;
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Cutting at the first CR or LF keeps the cookie from ending the Cookie line and starting another
// header: "a=1\r\nX: y" gives "a=1".
std::string CookieHeaderValue(const std::string& cookie) {
    return cookie.substr(0, cookie.find_first_of("\r\n"));
}

bool ParseContentRange(const std::string& text, int64_t* first, int64_t* total) {
    long long from = 0, to = 0;
    char rest[32] = {};
    // "bytes 100-199/1000" gives first 100 and total 1000. A negative start or an end before the
    // start is refused.
    if (std::sscanf(text.c_str(), "bytes %lld-%lld/%31s", &from, &to, rest) != 3 || from < 0 || to < from) return false;
    *first = from;
    *total = std::strcmp(rest, "*") == 0 ? -1 : std::atoll(rest);
    // A known total must lie past the last byte: "bytes 0-99/50" is refused.
    return *total == -1 || *total > to;
}

int64_t ParseUnsatisfiedRange(const std::string& text) {
    long long total = -1;
    char rest = 0;
    if (std::sscanf(text.c_str(), "bytes */%lld%c", &total, &rest) != 1 || total < 0) return -1;
    return total;
}

HttpStream::HttpStream(std::string url, std::string cookie, int64_t offset, Sink sink)
    : url_(std::move(url)), cookie_(CookieHeaderValue(cookie)), offset_(offset), sink_(std::move(sink)) {}

std::shared_ptr<HttpStream> HttpStream::Start(const std::string& url, const std::string& cookie, int64_t offset,
                                              Sink sink) {
    auto stream = std::make_shared<HttpStream>(url, cookie, offset, std::move(sink));
    // When the thread cannot be started, no stream is returned and the sink is never called.
    if (!forms::StartThread([stream] { stream->Run(); })) return nullptr;
    return stream;
}

void HttpStream::Cancel() {
    std::lock_guard<std::mutex> hold(mutex_);
    cancelled_ = true;
    // Closing the request makes a WinHTTP call on it fail or end, so the worker leaves its loop;
    // request_ is cleared so no one closes the handle twice.
    if (request_) {
        WinHttpCloseHandle(request_);
        request_ = nullptr;
    }
}

bool HttpStream::Keep(void* request) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (cancelled_) return false;
    request_ = request;
    return true;
}

// cancelled_ is checked without the lock, so a report that passed the check just before Cancel
// still reaches the sink.
void HttpStream::Report(const StreamEvent& event) {
    if (!cancelled_) sink_(event);
}

void HttpStream::Run() {
    InternetHandle session;
    session.handle = WinHttpOpen(L"Velmora media engine", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0);
    // The first value, for name resolution, is 0, which WinHTTP takes as no limit.
    if (session.handle) WinHttpSetTimeouts(session.handle, 0, kConnectTimeoutMs, kSendTimeoutMs, kReceiveTimeoutMs);
    std::wstring url = WideFromGbk(url_);
    std::wstring cookie_host;
    bool send_cookie = !cookie_.empty();
    bool came_secure = false;
    Address address;
    HINTERNET request = nullptr;
    InternetHandle connection;
    DWORD status = 0;
    for (int hop = 0; session.handle && hop <= kMaxRedirects; ++hop) {
        if (!CrackAddress(url, &address)) break;
        // The cookie belongs to the host of the first address. Once send_cookie turns false it
        // stays false for every later hop.
        if (hop == 0) cookie_host = address.host;
        // A redirect to another host does not take the cookie along, nor one from https to
        // plain http, where anyone on the way could read it.
        if (_wcsicmp(address.host.c_str(), cookie_host.c_str()) != 0) send_cookie = false;
        if (came_secure && !address.secure) send_cookie = false;
        came_secure = address.secure;
        if (connection.handle) WinHttpCloseHandle(connection.handle);
        connection.handle = WinHttpConnect(session.handle, address.host.c_str(), address.port, 0);
        if (!connection.handle) break;
        request = WinHttpOpenRequest(connection.handle, L"GET", address.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, address.secure ? WINHTTP_FLAG_SECURE : 0);
        // Keep registers the request so Cancel can close it. When the stream is already cancelled
        // the worker closes it itself and stops.
        if (!request || !Keep(request)) {
            if (request) WinHttpCloseHandle(request);
            request = nullptr;
            break;
        }
        // WinHTTP must not follow redirects itself, or the cookie rules above would be skipped;
        // nor keep or send cookies of its own.
        DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
        WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
        // Wine takes the head's wait from this option, not from the receive time-out.
        DWORD head_timeout = kHeadTimeoutMs;
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_timeout, sizeof head_timeout);
        // Offset 0 asks for the whole body without a Range header.
        if (offset_ > 0) {
            const std::wstring range = L"Range: bytes=" + std::to_wstring(offset_) + L"-";
            WinHttpAddRequestHeaders(request, range.c_str(), static_cast<DWORD>(range.size()), WINHTTP_ADDREQ_FLAG_ADD);
        }
        if (send_cookie) {
            const std::wstring header = L"Cookie: " + WideFromGbk(cookie_);
            WinHttpAddRequestHeaders(request, header.c_str(), static_cast<DWORD>(header.size()),
                                     WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
        }
        // A failed send or a head not received leaves status 0, which ends as kFailed below.
        if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request, nullptr)) {
            status = 0;
            break;
        }
        DWORD size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        if (!IsRedirect(status)) break;
        const std::wstring location = Header(request, WINHTTP_QUERY_LOCATION);
        // Keep(nullptr) is false when Cancel has already closed the request, and closing it again
        // would close a freed handle.
        if (Keep(nullptr)) WinHttpCloseHandle(request);
        request = nullptr;
        if (location.empty()) break;
        url = ResolveLocation(address, location);
    }
    // A 416 to a Range request reports where the range began and the length the server names, -1
    // when its Content-Range does not parse.
    if (request && status == 416 && offset_ > 0) {
        StreamEvent past{StreamEvent::kPastEnd};
        const std::wstring range = Header(request, WINHTTP_QUERY_CONTENT_RANGE);
        past.total = ParseUnsatisfiedRange(std::string(range.begin(), range.end()));
        past.offset = offset_;
        if (Keep(nullptr)) WinHttpCloseHandle(request);
        Report(past);
        return;
    }
    // No request, no answer, an HTTP error, or a redirect still pending after the last hop.
    if (!request || status == 0 || status >= 400 || IsRedirect(status)) {
        if (request && Keep(nullptr)) WinHttpCloseHandle(request);
        Report({StreamEvent::kFailed});
        return;
    }
    // A 206 answer holds the bytes asked for; a 200 the whole body, from its first byte.
    const std::wstring length_text = Header(request, WINHTTP_QUERY_CONTENT_LENGTH);
    // A missing Content-Length leaves the body's length unknown, -1.
    const int64_t body_length = length_text.empty() ? -1 : _wtoi64(length_text.c_str());
    StreamEvent started{StreamEvent::kStarted};
    started.total = body_length;
    // A 206 without a readable Content-Range fails, since the place of its bytes would be unknown.
    // A 200 keeps offset 0 and Content-Length as the total.
    if (status == 206) {
        const std::wstring range = Header(request, WINHTTP_QUERY_CONTENT_RANGE);
        const std::string text(range.begin(), range.end());
        if (!ParseContentRange(text, &started.offset, &started.total)) {
            if (Keep(nullptr)) WinHttpCloseHandle(request);
            Report({StreamEvent::kFailed});
            return;
        }
    }
    Report(started);

    std::vector<char> buffer(kReadSize);
    // received counts body bytes from the body's start, so started.offset plus received is where
    // the next piece belongs.
    int64_t received = 0, window_bytes = 0;
    uint64_t window_start = GetTickCount64();
    int rate = 0;
    bool complete = false;
    for (;;) {
        // What has come so far, not a whole buffer: Wine's read of the buffer's size returns
        // only once all of it is there, which on a slow line keeps the reader waiting for
        // bytes that arrived long ago (at 20 KB a second, three seconds for 64 KiB).
        DWORD available = 0, read = 0;
        // Zero available after a successful query means the body has ended; want stays 0, no read
        // is made and read stays 0.
        if (cancelled_ || !WinHttpQueryDataAvailable(request, &available)) break;
        const DWORD want = std::min<DWORD>(available, kReadSize);
        if (want > 0 && (cancelled_ || !WinHttpReadData(request, buffer.data(), want, &read))) break;
        if (read == 0) {
            // An early end of a body of known length counts as a failure: 600 bytes of a 1000-byte
            // body gives kFailed.
            complete = body_length < 0 || received >= body_length;
            break;
        }
        // data events point into the one buffer the next read overwrites, so the sink must take
        // the bytes during its call.
        const int64_t at = started.offset + received;
        received += read;
        window_bytes += read;
        const int64_t elapsed = static_cast<int64_t>(GetTickCount64() - window_start);
        // The rate is measured over windows of at least 250 ms and stays 0 until the first one
        // ends: 32768 bytes in 500 ms gives 32768 * 1000 / 500 / 1024 = 64 KB a second.
        if (elapsed >= 250) {
            rate = static_cast<int>(window_bytes * 1000 / elapsed / 1024);
            window_bytes = 0;
            window_start = GetTickCount64();
        }
        StreamEvent data{StreamEvent::kData};
        data.offset = at;
        data.data = buffer.data();
        data.size = read;
        data.received = received;
        data.kilobytes_per_second = rate;
        Report(data);
    }
    if (Keep(nullptr)) WinHttpCloseHandle(request);
    StreamEvent end{complete ? StreamEvent::kComplete : StreamEvent::kFailed};
    // The end event's offset is the first byte not brought, for a fetch to go on from.
    end.offset = started.offset + received;
    end.received = received;
    Report(end);
}
