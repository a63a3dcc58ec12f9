// The last download the page asked for, kept between the page bridge and the
// new-download dialog.
#pragma once
#include <cstdint>
#include <string>

struct PendingDownload {
    std::string file_name;
    int64_t size = 0;
    std::string url;
    std::string cookie;
};
