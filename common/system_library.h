// Loading libraries without searching the program's own folder or the current one: the
// installer and the uninstaller run as administrator from wherever they were downloaded,
// and a library of a system name lying there must never be picked up.
#pragma once
#include <windows.h>

#include <string>

// From here on the process loads every library it names without a path from System32 only:
// called first thing by the programs that run as administrator.
void LoadLibrariesFromSystemOnly();
// System32's own copy of a library, or null.
HMODULE LoadSystemLibrary(const std::string& name);
// The library of exactly this full path; what it needs in turn comes from its own folder or
// System32, never from the program's folder or the current one. Null when it cannot be loaded.
HMODULE LoadLibraryAtPath(const std::string& full_path);
