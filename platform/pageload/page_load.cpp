/*
 * Makes one blocking WinHTTP request for a PageRequest and fills a PageResponse. LoadPage cracks
 * the address, then opens session, connection and request handles in turn, sends, waits for the
 * response head and reads the body through ReadBody. FollowRedirect runs during the send and the
 * wait and rewrites the address string LoadPage holds, so the response reports where the page came
 * from. FailureOf turns the thread's last error into a LoadFailure.
 */
#include "page_load.h"

#include <windows.h>
#include <shlwapi.h>
#include <winhttp.h>

#include <vector>

#include "wide_text.h"

namespace pageload {

namespace {

// Closes its WinHTTP handle on destruction. LoadPage declares session, connection and request in
// that order, so they close in reverse, the request first.
class Handle {
public:
    explicit Handle(HINTERNET handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_) WinHttpCloseHandle(handle_);
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HINTERNET handle_;
};

// Follows the address through redirects; the request's context points at it. The notice
// carries the Location as the server sent it (Wine), which may be relative.
void CALLBACK FollowRedirect(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    if (status != WINHTTP_CALLBACK_STATUS_REDIRECT || !context || !info) return;
    auto* current = reinterpret_cast<std::wstring*>(context);
    std::wstring combined(4096, L'\0');
    DWORD size = static_cast<DWORD>(combined.size());
    if (UrlCombineW(current->c_str(), static_cast<const wchar_t*>(info), combined.data(), &size, 0) == S_OK) {
        combined.resize(size);
        *current = combined;
    }
}

void ReadBody(HINTERNET request, std::string* body) {
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        DWORD read = 0;
        // A failed read and the end of the body both stop the loop, and what was read so far is
        // kept.
        if (!WinHttpReadData(request, chunk.data(), static_cast<DWORD>(chunk.size()), &read) || read == 0) return;
        body->append(chunk.data(), read);
        // With full 64 KiB reads, the 128th read reaches 8 MiB and the body is cut to exactly
        // kMaxPageBytes.
        if (body->size() >= kMaxPageBytes) {
            body->resize(kMaxPageBytes);
            return;
        }
    }
}

// For each read of the response, its head included.
constexpr DWORD kReceiveTimeoutMs = 30000;

LoadFailure FailureOf(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT:
        case WSAETIMEDOUT:  // Wine passes the socket's own code on
            return LoadFailure::kTimedOut;
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return LoadFailure::kNoConnection;
        default:
            return LoadFailure::kOther;
    }
}

}  // namespace

PageResponse LoadPage(const PageRequest& page) {
    PageResponse response;
    response.url = page.url;
    // Each early return below leaves the failure that stands at that point.
    response.failure = LoadFailure::kNotWebAddress;
    const std::wstring wide_url = WideFromPageText(page.url);
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 ask for pointers into wide_url together with their lengths. host and path copy
    // the text out of it.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return response;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return response;
    response.failure = LoadFailure::kOther;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    Handle session(WinHttpOpen(WideFromPageText(page.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return response;
    // Resolve and connect get 10 s each, send gets 30 s, and each receive gets kReceiveTimeoutMs.
    WinHttpSetTimeouts(session.get(), 10000, 10000, 30000, kReceiveTimeoutMs);
    Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return response;
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    Handle request(WinHttpOpenRequest(connection.get(), page.post ? L"POST" : L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return response;
    // A server that takes the request and never answers holds the load until the wait for
    // the response's head times out, which has a setting of its own.
    DWORD response_timeout = kReceiveTimeoutMs;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout, sizeof response_timeout);
    std::wstring current = wide_url;
    // The callback's context is &current, which is handed to WinHttpSendRequest below. This is how
    // FollowRedirect finds the address to rewrite.
    WinHttpSetStatusCallback(request.get(), FollowRedirect, WINHTTP_CALLBACK_FLAG_REDIRECT, 0);
    std::wstring headers;
    if (!page.accept_language.empty()) {
        headers = L"Accept-Language: " + WideFromPageText(page.accept_language) + L"\r\n";
    }
    if (page.post) headers += L"Content-Type: application/x-www-form-urlencoded\r\n";
    // A GET sends no body, even when page.body holds one.
    const DWORD body_size = static_cast<DWORD>(page.post ? page.body.size() : 0);
    void* body = body_size ? const_cast<char*>(page.body.data()) : WINHTTP_NO_REQUEST_DATA;
    const BOOL sent = WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                         static_cast<DWORD>(headers.size()), body, body_size, body_size,
                                         reinterpret_cast<DWORD_PTR>(&current));
    if (!sent || !WinHttpReceiveResponse(request.get(), nullptr)) {
        // GetLastError is read right after the failed call, before anything else can overwrite it.
        response.failure = FailureOf(GetLastError());
        return response;
    }
    response.failure = LoadFailure::kNone;
    DWORD status = 0, size = sizeof status;
    // If the query fails, status stays 0.
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    response.status = static_cast<int>(status);
    // Without a redirect the address stays as written (no "/" or port is added to it).
    if (current != wide_url) response.url = Utf8FromWide(current);
    ReadBody(request.get(), &response.body);
    return response;
}

}  // namespace pageload
