#include "system_random.h"

#include <windows.h>
#include <bcrypt.h>

#include "system_library.h"

namespace {

using GenRandomFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

// bcrypt.dll is no library that Windows always takes from System32 by itself, so it is
// loaded from there at the first call rather than imported.
GenRandomFn GenRandom() {
    static const GenRandomFn function = [] {
        HMODULE bcrypt = LoadSystemLibrary("bcrypt.dll");
        return bcrypt ? reinterpret_cast<GenRandomFn>(reinterpret_cast<void*>(GetProcAddress(bcrypt, "BCryptGenRandom")))
                      : nullptr;
    }();
    return function;
}

}  // namespace

bool FillSystemRandom(unsigned char* out, size_t count) {
    if (count > 0xFFFFFFFFu) return false;
    const GenRandomFn gen_random = GenRandom();
    return gen_random &&
           BCRYPT_SUCCESS(gen_random(nullptr, out, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
