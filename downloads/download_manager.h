// The download manager's task list (the global download_manager) and its two locks.
#pragma once
#include <memory>
#include <vector>

#include "download_engine.h"
#include "engine_records.h"
#include "mutex_lock.h"
#include "task_record.h"

struct EngineTask {
    TaskParamRecord param;
    EngineTaskHandle handle = 0;  // 0: no engine task (never created, or deleted)
    TaskInfoRecord info;
    bool started = false;
    int32_t retry_count = 0;
};

// A task owns both engine records; they go with it.
struct DownloadTask {
    EngineTask engine;
    TaskRecord record;

    DownloadTask() = default;
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;
    ~DownloadTask() {
        engine.param.Release();
        engine.info.Release();
    }
};

struct DownloadManager {
    // In the order added. A page call may run a task command that removes tasks: no
    // pointer into the list is kept across one.
    std::vector<std::unique_ptr<DownloadTask>> tasks;
    int task_count = 0;
    int running_count = 0;
    int max_running = 0;  // copy of the settings' max_down_num
};

extern DownloadManager download_manager;
extern MutexLock task_list_lock;  // the list and its counts; taken before db_lock
extern MutexLock db_lock;         // around every open-to-close of the task list file

// Holds task_list_lock or db_lock for one scope; the owner may take it again inside.
// A thread that holds it already through a LockHold only counts the nesting: under Wine
// every wait on a mutex is a trip to the server, and the poll nests many.
class LockHold {
public:
    explicit LockHold(MutexLock& lock);
    ~LockHold();
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    MutexLock& lock_;
};
