/*
 * Tests TaskListFile against MemoryStorage, an in-memory disk whose writer can be made to die
 * after a set number of steps. The helpers build records from an id (Task), store a list through
 * Insert (Stored), and read a disk back through a fresh Load on a copy (Read), so reading never
 * alters the disk under test. The cases cover insertion order, long texts, in-place updates,
 * duplicate ids, kills at each step of each operation, truncation, flipped bytes, foreign files, a
 * file held elsewhere and the record body limit. ExpectOldOrNew drives the kill tests: each budget
 * from 0 upward cuts the operation one step later, until a run completes.
 */
#include "task_list_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "memory_task_storage.h"

namespace {

// Each text field derives from the id, so records with different ids differ in every text. The
// size is 1000 plus the id length; for example, "22" gives 1002.
TaskRecord Task(const std::string& id, int32_t status = -1, int32_t progress = 0) {
    return {id, "file " + id + ".bin", 1000 + static_cast<int64_t>(id.size()), "C:\\down\\", "http://h/" + id, status,
            progress, "sealed-" + id};
}

// Loads a copy, so a Load that creates a head or sets a bad file aside leaves the disk under test
// as it was. A failed Load fails the calling test.
std::vector<TaskRecord> Read(const MemoryDisk& disk) {
    MemoryDisk copy = disk;
    MemoryStorage storage(copy);
    TaskListFile file(storage);
    EXPECT_TRUE(file.Load());
    return file.Records();
}

// Field-by-field equality over the eight fields Task fills, used by SameList and by the
// single-record checks.
bool Same(const TaskRecord& a, const TaskRecord& b) {
    return a.task_id == b.task_id && a.filename == b.filename && a.filesize == b.filesize &&
           a.save_path == b.save_path && a.url == b.url && a.status == b.status && a.progress == b.progress &&
           a.cookie == b.cookie;
}

// Lists match only with the same length and equal records in the same order, so a reordering
// counts as a difference.
bool SameList(const std::vector<TaskRecord>& a, const std::vector<TaskRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!Same(a[i], b[i])) return false;
    }
    return true;
}

// Failure-message text: each record as id:filename:status/progress followed by a space, e.g.
// "1:file 1.bin:1/10 ".
std::string Describe(const std::vector<TaskRecord>& records) {
    std::string text;
    for (const TaskRecord& r : records) {
        text += r.task_id + ":" + r.filename + ":" + std::to_string(r.status) + "/" + std::to_string(r.progress) + " ";
    }
    return text;
}

// No Load is called, and the disk starts with exists false, so the first Insert has to bring the
// file into being by itself.
MemoryDisk Stored(const std::vector<TaskRecord>& records) {
    MemoryDisk disk;
    MemoryStorage storage(disk);
    TaskListFile file(storage);
    for (const TaskRecord& record : records) EXPECT_TRUE(file.Insert(record));
    return disk;
}

TEST(TaskListFile, MissingFileIsCreatedEmptyAndKeepsInsertionOrder) {
    MemoryDisk disk;
    {
        MemoryStorage storage(disk);
        TaskListFile file(storage);
        ASSERT_TRUE(file.Load());
        EXPECT_TRUE(file.Records().empty());
        // Load of a missing file writes exactly the head and no record bytes.
        EXPECT_EQ(disk.file, TaskListFileHead());
        for (const char* id : {"3", "1", "2"}) ASSERT_TRUE(file.Insert(Task(id)));
    }
    const std::vector<TaskRecord> records = Read(disk);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].task_id, "3");
    EXPECT_EQ(records[1].task_id, "1");
    EXPECT_EQ(records[2].task_id, "2");
    EXPECT_TRUE(Same(records[1], Task("1")));
}

