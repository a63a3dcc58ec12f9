// The shipped programs carry their manifests (elevation level, DPI awareness) and
// version resources. The main program and the player name no execution level at all, so that
// Windows virtualises their writes into their own folder under Program Files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string RunFolderOfBuild() {
    // The build folder is given as a Unix path; Wine maps / to drive Z:.
    std::string path = std::string("Z:") + std::getenv("VELMORA_BINARY") + "/bin/";
    for (char& c : path) if (c == '/') c = '\\';
    return path;
}

std::string ResourceText(HMODULE module, LPCSTR type, LPCSTR name) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return "";
    HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
}

TEST(ProgramResources, ManifestsAskForTheRightLevelAndVersionIsThree) {
    const struct {
        const char* exe;
        const char* level;  // nullptr: none named
        bool dpi_aware;
    } programs[] = {
        {"Velmora下载器.exe", nullptr, true},
        {"player.exe", nullptr, true},
        {"installer.exe", "requireAdministrator", true},
        {"remover.exe", "requireAdministrator", true},
    };
    for (const auto& p : programs) {
        const std::string path = RunFolderOfBuild() + p.exe;
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << path;
        const std::string manifest = ResourceText(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
        ASSERT_FALSE(manifest.empty()) << p.exe;
        if (p.level) {
            EXPECT_NE(manifest.find(std::string("level=\"") + p.level + "\""), std::string::npos) << p.exe;
        } else {
            EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos) << p.exe;
            EXPECT_EQ(manifest.find("trustInfo"), std::string::npos) << p.exe;
        }
        EXPECT_EQ(manifest.find("<dpiAware") != std::string::npos, p.dpi_aware) << p.exe;
        FreeLibrary(module);

        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << p.exe;
        std::string block(size, '\0');
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
        char* product = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\080403a8\\ProductVersion",
                                   reinterpret_cast<void**>(&product), &length));
        EXPECT_STREQ(product, "3.0") << p.exe;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\080403a8\\ProductName",
                                   reinterpret_cast<void**>(&product), &length));
        EXPECT_STREQ(product, "Velmora下载器") << p.exe;
    }
}

}  // namespace
