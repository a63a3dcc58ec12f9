/*
 * Tests the relay between page script and service. ParseAjaxPayload splits a "||"-joined payload
 * into its fields and joins the path to a base URL, and AjaxCallbackScript builds the script that
 * returns a reply. A key and IV derived from user id, time, nonce and a mix value serve
 * EncryptRelayData and DecryptRelayReply. The cipher tests use the AjaxRelayTest fixture, which
 * loads the OpenSSL ciphers once for the suite, and a fixed 16-byte nonce.
 */
#include "ajax_relay.h"

#include <gtest/gtest.h>

#include "aes_cipher.h"
#include "hex_text.h"

namespace {

const std::string kBase = "https://svc.example/";

Bytes Hex(const std::string& text) { return HexTextToBytes(text); }

// Bytes 1 to 16, fixed so that derived keys and ciphertexts match the listed values.
Bytes CountingNonce() {
    Bytes nonce;
    for (int i = 1; i <= 16; ++i) nonce.push_back(static_cast<unsigned char>(i));
    return nonce;
}

class AjaxRelayTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadOpenSslCiphers()); }
};

// One leading "/" of the path is dropped before joining to the base ("//api/x" keeps one), and
// only lower-case "null" data becomes empty. Missing fields are empty, and taken is 0 after
// parsing.
TEST(AjaxPayloadTest, FieldsSplitOnDoubleBarsWithTheirEdgeCases) {
    const struct {
        const char* payload;
        const char* url;
        const char* callback_id;
        const char* data;
        const char* cookie;
    } cases[] = {
        {"cb1||api/x||a=1||user_id=5", "https://svc.example/api/x", "cb1", "a=1", "user_id=5"},
        {"cb1||/api/x||a=1||k=v", "https://svc.example/api/x", "cb1", "a=1", "k=v"},
        {"cb1||//api/x||a=1||k=v", "https://svc.example//api/x", "cb1", "a=1", "k=v"},
        {"cb1||api/x||null||k=v", "https://svc.example/api/x", "cb1", "", "k=v"},
        {"cb1||api/x||Null||k=v", "https://svc.example/api/x", "cb1", "Null", "k=v"},
        {"cb1||api/x||||", "https://svc.example/api/x", "cb1", "", ""},
        // A field holding "||" shifts the rest; what follows the fourth field is dropped.
        {"cb1||api/x||a||b||k=v", "https://svc.example/api/x", "cb1", "a", "b"},
        {"cb1||api/x", "https://svc.example/api/x", "cb1", "", ""},
        {"cb1", "https://svc.example/", "cb1", "", ""},
        {"", "https://svc.example/", "", "", ""},
    };
    for (const auto& c : cases) {
        const AjaxRequest request = ParseAjaxPayload(c.payload, kBase);
        EXPECT_EQ(request.url, c.url) << c.payload;
        EXPECT_EQ(request.callback_id, c.callback_id) << c.payload;
        EXPECT_EQ(request.data, c.data) << c.payload;
        EXPECT_EQ(request.cookie, c.cookie) << c.payload;
        EXPECT_EQ(request.taken, 0);
    }
}

TEST(AjaxPayloadTest, CallbackScriptEscapesBothTextsOnceAsUtf8) {
    EXPECT_EQ(AjaxCallbackScript("a'b", "x\\y\r\n\"z\""), "ajax.pc_callback('a\\'b','x\\\\y\\r\\n\\\"z\\\"')");
    // The texts are read as UTF-8 ("\xE4\xB8\xAD" is one character), and an apostrophe after
    // a character is still escaped.
    EXPECT_EQ(AjaxCallbackScript("id", "\xE4\xB8\xAD'"), "ajax.pc_callback('id','\\u4E2D\\'')");
    EXPECT_EQ(AjaxCallbackScript("", ""), "ajax.pc_callback('','')");
}