// Each text is hundreds or thousands of bytes long, and the size, 2^40 + 5, needs more than 32
// bits, so any fixed-width field or narrowing would lose data.
TEST(TaskListFile, LongTextsComeBackWhole) {
    TaskRecord record = Task("1");
    record.url = "http://127.0.0.1/" + std::string(3000, 'u');
    // A cookie of non-printing 0x01 bytes and a name ending in two high bytes must come back byte
    // for byte.
    record.cookie = std::string(1500, '\x01');
    record.filename = std::string(600, 'n') + "\xD6\xD0.bin";
    record.save_path = "C:\\" + std::string(700, 'p');
    record.filesize = (int64_t{1} << 40) + 5;
    const std::vector<TaskRecord> records = Read(Stored({record}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(Same(records[0], record));
}

// 300 updates of record "2" leave the file size unchanged, so an update overwrites in place
// instead of appending. Progress cycles as tick % 101, so the last value is 299 % 101 = 97.
TEST(TaskListFile, UpdatesTouchOneSlotAndTheSizeFollowsTheRecordCount) {
    MemoryDisk disk = Stored({Task("1"), Task("2")});
    const size_t size = disk.file.size();
    MemoryStorage storage(disk);
    TaskListFile file(storage);
    for (int tick = 0; tick < 300; ++tick) ASSERT_TRUE(file.Update("2", 1, tick % 101));
    EXPECT_EQ(disk.file.size(), size);
    const std::vector<TaskRecord> records = Read(disk);
    EXPECT_EQ(records[1].status, 1);
    EXPECT_EQ(records[1].progress, 299 % 101);
    EXPECT_TRUE(Same(records[0], Task("1")));
    // An id that is not in the file makes Update return false.
    EXPECT_FALSE(file.Update("none", 3, 3));
    EXPECT_TRUE(file.Delete("1"));
    // A delete removes the record's bytes, so the file gets shorter.
    EXPECT_LT(disk.file.size(), size);
}

// With two records of id "7", Update and Delete act on the first one. After that one is deleted,
// the second (status -1) becomes the record that Rename changes.
TEST(TaskListFile, TheFirstRecordOfAnIdWins) {
    MemoryDisk disk = Stored({Task("7", 2), Task("7", -1), Task("8")});
    MemoryStorage storage(disk);
    TaskListFile file(storage);
    ASSERT_TRUE(file.Update("7", 3, 100));
    std::vector<TaskRecord> records = Read(disk);
    EXPECT_EQ(records[0].status, 3);
    EXPECT_EQ(records[1].status, -1);
    ASSERT_TRUE(file.Delete("7"));
    records = Read(disk);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].status, -1);
    EXPECT_EQ(records[1].task_id, "8");
    // Rename sets the filename and the status together, here to 3.
    ASSERT_TRUE(file.Rename("7", "other(1).bin", 3));
    records = Read(disk);
    EXPECT_EQ(records[0].filename, "other(1).bin");
    EXPECT_EQ(records[0].status, 3);
}

// Runs the operation on a copy of the disk with every budget from 0 up, until it runs
// through: after each cut, the file reads as the state before or after it.
void ExpectOldOrNew(const MemoryDisk& start, const std::function<bool(TaskListFile&)>& operation,
                    const std::vector<TaskRecord>& before, const std::vector<TaskRecord>& after) {
    // The start disk must already read as before, so a wrong expectation fails before any cut is
    // tried.
    ASSERT_TRUE(SameList(Read(start), before)) << Describe(Read(start));
    // A step is each byte written while a budget is set, each Truncate, Flush and SetAside, and
    // each byte of a Replace plus its final rename. Budget 0 dies at the very first step.
    for (long budget = 0;; ++budget) {
        MemoryDisk disk = start;
        MemoryStorage storage(disk, budget);
        TaskListFile file(storage);
        // The operation's result is ignored; only what is left on the disk is judged.
        operation(file);
        const std::vector<TaskRecord> seen = Read(disk);
        // A run that used fewer steps than its budget must give exactly after, and it ends the
        // loop.
        if (!storage.dead()) {
            EXPECT_TRUE(SameList(seen, after)) << Describe(seen);
            return;
        }
        // A cut may leave either whole state, never a partial record or a mixture of the two.
        ASSERT_TRUE(SameList(seen, before) || SameList(seen, after))
            << "cut after " << budget << " steps: " << Describe(seen);
        // The program starts again on what is left and carries on.
        MemoryStorage again(disk);
        TaskListFile next(again);
        ASSERT_TRUE(next.Insert(Task("later")));
        // The new record must land after the surviving state's records, so nothing the cut left
        // may hide, drop or reorder records.
        std::vector<TaskRecord> expected = SameList(seen, before) ? before : after;
        expected.push_back(Task("later"));
        ASSERT_TRUE(SameList(Read(disk), expected)) << "after " << budget << ": " << Describe(Read(disk));
    }
}

