#include "system_random.h"

#include <windows.h>
#include <bcrypt.h>

bool FillSystemRandom(unsigned char* out, size_t count) {
    if (count > 0xFFFFFFFFu) return false;
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
