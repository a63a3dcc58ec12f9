/*
 * Runs tasks on worker threads that wait on one I/O completion port. Post puts the task's address
 * in a packet's overlapped-pointer field along with its value and key, and a worker casts it back
 * and calls it. The state moves from idle to creating to running, then to stopping in Destroy. It
 * returns to idle only when the last worker leaves through LeaveWorker, which closes the port and
 * resets the counters. A start event, swapped under event_guard_, lets Create wait for the workers
 * to start and lets a waiting Destroy learn that the last one has left.
 */
#include "completion_thread_pool.h"

#include "wait_pumping.h"

#include <algorithm>

namespace {

// Overlapped-pointer field of the packet that tells a worker to leave; its byte count and
// completion key have all bits set.
OVERLAPPED* StopMarker() { return reinterpret_cast<OVERLAPPED*>(static_cast<intptr_t>(-2)); }

int64_t MillisecondClock() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Counter ticks times 1000 over ticks per second: milliseconds from an arbitrary start.
    return now.QuadPart * 1000 / frequency.QuadPart;
}

void CloseIfAny(HANDLE handle) {
    if (handle) CloseHandle(handle);
}

}  // namespace

// Mode 2 drops queued tasks and does not wait for the workers.
CompletionThreadPool::~CompletionThreadPool() { Destroy(2); }

// Copies the port handle, state, counters and start event as they are; the worker handles and the
// lock are not copied.
CompletionThreadPool::CompletionThreadPool(const CompletionThreadPool& other)
    : port_(other.port_.load()),
      state_(other.state_.load()),
      accepting_(other.accepting_.load()),
      thread_count_(other.thread_count_.load()),
      busy_count_(other.busy_count_.load()),
      queued_count_(other.queued_count_.load()),
      start_event_(other.start_event_) {}

void CompletionThreadPool::SetWaitEvent(HANDLE event) {
    AcquireSRWLockExclusive(&event_guard_);
    start_event_ = event;
    ReleaseSRWLockExclusive(&event_guard_);
}

HANDLE CompletionThreadPool::TakeWaitEvent() {
    AcquireSRWLockExclusive(&event_guard_);
    HANDLE event = start_event_;
    start_event_ = nullptr;
    ReleaseSRWLockExclusive(&event_guard_);
    return event;
}

void CompletionThreadPool::SignalWaitEvent() {
    AcquireSRWLockExclusive(&event_guard_);
    if (start_event_) SetEvent(start_event_);
    ReleaseSRWLockExclusive(&event_guard_);
}

// Read under the lock so that, once it reports the pool no longer stopping, the last worker has
// released the lock and finished touching the pool.
bool CompletionThreadPool::IsStopping() {
    AcquireSRWLockExclusive(&event_guard_);
    const bool stopping = state_ == kStopping;
    ReleaseSRWLockExclusive(&event_guard_);
    return stopping;
}

DWORD WINAPI CompletionThreadPool::WorkerLoop(void* argument) {
    auto* pool = static_cast<CompletionThreadPool*>(argument);
    // Counting itself and signalling the start event lets Create see how many workers are up.
    ++pool->thread_count_;
    pool->SignalWaitEvent();
    for (;;) {
        DWORD value = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* packet = nullptr;
        // A failed dequeue, as when the port has been closed, also ends the worker.
        if (!GetQueuedCompletionStatus(pool->port_, &value, &key, &packet, INFINITE)) break;
        // A task taken while the pool no longer accepts is dropped.
        if (pool->accepting_ != 1 || packet == StopMarker()) break;
        ++pool->busy_count_;
        --pool->queued_count_;
        // The task gets the packet's byte count as its value and the completion key cut to 32
        // bits.
        reinterpret_cast<Task>(reinterpret_cast<uintptr_t>(packet))(value, static_cast<uint32_t>(key));
        --pool->busy_count_;
    }
    pool->LeaveWorker();
    return 0;
}

void CompletionThreadPool::LeaveWorker() {
    // Only the last worker to leave does the cleanup below.
    if (--thread_count_ != 0) return;
    CloseIfAny(port_.exchange(nullptr));
    accepting_ = 0;
    thread_count_ = 0;
    busy_count_ = 0;
    queued_count_ = 0;
    // Last touch of the pool: a waiting Destroy may release it as soon as it sees the state.
    AcquireSRWLockExclusive(&event_guard_);
    state_.exchange(kIdle);
    if (start_event_) SetEvent(start_event_);
    ReleaseSRWLockExclusive(&event_guard_);
}

