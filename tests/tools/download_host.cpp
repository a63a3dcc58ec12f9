// A host for the download manager in the tests, playing the download window's part: it
// creates the task-list lock, runs the scheduler on a pool of 10 workers, polls the engine
// every 1000 ms on its UI thread and sends the download page's calls, the toasts and the
// floating ball's calls to the automation channel (VELMORA_AUTOMATION) as reports.
//   download_host [--slow-writes]
// With --slow-writes every write of the task list file goes out a byte at a time with a
// pause after each, so that a kill lands inside one.
//
// Reports: {"type":"hello","component":"download_host","pid":N}
//   {"type":"script","view":"download","code":C,"code_hex":H}   a download_home call (C in UTF-8)
//   {"type":"toast","text":T,"error":E,"seconds":S}
//   {"type":"float_speed","text":T}   {"type":"float_progress","percent":P}
//   {"type":"done","inject":KIND,"id":ID,...}                    a command ended
//   {"type":"tick","running_count":N,"started":S}                after each poll (S: tasks started)
// Commands ({"type":KIND,"id":ID,...}; texts in UTF-8):
//   add (file_name, size, url, cookie, save_path)  as the new-download dialog adds; done has task_id
//       (cookie_length N instead of cookie: a cookie of N bytes "c")
//   file_menu (command, task_id, third)   restore   limit (value)   retries (value)
//   record (task_id, save_path, file_name, size, url, cookie, status, progress)  stored as it is
//   list: done has tasks, running_count, task_count   stop_scheduler
//   hold_list_file / release_list_file: another handle holds the file without sharing
//   destroy: the download window's will-be-destroyed steps, then the host ends
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "automation_channel.h"
#include "completion_thread_pool.h"
#include "download_manager.h"
#include "download_page.h"
#include "gbk_codec.h"
#include "hex_text.h"
#include "program_services.h"
#include "run_folder.h"
#include "task_commands.h"
#include "task_db.h"
#include "task_file_disk.h"
#include "task_list.h"

namespace {

constexpr UINT kCommandMessage = WM_APP + 1;
constexpr UINT_PTR kPollTimer = 1;

AutomationChannel channel;
CompletionThreadPool worker_pool;
HWND host_window = nullptr;
int retry_num = 0;
std::string save_path;
HANDLE held_list_file = INVALID_HANDLE_VALUE;

std::string Gbk(const nlohmann::json& message, const char* key) {
    return message.contains(key) && message[key].is_string() ? Utf8ToGbkReplacing(message[key].get<std::string>())
                                                             : std::string();
}

// Each write of the file's bytes goes out slowly, so that a kill can land inside it.
class SlowTaskFile : public TaskFileStorage {
public:
    explicit SlowTaskFile(TaskFileStorage& disk) : disk_(disk) {}
    bool Open(bool& exists) override { return disk_.Open(exists); }
    bool ReadAll(std::string& bytes) override { return disk_.ReadAll(bytes); }
    bool WriteAt(uint64_t offset, std::string_view bytes) override {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!disk_.WriteAt(offset + i, bytes.substr(i, 1))) return false;
            Sleep(1);
        }
        return true;
    }
    bool Truncate(uint64_t size) override { return disk_.Truncate(size); }
    bool Flush() override { return disk_.Flush(); }
    bool Replace(std::string_view bytes) override {
        Sleep(20);
        const bool done = disk_.Replace(bytes);
        Sleep(20);
        return done;
    }
    bool SetAside() override { return disk_.SetAside(); }
    void Close() override { disk_.Close(); }

private:
    TaskFileStorage& disk_;
};

void ReportScript(const std::string& script) {
    channel.Send({{"type", "script"}, {"view", "download"}, {"code", GbkToUtf8(script)},
                  {"code_hex", BytesToHexText(BytesOf(script))}});
}

nlohmann::json TaskList() {
    nlohmann::json tasks = nlohmann::json::array();
    LockHold hold(task_list_lock);
    for (const auto& task : download_manager.tasks) {
        const TaskRecord& r = task->record;
        tasks.push_back({{"task_id", r.task_id}, {"file_name", GbkToUtf8(r.filename)}, {"size", r.filesize},
                         {"save_path", GbkToUtf8(r.save_path)}, {"url", GbkToUtf8(r.url)},
                         {"cookie", GbkToUtf8(r.cookie)}, {"status", r.status}, {"progress", r.progress},
                         {"started", task->engine.started}, {"has_engine_task", task->engine.handle != 0},
                         {"retry_count", task->engine.retry_count}});
    }
    return tasks;
}

void ReportTick() {
    int started = 0;
    {
        LockHold hold(task_list_lock);
        for (const auto& task : download_manager.tasks) started += task->engine.started ? 1 : 0;
    }
    channel.Send({{"type", "tick"}, {"running_count", download_manager.running_count}, {"started", started}});
}

