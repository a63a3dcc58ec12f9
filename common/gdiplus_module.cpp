/*
 * Starts GDI+ once per process. A nonzero gdiplus_token marks it as started, so repeat calls do
 * nothing, and a failed start-up is tried again on the next call.
 */
#include "gdiplus_module.h"

#include <windows.h>
#include <gdiplus.h>

uintptr_t gdiplus_token = 0;

void StartGdiplus() {
    if (gdiplus_token != 0) return;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) gdiplus_token = token;
}

int FinishGdiplusModuleStart() { return 0; }

int StartGdiplusModule() {
    StartGdiplus();
    FinishGdiplusModuleStart();
    return 0;
}

int InitEmptyModule() { return 0; }
