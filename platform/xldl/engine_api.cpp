// The engine's exported functions, with the Windows API calling convention and, through
// xldl.def, undecorated names at both widths. A task handle is pointer-sized at the call
// and always a 32-bit value: tasks are numbered from 1 and numbers are not used again.
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "comparable_path.h"
#include "download_job.h"
#include "http_transfer.h"
#include "partial_file.h"

namespace {

struct Engine {
    std::mutex mutex;  // one call at a time
    bool started = false;
    int32_t last_handle = 0;
    std::map<int32_t, std::unique_ptr<DownloadJob>> jobs;
};

// Never destroyed: at process exit the workers are gone already and must not be joined.
Engine& TheEngine() {
    static Engine* engine = new Engine;
    return *engine;
}

DownloadJob* Find(Engine& engine, intptr_t task) {
    if (task < 1 || static_cast<int32_t>(task) != task) return nullptr;  // not a 32-bit task number
    const auto found = engine.jobs.find(static_cast<int32_t>(task));
    return found != engine.jobs.end() ? found->second.get() : nullptr;
}

// However the folder and the name's folders are written.
bool WorksUnder(const Engine& engine, const std::wstring& folder, const std::wstring& name) {
    const std::wstring path = PathInFolder(folder, name);
    for (const auto& [handle, job] : engine.jobs) {
        if (IsSamePath(PathInFolder(job->request().folder, job->request().file_name), path)) return true;
    }
    return false;
}

// A job never opens another download's ".td": while another job of this engine works under
// its name, or a ".td" of it is not this download's, it takes the next free name, as the
// final rename counts. Empty when none is free (or renaming is off): the job then fails.
std::wstring WorkingName(const Engine& engine, const JobRequest& request) {
    if (!IsNameInsideFolder(request.folder, request.asked_name)) return request.asked_name;  // refused at the start
    const std::wstring fitted = FittedName(request.folder, request.asked_name);
    const int tries = request.auto_rename ? 1000 : 1;
    for (int n = 0; n < tries; ++n) {
        const std::wstring name = NumberedName(fitted, n);
        if (!WorksUnder(engine, request.folder, name) && PartialFile(request.folder, name).IsFreeFor(request.url)) {
            return name;
        }
    }
    return L"";
}

// Runs the action on the task's job, one call at a time; FALSE for an unknown task.
template <class Action>
BOOL WithJob(intptr_t task, Action action) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> hold(engine.mutex);
    DownloadJob* job = Find(engine, task);
    if (!job) return FALSE;
    action(*job);
    return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI XL_Init() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> hold(engine.mutex);
    if (!engine.started) engine.started = StartTransfers();
    return engine.started;
}

BOOL WINAPI XL_UnInit() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> hold(engine.mutex);
    for (auto& [handle, job] : engine.jobs) job->Stop();
    engine.jobs.clear();  // each job waits for its worker
    if (engine.started) StopTransfers();
    engine.started = false;
    return TRUE;
}

intptr_t WINAPI XL_CreateTask(const void* param) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> hold(engine.mutex);
    if (!engine.started || !param || engine.last_handle == INT32_MAX) return 0;
    const int32_t handle = ++engine.last_handle;
    JobRequest request = ReadJobRequest(static_cast<const unsigned char*>(param));
    request.file_name = WorkingName(engine, request);
    engine.jobs[handle] = std::make_unique<DownloadJob>(std::move(request));
    return handle;
}

BOOL WINAPI XL_StartTask(intptr_t task) {
    return WithJob(task, [](DownloadJob& job) { job.Start(); });
}

BOOL WINAPI XL_QueryTaskInfoEx(intptr_t task, void* info) {
    return info && WithJob(task, [info](DownloadJob& job) { job.FillInfo(static_cast<unsigned char*>(info)); });
}

BOOL WINAPI XL_ForceStopTask(intptr_t task) {
    return WithJob(task, [](DownloadJob& job) { job.Stop(); });
}

BOOL WINAPI XL_DeleteTask(intptr_t task) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> hold(engine.mutex);
    if (!Find(engine, task)) return FALSE;
    // The job stops, its worker is waited for and its files are closed.
    engine.jobs.erase(static_cast<int32_t>(task));
    return TRUE;
}

BOOL WINAPI XL_DelTempFile(const void* param) {
    if (!param) return FALSE;
    const JobRequest request = ReadJobRequest(static_cast<const unsigned char*>(param));
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> hold(engine.mutex);
    // The files of the job made from this record, under the name it works under.
    for (const auto& [handle, job] : engine.jobs) {
        const JobRequest& made = job->request();
        if (made.url == request.url && made.asked_name == request.asked_name && IsSamePath(made.folder, request.folder)) {
            return IsNameInsideFolder(made.folder, made.file_name) && PartialFile(made.folder, made.file_name).Remove();
        }
    }
    // Without one, only files of this download, and none that another job works with.
    if (!IsNameInsideFolder(request.folder, request.file_name)) return FALSE;
    const std::wstring name = FittedName(request.folder, request.file_name);
    if (WorksUnder(engine, request.folder, name)) return FALSE;
    const PartialFile files(request.folder, name);
    return files.IsFreeFor(request.url) && files.Remove();
}

}  // extern "C"
