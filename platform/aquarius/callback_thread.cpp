/*
 * Runs one worker that drains a FIFO queue of tasks. Post appends under the mutex and wakes the
 * worker. Run executes one task at a time outside the lock. Stop clears running_, drops the queued
 * tasks and waits on the manual-reset event that Run sets as it exits.
 */
#include "callback_thread.h"

namespace aquarius {

bool CallbackThread::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return false;
    // Manual reset keeps the event signalled for both the wait loop and the final check in Stop.
    finished_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!finished_) return false;
    try {
        thread_ = std::thread(&CallbackThread::Run, this);
    } catch (const std::system_error&) {
        CloseHandle(finished_);
        finished_ = nullptr;
        return false;
    }
    // IsCurrent compares against this id.
    thread_id_ = thread_.get_id();
    running_ = true;
    return true;
}

bool CallbackThread::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void CallbackThread::Run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !running_ || !tasks_.empty(); });
            // running_ is checked before the queue, so a stop ends the loop even with tasks still
            // queued.
            if (!running_) break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The task runs without the lock held, so it can itself call Post or Stop.
        task();
    }
    SetEvent(finished_);
}

void CallbackThread::Stop(DWORD timeout_ms) {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) return;
        running_ = false;
        dropped.swap(tasks_);  // destroyed here, outside the lock
    }
    wake_.notify_one();
    if (IsCurrent()) {  // stopped from a callback: the thread ends after it
        thread_.detach();
        return;
    }
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD woke = MsgWaitForMultipleObjects(1, &finished_, FALSE, left, QS_ALLINPUT);
        // The wait returns WAIT_OBJECT_0 when the worker has finished and WAIT_OBJECT_0 + 1 when
        // messages arrive. A timeout, or anything else, ends the wait.
        if (woke != WAIT_OBJECT_0 + 1) break;
        MSG message;
        // Pumping lets a callback that is blocked sending to this thread's windows return and
        // finish.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (WaitForSingleObject(finished_, 0) == WAIT_OBJECT_0) {
        thread_.join();
    } else {
        thread_.detach();  // a callback that never returns; the process ends around it
    }
}

}  // namespace aquarius
