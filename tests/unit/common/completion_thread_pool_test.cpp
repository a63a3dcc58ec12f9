#include "completion_thread_pool.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kLongWait = 10000;  // bounds every wait; a healthy run never gets near it

class Event {
public:
    Event() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(handle_); }
    void Set() { SetEvent(handle_); }
    void Reset() { ResetEvent(handle_); }
    bool WaitFor(DWORD ms = kLongWait) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

private:
    HANDLE handle_;
};

// What the tasks of a test report; tasks receive only a value and a key.
struct Board {
    Event blocker_started;
    Event release_blocker;
    Event all_counted;
    std::atomic<int> counted{0};
    std::atomic<int> expected{0};
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(64000);
    std::atomic<uint32_t> last_value{0}, last_key{0};
    std::atomic<size_t> stack_reserve{0};

    void Reset(int tasks_expected) {
        blocker_started.Reset();
        release_blocker.Reset();
        all_counted.Reset();
        counted = 0;
        expected = tasks_expected;
        for (auto& run : runs) run = 0;
    }
};
Board board;

// Holds its worker until the test lets go.
void BlockUntilReleased(uint32_t, uint32_t) {
    board.blocker_started.Set();
    board.release_blocker.WaitFor();
}

void Count(uint32_t value, uint32_t) {
    ++board.runs[value];
    if (++board.counted == board.expected) board.all_counted.Set();
}

void Record(uint32_t value, uint32_t key) {
    board.last_value = value;
    board.last_key = key;
    board.all_counted.Set();
}

// The reservation of the calling thread's stack, as the system made it.
size_t CurrentStackReserve() {
    MEMORY_BASIC_INFORMATION info;
    int local = 0;
    VirtualQuery(&local, &info, sizeof(info));
    // The regions of one reservation, from its base up.
    void* const base = info.AllocationBase;
    size_t reserve = 0;
    auto* at = static_cast<char*>(base);
    while (VirtualQuery(at, &info, sizeof(info)) && info.AllocationBase == base) {
        reserve += info.RegionSize;
        at += info.RegionSize;
    }
    return reserve;
}

void RecordStack(uint32_t, uint32_t) {
    board.stack_reserve = CurrentStackReserve();
    board.all_counted.Set();
}

DWORD WINAPI ReportStack(LPVOID out) {
    *static_cast<size_t*>(out) = CurrentStackReserve();
    return 0;
}

// The stack a plain thread gets for this size and flags: what a worker must match.
size_t StackOfPlainThread(SIZE_T size, DWORD flags) {
    size_t reserve = 0;
    HANDLE thread = CreateThread(nullptr, size, ReportStack, &reserve, flags, nullptr);
    WaitForSingleObject(thread, kLongWait);
    CloseHandle(thread);
    return reserve;
}

