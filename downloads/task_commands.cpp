#include "task_commands.h"

#include <windows.h>
#include <shlobj.h>

#include "com_dispatch.h"
#include "comparable_path.h"
#include "download_file_name.h"
#include "download_manager.h"
#include "file_helpers.h"
#include "task_db.h"
#include "task_list.h"
#include "task_status.h"
#include "virtual_store.h"

namespace {

// Stopped and deleted in the engine, and no longer counted as running; the caller holds
// task_list_lock.
void EndEngineTask(EngineTask& engine) {
    if (engine.handle != 0) {
        XL_ForceStopTask(engine.handle);
        XL_DeleteTask(engine.handle);
        engine.handle = 0;
    }
    if (engine.started) {
        engine.started = false;
        DecreaseRunningCount(false);
    }
}

}  // namespace

void PauseTask(const std::string& task_id) {
    LockHold hold(task_list_lock);
    DownloadTask* task = FindTask(task_id);
    if (task && task->engine.handle != 0) XL_ForceStopTask(task->engine.handle);
}

void RemoveTaskFromList(const std::string& task_id) {
    LockHold hold(task_list_lock);
    DownloadTask* task = FindTask(task_id);
    if (!task) return;
    // Unseen downloads must not go on: the engine task goes with the list entry.
    EndEngineTask(task->engine);
    RemoveTask(task_id, false, false);
}

void DeleteTaskWithFile(const std::string& task_id) {
    {
        LockHold hold(task_list_lock);
        DownloadTask* task = FindTask(task_id);
        if (!task) return;
        EngineTask& engine = task->engine;
        if (task->record.status != kTaskCompleted) {
            if (engine.started) {
                // The poll removes it once the engine reports it stopped.
                XL_ForceStopTask(engine.handle);
                task->record.status = kTaskStopForRemoval;
                return;
            }
            XL_DelTempFile(engine.param.Data());
            if (engine.handle != 0) XL_DeleteTask(engine.handle);
            engine.handle = 0;
        }
    }
    RemoveTask(task_id, true);
}

namespace {

// The task's folder and file, read under the lock.
bool TaskPlace(const std::string& task_id, std::string& folder, std::string& filename) {
    LockHold hold(task_list_lock);
    DownloadTask* task = FindTask(task_id);
    if (!task) return false;
    folder = task->record.save_path;
    filename = task->record.filename;
    return true;
}

// Whether Windows virtualises this program's writes into protected folders (UAC file
// virtualisation: a 32-bit program without an execution level, not elevated).
bool IsVirtualised() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD enabled = 0;
    DWORD size = 0;
    const bool on =
        GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) && enabled != 0;
    CloseHandle(token);
    return on;
}

std::string SpecialFolder(int csidl) {
    char path[MAX_PATH] = {};
    return SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : "";
}

// The 64-bit Program Files, which a 32-bit program learns from its environment only.
std::string NativeProgramFiles() {
    char path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("ProgramW6432", path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? path : "";
}

// Where Explorer, which is never virtualised, finds the task's files: the VirtualStore
// copy of the folder when the task's file or its temporary file lies there, else the
// folder itself.
std::string FolderExplorerShows(const std::string& folder, const std::string& filename) {
    const std::string copy = VirtualStorePath(
        GbkFromWide(FullPathOf(WideFromGbk(folder)).c_str()), IsVirtualised(),
        {SpecialFolder(CSIDL_PROGRAM_FILES), SpecialFolder(CSIDL_PROGRAM_FILESX86), NativeProgramFiles(),
         SpecialFolder(CSIDL_WINDOWS), SpecialFolder(CSIDL_COMMON_APPDATA)},
        SpecialFolder(CSIDL_LOCAL_APPDATA));
    const std::string file = copy.empty() ? "" : TaskFilePath(copy, filename);
    return !file.empty() && (FileExists(file) || FileExists(file + ".td")) ? copy : folder;
}

}  // namespace

void OpenTaskFile(const std::string& task_id) {
    std::string folder, filename;
    if (!TaskPlace(task_id, folder, filename)) return;
    const std::string path = TaskFilePath(FolderExplorerShows(folder, filename), filename);
    if (path.empty() || !FileExists(path)) return;
    // The folder is shown with the file selected; the file itself is never opened.
    PIDLIST_ABSOLUTE item = nullptr;
    SFGAOF attributes = 0;
    // A name may hold "/": the shell gets the full path with "\" throughout.
    const std::wstring wide = FullPathOf(WideFromGbk(path));
    if (wide.empty()) return;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(SHParseDisplayName(wide.c_str(), nullptr, &item, 0, &attributes))) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

void OpenTaskFolder(const std::string& task_id) {
    std::string folder, filename;
    if (!TaskPlace(task_id, folder, filename)) return;
    const std::string shown = FolderExplorerShows(folder, filename);
    // Only a folder is opened, and by the shell itself: no command line is built from it.
    if (!IsDirectory(shown)) return;
    ShellExecuteA(nullptr, "explore", shown.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void ForceFinishTask(const std::string& task_id) {
    LockHold hold(task_list_lock);
    DownloadTask* task = FindTask(task_id);
    // A completed task has neither an engine task nor a temporary file any more.
    if (!task || task->record.status == kTaskCompleted) return;
    EngineTask& engine = task->engine;
    const bool was_started = engine.started;
    // Once deleted, the engine has closed the temporary file: the copy takes every byte.
    EndEngineTask(engine);
    const std::string target = TaskFilePath(task->record.save_path, task->record.filename);
    if (target.empty() || !CopyFileA((target + ".td").c_str(), target.c_str(), TRUE)) {
        // The name is taken (or no path comes from it): the task stays as it was, with a new
        // engine task that continues the kept temporary file.
        const std::string filename = task->record.filename;
        RecreateEngineTask(*task);
        if (was_started) StartTask(task_id);
        ShowTaskToast(filename, "下载失败");
        return;
    }
    task->record.status = kTaskCompleted;
    XL_DelTempFile(engine.param.Data());
    // The page calls come last: a command they run may remove the task.
    UpdateTaskRecord(task_id, kTaskCompleted, 100);
    SetTaskProgress(task_id, 100);
    PushTaskStatus(task_id, "3");
}

void RunFileMenuCommand(const std::string& command, const std::string& task_id) {
    static const struct {
        const char* command;
        void (*run)(const std::string& task_id);
    } kCommands[] = {
        {"pause", PauseTask},
        {"start", StartTask},
        {"del_list", RemoveTaskFromList},
        {"delete", DeleteTaskWithFile},
        {"open_file", OpenTaskFile},
        {"open_dir", OpenTaskFolder},
        {"force_finish", ForceFinishTask},
    };
    for (const auto& entry : kCommands) {
        if (command == entry.command) {
            entry.run(task_id);
            return;
        }
    }
}

void StopAllDownloads() {
    StopTaskScheduler();
    if (download_manager.running_count > 0) {
        std::vector<std::string> started;
        {
            LockHold hold(task_list_lock);
            for (const auto& task : download_manager.tasks) {
                if (task->engine.started) started.push_back(task->record.task_id);
            }
        }
        for (const std::string& task_id : started) PauseTask(task_id);
        // The engine's one chance to stop its transfers; messages wait meanwhile.
        Sleep(3000);
    }
    XL_UnInit();
}
