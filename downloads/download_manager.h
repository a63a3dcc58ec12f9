// The download manager's task list (the global download_manager).
#pragma once

struct DownloadManager {
    int task_count = 0;
    int running_count = 0;
    int max_running = 0;  // copy of the settings' max_down_num
};

extern DownloadManager download_manager;
