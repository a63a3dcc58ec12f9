// The task list file's reader on any bytes: whatever it returns must be records that
// write back and read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "task_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An odd first byte puts our head in front, so the record reader gets the rest.
    std::string input(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1)) input = TaskListFileHead() + input.substr(1);
    size = input.size();
    const ParsedTaskFile parsed = ParseTaskListFile(input);
    if (parsed.valid_end > size) std::abort();
    std::string again = TaskListFileHead();
    for (const ParsedTaskRecord& record : parsed.records) {
        if (record.offset >= size || record.slot_offset >= size) std::abort();
        again += TaskRecordBlock(record.record);
    }
    if (!parsed.recognised) return 0;
    const ParsedTaskFile reread = ParseTaskListFile(again);
    if (reread.records.size() != parsed.records.size() || reread.valid_end != again.size()) std::abort();
    for (size_t i = 0; i < reread.records.size(); ++i) {
        const TaskRecord& a = reread.records[i].record;
        const TaskRecord& b = parsed.records[i].record;
        if (a.task_id != b.task_id || a.url != b.url || a.cookie != b.cookie || a.status != b.status ||
            a.progress != b.progress || a.filesize != b.filesize || a.filename != b.filename ||
            a.save_path != b.save_path) {
            std::abort();
        }
    }
    return 0;
}
