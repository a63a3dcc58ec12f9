#include "task_list.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_map>

#include "com_dispatch.h"
#include "comparable_path.h"
#include "download_file_name.h"
#include "download_page.h"
#include "failure_log.h"
#include "file_helpers.h"
#include "gbk_text.h"
#include "program_services.h"
#include "size_text.h"
#include "task_db.h"
#include "task_status.h"
#include "timestamp_text.h"
#include "wait_pumping.h"

namespace {

bool scheduler_stopped = false;  // read and written under task_list_lock
// The first task of each id, kept beside the list under task_list_lock: the poll finds
// each of its tasks several times a pass.
std::unordered_map<std::string, DownloadTask*> first_of;
// Whether the last pass of the poll gave the ball a speed; under task_list_lock.
bool ball_shows_speed = false;

std::vector<std::unique_ptr<DownloadTask>>& Tasks() { return download_manager.tasks; }

std::string NewTaskId() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int32_t> pick(0, 999999999);
    return TimestampText(true) + std::to_string(pick(generator));
}

void BuildEngineTask(DownloadTask& task) {
    const TaskRecord& record = task.record;
    task.engine.param.Build(record.url, record.filename, record.save_path, "", record.cookie, std::nullopt, false,
                            true);
    task.engine.info.Build();
    task.engine.handle = XL_CreateTask(task.engine.param.Data());
}

// The engine task goes; its handle is never passed to the engine again.
void DeleteEngineTask(EngineTask& engine) {
    if (engine.handle != 0) XL_DeleteTask(engine.handle);
    engine.handle = 0;
}

// Taken: a file or folder of the name, the engine's temporary file of it, or the file of
// another task (whose download may not have begun yet), however its folder is written.
// A name no path is built from stays as it is; the engine refuses it.
std::string FreeFileName(const std::string& folder, const std::string& name) {
    std::vector<std::wstring> task_files;
    for (const std::unique_ptr<DownloadTask>& task : Tasks()) {
        const std::string path = TaskFilePath(task->record.save_path, task->record.filename);
        if (!path.empty()) task_files.push_back(ComparablePath(WideFromGbk(path)));
    }
    return NextFreeName(name, [&folder, &task_files](const std::string& candidate) {
        const std::string path = TaskFilePath(folder, candidate);
        if (path.empty()) return false;
        if (FileExists(path) || FileExists(path + ".td")) return true;
        const std::wstring place = ComparablePath(WideFromGbk(path));
        return std::find(task_files.begin(), task_files.end(), place) != task_files.end();
    });
}

// Status in memory, in the list file and on the page.
void ChangeStatus(const std::string& task_id, int32_t status, const std::string& page_status) {
    SetTaskStatus(task_id, status);
    UpdateTaskRecord(task_id, status);
    PushTaskStatus(task_id, page_status);
}

}  // namespace

void ShowTaskToast(const std::string& filename, const char* text) { ShowToast(NoticeName(filename, 12) + text, true); }

DownloadTask* FindTask(const std::string& task_id) {
    const auto found = first_of.find(task_id);
    return found == first_of.end() ? nullptr : found->second;
}

std::string AddTask(const std::string& task_id, int32_t status, const std::string& save_path,
                    const std::string& filename, int64_t filesize, const std::string& url, int32_t progress,
                    const std::string& cookie, bool save) {
    TaskRecord record;
    {
        LockHold hold(task_list_lock);
        // The row, the list file and the finished file all carry the name taken here.
        const std::string name = save ? FreeFileName(save_path, filename) : filename;
        record = {task_id.empty() ? NewTaskId() : task_id, name, filesize, save_path, url, status, progress, cookie};
        // One the list file cannot keep would be lost at the next start: it is not added.
        if (save && !TaskRecordStorable(record)) record.task_id.clear();
        if (!record.task_id.empty()) {
            auto task = std::make_unique<DownloadTask>();
            task->record = record;
            BuildEngineTask(*task);
            first_of.emplace(record.task_id, task.get());
            Tasks().push_back(std::move(task));
            download_manager.task_count = static_cast<int>(Tasks().size());
        }
    }
    if (record.task_id.empty()) {
        ShowTaskToast(record.filename, "下载失败");
        return "";
    }
    AddTaskRow(record.task_id, record.filename, SizeText(filesize));
    if (save) InsertTaskRecord(record);
    if (status != kTaskWaiting) {
        SetTaskStatus(record.task_id, status);
        PushTaskStatus(record.task_id, std::to_string(status));
    }
    if (progress != 0) SetTaskProgress(record.task_id, progress);
    return record.task_id;
}

