/*
 * Builds a nonce from 64-byte batches of system random bytes, skipping zeros, until count bytes
 * are gathered.
 */
#include "random_nonce.h"

#include "system_random.h"

Bytes MakeNonce(int count) {
    if (count <= 0) return {};
    Bytes out;
    out.reserve(static_cast<size_t>(count));
    unsigned char pool[64];
    while (out.size() < static_cast<size_t>(count)) {
        // A failed refill discards the bytes gathered so far and returns empty.
        if (!FillSystemRandom(pool, sizeof pool)) return {};
        // Dropping the zeros keeps the other 255 values equally likely.
        for (unsigned char b : pool) {
            if (b != 0 && out.size() < static_cast<size_t>(count)) out.push_back(b);
        }
    }
    return out;
}
