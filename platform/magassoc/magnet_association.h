// The tie between magnet: links and a program, kept for the current user
// (HKCU\Software\Classes\magnet, which needs no elevation).
#pragma once
#include <string>

// The command the shell runs for a magnet link: that of the user's recorded choice of
// handler when there is one (Windows 8 and later), else the per-user registration over
// the machine's. Empty when there is none.
std::string MagnetOpenCommand();
// Makes magnet links start the program. What it adds, and a foreign per-user command it
// replaces, are noted beside the registration for UnregisterMagnetHandler.
bool RegisterMagnetHandler(const std::string& program_path);
// While the per-user registration still starts the program: puts the replaced command
// back, or removes the command, and removes whatever else the registration added.
// Otherwise (no registration, or a foreign handler took over) nothing changes.
bool UnregisterMagnetHandler(const std::string& program_path);
