// The task list file's bytes in memory, for the tests and the fuzzer of the file's
// reader and writer.
#pragma once
#include <string>
#include <string_view>

#include "task_list_file.h"

// The file's bytes in memory, and a writer that dies after a given number of bytes or
// steps, as a killed program would: nothing after that reaches the file.
struct MemoryDisk {
    std::string file;
    bool exists = false;
    std::string aside;
    bool has_aside = false;
};

class MemoryStorage : public TaskFileStorage {
public:
    explicit MemoryStorage(MemoryDisk& disk, long budget = -1) : disk_(disk), budget_(budget) {}

    // From now on the writer dies after that many steps (-1: never).
    void SetBudget(long budget) { budget_ = budget; }

    bool dead() const { return dead_; }
    bool held = false;  // another program holds the file without sharing

    bool Open(bool& exists) override {
        if (dead_ || held) return false;
        exists = disk_.exists;
        return true;
    }
    bool ReadAll(std::string& bytes) override {
        bytes = disk_.file;
        return !dead_;
    }
    bool WriteAt(uint64_t offset, std::string_view bytes) override {
        if (!disk_.exists) return false;
        if (budget_ < 0 && !dead_) {
            // Nothing to cut: the bytes go in at once (records of many megabytes, too).
            if (disk_.file.size() < offset + bytes.size()) disk_.file.resize(offset + bytes.size(), '\0');
            disk_.file.replace(offset, bytes.size(), bytes);
            return true;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!Spend()) return false;
            if (disk_.file.size() < offset + i + 1) disk_.file.resize(offset + i + 1, '\0');
            disk_.file[offset + i] = bytes[i];
        }
        return true;
    }
    bool Truncate(uint64_t size) override {
        if (!Spend()) return false;
        disk_.file.resize(size);
        return true;
    }
    bool Flush() override { return Spend(); }
    bool Replace(std::string_view bytes) override {
        // The new file is written beside: each byte is a step, and only the last step,
        // the rename, changes what the file holds.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!Spend()) return false;
        }
        if (!Spend()) return false;
        disk_.file = std::string(bytes);
        disk_.exists = true;
        return true;
    }
    bool SetAside() override {
        if (!Spend()) return false;
        disk_.aside = disk_.file;
        disk_.has_aside = true;
        disk_.file.clear();
        disk_.exists = false;
        return true;
    }
    void Close() override {}

private:
    bool Spend() {
        if (dead_) return false;
        if (budget_ == 0) {
            dead_ = true;
            return false;
        }
        if (budget_ > 0) --budget_;
        return true;
    }

    MemoryDisk& disk_;
    long budget_;
    bool dead_ = false;
};
