// Finding and ending processes by executable name, and the name of this program's own file.
#pragma once
#include <windows.h>

#include <string>

// Id of the first process in snapshot order with that executable name; 0 when none.
// Exact: byte for byte; otherwise both names lowered.
DWORD FindProcessIdByName(const std::string& name, bool exact);
// Ends the first such process (the program's own name when name is empty); true only when
// the system reports the termination done.
bool KillProcessByName(const std::string& name = "", bool exact = false);
DWORD GetOwnProcessId();
// The executable name of the process with that id; empty when none has it.
std::string ProcessNameById(DWORD id);
