// The engine's exported functions, with the Windows API calling convention and, through
// xldl.def, undecorated names at both widths. A task handle is pointer-sized at the call
// and always a 32-bit value: tasks are numbered from 1 and numbers are not used again.
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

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
    engine.jobs[handle] = std::make_unique<DownloadJob>(ReadJobRequest(static_cast<const unsigned char*>(param)));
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
    if (!IsPlainFileName(request.file_name)) return FALSE;
    return PartialFile(request.folder, request.file_name).Remove();
}

}  // extern "C"
