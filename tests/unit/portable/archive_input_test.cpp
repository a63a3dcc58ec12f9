// The archiver's reading of its command line and of stored entry names.
#include <gtest/gtest.h>

#include "entry_name.h"
#include "extract_command.h"

namespace {

// The folder argument ends in a backslash just before its closing quote, and the parser keeps that
// backslash as part of the folder instead of treating it as escaping the quote.
TEST(ExtractCommand, TakesTheInstallersCommandWithTheFoldersClosingBackslash) {
    const auto command = ParseExtractCommand("x \"C:\\安装\\setup.exe\" -hide -y \"C:\\Program Files\\velmora\\\" *");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->archive, "C:\\安装\\setup.exe");
    EXPECT_EQ(command->folder, "C:\\Program Files\\velmora\\");
}

TEST(ExtractCommand, RefusesEverythingElse) {
    // Only verb x is accepted, then a quoted archive, -hide, -y, a quoted folder ending in a
    // backslash, and one *. Another verb, switch order, extra switch or pattern, an unquoted path
    // or an unclosed quote all fail.
    for (const char* line : {"", "x", "x \"C:\\a.exe\" -hide -y \"C:\\d\\\"", "e \"C:\\a.exe\" -hide -y \"C:\\d\\\" *",
                             "x \"C:\\a.exe\" -hide -y \"C:\\d\\\" *.txt", "x \"C:\\a.exe\" -y -hide \"C:\\d\\\" *",
                             "x \"C:\\a.exe\" -hide -y \"C:\\d\\ *", "x \"C:\\a.exe\" -hide -y d\\ *",
                             "x a.exe -hide -y \"C:\\d\\\" *", "x \"C:\\a.exe\" -hide -y -r \"C:\\d\\\" *",
                             "x \"C:\\a.exe\" -hide -y \"C:\\d\\\" * *"}) {
        EXPECT_FALSE(ParseExtractCommand(line)) << line;
    }
}

TEST(EntryName, SplitsSafeNamesOnEitherSeparator) {
    std::vector<std::u16string> parts;
    ASSERT_TRUE(SplitEntryName(u"子目录/深一层\\中文 名字.txt", &parts));
    EXPECT_EQ(parts, (std::vector<std::u16string>{u"子目录", u"深一层", u"中文 名字.txt"}));
}

TEST(EntryName, RefusesNamesThatLeaveTheDestinationOrThatWindowsRejects) {
    std::vector<std::u16string> parts;
    // Refused: empty names or components, . and .., a leading or trailing separator, drive
    // prefixes, characters Windows forbids in names, control characters, and a trailing dot or
    // space.
    for (const char16_t* name : {u"", u"../a", u"a/../b", u"..", u".", u"/a", u"\\a", u"C:a", u"C:\\a", u"a//b",
                                 u"a/", u"a?b", u"a*b", u"a<b", u"a>b", u"a|b", u"a\"b", u"a\x01" "b", u"a.",
                                 u"a "}) {
        EXPECT_FALSE(SplitEntryName(name, &parts)) << std::string(name, name + std::char_traits<char16_t>::length(name));
    }
}

}  // namespace
