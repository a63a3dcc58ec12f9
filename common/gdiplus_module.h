// The process-wide GDI+ start-up and the empty module initialiser.
#pragma once
#include <cstdint>

extern uintptr_t gdiplus_token;

int StartGdiplusModule();
void StartGdiplus();
int FinishGdiplusModuleStart();
int InitEmptyModule();
