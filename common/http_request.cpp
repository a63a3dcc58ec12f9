/*
 * Sends one synchronous request through the WinHttp request object using COM dispatch calls. It
 * sets time-outs, proxy and redirect options, opens the request, and adds credentials, cookies and
 * header lines. It then sends the body and reads back the body, headers and status. Every
 * SetRequestHeader call comes after Open, as the object requires. Cookie extraction and merging
 * run after the COM scope closes and work only on the copied header text.
 */
#include "http_request.h"

#include <algorithm>
#include <climits>

#include "base64_text.h"
#include "com_apartment.h"
#include "cookie_text.h"
#include "header_text.h"

namespace {

const char* const kMethodNames[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr long kProxySettingNamed = 2;              // HTTPREQUEST_PROXYSETTING_PROXY
constexpr long kOptionEnableRedirects = 6;          // WinHttpRequestOption_EnableRedirects
constexpr long kDefaultTimeoutMs = 15000;

ComVariant ByteArrayVariant(const Bytes& bytes) {
    ComVariant value;
    // The array has lower bound 0 and one element per byte. If it cannot be created, an empty
    // variant is returned.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) return value;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char*>(data));
        SafeArrayUnaccessData(array);
    }
    value.get()->vt = VT_ARRAY | VT_UI1;
    value.get()->parray = array;
    return value;
}

Bytes BytesOfVariant(const ComVariant& value) {
    const VARIANT* v = value.get();
    if (v->vt != (VT_ARRAY | VT_UI1) || !v->parray) return {};
    LONG low = 0, high = -1;
    // The bounds start at 0 and -1, so failed bound queries give an empty result through the high
    // < low test.
    SafeArrayGetLBound(v->parray, 1, &low);
    SafeArrayGetUBound(v->parray, 1, &high);
    void* data = nullptr;
    if (high < low || FAILED(SafeArrayAccessData(v->parray, &data))) return {};
    const auto* begin = static_cast<const unsigned char*>(data);
    Bytes bytes(begin, begin + (high - low + 1));
    SafeArrayUnaccessData(v->parray);
    return bytes;
}

bool SetHeader(const ComObject& request, const std::string& name, const std::string& value) {
    return request.Call("SetRequestHeader", {ComVariant(name), ComVariant(value)});
}

}  // namespace

Bytes HttpRequest(const std::string& url, const HttpRequestOptions& options) {
    std::string ignored_headers;
    // Without a caller buffer, a local string absorbs the default and normalised header text.
    std::string& headers = options.headers ? *options.headers : ignored_headers;
    std::string cookies_out;
    std::string headers_out;
    int status = 0;
    Bytes body;
    {
        const ComScope com;  // the request object is released before COM is uninitialised
        // Method numbers outside 0..7 fall back to 0, so kMethodNames is never indexed outside its
        // eight entries.
        const int method = options.method < 0 || options.method > 7 ? 0 : options.method;
        const ComObject request =
            options.request_object ? options.request_object : ComObject::Create("WinHttp.WinHttpRequest.5.1");
        if (!request) return {};

        if (options.timeout_s != -1) {
            // For example, timeout_s 20 gives 20000 ms. The long long arithmetic keeps seconds
            // times 1000 from overflowing before the clamp to LONG_MAX.
            const long long ms = options.timeout_s > 0 ? options.timeout_s * 1000LL : kDefaultTimeoutMs;
            const ComVariant timeout(static_cast<long>(ms < LONG_MAX ? ms : LONG_MAX));
            // The same value goes to all four SetTimeouts arguments: resolve, connect, send and
            // receive.
            request.Call("SetTimeouts", {timeout, timeout, timeout, timeout});
        }
        if (!options.proxy.empty()) {
            request.Call("SetProxy", {ComVariant(kProxySettingNamed), ComVariant(options.proxy)});
        }
        // The final false makes the call synchronous, so Send returns only once the response has
        // arrived.
        request.Call("Open", {ComVariant(std::string(kMethodNames[method])), ComVariant(url), ComVariant(false)});
        // Option is an indexed property; the entry at kOptionEnableRedirects is set to false.
        if (options.no_redirect) request.Put("Option", ComVariant(false), {ComVariant(kOptionEnableRedirects)});

        // method 1 is POST, which also adds a default Content-Type.
        if (options.default_headers) headers = AddDefaultHeaders(headers, url, method == 1);
        if (options.normalize_header_names) headers = NormalizeHeaderNames(headers);

        if (!options.proxy.empty() && !options.proxy_user.empty()) {
            request.Call("SetCredentials", {ComVariant(options.proxy_user), ComVariant(options.proxy_password),
                                            ComVariant(static_cast<long>(options.credentials_target))});
            // With credentials_target 1, the proxy credentials are also sent up front as a Basic
            // Proxy-Authorization header holding the base64 of "user:password".
            if (options.credentials_target == 1) {
                SetHeader(request, "Proxy-Authorization",
                          "Basic " + Base64Encode(BytesOf(options.proxy_user + ":" + options.proxy_password)));
            }
        }
        if (options.cookies) {
            *options.cookies = RemoveCookieLabels(*options.cookies);
            SetHeader(request, "Cookie", *options.cookies);
        }
        // This runs after the default and normalisation steps, so the lines set are exactly the
        // text left in options.headers.
        for (const auto& [name, value] : RequestHeaderFields(headers)) SetHeader(request, name, value);

        const ComVariant payload =
            options.byte_body.empty() ? ComVariant(options.text_body) : ByteArrayVariant(options.byte_body);
        // When Send fails, body, headers_out and status keep their empty values, yet the out
        // pointers below are still filled.
        if (request.Call("Send", {payload})) {
            ComVariant response_body, response_headers, response_status;
            if (request.Get("ResponseBody", &response_body)) body = BytesOfVariant(response_body);
            if (request.Call("GetAllResponseHeaders", {}, &response_headers)) headers_out = response_headers.Text();
            if (request.Get("Status", &response_status)) status = static_cast<int>(response_status.Long());
        }
    }
    // This runs after the scope, when COM is already uninitialised, so only plain strings are used
    // from here on.
    cookies_out = ResponseCookies(headers_out);
    if (options.merge_cookies && options.cookies) cookies_out = MergeCookies(*options.cookies, cookies_out);
    if (options.cookies_out) *options.cookies_out = cookies_out;
    if (options.headers_out) *options.headers_out = headers_out;
    if (options.status_out) *options.status_out = status;
    return body;
}