// Expected values come from an independent implementation (Python's hashlib and AES).
TEST_F(AjaxRelayTest, KeyAndIvFollowTheDerivation) {
    const struct {
        const char* user_id;
        uint32_t time;
        uint32_t mix;
        const char* key;
        const char* iv;
    } cases[] = {
        {"42", 1700000000, kDefaultRelayMix, "d1969de72a6b513b548ef7de9c53a636", "4c0f50dbbc671fc43a32d99dbf9abfc4"},
        {"", 0x01020304, kDefaultRelayMix, "d857e5f40421fe65304eccaec0221a88", "069ecf679b929ad32a5a2c90dc7ed926"},
        {"42", 1700000000, 1, "8ebb2b16124380b30a0a38c1a215185b", "9e729d9ca89ebcaabfeac5653e971894"},
    };
    // Changing only the mix value, from kDefaultRelayMix to 1, changes both key and IV, and an
    // empty user id still yields a key.
    for (const auto& c : cases) {
        const RelayKey material = DeriveRelayKey(c.user_id, c.time, CountingNonce(), c.mix);
        EXPECT_EQ(material.key, Hex(c.key)) << c.user_id;
        EXPECT_EQ(material.iv, Hex(c.iv)) << c.user_id;
    }
}

TEST_F(AjaxRelayTest, DataIsEncryptedWithZeroPaddingUnderTheDerivedKey) {
    // The 5 bytes of "hello" fill out one 16-byte block, so the ciphertext is 16 bytes.
    EXPECT_EQ(EncryptRelayData("42", 1700000000, CountingNonce(), BytesOf("hello"), kDefaultRelayMix),
              Hex("7f8c2e089674ee4da41a32264a5519a2"));
    // Sixteen bytes get a whole block of padding.
    EXPECT_EQ(EncryptRelayData("", 0x01020304, CountingNonce(), BytesOf("0123456789abcdef"), kDefaultRelayMix),
              Hex("d09e7afb36d0e0cacf6d36bc2a5222628b9caba20d515d32795f9960e7f2c9de"));
}

TEST_F(AjaxRelayTest, RepliesDecryptToTextsWithoutTrailingZerosAndEndAtAZero) {
    const Bytes nonce = CountingNonce();
    const RelayKey material = DeriveRelayKey("7", 1234567890, nonce, kDefaultRelayMix);
    // Replies are encrypted under the same key and IV that DecryptRelayReply derives, so each case
    // checks decryption against a known plain text.
    const auto reply_of = [&](const std::string& plain) {
        return CipherEncrypt(BytesOf(plain), material.key, "AES-128-CBC", material.iv, 2);
    };
    // The text stops at the first zero, so "ab\0cd" reads as "ab", and trailing zeros are dropped
    // as padding.
    const std::string inner_zero("ab\0cd", 5);
    const std::string trailing_zeros("ok\0\0\0", 5);
    const std::string long_text(40, 'x');
    const struct {
        Bytes reply;
        std::string text;
    } cases[] = {
        {reply_of("{\"code\":1}"), "{\"code\":1}"},
        {reply_of("\xE4\xB8\xAD\xE6\x96\x87"), "\xE4\xB8\xAD\xE6\x96\x87"},
        {reply_of(trailing_zeros), "ok"},
        {reply_of(inner_zero), "ab"},
        {reply_of(long_text), long_text},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecryptRelayReply("7", 1234567890, nonce, c.reply, kDefaultRelayMix), c.text);

    // A trailing partial block is dropped; the first whole one still decrypts.
    Bytes partial = reply_of(long_text);
    // 20 bytes are one whole block plus 4 bytes, so only the first 16 "x" come back.
    partial.resize(20);
    EXPECT_EQ(DecryptRelayReply("7", 1234567890, nonce, partial, kDefaultRelayMix), std::string(16, 'x'));
    // Another key gives other bytes, handed over as they decrypt.
    EXPECT_NE(DecryptRelayReply("8", 1234567890, nonce, reply_of("secret"), kDefaultRelayMix), "secret");
}

// With an empty nonce, derivation gives an empty key, encryption gives nothing, and decryption
// returns "" even for 32 bytes of input.
TEST_F(AjaxRelayTest, NoNonceMeansNoKeyAndNothingEncrypted) {
    EXPECT_TRUE(DeriveRelayKey("42", 1, {}, kDefaultRelayMix).key.empty());
    EXPECT_TRUE(EncryptRelayData("42", 1, {}, BytesOf("data"), kDefaultRelayMix).empty());
    EXPECT_EQ(DecryptRelayReply("42", 1, {}, Bytes(32, 1), kDefaultRelayMix), "");
}

}  // namespace
