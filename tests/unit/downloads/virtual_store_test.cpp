/*
 * Tests VirtualStorePath, which maps a path inside one of the given protected folders to its copy
 * under the VirtualStore folder of the given local folder when virtualisation is on. It gives an
 * empty string when virtualisation is off or no folder matches.
 */
#include "virtual_store.h"

#include <gtest/gtest.h>

namespace {

// Matching ignores case and slash direction and must end at a separator or at the end of the path,
// so "Program Filesx" and "Program" miss. The copy keeps the path's own spelling. A trailing
// separator on the path, on the local folder or on a protected folder changes nothing.
TEST(VirtualStore, APathInAProtectedFolderHasItsCopyUnderTheUsersStoreWhenVirtualised) {
    const std::vector<std::string> protected_folders = {"C:\\Program Files", "C:\\Program Files (x86)\\",
                                                        "C:\\Windows", "C:\\ProgramData", "C:\\\x90\x5c"};
    const std::string local = "C:\\Users\\u\\AppData\\Local";
    const std::string store = local + "\\VirtualStore";
    const struct {
        const char* path;
        bool virtualised;
        std::string copy;
    } cases[] = {
        {"C:\\Program Files\\velmora\\down\\a.bin", true, store + "\\Program Files\\velmora\\down\\a.bin"},
        {"C:\\Program Files\\velmora\\down\\a.bin", false, ""},
        {"C:\\Program Files\\velmora\\down\\", true, store + "\\Program Files\\velmora\\down"},
        {"C:\\Program Files (x86)\\velmora\\down\\a.bin", true, store + "\\Program Files (x86)\\velmora\\down\\a.bin"},
        {"c:/program files/Velmora/down/sub/a.bin", true, store + "\\program files\\Velmora\\down\\sub\\a.bin"},
        {"C:\\Windows\\Temp\\x.txt", true, store + "\\Windows\\Temp\\x.txt"},
        {"C:\\ProgramData\\x", true, store + "\\ProgramData\\x"},
        {"C:\\Program Files", true, store + "\\Program Files"},
        // Only inside one of the folders, and only on its drive.
        {"C:\\Program Filesx\\a.bin", true, ""},
        {"C:\\Program", true, ""},
        {"D:\\Program Files\\velmora\\down\\a.bin", true, ""},
        {"C:\\Users\\u\\Downloads\\a.bin", true, ""},
        {"\\\\server\\share\\Program Files\\a.bin", true, ""},
        {"Program Files\\a.bin", true, ""},
        {"", true, ""},
        // GBK characters whose second byte is "\" stay whole.
        {"C:\\Program Files\\\x90\x5c\\\xB3\xA4.bin", true, store + "\\Program Files\\\x90\x5c\\\xB3\xA4.bin"},
        {"C:\\\x90\x5c\\a.bin", true, store + "\\\x90\x5c\\a.bin"},
        {"C:\\\x90\x5cy\\a.bin", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualStorePath(c.path, c.virtualised, protected_folders, local), c.copy) << c.path;
        EXPECT_EQ(VirtualStorePath(c.path, c.virtualised, protected_folders, local + "\\"), c.copy) << c.path;
    }
    // An empty local folder or an empty folder list gives no copy, even for a path that would
    // otherwise match.
    EXPECT_EQ(VirtualStorePath("C:\\Windows\\x", true, protected_folders, ""), "");
    EXPECT_EQ(VirtualStorePath("C:\\Windows\\x", true, {}, local), "");
}

}  // namespace
