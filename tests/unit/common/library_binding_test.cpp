/*
 * Tests OutsideLibrary's binding by name: TryBind yields null for a missing function or library,
 * and a library reachable only through the working directory is not loaded. RunProbeAndConfirmBox
 * drives the separate bindprobe program, whose failed binding must end it with exit code 1 after a
 * box naming both library and function.
 */
#include "library_binding.h"

#include <gtest/gtest.h>

#include "run_folder.h"

namespace {

TEST(OutsideLibrary, BindsByNameAtFirstCall) {
    OutsideLibrary kernel("kernel32.dll");
    // Get takes the function pointer type as its template argument.
    auto tick = kernel.Get<DWORD(WINAPI*)()>("GetTickCount");
    EXPECT_GT(tick(), 0u);
    EXPECT_EQ(kernel.TryBind("NoSuchFunctionAnywhere"), nullptr);
    OutsideLibrary missing("no_such_library.dll");
    EXPECT_EQ(missing.TryBind("Anything"), nullptr);
}

TEST(OutsideLibrary, ALibraryOnlyInTheCurrentFolderIsNeverLoaded) {
    // The run folder's copy is found; the same library only in the current folder is not.
    OutsideLibrary beside("planted_library.dll");
    EXPECT_NE(beside.TryBind("SevenZip"), nullptr);
    const std::string elsewhere = RunFolder() + "\\current_folder";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    // FALSE lets the copy overwrite one left by a previous run.
    ASSERT_TRUE(CopyFileA((RunFolder() + "\\planted_library.dll").c_str(),
                          (elsewhere + "\\only_in_current_folder.dll").c_str(), FALSE));
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
    // This name exists only in the current folder, so a successful bind would show that folder was
    // searched.
    OutsideLibrary planted("only_in_current_folder.dll");
    EXPECT_EQ(planted.TryBind("SevenZip"), nullptr);
    SetCurrentDirectoryA(previous);
}

// Runs the probe, waits for its error box, reads the box's text, confirms it and
// returns the probe's exit code.
DWORD RunProbeAndConfirmBox(const std::string& library, const std::string& function, std::string* box_text) {
    // Library and function go on the command line unquoted, so neither may contain spaces.
    std::string command = "\"" + RunFolder() + "\\bindprobe.exe\" " + library + " " + function;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return 0xFFFF;
    }
    HWND box = nullptr;
    // Polls up to 300 rounds of at most 50 ms, about 15 s, for a dialog-class window with the
    // probe's title, stopping early if the probe exits without one.
    for (int i = 0; i < 300 && !box; ++i) {
        box = FindWindowA("#32770", "信息：");
        if (!box && WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    if (box) {
        char text[512] = {};
        // 0xFFFF is the id of a message box's text control, so this reads the message itself.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        *box_text = text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    WaitForSingleObject(info.hProcess, 15000);
    // Stays 0xFFFF if the exit code cannot be read.
    DWORD code = 0xFFFF;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

TEST(OutsideLibrary, AMissingFunctionOrLibraryEndsTheProgramWithABoxNamingBoth) {
    const struct {
        const char* library;
        const char* function;
    } cases[] = {{"kernel32.dll", "NoSuchFunction"}, {"no_such_library.dll", "XL_Init"}};
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(RunProbeAndConfirmBox(c.library, c.function, &text), 1u) << c.library;
        EXPECT_NE(text.find(c.library), std::string::npos) << text;
        EXPECT_NE(text.find(c.function), std::string::npos) << text;
    }
    std::string none;
    EXPECT_EQ(RunProbeAndConfirmBox("kernel32.dll", "GetTickCount", &none), 0u);
    EXPECT_EQ(none, "");
}

}  // namespace