// The threads of this process that the system still lists, by id.
std::vector<DWORD> LiveThreads() {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Of the given threads, those still listed.
std::vector<DWORD> StillLive(const std::vector<DWORD>& ids) {
    const std::vector<DWORD> live = LiveThreads();
    std::vector<DWORD> left;
    std::set_intersection(ids.begin(), ids.end(), live.begin(), live.end(), std::back_inserter(left));
    return left;
}

std::atomic<DWORD> blocker_thread{0};

void BlockAndTellThread(uint32_t, uint32_t) {
    blocker_thread = GetCurrentThreadId();
    BlockUntilReleased(0, 0);
}

// The pool gives no event for its last worker leaving after a stop that does not wait.
bool FallsIdle(const CompletionThreadPool& pool) {
    for (int i = 0; i < 10000 && pool.GetState() != CompletionThreadPool::kIdle; ++i) Sleep(1);
    return pool.GetState() == CompletionThreadPool::kIdle;
}

// A window whose WM_APP lets the blocker go: dispatched only while a pumping Destroy waits,
// that is after it has stopped the queue.
LRESULT CALLBACK ReleasingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) board.release_blocker.Set();
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND ReleasingWindow() {
    static HWND window = [] {
        WNDCLASSA info = {};
        info.lpfnWndProc = ReleasingProc;
        info.hInstance = GetModuleHandleA(nullptr);
        info.lpszClassName = "PoolTestReleaser";
        RegisterClassA(&info);
        return CreateWindowA("PoolTestReleaser", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }();
    return window;
}

// A one-worker pool whose worker is held by the blocker while three counting tasks queue.
void StartBlockedPoolWithQueue(CompletionThreadPool& pool) {
    board.Reset(3);
    ASSERT_TRUE(pool.Create(1));
    ASSERT_TRUE(pool.Post(BlockUntilReleased));
    ASSERT_TRUE(board.blocker_started.WaitFor());
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(pool.Post(Count, i));
    EXPECT_EQ(pool.BusyCount(), 1);
    EXPECT_EQ(pool.QueuedCount(), 3);
    EXPECT_EQ(pool.IdleCount(), 0);
    EXPECT_FALSE(pool.IsIdle());
}

TEST(CompletionThreadPool, CreateStartsTheAskedNumberOfWorkers) {
    const struct {
        int asked;
        int started;
    } cases[] = {{5, 5}, {0, 1}, {-4, 1}, {1, 1}, {10, 10}};
    for (const auto& c : cases) {
        CompletionThreadPool pool;
        ASSERT_TRUE(pool.Create(c.asked)) << c.asked;
        EXPECT_EQ(pool.GetState(), CompletionThreadPool::kRunning);
        EXPECT_EQ(pool.ThreadCount(), c.started) << c.asked;
        EXPECT_EQ(pool.IdleCount(), c.started);
        EXPECT_TRUE(pool.IsIdle());
        EXPECT_FALSE(pool.Create(c.asked));  // already running: nothing changes
        EXPECT_EQ(pool.ThreadCount(), c.started);
        EXPECT_TRUE(pool.Destroy());  // mode 0, no limit, no pump
        EXPECT_EQ(pool.GetState(), CompletionThreadPool::kIdle);
        EXPECT_EQ(pool.ThreadCount(), 0);
    }
    CompletionThreadPool pool;
    ASSERT_TRUE(pool.Create());
    EXPECT_EQ(pool.ThreadCount(), 5);
    EXPECT_TRUE(pool.Destroy());
}

TEST(CompletionThreadPool, WorkersGetTheStackSizeOfTheRules) {
    // Wine reserves at least 1 MB and rounds up to 64 KB: the small sizes all land there, and
    // the last case shows the cut to whole pages (0x200064 uncut would round up to 0x210000).
    const struct {
        int32_t asked;
        SIZE_T passed;
    } cases[] = {{0, 0}, {100, 8192}, {10000, 8192}, {12288, 12288}, {0x200064, 0x200000}};
    ASSERT_NE(StackOfPlainThread(0x200064, STACK_SIZE_PARAM_IS_A_RESERVATION),
              StackOfPlainThread(0x200000, STACK_SIZE_PARAM_IS_A_RESERVATION));
    for (const auto& c : cases) {
        board.Reset(1);
        CompletionThreadPool pool;
        ASSERT_TRUE(pool.Create(2, false, c.asked)) << c.asked;
        ASSERT_TRUE(pool.Post(RecordStack));
        ASSERT_TRUE(board.all_counted.WaitFor());
        const DWORD flags = c.passed ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
        EXPECT_EQ(board.stack_reserve, StackOfPlainThread(c.passed, flags)) << c.asked;
        EXPECT_TRUE(pool.Destroy());
    }
}

TEST(CompletionThreadPool, PostIsRefusedUnlessThePoolRuns) {
    CompletionThreadPool pool;
    EXPECT_FALSE(pool.Post(Count));
    EXPECT_FALSE(pool.PostAddress(reinterpret_cast<uintptr_t>(Count)));
    EXPECT_TRUE(pool.Destroy());  // never created: nothing to stop
    ASSERT_TRUE(pool.Create(2));
    EXPECT_FALSE(pool.Post(nullptr));
    EXPECT_FALSE(pool.PostAddress(0));
    EXPECT_EQ(pool.QueuedCount(), 0);
    EXPECT_TRUE(pool.Destroy());
    EXPECT_FALSE(pool.Post(Count));
    EXPECT_EQ(pool.QueuedCount(), 0);
}

TEST(CompletionThreadPool, ValueAndKeyArriveWholeAndAPoolCanBeCreatedAgain) {
    CompletionThreadPool pool;
    for (int round = 0; round < 2; ++round) {
        board.Reset(1);
        ASSERT_TRUE(pool.Create(3));
        // All bits set in value and key, as in the stop marker: still a task.
        ASSERT_TRUE(pool.Post(Record, 0xFFFFFFFFu, 0xFFFFFFFFu));
        ASSERT_TRUE(board.all_counted.WaitFor());
        EXPECT_EQ(board.last_value, 0xFFFFFFFFu);
        EXPECT_EQ(board.last_key, 0xFFFFFFFFu);
        board.all_counted.Reset();
        ASSERT_TRUE(pool.PostAddress(reinterpret_cast<uintptr_t>(Record), 0x12345678u, 0x89ABCDEFu));
        ASSERT_TRUE(board.all_counted.WaitFor());
        EXPECT_EQ(board.last_value, 0x12345678u);
        EXPECT_EQ(board.last_key, 0x89ABCDEFu);
        EXPECT_TRUE(pool.Destroy(1));
    }
}

TEST(CompletionThreadPool, WaitingDestroyDropsOrRunsTheQueuedTasks) {
    const struct {
        int32_t mode;
        bool queued_run;
    } cases[] = {{0, false}, {7, false}, {-1, false}, {1, true}};
    for (const auto& c : cases) {
        CompletionThreadPool pool;
        StartBlockedPoolWithQueue(pool);
        PostMessageA(ReleasingWindow(), WM_APP, 0, 0);
        EXPECT_TRUE(pool.Destroy(c.mode, kLongWait, true)) << c.mode;
        EXPECT_EQ(pool.GetState(), CompletionThreadPool::kIdle);
        EXPECT_EQ(pool.ThreadCount(), 0);
        EXPECT_EQ(pool.QueuedCount(), 0);
        EXPECT_EQ(board.counted, c.queued_run ? 3 : 0) << c.mode;
    }
}

TEST(CompletionThreadPool, DestroyWithoutLimitWaitsUntilTheQueuedTasksRan) {
    CompletionThreadPool pool;
    StartBlockedPoolWithQueue(pool);
    // Mode 1 keeps the queue, so letting the blocker go before the stop changes nothing.
    board.release_blocker.Set();
    EXPECT_TRUE(pool.Destroy(1));
    EXPECT_EQ(board.counted, 3);
    EXPECT_EQ(pool.GetState(), CompletionThreadPool::kIdle);
}

TEST(CompletionThreadPool, DestroyThatDoesNotWaitReturnsAtOnce) {
    const struct {
        int32_t mode;
        bool queued_run;
    } cases[] = {{2, false}, {3, true}};
    for (const auto& c : cases) {
        CompletionThreadPool pool;
        StartBlockedPoolWithQueue(pool);
        EXPECT_TRUE(pool.Destroy(c.mode)) << c.mode;
        // The blocker still holds the only worker.
        EXPECT_EQ(pool.GetState(), CompletionThreadPool::kStopping);
        EXPECT_EQ(pool.ThreadCount(), 1);
        EXPECT_FALSE(pool.Destroy(0)) << "a second stop while stopping";
        EXPECT_FALSE(pool.Post(Count));
        board.release_blocker.Set();
        if (c.queued_run) {
            EXPECT_TRUE(board.all_counted.WaitFor());
        }
        ASSERT_TRUE(FallsIdle(pool));
        EXPECT_EQ(board.counted, c.queued_run ? 3 : 0) << c.mode;
        EXPECT_EQ(pool.ThreadCount(), 0);
    }
}

TEST(CompletionThreadPool, AfterAStopThatDoesNotWaitTheIdleWorkersEndedCanBeAwaited) {
    board.Reset(0);
    const std::vector<DWORD> before = LiveThreads();
    CompletionThreadPool pool;
    ASSERT_TRUE(pool.Create(4));
    std::vector<DWORD> workers;
    const std::vector<DWORD> after = LiveThreads();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(workers));
    ASSERT_EQ(workers.size(), 4u);
    EXPECT_FALSE(pool.AwaitIdleWorkersEnded(50)) << "a running pool keeps its idle workers";

    ASSERT_TRUE(pool.Post(BlockAndTellThread));
    ASSERT_TRUE(board.blocker_started.WaitFor());
    ASSERT_TRUE(pool.Destroy(2));
    EXPECT_TRUE(pool.AwaitIdleWorkersEnded(kLongWait));
    // Only the busy worker's thread is left, and the pool is still stopping because of it.
    EXPECT_EQ(StillLive(workers), std::vector<DWORD>{blocker_thread.load()});
    EXPECT_EQ(pool.GetState(), CompletionThreadPool::kStopping);

    // Once its task is done the last worker leaves too; until then it counts as busy.
    board.release_blocker.Set();
    ASSERT_TRUE(FallsIdle(pool));
    EXPECT_TRUE(pool.AwaitIdleWorkersEnded(kLongWait));
    EXPECT_TRUE(StillLive(workers).empty());
    EXPECT_EQ(pool.GetState(), CompletionThreadPool::kIdle);
}

