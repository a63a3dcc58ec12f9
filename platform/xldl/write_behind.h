// Body bytes gathered into a few large blocks and written to the partial file by a thread
// of the transfer's own, so that receiving and writing go on at once. The blocks reach the
// file in order and one at a time, so the file on disk is always a prefix of the body:
// whatever ends this transfer, a later start may continue from the file's size.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class PartialFile;

class WriteBehind {
public:
    // Large enough that a write costs little per byte; two, so that one fills while the
    // other is written (more were no faster under Wine), and a task's memory stays small
    // however large the file.
    static constexpr size_t kBlockSize = 1 << 20;
    static constexpr size_t kBlockCount = 2;
    // A block reaches the file in writes of this size: single writes of 512 KiB and more
    // were measured to cost the system several times more CPU per byte.
    static constexpr size_t kWriteSize = 256 * 1024;
    // A slow transfer's bytes reach the file (and the task's progress) at least this often:
    // the writer takes a block whose first bytes are this old, even while nothing arrives.
    static constexpr uint64_t kMaxAgeMs = 500;

    // `written` is called on the writer thread after each block has reached the file.
    WriteBehind(PartialFile& file, std::function<void(size_t)> written);
    ~WriteBehind() { Finish(); }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Copies the bytes into blocks and hands each full block to the writer; waits only
    // while every block is in flight. False once a write has failed.
    bool Add(const char* data, size_t size);
    // Hands over the last, partly filled block, waits until every block has been written
    // and ends the writer. True when every byte added reached the file.
    bool Finish();

private:
    struct Release {
        void operator()(char* bytes) const { VirtualFree(bytes, 0, MEM_RELEASE); }
    };
    struct Block {
        std::unique_ptr<char, Release> bytes;  // whole pages of their own
        size_t size = 0;
    };
    // Holds lock_ for a scope. Windows' slim lock and condition variables: under Wine they
    // wait and wake without a round trip to the Wine server for each block.
    class Hold {
    public:
        explicit Hold(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
        ~Hold() { ReleaseSRWLockExclusive(&lock_); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SRWLOCK& lock_;
    };

    static DWORD WINAPI WriterMain(void* self);
    void WriteBlocks();
    void Wait(CONDITION_VARIABLE& condition) { SleepConditionVariableSRW(&condition, &lock_, INFINITE, 0); }
    // Queues the block being filled for the writer; lock_ is held.
    void HandOver();
    // Waits for a block to write or the end, handing over the block being filled once it
    // is kMaxAgeMs old. lock_ is held.
    void WaitForWork();
    // A block to fill: a free one, a new one while the pool is not full, else one the
    // writer gives back. Null once a write has failed. lock_ is held.
    Block* TakeFreeBlock();

    PartialFile& file_;
    const std::function<void(size_t)> written_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    // Filled by the receiving thread, taken by the writer when old; under lock_.
    Block* filling_ = nullptr;
    uint64_t filling_since_ms_ = 0;
    CONDITION_VARIABLE full_ready_ = CONDITION_VARIABLE_INIT;  // a block to write, or the end
    CONDITION_VARIABLE free_ready_ = CONDITION_VARIABLE_INIT;  // a block written, or a failure
    std::vector<std::unique_ptr<Block>> pool_;
    std::vector<Block*> free_;
    std::deque<Block*> full_;
    bool ending_ = false;
    bool failed_ = false;
    HANDLE writer_ = nullptr;
};
