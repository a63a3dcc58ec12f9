// Whole sequences of the task list file's operations (load, insert, update, rename,
// delete) over a store that may die at any step, with records of any size up to past
// the body limit: after each step a fresh load reads back exactly what the calls
// reported, and a step cut short leaves the state before it or after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memory_task_storage.h"
#include "task_list_file.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A text of the given length made of the input's next bytes, repeated.
    std::string Text(size_t length) {
        std::string text;
        text.reserve(length);
        const uint8_t seed = Byte();
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(seed + (i % 7 == 0 ? Byte() : 0)));
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

using Records = std::vector<TaskRecord>;

bool Same(const TaskRecord& a, const TaskRecord& b) {
    return a.task_id == b.task_id && a.filename == b.filename && a.filesize == b.filesize &&
           a.save_path == b.save_path && a.url == b.url && a.status == b.status && a.progress == b.progress &&
           a.cookie == b.cookie;
}

bool SameList(const Records& a, const Records& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!Same(a[i], b[i])) return false;
    }
    return true;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

Records FreshRead(const MemoryDisk& disk, uint32_t limit) {
    MemoryDisk copy = disk;
    MemoryStorage storage(copy);
    TaskListFile file(storage, limit);
    Require(file.Load());
    return file.Records();
}

std::string Id(Input& in) { return std::string(1, static_cast<char>('a' + in.Byte() % 4)); }

// Mostly small, sometimes right at the limit or past it.
size_t Length(Input& in, uint32_t limit) {
    const uint8_t kind = in.Byte();
    if (kind < 200) return kind % 40;
    return limit - 60 + in.Byte() % 120;
}

TaskRecord RandomRecord(Input& in, uint32_t limit) {
    TaskRecord record;
    record.task_id = Id(in);
    record.filename = in.Text(Length(in, limit));
    record.filesize = static_cast<int64_t>(in.Byte()) << (in.Byte() % 56);
    record.save_path = in.Text(Length(in, limit) % 24);
    // A URL that carries a whole record of its own must never come back as one.
    record.url = in.Byte() % 8 == 0 ? "u" + TaskRecordBlock({"z", "forged", 1, "", "", 3, 100, ""}) : in.Text(Length(in, limit));
    record.cookie = in.Text(Length(in, limit));
    record.status = static_cast<int8_t>(in.Byte());
    record.progress = in.Byte() % 101;
    return record;
}

std::optional<int32_t> MaybeValue(Input& in) {
    const uint8_t value = in.Byte();
    if (value & 1) return std::nullopt;
    return static_cast<int32_t>(value >> 1) - 2;
}

// A store to begin with: none, records with any sequence numbers, or any bytes.
MemoryDisk StartingDisk(Input& in, uint32_t limit) {
    MemoryDisk disk;
    const uint8_t kind = in.Byte() % 3;
    if (kind == 0) return disk;
    disk.exists = true;
    disk.file = TaskListFileHead();
    if (kind == 1) {
        const uint32_t sequences[] = {1, 2, 0xFFFFFFFE, 0xFFFFFFFF};
        for (int count = in.Byte() % 4; count > 0; --count) {
            disk.file += TaskRecordBlock(RandomRecord(in, limit), sequences[in.Byte() % 4]);
        }
    } else {
        disk.file += in.Text(in.Byte());
    }
    return disk;
}

// What a call reports and what the file then holds, were it not cut short.
struct Expected {
    bool result = false;
    Records records;
};

TaskRecord* FirstOf(Records& records, const std::string& task_id) {
    for (TaskRecord& record : records) {
        if (record.task_id == task_id) return &record;
    }
    return nullptr;
}

struct Program {
    explicit Program(MemoryDisk& disk, uint32_t limit)
        : storage(std::make_unique<MemoryStorage>(disk)), file(std::make_unique<TaskListFile>(*storage, limit)) {}
    std::unique_ptr<MemoryStorage> storage;
    std::unique_ptr<TaskListFile> file;
};

// Runs one operation chosen by the input; the expected outcome follows from the records before.
bool Step(Input& in, uint32_t limit, TaskListFile& file, const Records& before, Expected& expected) {
    expected.records = before;
    const std::string task_id = Id(in);
    TaskRecord* first = FirstOf(expected.records, task_id);
    switch (in.Byte() % 6) {
    case 0: {
        const TaskRecord record = RandomRecord(in, limit);
        expected.result = TaskRecordFits(record, limit);
        if (expected.result) expected.records.push_back(record);
        return file.Insert(record);
    }
    case 1:
    case 2: {
        const std::optional<int32_t> status = MaybeValue(in);
        const std::optional<int32_t> progress = MaybeValue(in);
        expected.result = first != nullptr;
        if (first) {
            first->status = status.value_or(first->status);
            first->progress = progress.value_or(first->progress);
        }
        return file.Update(task_id, status, progress);
    }
    case 3: {
        const std::string filename = in.Text(Length(in, limit));
        const std::optional<int32_t> status = MaybeValue(in);
        if (first) {
            TaskRecord renamed = *first;
            renamed.filename = filename;
            if (status) renamed.status = *status;
            expected.result = TaskRecordFits(renamed, limit);
            if (expected.result) *first = renamed;
        }
        return file.Rename(task_id, filename, status);
    }
    case 4:
        expected.result = first != nullptr;
        if (first) expected.records.erase(expected.records.begin() + (first - expected.records.data()));
        return file.Delete(task_id);
    default:
        expected.result = true;
        file.Unload();
        return file.Load();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint32_t limit = 96 + in.Byte() * 4;
    MemoryDisk disk = StartingDisk(in, limit);
    Records records = FreshRead(disk, limit);
    auto program = std::make_unique<Program>(disk, limit);
    for (int step = 0; step < 40 && !in.empty(); ++step) {
        const uint8_t cut = in.Byte();
        program->storage->SetBudget(cut < 128 ? -1 : (cut - 128) * 3);
        Expected expected;
        const bool result = Step(in, limit, *program->file, records, expected);
        const Records seen = FreshRead(disk, limit);
        if (program->storage->dead()) {
            Require(SameList(seen, records) || (expected.result && SameList(seen, expected.records)));
            // The program starts again on what is left.
            program = std::make_unique<Program>(disk, limit);
        } else {
            Require(result == expected.result);
            Require(SameList(seen, expected.records));
        }
        records = seen;
    }
    return 0;
}
