/*
 * Drives the folder dialog from a helper thread that finds this process's visible dialog window
 * and presses OK or Cancel on it, then checks what ChooseFolder returns. It also checks that
 * starting GDI+ stores a nonzero token once and that a second start keeps it.
 */
#include "folder_chooser.h"

#include <gtest/gtest.h>

#include <atomic>

#include "file_helpers.h"
#include "gdiplus_module.h"
#include "run_folder.h"

namespace {

// Answers the folder dialog of this process from a second thread, as a user would.
struct DialogAnswer {
    WORD button;
    std::atomic<bool> answered{false};
};

BOOL CALLBACK PressIfDialog(HWND window, LPARAM param) {
    auto* answer = reinterpret_cast<DialogAnswer*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    // #32770 is the system class name of dialog boxes; the process id and visibility checks keep
    // other windows out.
    if (pid == GetCurrentProcessId() && std::string(cls) == "#32770" && IsWindowVisible(window)) {
        PostMessageA(window, WM_COMMAND, answer->button, 0);
        answer->answered = true;
        // Returning FALSE stops the enumeration after the first press.
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI AnswerDialog(LPVOID param) {
    auto* answer = static_cast<DialogAnswer*>(param);
    // Gives up after 200 tries at 100 ms, about 20 seconds, so a dialog that never appears cannot
    // hold the helper forever.
    for (int i = 0; i < 200 && !answer->answered; ++i) {
        Sleep(100);  // the dialog needs a moment to select its start folder
        EnumWindows(PressIfDialog, reinterpret_cast<LPARAM>(param));
    }
    return 0;
}

std::string ChooseAndAnswer(WORD button, const std::string& start) {
    DialogAnswer answer{button};
    HANDLE helper = CreateThread(nullptr, 0, AnswerDialog, &answer, 0, nullptr);
    const std::string chosen = ChooseFolder("请选择一个文件夹", false, start);
    // ChooseFolder may return before the helper leaves its loop; waiting keeps answer alive while
    // the helper still reads it.
    WaitForSingleObject(helper, INFINITE);
    CloseHandle(helper);
    EXPECT_TRUE(answer.answered);
    return chosen;
}

TEST(ChooseFolder, CancelGivesTheEmptyTextAndOkGivesTheStartFolder) {
    const std::string start = RunFolder() + "\\picked";
    ASSERT_TRUE(EnsureDirectory(start));
    EXPECT_EQ(ChooseAndAnswer(IDCANCEL, start), "");
    EXPECT_EQ(ChooseAndAnswer(IDOK, start), start);
    RemoveDirectoryA(start.c_str());
}

TEST(StartGdiplusModule, StartsOnceAndKeepsItsToken) {
    // The token must start at zero, so this test expects to be the first thing in the process to
    // start GDI+.
    EXPECT_EQ(gdiplus_token, 0u);
    EXPECT_EQ(StartGdiplusModule(), 0);
    const uintptr_t token = gdiplus_token;
    EXPECT_NE(token, 0u);
    StartGdiplus();
    EXPECT_EQ(gdiplus_token, token);
    EXPECT_EQ(InitEmptyModule(), 0);
}

}  // namespace