bool CompletionThreadPool::Create(int32_t threads, bool pump, int32_t stack_size) {
    int32_t was = kIdle;
    // Only an idle pool can be created; the creating state keeps a second Create or a Destroy out
    // meanwhile.
    if (!state_.compare_exchange_strong(was, kCreating)) return false;
    // Handles of workers from an earlier run are closed before new ones are made.
    for (HANDLE thread : worker_threads_) CloseHandle(thread);
    worker_threads_.clear();
    const int32_t wanted = threads < 1 ? 1 : threads;
    SIZE_T stack = 0;
    DWORD flags = 0;
    if (stack_size != 0) {
        // Sizes below 8192 become 8192 and larger ones are rounded down to a multiple of 4096:
        // 10000 gives 8192, and 70000 gives 69632.
        stack = stack_size < 8192 ? 8192 : stack_size / 4096 * 4096;
        flags = STACK_SIZE_PARAM_IS_A_RESERVATION;
    }

    // Auto-reset, so each worker's SetEvent wakes one wait in the loop below.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event) {
        state_ = kIdle;
        return false;
    }
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    if (!port) {
        CloseHandle(event);
        state_ = kIdle;
        return false;
    }
    port_ = port;
    SetWaitEvent(event);
    accepting_ = 1;
    thread_count_ = 0;
    busy_count_ = 0;
    queued_count_ = 0;

    // Failed attempts are not repeated; five failures in a row end the loop.
    int32_t created = 0;
    for (int32_t i = 0, failures = 0; i < wanted && failures < 5; ++i) {
        HANDLE thread = CreateThread(nullptr, stack, WorkerLoop, this, flags, nullptr);
        if (thread) {
            worker_threads_.push_back(thread);
            ++created;
            failures = 0;
        } else {
            ++failures;
        }
        if (pump) ProcessPendingMessages();
    }
    if (created > 0) {
        // Each wait allows 2 ms per worker plus 1000 ms, 1008 ms for four. The loop ends when all
        // workers have counted themselves or a wait times out.
        const DWORD limit = static_cast<DWORD>(2 * created + 1000);
        while (thread_count_ < created && WaitForSingleObject(event, limit) == WAIT_OBJECT_0) {
            if (pump) ProcessPendingMessages();
        }
    }
    // Workers starting later then find no event to signal.
    CloseIfAny(TakeWaitEvent());

    // With no worker started, the pool goes back to idle with its port closed.
    if (thread_count_ == 0) {
        accepting_ = 0;
        CloseIfAny(port_.exchange(nullptr));
        state_ = kIdle;
        return false;
    }
    state_ = kRunning;
    return true;
}

bool CompletionThreadPool::Post(Task task, uint32_t value, uint32_t key) {
    // Posting is refused unless the pool is running, so nothing new is queued while it stops.
    if (state_ != kRunning || !task) return false;
    // The task is counted before posting, so a worker that dequeues it at once never takes the
    // count below zero; a failed post takes the count back.
    ++queued_count_;
    auto* packet = reinterpret_cast<OVERLAPPED*>(reinterpret_cast<uintptr_t>(task));
    const bool posted = PostQueuedCompletionStatus(port_, value, key, packet) != 0;
    if (!posted) --queued_count_;
    return posted;
}

bool CompletionThreadPool::PostAddress(uintptr_t task_address, uint32_t value, uint32_t key) {
    return Post(reinterpret_cast<Task>(task_address), value, key);
}

bool CompletionThreadPool::Destroy(int32_t mode, int32_t timeout_ms, bool pump) {
    int32_t was = kRunning;
    // For a pool that is not running, the result is true only when it is already idle; creating or
    // stopping gives false.
    if (!state_.compare_exchange_strong(was, kStopping)) return was == kIdle;
    // Mode 0 waits and drops queued tasks, 1 waits and lets them run, 2 drops without waiting, 3
    // does neither; any other value counts as 0.
    if (mode < 0 || mode > 3) mode = 0;
    const bool waits = mode == 0 || mode == 1;
    const bool drops = mode == 0 || mode == 2;

    HANDLE event = nullptr;
    if (waits) {
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // The wait event is installed before the markers are posted so LeaveWorker can signal it.
        // If it cannot be made, the pool stays running.
        if (!event) {
            state_ = kRunning;
            return false;
        }
        SetWaitEvent(event);
    }
    if (drops) accepting_ = 0;
    // Behind any queued tasks, one marker for every worker.
    const int32_t workers = thread_count_;
    for (int32_t i = 1; i <= workers; ++i) {
        // The port hands out packets in order, so when tasks are not dropped each worker runs the
        // tasks ahead of the markers first. Each worker leaves at the first marker it takes.
        PostQueuedCompletionStatus(port_, 0xFFFFFFFF, ~ULONG_PTR{0}, StopMarker());
        if (pump && i % 100 == 0) ProcessPendingMessages();
    }
    if (!waits) return true;

    const bool stopped = WaitUntilStopped(event, timeout_ms, pump);
    // The event is taken back before it is closed, so no worker signals a closed handle.
    CloseIfAny(TakeWaitEvent());
    return stopped;
}

bool CompletionThreadPool::AwaitIdleWorkersEnded(DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<HANDLE> running;
        for (HANDLE thread : worker_threads_)
            if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) running.push_back(thread);
        // Done once every worker not inside a task has ended, that is, when no more threads are
        // running than are busy.
        if (running.size() <= static_cast<size_t>(busy_count_.load())) return true;
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeout_ms) return false;
        // Woken as each thread ends; at most MAXIMUM_WAIT_OBJECTS are watched at once.
        const DWORD watched = static_cast<DWORD>(std::min<size_t>(running.size(), MAXIMUM_WAIT_OBJECTS));
        WaitForMultipleObjects(watched, running.data(), FALSE, timeout_ms - waited);
    }
}

bool CompletionThreadPool::WaitUntilStopped(HANDLE event, int32_t timeout_ms, bool pump) {
    const int64_t start = MillisecondClock();
    while (IsStopping()) {
        if (pump) {
            // With pumping, the event is checked in 20 ms slices with messages handled between
            // them. In both forms a timeout of 0 or less waits without limit.
            if (timeout_ms > 0 && MillisecondClock() - start > timeout_ms) return false;
            WaitForSingleObject(event, 20);
            ProcessPendingMessages();
        } else if (timeout_ms <= 0) {
            WaitForSingleObject(event, INFINITE);
        } else if (WaitForSingleObject(event, static_cast<DWORD>(timeout_ms)) == WAIT_TIMEOUT) {
            return false;
        }
    }
    return true;
}