// Each operation is checked from the same three-record disk, and the file's own creation is
// checked from an empty disk.
TEST(TaskListFile, AKillInsideAnyOperationLeavesTheOldOrTheNewState) {
    const std::vector<TaskRecord> three = {Task("1", 1, 10), Task("2", 2, 20), Task("3", 3, 100)};
    const MemoryDisk start = Stored(three);

    std::vector<TaskRecord> inserted = three;
    inserted.push_back(Task("4", -1, 0));
    ExpectOldOrNew(start, [](TaskListFile& f) { return f.Insert(Task("4", -1, 0)); }, three, inserted);

    std::vector<TaskRecord> updated = three;
    updated[1].status = 1;
    updated[1].progress = 55;
    // A first update of "2" lands in one of its two state slots.
    ExpectOldOrNew(start, [](TaskListFile& f) { return f.Update("2", 1, 55); }, three, updated);
    // A second update lands in the other slot.
    MemoryDisk once = start;
    {
        MemoryStorage storage(once);
        TaskListFile file(storage);
        // This disk already carries one update, so the next update goes to the other slot, and
        // cutting it exercises that slot too.
        ASSERT_TRUE(file.Update("2", 1, 55));
    }
    std::vector<TaskRecord> twice = updated;
    twice[1].progress = 56;
    // With std::nullopt the status stays 1; only the progress goes from 55 to 56.
    ExpectOldOrNew(once, [](TaskListFile& f) { return f.Update("2", std::nullopt, 56); }, updated, twice);

    const std::vector<TaskRecord> deleted = {three[0], three[2]};
    // A delete shrinks the file, yet every cut must still read as the three records or the two
    // that remain.
    ExpectOldOrNew(start, [](TaskListFile& f) { return f.Delete("2"); }, three, deleted);

    std::vector<TaskRecord> renamed = three;
    renamed[0].filename = "file 1(1).bin";
    renamed[0].status = 3;
    // Rename changes the name and the status of "1" in one step as seen by the reader.
    ExpectOldOrNew(start, [](TaskListFile& f) { return f.Rename("1", "file 1(1).bin", 3); }, three, renamed);

    // Even creating the file from nothing can be cut at any step and must read as empty.
    ExpectOldOrNew(MemoryDisk{}, [](TaskListFile& f) { return f.Load(); }, {}, {});
}

// The file is cut at every length below its full size. Load must succeed and return only the
// records whose blocks end at or before the cut.
TEST(TaskListFile, TruncatedAnywhereGivesTheWholeRecordsBeforeTheCut) {
    const std::vector<TaskRecord> three = {Task("1"), Task("22"), Task("333")};
    const MemoryDisk full = Stored(three);
    const size_t head = TaskListFileHead().size();
    // Block ends are computed from TaskRecordBlock sizes, which the test takes as exactly the
    // bytes Insert appends.
    const size_t first_end = head + TaskRecordBlock(three[0]).size();
    const size_t second_end = first_end + TaskRecordBlock(three[1]).size();
    for (size_t length = 0; length < full.file.size(); ++length) {
        MemoryDisk disk = full;
        disk.file.resize(length);
        MemoryStorage storage(disk);
        TaskListFile file(storage);
        ASSERT_TRUE(file.Load()) << length;
        // For example, length first_end - 1 keeps no record, first_end keeps one and second_end
        // keeps two. The third record ends only at the full size, which the loop never reaches.
        const size_t whole = length >= second_end ? 2 : length >= first_end ? 1 : 0;
        ASSERT_TRUE(SameList(file.Records(), {three.begin(), three.begin() + whole})) << length;
        // A cut inside the head is no file of ours: it is kept aside, never overwritten.
        EXPECT_EQ(disk.has_aside, length > 0 && length < head) << length;
        // Length 0 sets nothing aside. For 1 to head - 1 bytes, the aside copy must be exactly the
        // bytes that were there.
        if (disk.has_aside) {
            EXPECT_EQ(disk.aside, full.file.substr(0, length));
        }
    }
}

