// A task list file's bytes on the disk, through one open handle that others may read.
#pragma once
#include <windows.h>

#include <string>

#include "task_list_file.h"

class TaskFileDisk : public TaskFileStorage {
public:
    explicit TaskFileDisk(std::string path) : path_(std::move(path)) {}
    ~TaskFileDisk() override { Close(); }

    bool Open(bool& exists) override;
    bool ReadAll(std::string& bytes) override;
    bool WriteAt(uint64_t offset, std::string_view bytes) override;
    bool Truncate(uint64_t size) override;
    bool Flush() override;
    bool Replace(std::string_view bytes) override;
    bool SetAside() override;
    void Close() override;

    const std::string& path() const { return path_; }

private:
    bool Seek(uint64_t offset);

    std::string path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};