void HoldListFile(bool hold) {
    if (hold && held_list_file == INVALID_HANDLE_VALUE) {
        CloseTaskDb();
        held_list_file = CreateFileA(TaskListPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    } else if (!hold && held_list_file != INVALID_HANDLE_VALUE) {
        CloseHandle(held_list_file);
        held_list_file = INVALID_HANDLE_VALUE;
    }
}

// One command, on the UI thread.
void RunCommand(const nlohmann::json& message) {
    const std::string kind = message.value("type", "");
    nlohmann::json done = {{"type", "done"}, {"inject", kind}, {"id", message.value("id", nlohmann::json())}};
    if (kind == "add") {
        // A cookie longer than a line of the channel comes as its length in "c" bytes.
        const std::string cookie = message.contains("cookie_length")
                                       ? std::string(message.value("cookie_length", size_t{0}), 'c')
                                       : Gbk(message, "cookie");
        done["task_id"] = AddTask("", -1, message.contains("save_path") ? Gbk(message, "save_path") : save_path,
                                  Gbk(message, "file_name"), message.value("size", int64_t{0}), Gbk(message, "url"), 0,
                                  cookie, true);
    } else if (kind == "file_menu") {
        RunFileMenuCommand(Gbk(message, "command"), Gbk(message, "task_id"));
    } else if (kind == "restore") {
        RestoreTaskList();
    } else if (kind == "limit") {
        download_manager.max_running = message.value("value", 0);
    } else if (kind == "retries") {
        retry_num = message.value("value", 0);
    } else if (kind == "record") {
        InsertTaskRecord({Gbk(message, "task_id"), Gbk(message, "file_name"), message.value("size", int64_t{0}),
                          Gbk(message, "save_path"), Gbk(message, "url"), message.value("status", -1),
                          message.value("progress", 0), Gbk(message, "cookie")});
    } else if (kind == "list") {
        done["tasks"] = TaskList();
        done["running_count"] = download_manager.running_count;
        done["task_count"] = download_manager.task_count;
    } else if (kind == "stop_scheduler") {
        StopTaskScheduler();
    } else if (kind == "hold_list_file" || kind == "release_list_file") {
        HoldListFile(kind == "hold_list_file");
        done["held"] = held_list_file != INVALID_HANDLE_VALUE;
    } else if (kind == "destroy") {
        StopAllDownloads();
        channel.Send(done);
        DestroyWindow(host_window);
        return;
    } else {
        done["error"] = "unknown command";
    }
    channel.Send(done);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case kCommandMessage: {
        auto* command = reinterpret_cast<nlohmann::json*>(lparam);
        RunCommand(*command);
        delete command;
        return 0;
    }
    case WM_TIMER:
        if (wparam == kPollTimer) {
            PollTasks();
            ReportTick();
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

// What the download manager needs of the main program, as recorders.
void ShowToast(const std::string& text, bool error, int seconds) {
    channel.Send({{"type", "toast"}, {"text", GbkToUtf8(text)}, {"text_hex", BytesToHexText(BytesOf(text))},
                  {"error", error}, {"seconds", seconds}});
}
void RunPageScript(const std::string& code) { channel.Send({{"type", "page_script"}, {"code", GbkToUtf8(code)}}); }
void ShowFloatSpeed(const std::string& text) { channel.Send({{"type", "float_speed"}, {"text", GbkToUtf8(text)}}); }
void ShowFloatProgress(int percent) { channel.Send({{"type", "float_progress"}, {"percent", percent}}); }
int SettingsRetryNum() { return retry_num; }
int SettingsMaxDownNum() { return download_manager.max_running; }
std::string SettingsSavePath() { return save_path; }
void SaveSettingsSavePath(const std::string& folder) { save_path = folder; }
std::string ProgramBaseUrl() { return "http://127.0.0.1/"; }
std::string ProgramUserAgent() { return "velmora_win_3.0"; }
int ProgramScreenDpi() { return 100; }
std::string PrivateFontFace() { return ""; }
HWND ProgramMainWindow() { return host_window; }
PendingDownload ProgramPendingDownload() { return {}; }
bool ProgramBatchMode() { return false; }
void EndProgramBatchMode() {}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const bool slow_writes = __argc > 1 && std::string(__argv[1]) == "--slow-writes";
    static SlowTaskFile slow(TaskFileOnDisk());
    if (slow_writes) SetTaskFileStorage(&slow);
    save_path = RunFolder() + "\\down\\";
    CreateDirectoryA(save_path.c_str(), nullptr);
    download_manager.max_running = 3;

    WNDCLASSW kind = {};
    kind.lpfnWndProc = HostWindowProc;
    kind.hInstance = instance;
    kind.lpszClassName = L"DownloadHost";
    RegisterClassW(&kind);
    // Never shown: a message-only window carries the commands and the poll's timer.
    host_window = CreateWindowW(L"DownloadHost", L"download host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                nullptr);
    if (!host_window) {
        std::fprintf(stderr, "download host: no window (error %lu)\n", GetLastError());
        return 1;
    }

    db_lock.Create();
    XL_Init();
    task_list_lock.Create();
    download_manager.running_count = 0;
    SetDownloadPageRunner(ReportScript);
    worker_pool.Create(10, true);
    worker_pool.Post(RunTaskScheduler);
    SetTimer(host_window, kPollTimer, 1000, nullptr);
    channel.Open("VELMORA_AUTOMATION", "download_host", [](const nlohmann::json& message) {
        PostMessageW(host_window, kCommandMessage, 0, reinterpret_cast<LPARAM>(new nlohmann::json(message)));
    });

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The engine's workers may still run: the process ends without waiting for them.
    ExitProcess(0);
}
