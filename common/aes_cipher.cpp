/*
 * Encrypts and decrypts with AES through a few libcrypto functions looked up by name, each
 * resolved on its first call and kept in a function-local static. RunCipher does the work for both
 * directions. It checks or derives the cipher name and initialises a context with only the cipher
 * to learn the block, key and IV lengths. It then fits the key and IV to those lengths,
 * initialises again with them, turns the library's padding off and runs a single update. Padding
 * is the program's own from block_padding, added before encryption and removed after decryption,
 * and each failure gives empty bytes.
 */
#include "aes_cipher.h"

#include <cstdint>

#include "block_padding.h"
#include "library_binding.h"
#include "text_items.h"

namespace {

// The few libcrypto functions used, declared here rather than taken from its headers.
struct EvpCipher;
struct EvpCipherContext;
constexpr uint64_t kInitAddAllCiphers = 0x00000004;
constexpr uint64_t kInitAddAllDigests = 0x00000008;

OutsideLibrary& Libcrypto() {
    // 64-bit builds load the x64-named library and 32-bit builds the other; the library object
    // lives until the process ends.
    static OutsideLibrary library(sizeof(void*) == 8 ? "libcrypto-3-x64.dll" : "libcrypto-3.dll");
    return library;
}

int InitCrypto(uint64_t options) {
    static auto fn = Libcrypto().Get<int (*)(uint64_t, const void*)>("OPENSSL_init_crypto");
    return fn(options, nullptr);
}

const EvpCipher* CipherByName(const char* name) {
    static auto fn = Libcrypto().Get<const EvpCipher* (*)(const char*)>("EVP_get_cipherbyname");
    return fn(name);
}

EvpCipherContext* NewContext() {
    static auto fn = Libcrypto().Get<EvpCipherContext* (*)()>("EVP_CIPHER_CTX_new");
    return fn();
}

void FreeContext(EvpCipherContext* context) {
    static auto fn = Libcrypto().Get<void (*)(EvpCipherContext*)>("EVP_CIPHER_CTX_free");
    fn(context);
}

using InitFn = int (*)(EvpCipherContext*, const EvpCipher*, void*, const unsigned char*, const unsigned char*);
using UpdateFn = int (*)(EvpCipherContext*, unsigned char*, int*, const unsigned char*, int);
using ContextQueryFn = int (*)(const EvpCipherContext*);

int InitContext(bool encrypt, EvpCipherContext* context, const EvpCipher* cipher, const unsigned char* key,
                const unsigned char* iv) {
    // Both entry points are resolved on the first call, whichever direction that call asks for.
    static auto encrypt_init = Libcrypto().Get<InitFn>("EVP_EncryptInit_ex");
    static auto decrypt_init = Libcrypto().Get<InitFn>("EVP_DecryptInit_ex");
    return (encrypt ? encrypt_init : decrypt_init)(context, cipher, nullptr, key, iv);
}

int Update(bool encrypt, EvpCipherContext* context, unsigned char* out, int* out_length, const unsigned char* in,
           int in_length) {
    static auto encrypt_update = Libcrypto().Get<UpdateFn>("EVP_EncryptUpdate");
    static auto decrypt_update = Libcrypto().Get<UpdateFn>("EVP_DecryptUpdate");
    return (encrypt ? encrypt_update : decrypt_update)(context, out, out_length, in, in_length);
}

int BlockSize(const EvpCipherContext* context) {
    static auto fn = Libcrypto().Get<ContextQueryFn>("EVP_CIPHER_CTX_get_block_size");
    return fn(context);
}

int KeyLength(const EvpCipherContext* context) {
    static auto fn = Libcrypto().Get<ContextQueryFn>("EVP_CIPHER_CTX_get_key_length");
    return fn(context);
}

int IvLength(const EvpCipherContext* context) {
    static auto fn = Libcrypto().Get<ContextQueryFn>("EVP_CIPHER_CTX_get_iv_length");
    return fn(context);
}

void TurnPaddingOff(EvpCipherContext* context) {
    static auto fn = Libcrypto().Get<int (*)(EvpCipherContext*, int)>("EVP_CIPHER_CTX_set_padding");
    fn(context, 0);
}

// "AES", a key size of 128, 192 or 256 bits and a mode; the mode in `mode`.
bool CheckCipherName(const std::string& name, std::string* mode) {
    // The split must give exactly three parts, so "AES-128" and "AES-128-CBC-X" fail. The mode is
    // not checked here; an unknown one fails later at CipherByName.
    const std::vector<std::string> parts = SplitText(name, "-");
    if (parts.size() != 3 || parts[0] != "AES") return false;
    if (parts[1] != "128" && parts[1] != "192" && parts[1] != "256") return false;
    *mode = parts[2];
    return true;
}

// Zeros appended up to `length`; a longer text is left as it is (the cipher reads the front).
Bytes AtLeast(Bytes bytes, int length) {
    if (length > 0 && bytes.size() < static_cast<size_t>(length)) bytes.resize(static_cast<size_t>(length), 0);
    return bytes;
}

Bytes RunCipher(bool encrypt, const Bytes& data, const Bytes& key, std::string name, const Bytes& iv, int padding) {
    // Padding kind 0 is taken as kind 1, no padding.
    if (padding == 0) padding = 1;
    if (name.empty()) {
        // The name follows the key's length: 24 bytes give "AES-192-ECB", 32 bytes give
        // "AES-256-ECB", and any other length, 10 bytes say, gives "AES-128-ECB".
        const size_t bits = key.size() * 8;
        name = "AES-" + std::to_string(bits == 192 || bits == 256 ? bits : 128) + "-ECB";
    }
    std::string mode;
    if (!CheckCipherName(name, &mode)) return {};
    const EvpCipher* cipher = CipherByName(name.c_str());
    if (!cipher) return {};
    EvpCipherContext* context = NewContext();
    if (!context) return {};
    Bytes out;
    // This first init passes only the cipher, so the context can report the block, key and IV
    // lengths before the key and IV are shaped to fit them.
    if (InitContext(encrypt, context, cipher, nullptr, nullptr)) {
        const int block = BlockSize(context);
        const Bytes input = encrypt ? PadBlock(data, block, padding) : data;
        // The cipher reads a whole key and IV: a short one is filled with zeros rather
        // than read past its end.
        const Bytes full_key = AtLeast(PadKey(key, block), KeyLength(context));
        // A 10-byte key with AES-256 is padded by PadKey to 16 bytes, then zero-filled to the 32
        // bytes the context reads. ECB gets an empty IV here, passed as nullptr below.
        const Bytes full_iv = AtLeast(mode == "ECB" ? Bytes{} : iv, mode == "ECB" ? 0 : IvLength(context));
        // The size cap keeps the length within the int that the update functions take.
        if (input.size() <= 0x7FFFFF00u &&
            InitContext(encrypt, context, nullptr, full_key.data(), full_iv.empty() ? nullptr : full_iv.data())) {
            TurnPaddingOff(context);
            // The output gets one block more than the input, the most an update can write; a block
            // size of 0 or less counts as 1.
            out.resize(input.size() + static_cast<size_t>(block > 0 ? block : 1));
            int length = 0;
            // With padding off and no final call, the update's written length is the whole result.
            // A failed update leaves empty bytes.
            if (Update(encrypt, context, out.data(), &length, input.data(), static_cast<int>(input.size()))) {
                out.resize(static_cast<size_t>(length));
            } else {
                out.clear();
            }
        }
    }
    FreeContext(context);
    // Decrypted output loses its padding; an empty result stays empty.
    return encrypt ? out : UnpadBlock(out, padding);
}

}  // namespace

// True when OPENSSL_init_crypto reports success by returning 1.
bool LoadOpenSslCiphers() { return InitCrypto(kInitAddAllCiphers | kInitAddAllDigests) == 1; }

Bytes CipherEncrypt(const Bytes& data, const Bytes& key, const std::string& cipher_name, const Bytes& iv,
                    int padding) {
    return RunCipher(true, data, key, cipher_name, iv, padding);
}

Bytes CipherDecrypt(const Bytes& data, const Bytes& key, const std::string& cipher_name, const Bytes& iv,
                    int padding) {
    return RunCipher(false, data, key, cipher_name, iv, padding);
}
