#include "download_manager.h"

DownloadManager download_manager;
