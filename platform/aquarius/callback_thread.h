// The component's own thread: every callback of the program runs on it, one at a time.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace aquarius {

class CallbackThread {
public:
    CallbackThread() = default;
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    bool Start();
    // Queues a task; false (and dropped) when the thread is not running.
    bool Post(std::function<void()> task);
    bool IsCurrent() const { return std::this_thread::get_id() == thread_id_; }
    // Drops the waiting tasks and waits for the running one, keeping the caller's window
    // messages flowing (a callback may be waiting for them); gives up after timeout_ms.
    void Stop(DWORD timeout_ms);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    std::thread thread_;
    std::thread::id thread_id_;
    HANDLE finished_ = nullptr;
};

}  // namespace aquarius
