/*
 * Hashes a byte buffer with a CryptoAPI provider acquired for each call and returns the digest as
 * hex. Md5Hex adapts the result for MD5 by lowering its case or cutting out the middle digits.
 */
#include "crypto_digest.h"

#include <windows.h>
#include <wincrypt.h>

#include "gbk_text.h"
#include "hex_text.h"

std::string HashBytes(const Bytes& data, unsigned int algorithm, int digest_length) {
    // The upper limit comes from CryptHashData taking its length as a DWORD.
    if (digest_length <= 0 || data.size() > 0xFFFFFFFFu) return "";
    HCRYPTPROV provider = 0;
    // A verify-only context needs no key container; the default container is tried only when that
    // fails.
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
        !CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, 0)) {
        return "";
    }
    std::string hex;
    HCRYPTHASH hash = 0;
    if (CryptCreateHash(provider, algorithm, 0, 0, &hash)) {
        Bytes value(static_cast<size_t>(digest_length));
        DWORD length = static_cast<DWORD>(value.size());
        if (CryptHashData(hash, data.data(), static_cast<DWORD>(data.size()), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, value.data(), &length, 0)) {
            // The provider reports the real digest length, so the buffer is trimmed to it before
            // the hex conversion.
            value.resize(length);
            hex = BytesToHexText(value);
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return hex;
}

std::string Md5Hex(const Bytes& data, bool upper, bool middle) {
    std::string hex = HashBytes(data, CALG_MD5, 16);
    if (!upper) hex = AsciiLower(hex);
    // Any length other than 32, the empty text of a failure included, gives the empty text.
    if (middle) hex = hex.size() == 32 ? hex.substr(8, 16) : "";
    return hex;
}
