/*
 * Adds and removes the padding kinds described in block_padding.h. The pad length is counted from
 * the data's length and is always between 1 and a whole block.
 */
#include "block_padding.h"

#include "random_nonce.h"

Bytes PadBlock(const Bytes& data, int block_size, int kind) {
    if (block_size <= 0) return data;
    const size_t b = static_cast<size_t>(block_size);
    // Block 16 and 20 bytes give n = 12: kind 3 appends 11 zeros then 12, and kind 5 appends
    // twelve bytes of 12. Aligned data gets a whole block of 16.
    const size_t n = b - data.size() % b;
    Bytes out = data;
    switch (kind) {
    case 2:
        out.insert(out.end(), n, 0);
        break;
    case 3:
        out.insert(out.end(), n - 1, 0);
        out.push_back(static_cast<unsigned char>(n));
        break;
    case 4: {
        const Bytes noise = MakeNonce(static_cast<int>(n - 1));
        // A nonce shorter than asked fails the padding with empty bytes.
        if (noise.size() != n - 1) return {};
        out.insert(out.end(), noise.begin(), noise.end());
        out.push_back(static_cast<unsigned char>(n));
        break;
    }
    case 5:
    case 7:
        out.insert(out.end(), n, static_cast<unsigned char>(n));
        break;
    default:
        break;
    }
    return out;
}

Bytes PadKey(const Bytes& key, int block_size) {
    if (block_size <= 0 || key.size() % static_cast<size_t>(block_size) == 0) return key;
    Bytes out = key;
    // A 20-byte key with block 16 grows to 32 bytes.
    out.resize(key.size() + static_cast<size_t>(block_size) - key.size() % static_cast<size_t>(block_size), 0);
    return out;
}

Bytes UnpadBlock(const Bytes& data, int kind) {
    Bytes out = data;
    if (out.empty()) return out;
    switch (kind) {
    case 2:
        while (!out.empty() && out.back() == 0) out.pop_back();
        break;
    case 3:
    case 5:
    case 7:
        // The last byte is taken as the count; a count of 0 removes nothing.
        if (out.back() > out.size()) return {};
        out.resize(out.size() - out.back());
        break;
    default:
        break;
    }
    return out;
}
