// The ajax relay: the page's "ajax" queries become encrypted POSTs to the web service, one
// worker thread per request, and each decrypted reply goes back to ajax.pc_callback.
#pragma once
#include <cstdint>
#include <string>

#include "bytes.h"

// One request as the page sent it, while it is handed to its worker.
struct AjaxRequest {
    std::string url;          // base_url joined with the page's path
    std::string callback_id;  // echoed in the callback
    std::string data;         // empty when the page sent "null"
    std::string cookie;
    int taken = 0;            // 1 once the worker holds its own copy
};

extern AjaxRequest ajax_request;

// What a worker owns for its whole life: the globals may be freed by the exit routine
// while workers still run.
struct AjaxWork {
    AjaxRequest request;
    std::string user_agent;
    uint32_t mix = 0;
};

// The 4-byte value mixed into every key and IV; the web service holds the same one. The
// setting system.relay_mix (8 hex digits) replaces it.
constexpr uint32_t kDefaultRelayMix = 0x5E2B9D41;
// Exactly 8 hex digits give their value; anything else gives the default.
uint32_t ParseRelayMix(const std::string& text);

// The fields of an "ajax" payload: callback id, path, data and cookie joined by "||".
// Missing fields are empty, a fifth and later are dropped; "null" data is empty; one
// leading "/" of the path goes before it is joined to base_url.
AjaxRequest ParseAjaxPayload(const std::string& payload, const std::string& base_url);

struct RelayKey {
    Bytes key;  // both empty when the key material could not be made
    Bytes iv;
};
// key = MD5(MD5(user_id) + mix + nonce), IV = MD5(nonce + mix + time as 4 bytes, most
// significant first). An empty nonce or a failed digest gives no key.
RelayKey DeriveRelayKey(const std::string& user_id, uint32_t time, const Bytes& nonce, uint32_t mix);
// AES-128-CBC with zero padding; empty without key material.
Bytes EncryptRelayData(const std::string& user_id, uint32_t time, const Bytes& nonce, const Bytes& data,
                       uint32_t mix);
// The reply decrypted, its trailing zeros removed, and cut at the first zero byte left.
std::string DecryptRelayReply(const std::string& user_id, uint32_t time, const Bytes& nonce, const Bytes& reply,
                              uint32_t mix);

// "ajax.pc_callback('id','text')" with both texts escaped as they arrived (UTF-8).
std::string AjaxCallbackScript(const std::string& callback_id, const std::string& text);

// Called for each "ajax" query; returns once a worker holds the request.
void RelayAjaxRequest(const std::string& payload);
// The body of one worker: sends the request, decrypts the reply and calls the page back.
void PerformAjaxRequest(const AjaxWork& work);