namespace {

// True when the task runs in the engine after the call.
bool StartFoundTask(DownloadTask& task) {
    EngineTask& engine = task.engine;
    if (engine.started) return true;
    // A completed task has no engine task any more; one that never got one has nothing to start.
    if (task.record.status == kTaskCompleted || engine.handle == 0) return false;
    engine.started = true;
    download_manager.running_count += 1;
    XL_StartTask(engine.handle);
    return true;
}

}  // namespace

void StartTask(const std::string& task_id) {
    LockHold hold(task_list_lock);
    if (DownloadTask* task = FindTask(task_id)) StartFoundTask(*task);
}

void SetTaskStatus(const std::string& task_id, int32_t status) {
    LockHold hold(task_list_lock);
    if (DownloadTask* task = FindTask(task_id)) task->record.status = status;
}

void PushTaskStatus(const std::string& task_id, const std::string& status) {
    const PageStatus page = PageStatusOf(status);
    RunDownloadPageScript("set_status", {task_id, page.code, page.text});
}

void SetTaskProgress(const std::string& task_id, int32_t percent) {
    {
        LockHold hold(task_list_lock);
        DownloadTask* task = FindTask(task_id);
        if (!task) return;
        // Kept in memory too, so a failure is logged with the progress last seen.
        task->record.progress = percent;
        UpdateTaskRecord(task_id, std::nullopt, percent);
    }
    RunDownloadPageScript("set_progress", {task_id, std::to_string(percent)});
}

void PushTaskSpeed(const std::string& task_id, const std::string& speed_text) {
    RunDownloadPageScript("set_speed", {task_id, speed_text});
}

void AddTaskRow(const std::string& task_id, const std::string& filename, const std::string& size_text) {
    RunDownloadPageScript("add_list", {task_id, filename, size_text});
}

void RemoveTaskRow(const std::string& task_id) { RunDownloadPageScript("remove_item", {task_id}); }

void RemoveTask(const std::string& task_id, bool delete_file, bool take_lock) {
    std::optional<LockHold> hold;
    if (take_lock) hold.emplace(task_list_lock);
    auto& tasks = Tasks();
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        if ((*it)->record.task_id != task_id) continue;
        const std::string path = TaskFilePath((*it)->record.save_path, (*it)->record.filename);
        // Only a finished download is the task's own file; before that a file of the
        // name may be the user's, and the engine's temporary files are its to remove.
        const bool own_file = (*it)->record.status == kTaskCompleted;
        tasks.erase(it);
        first_of.erase(task_id);
        for (const std::unique_ptr<DownloadTask>& other : tasks) {
            if (other->record.task_id == task_id) {
                first_of.emplace(task_id, other.get());
                break;
            }
        }
        download_manager.task_count = static_cast<int>(tasks.size());
        DeleteTaskRecord(task_id);
        RemoveTaskRow(task_id);
        if (delete_file && own_file && !path.empty()) DeleteFileA(path.c_str());
        break;
    }
}

void DecreaseRunningCount(bool take_lock) {
    std::optional<LockHold> hold;
    if (take_lock) hold.emplace(task_list_lock);
    download_manager.running_count -= 1;
}

std::string PickNextWaitingTask() {
    LockHold hold(task_list_lock);
    if (scheduler_stopped) return "";
    for (const std::unique_ptr<DownloadTask>& task : Tasks()) {
        if (download_manager.running_count >= download_manager.max_running) break;
        if (task->record.status == kTaskWaiting && !task->engine.started) {
            task->record.status = kTaskInitialising;
            return task->record.task_id;
        }
    }
    return "";
}

void RunTaskScheduler(uint32_t, uint32_t) {
    for (;;) {
        WaitPumping(1000);
        // Picked, started and marked in one hold: a command in between would be overwritten.
        LockHold hold(task_list_lock);
        if (scheduler_stopped) return;
        const std::string task_id = PickNextWaitingTask();
        if (task_id.empty()) continue;
        DownloadTask* task = FindTask(task_id);
        // A task the engine never took cannot start: it waits, paused, for the user.
        task->record.status = StartFoundTask(*task) ? kTaskDownloading : kTaskPaused;
    }
}

void StopTaskScheduler() {
    LockHold hold(task_list_lock);
    scheduler_stopped = true;
}

void RecreateEngineTask(size_t position) {
    if (position >= Tasks().size()) return;
    RecreateEngineTask(*Tasks()[position]);
}

void RecreateEngineTask(DownloadTask& task) { BuildEngineTask(task); }

