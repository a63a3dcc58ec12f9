/*
 * Holds one Win32 mutex handle in an atomic so that Create, Open and Attach can race; Keep lets
 * only the first handle in. Lock and Unlock work on whichever handle is held at that moment.
 */
#include "mutex_lock.h"

bool MutexLock::Keep(HANDLE handle) {
    HANDLE none = nullptr;
    // compare_exchange_strong stores the handle only while handle_ is still null; otherwise the
    // new handle is closed and the earlier one stays. A null handle from a failed call is not
    // kept, so IsOpen stays false.
    if (handle && !handle_.compare_exchange_strong(none, handle)) CloseHandle(handle);
    return IsOpen();
}

bool MutexLock::Create(bool initial_owner, const char* name) {
    if (IsOpen()) return true;
    return Keep(CreateMutexA(nullptr, initial_owner, name));
}

bool MutexLock::Open(bool inherit, const char* name) {
    if (IsOpen()) return true;
    return Keep(OpenMutexA(MUTEX_ALL_ACCESS, inherit, name));
}

bool MutexLock::Close() {
    HANDLE handle = handle_.exchange(nullptr);
    return handle ? CloseHandle(handle) != 0 : true;
}

bool MutexLock::Lock(std::optional<int32_t> timeout_ms) {
    HANDLE handle = handle_.load();
    if (!handle) return false;
    // A time-out of -1 converts to 0xFFFFFFFF, the same value as INFINITE.
    const DWORD limit = timeout_ms ? static_cast<DWORD>(*timeout_ms) : INFINITE;
    return WaitForSingleObject(handle, limit) == WAIT_OBJECT_0;
}

bool MutexLock::Unlock() {
    HANDLE handle = handle_.load();
    return handle && ReleaseMutex(handle) != 0;
}
