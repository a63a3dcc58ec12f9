// Worker threads fed through one I/O completion port. A queued task is one completion
// packet: the routine in the overlapped-pointer field, the value in the byte count and
// the key in the completion key.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

class CompletionThreadPool {
public:
    using Task = void (*)(uint32_t value, uint32_t key);

    // state_ values.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kCreating = 2;
    static constexpr int32_t kStopping = 3;

    CompletionThreadPool() = default;
    // Stops the pool without waiting (Destroy mode 2). Workers still busy with a task go on
    // using this object afterwards, so its storage must outlive them: the program's pool is
    // a global that ends with the process.
    ~CompletionThreadPool();
    // Field by field: the copy refers to the same port, but keeps no worker thread.
    CompletionThreadPool(const CompletionThreadPool& other);
    CompletionThreadPool& operator=(const CompletionThreadPool&) = delete;

    // The body of every worker thread; the argument is the pool.
    static DWORD WINAPI WorkerLoop(void* pool);

    // threads below 1 start one worker. A stack size of 0 is the system's default; any other
    // is a reservation of at least 8192 bytes, cut down to a multiple of 4096. pump keeps the calling thread's
    // window messages flowing while the workers start. True when at least one worker runs.
    bool Create(int32_t threads = 5, bool pump = false, int32_t stack_size = 0);

    // mode 0: queued tasks are dropped and the call waits for the workers to leave; 1: they
    // run first, then the workers leave, waited for; 2 and 3: as 0 and 1 without waiting.
    // Any other mode counts as 0. A time-out of 0 or less waits without limit; false when it
    // passes, while the stop goes on.
    bool Destroy(int32_t mode = 0, int32_t timeout_ms = 0, bool pump = false);

    // After a stop that does not wait: waits at most timeout_ms until every worker thread
    // but those still busy with a task has ended; true when so. A process that ends while
    // a worker thread is still on its way out can crash (seen under Wine), so the program
    // lets its idle workers end before it exits; the busy one is never waited for.
    bool AwaitIdleWorkersEnded(DWORD timeout_ms);

    // Refused unless the pool runs and the task is given.
    bool Post(Task task, uint32_t value = 0, uint32_t key = 0);
    bool PostAddress(uintptr_t task_address, uint32_t value = 0, uint32_t key = 0);

    // Read without locking.
    int32_t IdleCount() const { return thread_count_ - busy_count_; }
    int32_t BusyCount() const { return busy_count_; }
    int32_t QueuedCount() const { return queued_count_; }
    int32_t ThreadCount() const { return thread_count_; }
    bool IsIdle() const { return queued_count_ == 0 && busy_count_ == 0; }
    int32_t GetState() const { return state_; }

private:
    // The wait event belongs to Create and Destroy, which make and close it; workers only
    // signal it. The guard keeps a signal from landing on a handle being closed, and makes
    // the last worker's signal and its reset of state_ one step for the waiter.
    void SetWaitEvent(HANDLE event);
    HANDLE TakeWaitEvent();
    void SignalWaitEvent();
    bool IsStopping();
    // The last worker to leave closes the port and resets the pool.
    void LeaveWorker();
    // Waits in Destroy's modes 0 and 1 until the pool has stopped; false on a time-out.
    bool WaitUntilStopped(HANDLE event, int32_t timeout_ms, bool pump);

    // The thread of every worker the last Create started; closed by the next Create.
    std::vector<HANDLE> worker_threads_;
    std::atomic<HANDLE> port_{nullptr};
    std::atomic<int32_t> state_{kIdle};
    std::atomic<int32_t> accepting_{0};
    std::atomic<int32_t> thread_count_{0};
    std::atomic<int32_t> busy_count_{0};
    std::atomic<int32_t> queued_count_{0};
    HANDLE start_event_ = nullptr;
    SRWLOCK event_guard_ = SRWLOCK_INIT;
};
