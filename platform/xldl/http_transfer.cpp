#include "http_transfer.h"

#include <curl/curl.h>

#include <memory>

#include "fail_codes.h"

namespace {

// Under Wine every receive costs a round trip to the Wine server: a larger buffer takes more
// per receive. Larger ones were faster for one download alone but not for ten at once, and
// cost memory in every task.
constexpr long kBufferSize = 1024 * 1024;
constexpr long kConnectSeconds = 30;
// A server that sends nothing for this long is taken to have stopped answering.
constexpr long kStallSeconds = 15;
constexpr long kMaxRedirects = 10;

struct Context {
    TransferSink* sink;
    ResponseHead head;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* context = static_cast<Context*>(user);
    ReadHeaderLine(context->head, std::string_view(data, size * count));
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* context = static_cast<Context*>(user);
    return context->sink->OnBody(context->head, data, size * count) ? size * count : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Context*>(user)->sink->OnTick() ? 0 : 1;
}

// A cookie text goes out as one header line; anything from a line break on would
// become request lines of its own.
std::string CookieLine(const std::string& cookie) {
    return "Cookie: " + cookie.substr(0, cookie.find_first_of("\r\n"));
}

}  // namespace

bool StartTransfers() { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; }

void StopTransfers() { curl_global_cleanup(); }

TransferResult RunTransfer(const TransferRequest& request, TransferSink& sink) {
    TransferResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.curl_code = CURLE_OUT_OF_MEMORY;
        return result;
    }
    Context context{&sink, {}};
    CURL* easy = curl.get();
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    // Custom Cookie and If-Range lines, unlike CURLOPT_COOKIE, are not sent on to
    // another host that a redirect leads to.
    curl_slist* lines = nullptr;
    if (!request.cookie.empty()) lines = curl_slist_append(lines, CookieLine(request.cookie).c_str());
    const std::string range = std::to_string(request.range_from) + "-";
    if (request.range_from >= 0) {
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        if (!request.if_range.empty()) lines = curl_slist_append(lines, ("If-Range: " + request.if_range).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);

    result.curl_code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.head = context.head;
    if (status != 0) result.head.status = static_cast<int>(status);
    curl_slist_free_all(lines);
    return result;
}

int FailCodeOf(const TransferResult& result) {
    switch (result.curl_code) {
        case CURLE_HTTP_RETURNED_ERROR:
            // The address names nothing to download, or the server cannot serve it now.
            return result.head.status >= 500 ? kFailNoSource : kFailInvalidAddress;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
            return kFailInvalidAddress;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return kFailNoSource;
        case CURLE_OPERATION_TIMEDOUT:
            return kFailTimeout;
        case CURLE_WRITE_ERROR:
            return kFailWriteFile;
        default:
            return kFailUnknown;
    }
}

bool RefusesRange(const TransferResult& result) {
    return result.curl_code == CURLE_HTTP_RETURNED_ERROR && result.head.status == 416;
}
