// Digests through the Windows CryptoAPI.
#pragma once
#include <string>

#include "bytes.h"

// The digest of the data as upper-case hex, read into a buffer of `digest_length`
// bytes; empty on any failure. `algorithm` is a CryptoAPI ALG_ID such as CALG_MD5.
std::string HashBytes(const Bytes& data, unsigned int algorithm, int digest_length);
// MD5 as 32 hex digits, lower case unless `upper`; with `middle` the 16 digits from
// the ninth on.
std::string Md5Hex(const Bytes& data, bool upper = false, bool middle = false);
