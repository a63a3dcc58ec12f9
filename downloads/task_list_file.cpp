/*
 * Turns task records into the task list file's bytes and back, and keeps an index in memory of the
 * live records, on top of a TaskFileStorage. The free functions build the head, the record blocks
 * and the state slots, and parse a whole byte image while stepping over damage. TaskListFile loads
 * the file once: it cuts off a torn tail or sets aside a file it does not recognise, then serves
 * lookups from entries_ and first_. Status and progress changes go to the older of a record's two
 * slots, and inserts append at end_. Renames, deletions and sequence overflow write the whole file
 * anew and index it again from the written bytes. A failed write unloads the index, so the next
 * call reads the file again.
 */
#include "task_list_file.h"

#include <cstring>

#include "crc32.h"

namespace {

// With kVersion and its CRC this fills kHeadSize (8 + 4 + 4 = 16 bytes). ParseTaskListFile demands
// these exact bytes, so a file with any other version is not recognised.
constexpr char kHeadMagic[8] = {'V', 'E', 'L', 'M', 'T', 'A', 'S', 'K'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeadSize = 16;
constexpr uint32_t kRecordMagic = 0x52544C56;  // "VLTR"
// Magic, body length, body CRC and the CRC of those 12 bytes, 4 bytes each.
constexpr size_t kBlockHeadSize = 16;
// Sequence, flags, status, progress and CRC, 4 bytes each.
constexpr size_t kSlotSize = 20;
constexpr uint32_t kDeletedFlag = 1;
constexpr uint32_t kLastSequence = 0xFFFFFFFF;  // the slot after it would read as empty

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// The length prefix, then the raw bytes with no terminator, so "abc" takes 7 bytes.
void PutText(std::string& out, const std::string& text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}
// Reads from byte at+3 down to byte at, so 04 03 02 01 gives back 0x01020304. The caller must have
// checked that at+4 is within the bytes.
uint32_t GetU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
uint64_t GetU64(std::string_view bytes, size_t at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
uint32_t CrcOf(std::string_view bytes) { return Crc32(bytes.data(), bytes.size()); }

// Counted wide: on a 32-bit build the texts' sizes could add up past size_t.
uint64_t BodySize(const TaskRecord& record) {
    // 5 * 4 covers the length prefixes of the five texts and 8 covers filesize. Texts of 100 bytes
    // in all give 128, the size Body() produces.
    uint64_t size = 5 * 4 + 8;
    for (const std::string* text : {&record.task_id, &record.save_path, &record.filename, &record.url, &record.cookie}) {
        size += text->size();
    }
    return size;
}

// The field order here must match ReadBody's order exactly.
std::string Body(const TaskRecord& record) {
    std::string body;
    PutText(body, record.task_id);
    PutText(body, record.save_path);
    PutText(body, record.filename);
    PutU64(body, static_cast<uint64_t>(record.filesize));
    PutText(body, record.url);
    PutText(body, record.cookie);
    return body;
}

// Reads the body's fields; false when they do not fill it exactly.
bool ReadBody(std::string_view body, TaskRecord& record) {
    size_t at = 0;
    const auto text = [&](std::string& out) {
        // Each check subtracts at from the size rather than adding to at, because at never passes
        // the size, so a huge length read from damaged bytes cannot overflow the test.
        if (body.size() - at < 4) return false;
        const uint32_t size = GetU32(body, at);
        at += 4;
        if (body.size() - at < size) return false;
        out.assign(body.data() + at, size);
        at += size;
        return true;
    };
    if (!text(record.task_id) || !text(record.save_path) || !text(record.filename)) return false;
    if (body.size() - at < 8) return false;
    record.filesize = static_cast<int64_t>(GetU64(body, at));
    at += 8;
    // Bytes left over after the cookie make the body count as damage.
    return text(record.url) && text(record.cookie) && at == body.size();
}

// The CRC covers the slot's 16 bytes plus the body CRC, so a slot only checks out next to the body
// it was written for. Sequence 2 makes the first four bytes 02 00 00 00.
std::string Slot(uint32_t sequence, uint32_t flags, int32_t status, int32_t progress, uint32_t body_crc) {
    std::string slot;
    PutU32(slot, sequence);
    PutU32(slot, flags);
    PutU32(slot, static_cast<uint32_t>(status));
    PutU32(slot, static_cast<uint32_t>(progress));
    std::string checked = slot;
    PutU32(checked, body_crc);
    PutU32(slot, CrcOf(checked));
    return slot;
}

// Starts invalid; ReadSlot fills it only when the CRC matches.
struct SlotState {
    bool valid = false;
    uint32_t sequence = 0, flags = 0;
    int32_t status = 0, progress = 0;
};

SlotState ReadSlot(std::string_view slot, uint32_t body_crc) {
    SlotState state;
    std::string checked(slot.substr(0, 16));
    PutU32(checked, body_crc);
    // On a CRC mismatch the default, invalid state comes back.
    if (CrcOf(checked) != GetU32(slot, 16)) return state;
    state.sequence = GetU32(slot, 0);
    state.flags = GetU32(slot, 4);
    state.status = static_cast<int32_t>(GetU32(slot, 8));
    state.progress = static_cast<int32_t>(GetU32(slot, 12));
    // Sequence 0 marks an unused slot. The zero-filled second slot of a new block fails either
    // here or at the CRC check, so it never counts.
    state.valid = state.sequence != 0;
    return state;
}

// The body length of a whole, checked block head at `at`, or nothing.
std::optional<uint32_t> BodySizeAt(std::string_view bytes, size_t at, uint32_t max_body) {
    // The head must lie whole in the bytes, start with the record magic and match its CRC over the
    // first 12 bytes.
    if (bytes.size() - at < kBlockHeadSize || GetU32(bytes, at) != kRecordMagic) return std::nullopt;
    if (CrcOf(bytes.substr(at, 12)) != GetU32(bytes, at + 12)) return std::nullopt;
    const uint32_t body_size = GetU32(bytes, at + 4);
    if (body_size > max_body) return std::nullopt;
    return body_size;
}

// A 16-byte head, the body and two 20-byte slots: a body of 100 bytes gives a 156-byte block.
uint64_t BlockSize(uint32_t body_size) { return kBlockHeadSize + uint64_t{body_size} + 2 * kSlotSize; }

// The whole record starting at `at`, or nothing.
std::optional<ParsedTaskRecord> RecordAt(std::string_view bytes, size_t at, uint32_t max_body) {
    const std::optional<uint32_t> size = BodySizeAt(bytes, at, max_body);
    // A block that is cut off by the end of the bytes gives nothing.
    if (!size || bytes.size() - at < BlockSize(*size)) return std::nullopt;
    const uint32_t body_size = *size;
    const std::string_view body = bytes.substr(at + kBlockHeadSize, body_size);
    const uint32_t body_crc = GetU32(bytes, at + 8);
    // The body CRC is checked before any field is parsed.
    if (CrcOf(body) != body_crc) return std::nullopt;
    ParsedTaskRecord parsed;
    if (!ReadBody(body, parsed.record)) return std::nullopt;
    const size_t slots = at + kBlockHeadSize + body_size;
    const SlotState a = ReadSlot(bytes.substr(slots, kSlotSize), body_crc);
    const SlotState b = ReadSlot(bytes.substr(slots + kSlotSize, kSlotSize), body_crc);
    if (!a.valid && !b.valid) return std::nullopt;
    // The valid slot with the higher sequence wins: a at 3 and b at 4 picks b. On equal sequences
    // a is kept, and when only one slot is valid that one is used.
    const bool use_b = b.valid && (!a.valid || b.sequence > a.sequence);
    const SlotState& state = use_b ? b : a;
    parsed.offset = at;
    parsed.slot_offset = slots;
    parsed.body_crc = body_crc;
    parsed.sequence = state.sequence;
    parsed.slot = use_b ? 1 : 0;
    parsed.deleted = (state.flags & kDeletedFlag) != 0;
    parsed.record.status = state.status;
    parsed.record.progress = state.progress;
    return parsed;
}

// The end of the second slot, slot_offset + 40.
uint64_t BlockEnd(const ParsedTaskRecord& parsed) { return parsed.slot_offset + 2 * kSlotSize; }

}  // namespace

std::string TaskListFileHead() {
    // The 8 magic bytes and the version, then the CRC of those 12 bytes.
    std::string head(kHeadMagic, sizeof kHeadMagic);
    PutU32(head, kVersion);
    PutU32(head, CrcOf(head));
    return head;
}

// The state goes into slot 0 with the given sequence. Slot 1 is zero-filled and gives no valid
// state until WriteSlot first uses it.
std::string TaskRecordBlock(const TaskRecord& record, uint32_t sequence) {
    const std::string body = Body(record);
    const uint32_t body_crc = CrcOf(body);
    std::string block;
    PutU32(block, kRecordMagic);
    PutU32(block, static_cast<uint32_t>(body.size()));
    PutU32(block, body_crc);
    PutU32(block, CrcOf(block));
    block += body;
    block += Slot(sequence, 0, record.status, record.progress, body_crc);
    block += std::string(kSlotSize, '\0');
    return block;
}

// Compares against the wide BodySize, so on a 32-bit build a sum cannot wrap below max_body.
bool TaskRecordFits(const TaskRecord& record, uint32_t max_body) { return BodySize(record) <= max_body; }

ParsedTaskFile ParseTaskListFile(std::string_view bytes, uint32_t max_body) {
    ParsedTaskFile file;
    // Empty input counts as recognised, with no records and valid_end 0; Load then creates the
    // file.
    if (bytes.empty()) {
        file.recognised = true;
        return file;
    }
    // Any other input that does not start with the exact head is not recognised, and it yields no
    // records.
    if (bytes.size() < kHeadSize || bytes.substr(0, kHeadSize) != TaskListFileHead()) return file;
    file.recognised = true;
    file.valid_end = kHeadSize;
    size_t at = kHeadSize;
    // A damaged stretch is stepped over byte by byte until the next whole record. A block
    // whose head is whole goes as one, so nothing inside its texts (a torn last write of a
    // URL holding record bytes, say) is ever taken for a record.
    while (bytes.size() - at >= kBlockHeadSize) {
        if (std::optional<ParsedTaskRecord> parsed = RecordAt(bytes, at, max_body)) {
            at = static_cast<size_t>(BlockEnd(*parsed));
            file.valid_end = at;
            file.records.push_back(std::move(*parsed));
        } else if (const std::optional<uint32_t> body_size = BodySizeAt(bytes, at, max_body)) {
            // When a whole head's block runs past the end, at moves to the end and the loop stops.
            // valid_end stays at the last whole record, so Load cuts the torn block off.
            at = bytes.size() - at < BlockSize(*body_size) ? bytes.size() : at + static_cast<size_t>(BlockSize(*body_size));
        } else {
            ++at;
        }
    }
    return file;
}

// Deleted records are dropped here. emplace never overwrites a key, so first_ keeps the earliest
// position for an id, counted in entries_ after the drops.
void TaskListFile::Index(ParsedTaskFile parsed) {
    entries_.clear();
    first_.clear();
    for (ParsedTaskRecord& record : parsed.records) {
        if (record.deleted) continue;
        first_.emplace(record.record.task_id, entries_.size());
        entries_.push_back(std::move(record));
    }
    // Where the next Insert appends its block.
    end_ = parsed.valid_end;
}

bool TaskListFile::Load() {
    // The file is read at most once between Unloads.
    if (loaded_) return true;
    bool exists = false;
    if (!storage_.Open(exists)) return false;
    std::string bytes;
    // A missing file reads as empty bytes.
    if (exists && !storage_.ReadAll(bytes)) {
        storage_.Close();
        return false;
    }
    ParsedTaskFile parsed = ParseTaskListFile(bytes, max_body_);
    // An unrecognised file is renamed aside and replaced by a new, empty file.
    if (!parsed.recognised) {
        // Someone else's file, or a newer one of ours: it stays, under another name.
        return storage_.SetAside() && Create();
    }
    // A recognised but empty file gets a fresh head written.
    if (bytes.empty()) return Create();
    // Bytes after the last whole record are cut off before the file is indexed.
    if (parsed.valid_end < bytes.size()) {
        // A torn last write: its bytes belong to no record that was confirmed.
        if (!storage_.Truncate(parsed.valid_end)) return false;
    }
    Index(std::move(parsed));
    loaded_ = true;
    return true;
}

// Writes the head only; the index is then empty and end_ is 16.
bool TaskListFile::Create() {
    if (!storage_.Replace(TaskListFileHead())) return false;
    Index(ParsedTaskFile{true, {}, kHeadSize});
    loaded_ = true;
    return true;
}

void TaskListFile::Unload() {
    loaded_ = false;
    entries_.clear();
    first_.clear();
    storage_.Close();
}

// Looks the id up in first_; the pointer stays valid only until entries_ changes.
ParsedTaskRecord* TaskListFile::Find(const std::string& task_id) {
    const auto found = first_.find(task_id);
    return found == first_.end() ? nullptr : &entries_[found->second];
}

bool TaskListFile::Insert(const TaskRecord& record) {
    // One the reader would skip is not written at all.
    if (!Load() || !TaskRecordFits(record, max_body_)) return false;
    // The block is parsed back from the exact bytes that will be written, which gives its entry
    // with offsets counted from 0.
    const std::string block = TaskRecordBlock(record);
    std::optional<ParsedTaskRecord> parsed = RecordAt(block, 0, max_body_);
    if (!parsed) return false;
    if (!storage_.WriteAt(end_, block) || !storage_.Flush()) {
        // What reached the file is no whole record; the next load cuts it off.
        Unload();
        return false;
    }
    // The offsets are moved from the block's start to the record's place in the file.
    parsed->offset += end_;
    parsed->slot_offset += end_;
    end_ += block.size();
    // If the id is already present, first_ keeps the older position, so Find still returns the
    // older record.
    first_.emplace(record.task_id, entries_.size());
    entries_.push_back(std::move(*parsed));
    return true;
}

// Writes the slot that is not in use, with the sequence one higher: slot 0 at sequence 1 leads to
// slot 1 at sequence 2, at slot_offset + 20. The memory entry changes only after the write
// succeeds, and the old slot stays on disk as the fallback.
bool TaskListFile::WriteSlot(ParsedTaskRecord& entry, uint32_t flags, int32_t status, int32_t progress) {
    const int next = 1 - entry.slot;
    const std::string slot = Slot(entry.sequence + 1, flags, status, progress, entry.body_crc);
    if (!storage_.WriteAt(entry.slot_offset + next * kSlotSize, slot)) {
        Unload();
        return false;
    }
    entry.slot = next;
    entry.sequence += 1;
    entry.record.status = status;
    entry.record.progress = progress;
    return true;
}

bool TaskListFile::Update(const std::string& task_id, std::optional<int32_t> status, std::optional<int32_t> progress) {
    if (!Load()) return false;
    ParsedTaskRecord* entry = Find(task_id);
    if (!entry) return false;
    // A missing value keeps the record's current one.
    const int32_t new_status = status.value_or(entry->record.status);
    const int32_t new_progress = progress.value_or(entry->record.progress);
    // When nothing changes, nothing is written.
    if (new_status == entry->record.status && new_progress == entry->record.progress) return true;
    // sequence + 1 would wrap to 0, which ReadSlot rejects. Rewrite starts every record again at
    // sequence 1.
    if (entry->sequence == kLastSequence) {
        // No later slot can be told from an empty one: the file is written anew.
        entry->record.status = new_status;
        entry->record.progress = new_progress;
        return Rewrite();
    }
    return WriteSlot(*entry, 0, new_status, new_progress);
}

bool TaskListFile::Rename(const std::string& task_id, const std::string& filename, std::optional<int32_t> status) {
    if (!Load()) return false;
    ParsedTaskRecord* entry = Find(task_id);
    if (!entry) return false;
    // With the same name, only the status is passed on to Update.
    if (entry->record.filename == filename) return Update(task_id, status, std::nullopt);
    TaskRecord renamed = entry->record;
    renamed.filename = filename;
    // The fit is checked on a copy, so a refused name leaves the entry unchanged.
    if (!TaskRecordFits(renamed, max_body_)) return false;
    entry->record.filename = filename;
    if (status) entry->record.status = *status;
    return Rewrite();
}

bool TaskListFile::Delete(const std::string& task_id) {
    if (!Load()) return false;
    ParsedTaskRecord* entry = Find(task_id);
    if (!entry) return false;
    // The position is taken before any write, for the erase below.
    const size_t position = static_cast<size_t>(entry - entries_.data());
    if (entry->sequence == kLastSequence) {
        // No mark can follow the last slot; the rewrite alone puts the file in place.
        entries_.erase(entries_.begin() + position);
        return Rewrite();
    }
    // Marked first: from here on the record is gone, whatever happens to the rewrite.
    if (!WriteSlot(*entry, kDeletedFlag, entry->record.status, entry->record.progress)) return false;
    // The deleted mark must be on disk before the whole file is replaced.
    if (!storage_.Flush()) {
        Unload();
        return false;
    }
    entries_.erase(entries_.begin() + position);
    return Rewrite();
}

bool TaskListFile::Rewrite() {
    // Every block is written with sequence 1, and parsing the written bytes gives the new offsets.
    std::string bytes = TaskListFileHead();
    for (const ParsedTaskRecord& entry : entries_) bytes += TaskRecordBlock(entry.record);
    if (!storage_.Replace(bytes)) {
        Unload();
        return false;
    }
    Index(ParseTaskListFile(bytes, max_body_));
    return true;
}

// Copies the live records, in the order of entries_.
std::vector<TaskRecord> TaskListFile::Records() const {
    std::vector<TaskRecord> records;
    records.reserve(entries_.size());
    for (const ParsedTaskRecord& entry : entries_) records.push_back(entry.record);
    return records;
}
