#include "download_manager.h"

DownloadManager download_manager;
MutexLock task_list_lock;
MutexLock db_lock;
