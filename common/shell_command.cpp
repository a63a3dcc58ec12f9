/*
 * Checks and builds protocol-handler command lines: the first part of a command, quoted or bare,
 * is compared with the program path.
 */
#include "shell_command.h"

#include "gbk_text.h"

bool CommandRunsProgram(const std::string& command, const std::string& program_path) {
    if (program_path.empty()) return false;
    const size_t start = command.find_first_not_of(" \t");
    const std::string text = start == std::string::npos ? "" : AsciiLower(command.substr(start));
    const std::string program = AsciiLower(program_path);
    if (!text.empty() && text[0] == '"') {
        const size_t end = text.find('"', 1);
        // The quoted part must equal the path exactly: "\"c:\a.exe\" x" matches c:\a.exe, while a
        // missing closing quote fails.
        return end != std::string::npos && text.compare(1, end - 1, program) == 0;
    }
    if (text.compare(0, program.size(), program) != 0) return false;
    // A bare path must end at the text's end or at a blank, so "c:\a.exe2" does not match
    // "c:\a.exe".
    return text.size() == program.size() || text[program.size()] == ' ' || text[program.size()] == '\t';
}

// "%1" is quoted so that a link with blanks stays one argument.
std::string CommandForProgram(const std::string& program_path) { return "\"" + program_path + "\" \"%1\""; }
