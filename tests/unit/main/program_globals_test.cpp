// The exit routine: it tells the worker pool to stop without waiting for a worker that is
// still busy (the idle ones have ended when it returns), and gives every task's engine records back.
#include "program_globals.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "download_manager.h"
#include "download_window.h"

namespace {

constexpr DWORD kLongWait = 10000;  // bounds every wait; a healthy run never gets near it

HANDLE job_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE release_job = CreateEventA(nullptr, TRUE, FALSE, nullptr);

// Stands for the endless scheduler job: it holds its worker until the test lets it go.
void HoldingJob(uint32_t, uint32_t) {
    SetEvent(job_started);
    WaitForSingleObject(release_job, kLongWait);
}

bool WaitUntil(bool (*condition)()) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > kLongWait) return false;
        Sleep(5);
    }
    return true;
}

TEST(FreeGlobals, StopsThePoolWithoutWaitingForTheBusyWorkerAndFreesTheEngineRecords) {
    InitGlobals();
    ASSERT_TRUE(worker_pool.Create(4));
    ASSERT_TRUE(worker_pool.Post(HoldingJob));
    ASSERT_EQ(WaitForSingleObject(job_started, kLongWait), WAIT_OBJECT_0);
    for (int i = 0; i < 2; ++i) {
        auto task = std::make_unique<DownloadTask>();
        ASSERT_TRUE(task->engine.param.Build("http://127.0.0.1/a.bin", "a.bin", "C:\\down\\", ""));
        ASSERT_TRUE(task->engine.info.Build());
        download_manager.tasks.push_back(std::move(task));
    }

    FreeGlobals();

    // Returned while the job still holds its worker: the pool is stopping, not stopped; the
    // idle workers have left already.
    EXPECT_EQ(worker_pool.GetState(), CompletionThreadPool::kStopping);
    EXPECT_EQ(worker_pool.ThreadCount(), 1);
    EXPECT_FALSE(worker_pool.Post(HoldingJob));
    for (const auto& task : download_manager.tasks) {
        EXPECT_EQ(task->engine.param.Data(), nullptr);
        EXPECT_EQ(task->engine.info.Data(), nullptr);
    }
    EXPECT_EQ(download_manager.tasks.size(), 2u);

    // Once the job returns, its worker leaves too.
    SetEvent(release_job);
    EXPECT_TRUE(WaitUntil([] { return worker_pool.GetState() == CompletionThreadPool::kIdle; }));
    download_manager.tasks.clear();
}

}  // namespace
