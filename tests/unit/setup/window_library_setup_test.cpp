// The window library's registry, special-folder, INI, shortcut and folder-deletion pieces.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>

#include "com_dispatch.h"
#include "file_helpers.h"
#include "registry_items.h"
#include "run_folder.h"
#include "shell_folders.h"

namespace {

// Value paths are built by appending a value name to this key path.
constexpr char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\velmora-unit-test\\";

// Opens the test key in the registry view named by KEY_WOW64_32KEY or KEY_WOW64_64KEY, showing
// which view the library wrote to.
bool KeyInView(REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\velmora-unit-test", 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value starts absent, so ReadRegistryText falls back to its second argument; after writing,
// text with a blank and double-byte characters reads back unchanged, and the key is found only in
// the 32-bit view.
TEST(RegistryItems, TextValuesLiveInThe32BitViewOnly) {
    const std::string value = std::string(kKey) + "InstallPath";
    EXPECT_FALSE(forms::RegistryValueExists(value));
    EXPECT_EQ(forms::ReadRegistryText(value, "fallback"), "fallback");
    ASSERT_TRUE(forms::WriteRegistryText(value, "D:\\我的 软件\\"));
    EXPECT_TRUE(forms::RegistryValueExists(value));
    EXPECT_EQ(forms::ReadRegistryText(value, "fallback"), "D:\\我的 软件\\");
    EXPECT_TRUE(KeyInView(KEY_WOW64_32KEY));
    EXPECT_FALSE(KeyInView(KEY_WOW64_64KEY));
    // The value first, then (no value of that name left) the key itself.
    EXPECT_TRUE(forms::DeleteRegistryItem(value));
    EXPECT_FALSE(forms::RegistryValueExists(value));
    EXPECT_TRUE(KeyInView(KEY_WOW64_32KEY));
    EXPECT_TRUE(forms::DeleteRegistryItem("HKEY_LOCAL_MACHINE\\SOFTWARE\\velmora-unit-test"));
    EXPECT_FALSE(KeyInView(KEY_WOW64_32KEY));
    // Deleting a key that is already gone returns false.
    EXPECT_FALSE(forms::DeleteRegistryItem("HKEY_LOCAL_MACHINE\\SOFTWARE\\velmora-unit-test"));
}

// SpecialFolder(9) is GetWindowsDirectoryA plus a backslash; kinds 1 to 12 are non-empty and end
// in a backslash, with 2 and 12 fetched but not checked, and any other kind gives an empty text.
TEST(SpecialFolders, NumberedFoldersEndWithABackslash) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    EXPECT_EQ(forms::SpecialFolder(9), std::string(windows) + "\\");
    for (int kind = 1; kind <= 12; ++kind) {
        const std::string folder = forms::SpecialFolder(kind);
        if (kind == 2 || kind == 12) continue;  // Wine may lack favourites and the internet cache
        ASSERT_FALSE(folder.empty()) << kind;
        EXPECT_EQ(folder.back(), '\\') << kind;
    }
    for (int kind : {0, -1, 13}) EXPECT_EQ(forms::SpecialFolder(kind), "") << kind;
}

// The INI calls take any file name; the folder is made and the file deleted first so the default
// none comes back before the write.
TEST(IniValues, AnyFileHoldsSectionsAndKeys) {
    const std::string file = RunFolder() + "\\values\\remover.dat";
    EnsureDirectory(RunFolder() + "\\values\\");
    DeleteFileA(file.c_str());
    EXPECT_EQ(forms::ReadIniText(file, "path", "path", "none"), "none");
    ASSERT_TRUE(forms::WriteIniText(file, "path", "path", "D:\\下载 器\\"));
    EXPECT_EQ(forms::ReadIniText(file, "path", "path"), "D:\\下载 器\\");
}

TEST(FolderDeletion, RefusesEmptyPathsAndDriveRoots) {
    // Drive roots are refused with or without a backslash and with a forward slash; the Windows
    // folder is then checked as still present.
    for (const char* folder : {"", "C:", "C:\\", "Z:\\", "c:/"}) EXPECT_FALSE(forms::DeleteFolderTree(folder)) << folder;
    EXPECT_TRUE(IsDirectory("C:\\windows"));
}

TEST(FolderDeletion, DeletesEverythingInsideButNeverFollowsALink) {
    const std::string root = RunFolder() + "\\deletion";
    // Clears what an earlier run left.
    forms::DeleteFolderTree(root);
    const std::string outside = RunFolder() + "\\outside\\";
    EnsureDirectory(root + "\\a\\b\\");
    EnsureDirectory(outside);
    std::ofstream(outside + "keep.txt") << "keep";
    std::ofstream(root + "\\a\\b\\file.txt") << "x";
    std::ofstream(root + "\\readonly.txt") << "x";
    // The read-only file must be deleted too.
    SetFileAttributesA((root + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // Making the link may fail, as without the right to create symbolic links; the check of
    // keep.txt still runs but its message stays empty.
    const bool linked = CreateSymbolicLinkA((root + "\\link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    // The same folder is deleted whether or not a backslash ends the path.
    EXPECT_TRUE(forms::DeleteFolderTree(root + "\\"));
    EXPECT_FALSE(FileExists(root));
    EXPECT_TRUE(FileExists(outside + "keep.txt")) << (linked ? "followed the link" : "");
    EXPECT_TRUE(forms::DeleteFolderTree(root)) << "a missing folder counts as gone";
}

// The shortcut is read back through the shell's own IShellLinkW and IPersistFile, not through the
// library.
TEST(ShortcutFiles, SavedLinksReadBack) {
    const std::string link = RunFolder() + "\\shortcut test.lnk";
    DeleteFileA(link.c_str());
    ASSERT_TRUE(forms::CreateShortcutFile(link, "C:\\Program Files\\velmora\\Velmora下载器.exe", "", "",
                                          "你的下载伴侣！"));
    CoInitialize(nullptr);
    IShellLinkW* shell_link = nullptr;
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shell_link))));
    ASSERT_TRUE(SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    // Load takes a wide path, so the GBK link path is converted first.
    ASSERT_TRUE(SUCCEEDED(file->Load(WideFromGbk(link).c_str(), STGM_READ)));
    wchar_t text[MAX_PATH] = {};
    // SLGP_RAWPATH returns the path as stored, without expanding environment strings; the same
    // buffer is reused for the description.
    shell_link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    EXPECT_EQ(GbkFromWide(text), "C:\\Program Files\\velmora\\Velmora下载器.exe");
    shell_link->GetDescription(text, MAX_PATH);
    EXPECT_EQ(GbkFromWide(text), "你的下载伴侣！");
    file->Release();
    shell_link->Release();
    CoUninitialize();
}

}  // namespace
