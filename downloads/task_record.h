// One download task as the page and the task list file know it. Portable.
#pragma once
#include <cstdint>
#include <string>

struct TaskRecord {
    std::string task_id;
    std::string filename;
    int64_t filesize = 0;   // bytes
    std::string save_path;  // folder
    std::string url;
    int32_t status = -1;
    int32_t progress = 0;   // percent
    std::string cookie;
};
