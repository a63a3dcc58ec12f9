#include "task_db.h"

#include <windows.h>
#include <wincrypt.h>

#include <map>
#include <set>

#include "download_manager.h"
#include "download_page.h"
#include "run_folder.h"
#include "task_file_disk.h"
#include "task_list.h"
#include "task_status.h"
#include "size_text.h"
#include "wait_pumping.h"

namespace {

TaskFileStorage* storage_override = nullptr;
bool restored = false;

TaskListFile& TheFile() {
    static TaskListFile file(storage_override ? *storage_override : TaskFileOnDisk());
    return file;
}

// Sealing and opening are slow (milliseconds each); the tasks of one site share their
// cookie, so each distinct cookie is sealed and opened once per run.
std::map<std::string, std::string> sealed_of;  // cookie -> its seal
std::map<std::string, std::string> opened_of;  // seal -> its cookie

// The cookie is a login: on the disk it is sealed for the current user.
std::string ProtectCookie(const std::string& cookie) {
    if (cookie.empty()) return "";
    if (const auto known = sealed_of.find(cookie); known != sealed_of.end()) return known->second;
    DATA_BLOB in{static_cast<DWORD>(cookie.size()), reinterpret_cast<BYTE*>(const_cast<char*>(cookie.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"velmora", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return "";
    std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    sealed_of[cookie] = sealed;
    opened_of[sealed] = cookie;
    return sealed;
}

// One that cannot be opened (another user's, or damaged) comes back empty.
std::string UnprotectCookie(const std::string& sealed) {
    if (sealed.empty()) return "";
    if (const auto known = opened_of.find(sealed); known != opened_of.end()) return known->second;
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return "";
    std::string cookie(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    opened_of[sealed] = cookie;
    sealed_of.emplace(cookie, sealed);
    return cookie;
}

}  // namespace

std::string TaskListPath() { return RunFolder() + "\\down_list.dat"; }

TaskFileStorage& TaskFileOnDisk() {
    static TaskFileDisk disk(TaskListPath());
    return disk;
}

void SetTaskFileStorage(TaskFileStorage* storage) { storage_override = storage; }

bool OpenTaskDb() {
    // Another program may hold the file for a moment; the caller's thread waits a little,
    // never without end, and dispatches nothing meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) Sleep(500);
        if (TheFile().Load()) return true;
    }
    return false;
}

bool CreateTaskDb() {
    CloseTaskDb();
    return TheFile().Create();
}

void CloseTaskDb() { TheFile().Unload(); }

namespace {

TaskRecord Sealed(const TaskRecord& record) {
    TaskRecord sealed = record;
    sealed.cookie = ProtectCookie(record.cookie);
    return sealed;
}

}  // namespace

bool TaskRecordStorable(const TaskRecord& record) {
    LockHold hold(db_lock);  // the seals' cache
    return TaskRecordFits(Sealed(record));
}

void InsertTaskRecord(const TaskRecord& record) {
    LockHold hold(db_lock);
    if (OpenTaskDb()) TheFile().Insert(Sealed(record));
}

void UpdateTaskRecord(const std::string& task_id, std::optional<int32_t> status, std::optional<int32_t> progress) {
    LockHold hold(db_lock);
    if (OpenTaskDb()) TheFile().Update(task_id, status, progress);
}

void RenameTaskRecord(const std::string& task_id, const std::string& filename, std::optional<int32_t> status) {
    LockHold hold(db_lock);
    if (OpenTaskDb()) TheFile().Rename(task_id, filename, status);
}

void DeleteTaskRecord(const std::string& task_id) {
    LockHold hold(db_lock);
    if (OpenTaskDb()) TheFile().Delete(task_id);
}

std::vector<TaskRecord> ReadTaskRecords() {
    LockHold hold(db_lock);
    if (!OpenTaskDb()) return {};
    std::vector<TaskRecord> records = TheFile().Records();
    for (TaskRecord& record : records) record.cookie = UnprotectCookie(record.cookie);
    return records;
}

namespace {

// The page's rows of every listed task, as the list stands; the ids sent come back.
std::set<std::string> SendListedRows() {
    std::vector<TaskRecord> rows;
    {
        LockHold hold(task_list_lock);
        for (const auto& task : download_manager.tasks) rows.push_back(task->record);
    }
    std::set<std::string> ids;
    for (const TaskRecord& row : rows) {
        ids.insert(row.task_id);
        AddTaskRow(row.task_id, row.filename, SizeText(row.filesize));
        if (row.status != kTaskWaiting) PushTaskStatus(row.task_id, std::to_string(row.status));
        if (row.progress != 0) RunDownloadPageScript("set_progress", {row.task_id, std::to_string(row.progress)});
    }
    return ids;
}

}  // namespace

void RestoreTaskList() {
    // The page was shown again, or tasks were added before it was shown first (while the
    // view was elsewhere): it gets the rows of what is listed.
    const std::set<std::string> listed = SendListedRows();
    if (restored) return;
    restored = true;
    for (const TaskRecord& record : ReadTaskRecords()) {
        // Added in this run before the page was shown: stored, and listed already.
        if (listed.count(record.task_id)) continue;
        int32_t status = record.status;
        if (status == kTaskShownPaused) status = kTaskWaiting;
        if (status == kTaskDownloading) status = kTaskPaused;
        AddTask(record.task_id, status, record.save_path, record.filename, record.filesize, record.url,
                record.progress, record.cookie, false);
        ProcessPendingMessages();
    }
}
