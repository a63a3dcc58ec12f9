/*
 * Tests CommandRunsProgram, which decides whether a shell command line starts a given program
 * path, and CommandForProgram, which builds such a line. The first part of the command, quoted or
 * bare and after leading blanks, is compared with the whole path ignoring ASCII letter case, while
 * double-byte characters must match byte for byte.
 */
#include "shell_command.h"

#include <gtest/gtest.h>

namespace {

struct CommandCase {
    const char* command;
    bool runs;
};

// Rows cover quoted and bare paths, an unclosed quote, names that only begin with the path,
// another folder and a single changed byte inside a double-byte character.
TEST(CommandRunsProgram, ComparesTheFirstPartWithTheProgramPath) {
    const std::string program = "C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe";
    const CommandCase cases[] = {
        {"\"C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe\" \"%1\"", true},
        {"  \"c:\\program files\\VELMORA\\velmora\xCF\xC2\xD4\xD8\xC6\xF7.EXE\" %1", true},
        {"C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe %1", true},
        {"C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe", true},
        {"\"C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe", false},  // quote never closed
        {"\"C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe.bak\" %1", false},
        {"C:\\Program Files\\velmora\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe2 %1", false},
        {"\"C:\\Other\\Velmora\xCF\xC2\xD4\xD8\xC6\xF7.exe\" \"%1\"", false},
        // The same bytes but for one letter inside a double-byte character: not the same name.
        {"\"C:\\Program Files\\velmora\\Velmora\xCF\xE2\xD4\xD8\xC6\xF7.exe\" \"%1\"", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandRunsProgram(c.command, program), c.runs) << c.command;
    // An empty program path matches nothing, not even an empty quoted first part.
    EXPECT_FALSE(CommandRunsProgram("\"\" %1", ""));
}

// Case folding must skip the second byte of a double-byte character, so a lowercase a in that spot
// does not match, while the ASCII letters after it still fold.
TEST(CommandRunsProgram, LowersNoTrailByteOfADoubleByteCharacter) {
    // 0xB0 0x41 is one GBK character whose second byte looks like "A".
    EXPECT_FALSE(CommandRunsProgram("\"C:\\\xB0" "a.exe\"", "C:\\\xB0" "A.exe"));
    EXPECT_TRUE(CommandRunsProgram("\"C:\\\xB0" "A.EXE\"", "C:\\\xB0" "A.exe"));
}

// The built line quotes both the path and %1, and CommandRunsProgram recognises it even when the
// path is given in other letter case.
TEST(CommandForProgram, QuotesThePathAndTheLink) {
    EXPECT_EQ(CommandForProgram("C:\\a b\\x.exe"), "\"C:\\a b\\x.exe\" \"%1\"");
    EXPECT_TRUE(CommandRunsProgram(CommandForProgram("C:\\a b\\x.exe"), "C:\\A B\\X.exe"));
}

}  // namespace
