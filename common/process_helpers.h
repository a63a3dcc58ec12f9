// Running programs through the shell and finding processes by executable name.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The whole command line as the process got it, program path included.
std::string GetCommandLineText();
// The shell's "runas" verb; an empty file runs this program itself. The program starts in
// `folder` when one is given. True when the shell accepted it.
bool ShellRunElevated(const std::string& file, const std::string& parameters, const std::string& folder = "");
// Exact: byte for byte; otherwise both names lowered (ASCII letters only).
bool IsProcessRunning(const std::string& executable_name, bool exact = false);
int CountProcessesByName(const std::string& executable_name, std::vector<DWORD>* process_ids = nullptr);
