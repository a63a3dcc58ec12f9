/*
 * Tests the process helpers against real child processes: copies of the sleeper run under chosen
 * file names to check name matching and case handling, and ShellRunElevated is checked through the
 * marker file it is expected to write. StartSleeper's handle must be terminated and closed by the
 * caller.
 */
#include "process_helpers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "file_helpers.h"
#include "gbk_text.h"
#include "run_folder.h"
#include "wait_pumping.h"

namespace {

// Starts a copy of the sleeper under the given file name; the handle is closed by the caller.
HANDLE StartSleeper(const std::string& exe_name, int ms) {
    const std::string path = RunFolder() + "\\" + exe_name;
    // FALSE lets the copy replace a file already under that name.
    CopyFileA((RunFolder() + "\\sleeper.exe").c_str(), path.c_str(), FALSE);
    std::string command = "\"" + path + "\" " + std::to_string(ms);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return nullptr;
    }
    // Only the process handle is needed to terminate and wait, so the thread handle is closed at
    // once.
    CloseHandle(info.hThread);
    return info.hProcess;
}

bool WaitForFile(const std::string& path, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (FileExists(path)) return true;
        Sleep(50);
    }
    // A last check after the full wait, so a file that appears during the final sleep still
    // counts.
    return FileExists(path);
}

TEST(ProcessHelpers, CountsAndFindsProcessesByExecutableName) {
    EXPECT_EQ(CountProcessesByName("Twin_Probe.exe"), 0);
    EXPECT_FALSE(IsProcessRunning("twin_probe.exe"));
    HANDLE first = StartSleeper("Twin_Probe.exe", 5000);
    HANDLE second = StartSleeper("Twin_Probe.exe", 5000);
    ASSERT_TRUE(first && second);
    std::vector<DWORD> ids;
    // Matching ignores case, and the optional vector receives one id per matching process.
    EXPECT_EQ(CountProcessesByName("TWIN_probe.EXE", &ids), 2);
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(IsProcessRunning("twin_probe.exe"));
    // With true the match is case-sensitive, so only the exact spelling is found, and without the
    // .exe suffix nothing matches.
    EXPECT_TRUE(IsProcessRunning("Twin_Probe.exe", true));
    EXPECT_FALSE(IsProcessRunning("twin_probe.exe", true));
    EXPECT_FALSE(IsProcessRunning("twin_probe"));
    for (HANDLE process : {first, second}) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    EXPECT_EQ(CountProcessesByName("twin_probe.exe"), 0);
}

TEST(ProcessHelpers, ShellRunElevatedStartsTheProgramWithItsParameters) {
    const std::string marker = RunFolder() + "\\elevated.marker";
    DeleteFileA(marker.c_str());
    // The marker path is quoted so a run folder with spaces stays one argument.
    ASSERT_TRUE(ShellRunElevated(RunFolder() + "\\sleeper.exe", "10 \"" + marker + "\""));
    ASSERT_TRUE(WaitForFile(marker, 10000));
    WaitPumping(200);
    std::ifstream in(marker, std::ios::binary);
    const std::string line(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(line.find("sleeper.exe"), std::string::npos) << line;
    EXPECT_NE(line.find("elevated.marker"), std::string::npos) << line;
    DeleteFileA(marker.c_str());
    // A missing program is not tried here: the shell answers it with an error dialog of its own.
}

TEST(ProcessHelpers, CommandLineTextHoldsTheProgramPath) {
    EXPECT_NE(AsciiLower(GetCommandLineText()).find("process_helpers_test"), std::string::npos);
}

}  // namespace
