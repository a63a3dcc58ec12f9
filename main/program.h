// The main program's entry routine, its globals' construction and release.
#pragma once

int RunProgram();
void InitGlobals();
void FreeGlobals();
