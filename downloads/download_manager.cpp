/*
 * Defines the global task list and its two locks, and lets LockHold nest on them. Each of the two
 * locks has a static owner record holding its thread and depth, so only the outermost hold on a
 * thread locks and unlocks the mutex.
 */
#include "download_manager.h"

#include <atomic>

DownloadManager download_manager;
MutexLock task_list_lock;
MutexLock db_lock;

namespace {

struct LockOwner {
    std::atomic<DWORD> thread{0};  // the holding thread, set and cleared by it alone
    int depth = 0;
};

// Any other lock has no owner record, so every LockHold on it locks and unlocks the mutex.
LockOwner* OwnerOf(const MutexLock& lock) {
    static LockOwner task_list_owner, db_owner;
    if (&lock == &task_list_lock) return &task_list_owner;
    if (&lock == &db_lock) return &db_owner;
    return nullptr;
}

}  // namespace

LockHold::LockHold(MutexLock& lock) : lock_(lock) {
    LockOwner* owner = OwnerOf(lock);
    const DWORD self = GetCurrentThreadId();
    if (owner && owner->thread.load() == self) {
        owner->depth += 1;
        return;
    }
    lock_.Lock();
    if (owner) {
        owner->thread.store(self);
        owner->depth = 1;
    }
}

LockHold::~LockHold() {
    LockOwner* owner = OwnerOf(lock_);
    if (owner) {
        // Inner holds only count down. The owner is cleared before the mutex is released.
        if (--owner->depth > 0) return;
        owner->thread.store(0);
    }
    lock_.Unlock();
}
