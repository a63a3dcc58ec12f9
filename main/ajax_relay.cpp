#include "ajax_relay.h"

#include <cstdlib>
#include <memory>

#include "aes_cipher.h"
#include "application.h"
#include "cookie_text.h"
#include "crypto_digest.h"
#include "hex_text.h"
#include "http_request.h"
#include "js_escape.h"
#include "page_bridge.h"
#include "program_globals.h"
#include "random_nonce.h"
#include "text_items.h"
#include "timestamp_text.h"

namespace {

constexpr const char* kRelayCipher = "AES-128-CBC";
constexpr int kZeroPadding = 2;
constexpr int kNonceLength = 16;
constexpr int kRelayTimeoutSeconds = 30;

// The 16 raw bytes of an MD5 digest; empty when the digest failed.
Bytes Md5Bytes(const Bytes& data) {
    const std::string hex = Md5Hex(data);
    return hex.size() == 32 ? HexTextToBytes(hex) : Bytes{};
}

Bytes FourBytes(uint32_t value) { return HexTextToBytes(Int64ToHex(value, 0, true)); }

Bytes Joined(const Bytes& a, const Bytes& b, const Bytes& c) {
    Bytes out(a);
    out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The page script runs only while the main frame still shows the web application: a
// reply is never handed to a site the browser has moved to.
void CallPageBack(const std::string& callback_id, const std::string& text) {
    RunPageScript(AjaxCallbackScript(callback_id, text));
}

}  // namespace

uint32_t ParseRelayMix(const std::string& text) {
    if (text.size() != 8) return kDefaultRelayMix;
    for (char c : text) {
        if (!IsHexDigit(c)) return kDefaultRelayMix;
    }
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

AjaxRequest ParseAjaxPayload(const std::string& payload, const std::string& base_url) {
    std::vector<std::string> fields = SplitText(payload, "||");
    fields.resize(4);
    AjaxRequest request;
    request.callback_id = fields[0];
    std::string path = fields[1];
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    request.url = base_url + path;
    request.data = fields[2] == "null" ? "" : fields[2];
    request.cookie = fields[3];
    return request;
}

RelayKey DeriveRelayKey(const std::string& user_id, uint32_t time, const Bytes& nonce, uint32_t mix) {
    if (nonce.empty()) return {};
    const Bytes mix_bytes = FourBytes(mix);
    const Bytes user_digest = Md5Bytes(BytesOf(user_id));
    if (user_digest.empty()) return {};
    RelayKey material{Md5Bytes(Joined(user_digest, mix_bytes, nonce)),
                      Md5Bytes(Joined(nonce, mix_bytes, FourBytes(time)))};
    if (material.key.empty() || material.iv.empty()) return {};
    return material;
}

Bytes EncryptRelayData(const std::string& user_id, uint32_t time, const Bytes& nonce, const Bytes& data,
                       uint32_t mix) {
    const RelayKey material = DeriveRelayKey(user_id, time, nonce, mix);
    if (material.key.empty()) return {};
    return CipherEncrypt(data, material.key, kRelayCipher, material.iv, kZeroPadding);
}

std::string DecryptRelayReply(const std::string& user_id, uint32_t time, const Bytes& nonce, const Bytes& reply,
                              uint32_t mix) {
    const RelayKey material = DeriveRelayKey(user_id, time, nonce, mix);
    if (material.key.empty()) return "";
    const std::string text = TextOf(CipherDecrypt(reply, material.key, kRelayCipher, material.iv, kZeroPadding));
    // The reply is a text: it ends at its first zero byte.
    return text.substr(0, text.find('\0'));
}

std::string AjaxCallbackScript(const std::string& callback_id, const std::string& text) {
    return "ajax.pc_callback('" + EscapeJsString(callback_id, true) + "','" + EscapeJsString(text, true) + "')";
}

void RelayAjaxRequest(const std::string& payload) {
    const AjaxRequest fields = ParseAjaxPayload(payload, base_url);
    ajax_lock.Lock();
    ajax_request = fields;
    ajax_request.taken = 0;
    // The worker gets its own copy when it starts, so no later query can overwrite what it
    // reads and nothing has to wait for it here.
    auto work = std::make_shared<const AjaxWork>(AjaxWork{ajax_request, user_agent, app_settings.system.relay_mix});
    const bool started = forms::StartThread([work] { PerformAjaxRequest(*work); });
    ajax_request.taken = started ? 1 : 0;
    ajax_lock.Unlock();
    if (!started) CallPageBack(fields.callback_id, "");
}

void PerformAjaxRequest(const AjaxWork& work) {
    const AjaxRequest& request = work.request;
    const Bytes nonce = MakeNonce(kNonceLength);
    // One clock reading gives both the header's digits and the time in the IV.
    const std::string time_text = TimestampText(true);
    const uint32_t time = static_cast<uint32_t>(std::strtoul(time_text.c_str(), nullptr, 10));
    const std::string user_id = GetCookieValue(request.cookie, "user_id");

    std::string text;
    // Without key material nothing goes out: the cipher would run on a zero-filled key.
    if (!DeriveRelayKey(user_id, time, nonce, work.mix).key.empty()) {
        Bytes body = nonce;
        if (!request.data.empty()) {
            const Bytes ciphertext = EncryptRelayData(user_id, time, nonce, BytesOf(request.data), work.mix);
            body.insert(body.end(), ciphertext.begin(), ciphertext.end());
        }
        std::string cookies = request.cookie;
        std::string headers = "User-agent:" + work.user_agent + "\r\nx-time:" + std::to_string(time);
        const Bytes reply = HttpRequest(request.url, {.method = 1,
                                                      .cookies = &cookies,
                                                      .headers = &headers,
                                                      .byte_body = body,
                                                      .timeout_s = kRelayTimeoutSeconds});
        text = DecryptRelayReply(user_id, time, nonce, reply, work.mix);
    }
    CallPageBack(request.callback_id, text);
}