TEST(CompletionThreadPool, DestroyGivesUpAfterItsTimeOutWhileTheStopGoesOn) {
    for (bool pump : {false, true}) {
        CompletionThreadPool pool;
        StartBlockedPoolWithQueue(pool);
        EXPECT_FALSE(pool.Destroy(0, 50, pump)) << pump;
        EXPECT_EQ(pool.GetState(), CompletionThreadPool::kStopping);
        EXPECT_FALSE(pool.Destroy(0, 50, pump));
        EXPECT_FALSE(pool.Create());
        board.release_blocker.Set();
        ASSERT_TRUE(FallsIdle(pool));
        EXPECT_EQ(board.counted, 0);  // dropped
        EXPECT_TRUE(pool.Create(1));  // the last worker reset the pool
        EXPECT_TRUE(pool.Destroy());
    }
}

TEST(CompletionThreadPool, TasksFromManyThreadsRunExactlyOnce) {
    constexpr int kPosters = 8, kEach = 8000;
    board.Reset(kPosters * kEach);
    CompletionThreadPool pool;
    ASSERT_TRUE(pool.Create(4));
    std::vector<std::thread> posters;
    std::atomic<int> refused{0};
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                if (!pool.Post(Count, static_cast<uint32_t>(p * kEach + i))) ++refused;
        });
    }
    for (auto& poster : posters) poster.join();
    EXPECT_EQ(refused, 0);
    ASSERT_TRUE(board.all_counted.WaitFor());
    EXPECT_TRUE(pool.Destroy(1));
    int wrong = 0;
    for (int i = 0; i < kPosters * kEach; ++i) wrong += board.runs[i] != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(board.counted, kPosters * kEach);
}

}  // namespace
