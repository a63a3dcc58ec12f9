/*
 * Two threads share a pool of at most kBlockCount blocks, guarded by lock_. The receiving thread
 * copies bytes into filling_ in Add, and each full block moves to full_. The writer thread writes
 * each block from full_, then returns it to free_ to be filled again. The writer also hands over a
 * part-filled block once it is kMaxAgeMs old. A failed write sets failed_, empties the queue and
 * wakes any waiter, so from then on Add and Finish return false. The destructor calls Finish,
 * which ends the writer that uses file_.
 */
#include "write_behind.h"

#include <algorithm>
#include <cstring>

#include "partial_file.h"

WriteBehind::WriteBehind(PartialFile& file, std::function<void(size_t)> written)
    : file_(file), written_(std::move(written)) {
    // A writer that cannot start fails the writes; no exception leaves the engine.
    writer_ = CreateThread(nullptr, 0, &WriteBehind::WriterMain, this, 0, nullptr);
    // Without a writer thread, failed_ makes TakeFreeBlock return null, so the first Add fails.
    failed_ = writer_ == nullptr;
}

DWORD WINAPI WriteBehind::WriterMain(void* self) {
    static_cast<WriteBehind*>(self)->WriteBlocks();
    return 0;
}

bool WriteBehind::Add(const char* data, size_t size) {
    Hold hold(lock_);
    while (size > 0) {
        if (!filling_) {
            filling_ = TakeFreeBlock();
            if (!filling_) return false;
            // The age counts from the first bytes put into this block; WaitForWork compares it
            // with kMaxAgeMs.
            filling_since_ms_ = GetTickCount64();
        }
        const size_t part = std::min(size, kBlockSize - filling_->size);
        std::memcpy(filling_->bytes.get() + filling_->size, data, part);
        filling_->size += part;
        data += part;
        size -= part;
        if (filling_->size == kBlockSize) {
            // Once a write has failed, a full block is not handed over, and its bytes stay
            // unwritten.
            if (failed_) return false;
            HandOver();
        }
    }
    return !failed_;
}

void WriteBehind::HandOver() {
    full_.push_back(filling_);
    filling_ = nullptr;
    WakeConditionVariable(&full_ready_);
}

WriteBehind::Block* WriteBehind::TakeFreeBlock() {
    if (failed_) return nullptr;
    // Blocks are allocated only when needed: a second one is made only while the first is still
    // out. If allocation fails while one block is already held, the loop below waits for that
    // block instead.
    if (free_.empty() && pool_.size() < kBlockCount) {
        auto* bytes = static_cast<char*>(VirtualAlloc(nullptr, kBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (bytes) {
            pool_.push_back(std::make_unique<Block>());
            pool_.back()->bytes.reset(bytes);
            return pool_.back().get();
        }
        if (pool_.empty()) {  // no memory for even one block: nothing can be written
            failed_ = true;
            return nullptr;
        }
    }
    while (!failed_ && free_.empty()) Wait(free_ready_);
    if (failed_) return nullptr;
    Block* block = free_.back();
    free_.pop_back();
    return block;
}

bool WriteBehind::Finish() {
    if (writer_) {
        {
            Hold hold(lock_);
            // filling_ is dropped even when it is empty or was not handed over; pool_ still owns
            // the block.
            if (filling_ && filling_->size > 0 && !failed_) HandOver();
            filling_ = nullptr;
            ending_ = true;
            WakeConditionVariable(&full_ready_);
        }
        // Waits outside lock_, because the writer needs that lock to drain full_.
        WaitForSingleObject(writer_, INFINITE);
        CloseHandle(writer_);
        writer_ = nullptr;
    }
    Hold hold(lock_);
    return !failed_;
}

void WriteBehind::WaitForWork() {
    while (!ending_ && full_.empty()) {
        DWORD wait_ms = INFINITE;
        if (filling_ && filling_->size > 0 && !failed_) {
            const uint64_t age = GetTickCount64() - filling_since_ms_;
            if (age >= kMaxAgeMs) {
                HandOver();
                return;
            }
            // A block filled 300 ms ago sleeps for the remaining 200 ms.
            wait_ms = static_cast<DWORD>(kMaxAgeMs - age);
        } else if (!failed_) {
            wait_ms = static_cast<DWORD>(kMaxAgeMs);  // bytes may come into a new block meanwhile
        }
        SleepConditionVariableSRW(&full_ready_, &lock_, wait_ms, 0);
    }
}

void WriteBehind::WriteBlocks() {
    Hold hold(lock_);
    for (;;) {
        WaitForWork();
        // WaitForWork returns with full_ empty only when ending_ is set.
        if (full_.empty()) return;  // ending, and everything handed over is written
        Block* block = full_.front();
        full_.pop_front();
        // The lock is released during the write, so Add can fill the other block meanwhile.
        ReleaseSRWLockExclusive(&lock_);
        bool ok = true;
        // With kBlockSize of 1 MiB and kWriteSize of 256 KiB, a full block takes four writes; a
        // 300 KiB block takes one of 256 KiB and one of 44 KiB.
        for (size_t at = 0; ok && at < block->size; at += kWriteSize) {
            ok = file_.Write(block->bytes.get() + at, std::min(kWriteSize, block->size - at));
        }
        // written_ runs on this thread, without lock_ held.
        if (ok) written_(block->size);
        AcquireSRWLockExclusive(&lock_);
        block->size = 0;
        free_.push_back(block);
        if (!ok) {
            // Nothing after a failed block may reach the file, or it would not be a prefix.
            failed_ = true;
            for (Block* dropped : full_) {
                dropped->size = 0;
                free_.push_back(dropped);
            }
            full_.clear();
        }
        WakeConditionVariable(&free_ready_);
    }
}
