// The main program's entry routine.
#pragma once

int RunProgram();
