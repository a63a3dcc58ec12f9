/*
 * Tests finding, counting, naming and ending processes by executable name on copies of sleeper.exe
 * started under chosen names. KillProcessByName ends one matching process per call, and each test
 * ends or closes what it starts.
 */
#include "process_control.h"

#include <gtest/gtest.h>

#include "process_helpers.h"
#include "run_folder.h"
#include "wait_pumping.h"

namespace {

// A copy of the sleeper under the given name, started; the caller closes the handle.
HANDLE StartSleeper(const std::string& exe_name) {
    const std::string path = RunFolder() + "\\" + exe_name;
    // The copy carries the wanted name because processes are matched by executable name; a copy
    // from an earlier run is overwritten.
    CopyFileA((RunFolder() + "\\sleeper.exe").c_str(), path.c_str(), FALSE);
    std::string command = "\"" + path + "\" 60000";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(info.hThread);
    return info.hProcess;
}

// Waits up to 10 seconds for the process to end.
bool Ended(HANDLE process) { return WaitForSingleObject(process, 10000) == WAIT_OBJECT_0; }

// Ends the process and waits up to 10 seconds for it before closing the handle.
void EndAndClose(HANDLE process) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

TEST(ProcessControl, NothingRunningFindsZeroAndEndsNothing) {
    EXPECT_EQ(FindProcessIdByName("no_such_program.exe", false), 0u);
    EXPECT_FALSE(KillProcessByName("no_such_program.exe"));
}

// Matching ignores case unless the second argument is true; with true a differently cased name
// neither finds nor ends the process, which a zero wait then shows still running.
TEST(ProcessControl, CaseInsensitiveByDefaultExactOnlyWhenAsked) {
    HANDLE process = StartSleeper("Velmora下载器.exe");
    ASSERT_TRUE(process);
    EXPECT_EQ(FindProcessIdByName("Velmora下载器.exe", true), GetProcessId(process));
    EXPECT_EQ(FindProcessIdByName("velmora下载器.EXE", true), 0u);
    EXPECT_FALSE(KillProcessByName("VELMORA下载器.EXE", true));
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(KillProcessByName("VELMORA下载器.EXE"));
    EXPECT_TRUE(Ended(process));
    CloseHandle(process);
}

// Two processes share one name: the first call must end exactly one, the second the other.
TEST(ProcessControl, OneCallEndsExactlyOneOfTwo) {
    HANDLE first = StartSleeper("twin_setup_probe.exe");
    HANDLE second = StartSleeper("twin_setup_probe.exe");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(KillProcessByName("twin_setup_probe.exe"));
    HANDLE both[] = {first, second};
    // Returns once either handle is signalled; an index below 2 means one of the two ended.
    ASSERT_LT(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 2);
    // Only one ended (the other may take a moment to be seen as still running).
    EXPECT_EQ(CountProcessesByName("twin_setup_probe.exe"), 1);
    EXPECT_TRUE(KillProcessByName("twin_setup_probe.exe"));
    // Now both handles must be signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
}

// ProcessNameById reads the executable name of a running process, so a renamed copy reports its
// new name, and an id with no process gives an empty text.
TEST(ProcessControl, OwnNameComesFromTheRunningProcess) {
    EXPECT_EQ(GetOwnProcessId(), GetCurrentProcessId());
    EXPECT_EQ(ProcessNameById(GetOwnProcessId()), OwnExecutableName());
    HANDLE renamed = StartSleeper("renamed sleeper (2).exe");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(ProcessNameById(GetProcessId(renamed)), "renamed sleeper (2).exe");
    EndAndClose(renamed);
    EXPECT_EQ(ProcessNameById(0xFFFFFFF0u), "");
}

}  // namespace
