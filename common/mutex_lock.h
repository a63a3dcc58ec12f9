// A lock over one Win32 mutex. Ownership follows the Win32 rules: the owning thread
// may take it again (each take needs its own release) and only the owner releases it.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>

class MutexLock {
public:
    MutexLock() = default;
    // The mutex stays open: the program's locks live until the process ends.
    ~MutexLock() = default;
    // The copy stands for the same mutex.
    MutexLock(const MutexLock& other) : handle_(other.handle_.load()) {}
    MutexLock& operator=(const MutexLock&) = delete;

    // True at once when a handle exists; else creates the mutex, named only when a name is given.
    bool Create(bool initial_owner = false, const char* name = nullptr);
    // Opens a named mutex with full access; true at once when a handle exists.
    bool Open(bool inherit, const char* name);
    // True when there was nothing to close.
    bool Close();
    bool IsOpen() const { return handle_.load() != nullptr; }
    HANDLE GetHandle() const { return handle_.load(); }
    // An older handle is not closed.
    void Attach(HANDLE handle) { handle_.store(handle); }

    // Waits without limit when no time-out is given. False when the wait times out, and
    // also when the lock was taken over from an owner thread that ended holding it.
    bool Lock(std::optional<int32_t> timeout_ms = std::nullopt);
    bool Unlock();

private:
    // Keeps a new handle only when none appeared meanwhile.
    bool Keep(HANDLE handle);

    std::atomic<HANDLE> handle_{nullptr};
};
