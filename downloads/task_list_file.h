// The task list file down_list.dat: the tasks' records in insertion order, kept so that a
// kill at any moment leaves a file the next start reads whole. Portable: the bytes reach
// the disk through a TaskFileStorage.
//
// Layout (little-endian): a 16-byte head ("VELMTASK", version 1, CRC-32 of those 12 bytes),
// then one block per record:
//   magic "VLTR", body length, body CRC, CRC of these 12 bytes;
//   body: task_id, save_path, filename (each a 32-bit length and the bytes), filesize (64-bit),
//         url, cookie (length and bytes: the cookie as the storing layer protected it);
//   two state slots of 20 bytes: sequence, flags (1 = deleted), status, progress, CRC of the
//   16 bytes before it and of the body CRC.
// A record counts when its head, body and at least one slot are whole; the slot with the
// higher sequence holds its state. An update writes the older slot only, so a torn write
// leaves the other one; inserts append; a deletion marks the record deleted and then the
// file is written anew beside and put in place in one step. Texts are kept whole, up to
// a body of kMaxTaskRecordBody bytes: a longer record is refused, never written.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "task_record.h"

struct ParsedTaskRecord {
    TaskRecord record;
    uint64_t offset = 0;      // of its block
    uint64_t slot_offset = 0; // of its first slot
    uint32_t body_crc = 0;
    uint32_t sequence = 0;    // of the slot in use
    int slot = 0;             // 0 or 1: the slot in use
    bool deleted = false;
};

struct ParsedTaskFile {
    bool recognised = false;  // our head and version (an empty text counts: a new file)
    std::vector<ParsedTaskRecord> records;  // deleted ones too, in file order
    uint64_t valid_end = 0;   // end of the last whole record (or of the head)
};

// No record of ours comes near this; a longer length is damage.
constexpr uint32_t kMaxTaskRecordBody = 64u << 20;

// Reads whatever the bytes hold: never fails, skips what is not whole. A body longer
// than max_body counts as damage.
ParsedTaskFile ParseTaskListFile(std::string_view bytes, uint32_t max_body = kMaxTaskRecordBody);
std::string TaskListFileHead();
std::string TaskRecordBlock(const TaskRecord& record, uint32_t sequence = 1);
// Whether the record's body stays within max_body, so that the reader takes it back.
bool TaskRecordFits(const TaskRecord& record, uint32_t max_body = kMaxTaskRecordBody);

// Where the file's bytes live. Each call is one step that may be cut short (by a kill);
// a false result means the step did not finish.
class TaskFileStorage {
public:
    virtual ~TaskFileStorage() = default;
    // Opens the file when it is not open; false when it exists but cannot be opened.
    // Sets exists to whether there is a file.
    virtual bool Open(bool& exists) = 0;
    virtual bool ReadAll(std::string& bytes) = 0;
    virtual bool WriteAt(uint64_t offset, std::string_view bytes) = 0;
    virtual bool Truncate(uint64_t size) = 0;
    // The written bytes on the disk.
    virtual bool Flush() = 0;
    // Puts a whole new file in place of the old one in one step (written beside first).
    virtual bool Replace(std::string_view bytes) = 0;
    // Keeps an unreadable file under another name, so that a new one can start.
    virtual bool SetAside() = 0;
    virtual void Close() = 0;
};

class TaskListFile {
public:
    explicit TaskListFile(TaskFileStorage& storage, uint32_t max_body = kMaxTaskRecordBody)
        : storage_(storage), max_body_(max_body) {}

    // Opens and indexes the file once (creating it when missing); false when it can be
    // neither read nor made, and then nothing else changes it.
    bool Load();
    // Forgets the index and closes the file; the next operation loads it again.
    void Unload();
    // The file made anew with the head only.
    bool Create();

    // A record that does not fit is refused: false, and nothing is written.
    bool Insert(const TaskRecord& record);
    // The first record with the id; nothing when there is none.
    bool Update(const std::string& task_id, std::optional<int32_t> status, std::optional<int32_t> progress);
    // A new file name (with a status) is a new body: the file is written anew. A name that
    // makes the record too long is refused as Insert refuses it.
    bool Rename(const std::string& task_id, const std::string& filename, std::optional<int32_t> status);
    bool Delete(const std::string& task_id);
    // The records in file order (after Load).
    std::vector<TaskRecord> Records() const;

private:
    ParsedTaskRecord* Find(const std::string& task_id);
    bool WriteSlot(ParsedTaskRecord& entry, uint32_t flags, int32_t status, int32_t progress);
    // The live records written as a whole new file.
    bool Rewrite();
    void Index(ParsedTaskFile parsed);

    TaskFileStorage& storage_;
    const uint32_t max_body_;
    bool loaded_ = false;
    std::vector<ParsedTaskRecord> entries_;  // live records only
    std::unordered_map<std::string, size_t> first_;  // id -> position of its first record
    uint64_t end_ = 0;
};
