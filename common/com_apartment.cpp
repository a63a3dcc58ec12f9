#include "com_apartment.h"

#include <objbase.h>

bool InitializeCom() {
    // S_FALSE (already initialised on this thread) still needs its matching uninitialise.
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void UninitializeCom() { CoUninitialize(); }
