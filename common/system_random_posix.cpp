/*
 * Fills the buffer with getrandom, looping over short reads until count bytes are written.
 */
#include "system_random.h"

#include <sys/random.h>

#include <cerrno>

bool FillSystemRandom(unsigned char* out, size_t count) {
    while (count > 0) {
        const ssize_t got = getrandom(out, count, 0);
        // Retried when a signal interrupts the call; any other failure or a zero-byte read returns
        // false.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}