// Every byte is flipped by 0x01, 0x80 and 0xFF in turn. A hit in the head loses every record, and
// a hit in a block may affect that block's record only.
TEST(TaskListFile, FlippedBytesLoseOnlyTheRecordTheyHit) {
    const std::vector<TaskRecord> three = {Task("1"), Task("22"), Task("333")};
    const MemoryDisk full = Stored(three);
    const size_t head = TaskListFileHead().size();
    std::vector<size_t> ends = {head};
    // ends[i] and ends[i + 1] bound record i's block, and ends[0] is the head size.
    for (const TaskRecord& r : three) ends.push_back(ends.back() + TaskRecordBlock(r).size());
    for (size_t at = 0; at < full.file.size(); ++at) {
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            MemoryDisk disk = full;
            disk.file[at] = static_cast<char>(disk.file[at] ^ mask);
            const std::vector<TaskRecord> seen = Read(disk);
            // A damaged head makes the file unreadable as a task list, so nothing comes back.
            if (at < head) {
                EXPECT_TRUE(seen.empty());
                continue;
            }
            std::vector<TaskRecord> untouched;
            for (size_t i = 0; i < three.size(); ++i) {
                // untouched holds each record whose block does not contain the flipped byte.
                if (at < ends[i] || at >= ends[i + 1]) untouched.push_back(three[i]);
            }
            // The hit record is lost, or kept whole from its other state slot; no other changes.
            if (seen.size() == three.size()) {
                // If all three records come back, they must equal the originals, so a flip never
                // yields a changed record.
                ASSERT_TRUE(SameList(seen, three)) << at << " " << Describe(seen);
            } else {
                ASSERT_TRUE(SameList(seen, untouched)) << at << " " << Describe(seen);
            }
        }
    }
}

// Three unreadable files: each must be moved aside byte for byte and replaced by a fresh head, and
// Load still succeeds with no records.
TEST(TaskListFile, GarbageOrAnotherVersionIsKeptAsideAndANewFileStarts) {
    std::string other_version = Stored({Task("1")}).file;
    // A valid stored file with only byte 8 changed to 2 must be refused like garbage, not read for
    // its records.
    other_version[8] = 2;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", "this is no task list at all, just text"},
        {"zeros", std::string(100, '\0')},
        {"other version", other_version},
    };
    for (const auto& c : cases) {
        MemoryDisk disk;
        disk.file = c.bytes;
        disk.exists = true;
        MemoryStorage storage(disk);
        TaskListFile file(storage);
        ASSERT_TRUE(file.Load()) << c.name;
        EXPECT_TRUE(file.Records().empty()) << c.name;
        EXPECT_EQ(disk.aside, c.bytes) << c.name;
        EXPECT_EQ(disk.file, TaskListFileHead()) << c.name;
    }
}

// held makes Open fail, so Insert, Update and Delete each return false and the bytes stay as they
// were. Once held is cleared, the same object inserts again without a new Load.
TEST(TaskListFile, AFileThatCannotBeOpenedStaysAsItIs) {
    MemoryDisk disk = Stored({Task("1")});
    const std::string bytes = disk.file;
    MemoryStorage storage(disk);
    storage.held = true;
    TaskListFile file(storage);
    EXPECT_FALSE(file.Insert(Task("2")));
    EXPECT_FALSE(file.Update("1", 3, 100));
    EXPECT_FALSE(file.Delete("1"));
    EXPECT_EQ(disk.file, bytes);
    storage.held = false;
    EXPECT_TRUE(file.Insert(Task("2")));
    EXPECT_EQ(Read(disk).size(), 2u);
}

TEST(TaskListFile, ARecordTheReaderWouldSkipIsRefusedWithNothingWritten) {
    // A page's cookie one byte over the limit: refused, not written, nothing else changes.
    MemoryDisk disk = Stored({Task("1")});
    const std::string bytes = disk.file;
    TaskRecord huge = Task("2");
    // kMaxTaskRecordBody + 1 bytes of cookie alone exceed the body limit.
    huge.cookie.assign(kMaxTaskRecordBody + 1, 'c');
    {
        MemoryStorage storage(disk);
        TaskListFile file(storage);
        EXPECT_FALSE(file.Insert(huge));
        EXPECT_EQ(disk.file, bytes);
        // The refused record does not enter the in-memory list either, and the next Insert still
        // succeeds.
        EXPECT_TRUE(SameList(file.Records(), {Task("1")}));
        EXPECT_TRUE(file.Insert(Task("3")));
    }
    EXPECT_TRUE(SameList(Read(disk), {Task("1"), Task("3")})) << Describe(Read(disk));
}

