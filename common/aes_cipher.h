// AES through OpenSSL's EVP cipher interface (libcrypto, loaded at the first call),
// with the library's padding off and the program's own padding kinds instead.
#pragma once
#include <string>

#include "bytes.h"

// Fills OpenSSL's tables with all ciphers and digests; the main program calls it at start.
bool LoadOpenSslCiphers();

// `cipher_name` is "AES-" bits "-" mode, such as "AES-128-CBC"; empty: AES-<bits>-ECB
// after the key's length (128 unless it is 24 or 32 bytes). The data is padded by
// `padding` (block_padding.h, 0 counting as 1); one update and no final step, so a
// trailing partial block is dropped. Empty bytes on any failure.
Bytes CipherEncrypt(const Bytes& data, const Bytes& key, const std::string& cipher_name = "", const Bytes& iv = {},
                    int padding = 1);
// The inverse: the output with `padding` removed.
Bytes CipherDecrypt(const Bytes& data, const Bytes& key, const std::string& cipher_name = "", const Bytes& iv = {},
                    int padding = 1);
