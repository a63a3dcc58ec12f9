#include "gbk_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderOfPath, FindsTheLastBackslashCharacterByCharacter) {
    const struct {
        std::string path;
        std::string folder;
    } cases[] = {
        {"file.txt", ""},
        {"C:\\a\\b.txt", "C:\\a\\"},
        {"C:\\a\\b\\", "C:\\a\\b\\"},
        // 0x81 0x5C is one double-byte character whose second byte looks like "\".
        {"C:\\d\\\x81\x5C.txt", "C:\\d\\"},
        {"C:\\\x81\x5C\\x", "C:\\\x81\x5C\\"},
        {"\x81\x5C", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
}

TEST(WithTrailingBackslash, AppendsOnlyWhenTheLastCharacterIsNoBackslash) {
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(WithTrailingBackslash("D:\\Apps"), "D:\\Apps\\");
    EXPECT_EQ(WithTrailingBackslash("D:\\Apps\\"), "D:\\Apps\\");
    // A double-byte character whose second byte is 0x5C is no backslash.
    EXPECT_EQ(WithTrailingBackslash("D:\\\x81\x5C"), "D:\\\x81\x5C\\");
}

TEST(AsciiLower, LowersLettersAndKeepsDoubleByteCharactersWhole) {
    EXPECT_EQ(AsciiLower("Velmora.EXE"), "velmora.exe");
    // The second byte 0x41 of this character must not become 0x61.
    EXPECT_EQ(AsciiLower("\x81\x41" "AB"), "\x81\x41" "ab");
}

}  // namespace
