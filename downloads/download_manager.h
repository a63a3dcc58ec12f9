// The download manager's task list (the global download_manager) and its two locks.
#pragma once
#include "mutex_lock.h"

struct DownloadManager {
    int task_count = 0;
    int running_count = 0;
    int max_running = 0;  // copy of the settings' max_down_num
};

extern DownloadManager download_manager;
extern MutexLock task_list_lock;  // the list and its counts; taken before db_lock
extern MutexLock db_lock;         // around every open-to-close of the task list file
