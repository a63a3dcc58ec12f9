// Figures of the task list: RestoreTaskList of 1,000 stored records and the time of one
// PollTasks pass with 100 started tasks among them (targets: under 1 s, under 2 ms).
//   task_list_bench URL   (URL: a slow download that keeps the tasks downloading)
// The page, toasts and the ball receive nothing; the list file is the real one in the
// run folder, the engine the real xldl.dll.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "download_manager.h"
#include "program_services.h"
#include "run_folder.h"
#include "task_db.h"
#include "task_list.h"

void ShowToast(const std::string&, bool, int) {}
void RunPageScript(const std::string&) {}
void ShowFloatSpeed(const std::string&) {}
void ShowFloatProgress(int) {}
int SettingsRetryNum() { return 0; }
int SettingsMaxDownNum() { return 0; }
std::string SettingsSavePath() { return RunFolder() + "\\down\\"; }
void SaveSettingsSavePath(const std::string&) {}
std::string ProgramBaseUrl() { return ""; }
std::string ProgramUserAgent() { return ""; }
int ProgramScreenDpi() { return 100; }
std::string PrivateFontFace() { return ""; }
HWND ProgramMainWindow() { return nullptr; }

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string url = argv[1];
    const std::string save = RunFolder() + "\\down";
    CreateDirectoryA(save.c_str(), nullptr);
    DeleteFileA(TaskListPath().c_str());
    task_list_lock.Create();
    db_lock.Create();
    XL_Init();
    download_manager.max_running = 0;  // nothing starts on its own

    for (int i = 0; i < 1000; ++i) {
        InsertTaskRecord({"bench" + std::to_string(i), "file" + std::to_string(i) + ".bin", 1 << 30, save,
                          url + "?" + std::to_string(i), 2, 0, "sid=bench"});
    }
    CloseTaskDb();  // the restore reads the file as a new start would
    const LARGE_INTEGER read_start = Now();
    const size_t stored = ReadTaskRecords().size();
    std::printf("read of %zu records: %.1f ms\n", stored, Milliseconds(read_start, Now()));
    CloseTaskDb();
    const LARGE_INTEGER before = Now();
    RestoreTaskList();
    const double restore_ms = Milliseconds(before, Now());
    std::printf("restore of %d records: %.1f ms\n", download_manager.task_count, restore_ms);

    for (int i = 0; i < 100; ++i) StartTask("bench" + std::to_string(i * 10));
    // The engine reports them downloading within a few polls.
    for (int i = 0; i < 3; ++i) {
        Sleep(1000);
        PollTasks();
    }
    std::vector<double> ticks;
    for (int i = 0; i < 20; ++i) {
        Sleep(100);
        const LARGE_INTEGER start = Now();
        PollTasks();
        ticks.push_back(Milliseconds(start, Now()));
    }
    std::sort(ticks.begin(), ticks.end());
    double sum = 0;
    for (double tick : ticks) sum += tick;
    std::printf("poll with %d started tasks of %d: mean %.2f ms, median %.2f ms, max %.2f ms per pass\n",
                download_manager.running_count, download_manager.task_count, sum / ticks.size(),
                ticks[ticks.size() / 2], ticks.back());
    std::fflush(stdout);
    ExitProcess(0);
}
