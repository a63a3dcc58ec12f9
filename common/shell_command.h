// Shell command lines as the registry keeps them for a protocol handler. Portable.
#pragma once
#include <string>

// True when the command starts the program: its first part, quoted or not, is the
// program's path, compared without ASCII letter case (GBK characters kept whole). An
// unquoted path may hold blanks, as the shell allows.
bool CommandRunsProgram(const std::string& command, const std::string& program_path);
// The command that starts the program with the link as its one argument.
std::string CommandForProgram(const std::string& program_path);