void FreeTaskEngineRecords() {
    // The scheduler may still run: it reads the tasks only under the lock.
    LockHold hold(task_list_lock);
    for (const auto& task : Tasks()) {
        task->engine.param.Release();
        task->engine.info.Release();
    }
}

namespace {

struct PollTotals {
    int64_t speed = 0;
    int polled = 0;
    int counted = 0;
    int64_t progress_sum = 0;
};

// One started task's status record acted on. False when the pass ends with it.
bool PollTask(size_t position, PollTotals& totals) {
    DownloadTask* task = Tasks()[position].get();
    EngineTask& engine = task->engine;
    if (!engine.started || engine.handle == 0) return true;
    if (!XL_QueryTaskInfoEx(engine.handle, engine.info.Data())) return true;
    const int32_t stat = engine.info.Stat();
    const int32_t speed = engine.info.Speed();
    const int32_t percent = PercentOf(engine.info.Percent());
    const std::string task_id = task->record.task_id;
    totals.polled += 1;
    const bool stopping = task->record.status == kTaskStopForRemoval;
    switch (stat) {
    case 4: {  // completed
        // The engine picks another name when the file's is taken: that name is the task's file.
        const std::string final_name = engine.info.Filename();
        task->record.status = kTaskCompleted;
        if (!final_name.empty() && final_name != task->record.filename) {
            task->record.filename = final_name;
            RenameTaskRecord(task_id, final_name, kTaskCompleted);
        } else {
            UpdateTaskRecord(task_id, kTaskCompleted);
        }
        // Only once the list file says completed: the engine then forgets the finished
        // file, which a start after a kill before this point finds instead of fetching it again.
        DeleteEngineTask(engine);
        engine.info.Release();
        engine.started = false;
        DecreaseRunningCount(false);
        if (stopping) {
            RemoveTask(task_id, true, false);
            return false;
        }
        PushTaskStatus(task_id, "3");
        break;
    }
    case 3:  // downloading
        if (!stopping) ChangeStatus(task_id, kTaskDownloading, "1");
        break;
    case 2:  // paused or stopped
        engine.started = false;
        DecreaseRunningCount(false);
        if (stopping) {
            XL_DelTempFile(engine.param.Data());
            DeleteEngineTask(engine);
            RemoveTask(task_id, true, false);
            return false;
        }
        ChangeStatus(task_id, kTaskPaused, "2");
        break;
    case 1: {  // error
        const std::string filename = task->record.filename;
        LogTaskFailure(filename, SizeText(task->record.filesize), percent, engine.info.FailCode());
        engine.started = false;
        DecreaseRunningCount(false);
        // The failed engine task goes before a new one takes its place.
        DeleteEngineTask(engine);
        engine.info.Release();
        if (stopping) {
            XL_DelTempFile(engine.param.Data());
            RemoveTask(task_id, true, false);
            return false;
        }
        task->record.status = kTaskPaused;
        UpdateTaskRecord(task_id, kTaskPaused);
        RecreateEngineTask(position);
        const bool retry = engine.retry_count < SettingsRetryNum();
        if (retry) engine.retry_count += 1;
        PushTaskStatus(task_id, "4");
        // The page call may have run a command: the task is looked up again.
        if (retry && FindTask(task_id)) {
            StartTask(task_id);
            ShowTaskToast(filename, "下载出错，正在重试");
        } else {
            ShowTaskToast(filename, "下载失败");
        }
        break;
    }
    default:
        break;
    }
    totals.speed += speed;
    totals.counted += 1;
    totals.progress_sum += percent;
    if (!FindTask(task_id)) return true;
    SetTaskProgress(task_id, percent);
    PushTaskSpeed(task_id, SpeedText(speed));
    return true;
}

}  // namespace

void PollTasks() {
    LockHold hold(task_list_lock);
    // Every started task writes its record: the list file's lock is held once for the pass.
    LockHold file_hold(db_lock);
    PollTotals totals;
    const size_t count = Tasks().size();
    for (size_t position = 0; position < count && position < Tasks().size(); ++position) {
        if (!PollTask(position, totals)) break;
    }
    // A task can leave the poll unseen (taken off the list, finished by force): once no
    // task is polled, the ball is told the zero speed, once.
    if (totals.polled > 0 || ball_shows_speed) ShowFloatSpeed(SizeText(totals.speed) + "/S");
    ball_shows_speed = totals.polled > 0;
    if (download_manager.running_count > 0) {
        ShowFloatProgress(totals.counted > 0 ? static_cast<int>(totals.progress_sum / totals.counted) : 0);
    }
}