TEST(TaskListFile, TheBodyLimitHoldsForInsertAndRename) {
    constexpr uint32_t kLimit = 200;
    const TaskRecord base = Task("1");
    // The block is its 16-byte head, the body and two 20-byte slots.
    const size_t others = TaskRecordBlock(base).size() - 56 - base.filename.size();  // body without the name
    const std::string fits(kLimit - others, 'n');
    const std::string over(kLimit - others + 1, 'n');
    const struct {
        const char* name;
        std::string filename;
        bool stored;
    } cases[] = {{"at the limit", fits, true}, {"one byte over", over, false}};
    for (const auto& c : cases) {
        TaskRecord record = base;
        record.filename = c.filename;
        // TaskRecordFits must give the same verdict that Insert acts on for that limit.
        EXPECT_EQ(TaskRecordFits(record, kLimit), c.stored) << c.name;
        MemoryDisk disk;
        {
            MemoryStorage storage(disk);
            // The second constructor argument sets the body limit, and the reader below is built
            // with the same limit.
            TaskListFile file(storage, kLimit);
            ASSERT_TRUE(file.Load());
            EXPECT_EQ(file.Insert(record), c.stored) << c.name;
            // Record "2" follows the refused one, to show that a refusal does not block later
            // writes.
            ASSERT_TRUE(file.Insert(Task("2")));
        }
        MemoryDisk copy = disk;
        MemoryStorage reader(copy);
        TaskListFile read(reader, kLimit);
        ASSERT_TRUE(read.Load());
        std::vector<TaskRecord> expected = {Task("2")};
        if (c.stored) expected.insert(expected.begin(), record);
        EXPECT_TRUE(SameList(read.Records(), expected)) << c.name << ": " << Describe(read.Records());

        // The same name given by a rename: a record over the limit keeps its old name.
        MemoryDisk renamed = Stored({base, Task("2")});
        const std::string before = renamed.file;
        {
            MemoryStorage storage(renamed);
            TaskListFile file(storage, kLimit);
            // Over the limit, Rename returns false and writes nothing. At the limit, it stores
            // both the new name and status 3.
            EXPECT_EQ(file.Rename("1", c.filename, 3), c.stored) << c.name;
        }
        if (!c.stored) {
            EXPECT_EQ(renamed.file, before) << c.name;
        }
        MemoryStorage again(renamed);
        TaskListFile reread(again, kLimit);
        ASSERT_TRUE(reread.Load());
        ASSERT_EQ(reread.Records().size(), 2u) << c.name;
        EXPECT_EQ(reread.Records()[0].filename, c.stored ? c.filename : base.filename) << c.name;
        EXPECT_EQ(reread.Records()[0].status, c.stored ? 3 : base.status) << c.name;
    }
}

TEST(TaskListFile, ATornInsertNeverYieldsTheRecordItsTextsHold) {
    // A URL that holds a whole record block of its own; the writer dies at every step of it.
    TaskRecord carrier = Task("1");
    // The URL holds a complete block for a record "forged" with status 3 and progress 100. Every
    // cut must read as "0" alone or "0" plus carrier, and never show the forged record.
    carrier.url = "http://h/" + TaskRecordBlock(Task("forged", 3, 100)) + "/x";
    const MemoryDisk start = Stored({Task("0")});
    ExpectOldOrNew(start, [&](TaskListFile& f) { return f.Insert(carrier); }, {Task("0")}, {Task("0"), carrier});
}

// Record "1" is written with its sequence at one of the two largest 32-bit values. The newest of
// two later updates must still be read back, whatever numbers follow.
TEST(TaskListFile, AStateAfterTheLastSequenceNumberIsReadBack) {
    const auto stored = [](uint32_t sequence) {
        MemoryDisk disk;
        disk.exists = true;
        // TaskRecordBlock's second argument sets that block's sequence, and record "2" uses the
        // default.
        disk.file = TaskListFileHead() + TaskRecordBlock(Task("1", 1, 5), sequence) + TaskRecordBlock(Task("2"));
        return disk;
    };
    for (uint32_t sequence : {0xFFFFFFFEu, 0xFFFFFFFFu}) {
        MemoryDisk disk = stored(sequence);
        {
            MemoryStorage storage(disk);
            TaskListFile file(storage);
            ASSERT_TRUE(file.Update("1", 2, 40)) << sequence;
            ASSERT_TRUE(file.Update("1", 3, 100)) << sequence;
        }
        EXPECT_TRUE(SameList(Read(disk), {Task("1", 3, 100), Task("2")})) << sequence << " " << Describe(Read(disk));
        // A delete from the same high-sequence state is also checked under every cut.
        ExpectOldOrNew(stored(sequence), [](TaskListFile& f) { return f.Delete("1"); }, {Task("1", 1, 5), Task("2")},
                       {Task("2")});
    }
}

}  // namespace
