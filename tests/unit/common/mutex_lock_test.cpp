#include "mutex_lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Tries the lock from another thread without waiting; releases it again when it got it.
bool TakenElsewhere(MutexLock& lock) {
    bool got = false;
    std::thread([&] {
        got = lock.Lock(0);
        if (got) lock.Unlock();
    }).join();
    return got;
}

TEST(MutexLock, WithoutAHandleEveryOperationFails) {
    MutexLock lock;
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_FALSE(lock.Lock());
    EXPECT_FALSE(lock.Lock(10));
    EXPECT_FALSE(lock.Unlock());
    EXPECT_TRUE(lock.Close());  // nothing to close
}

TEST(MutexLock, CreateKeepsAnExistingHandle) {
    MutexLock lock;
    ASSERT_TRUE(lock.Create());
    HANDLE first = lock.GetHandle();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(lock.Create(true, "VelmoraNotCreated"));
    EXPECT_EQ(lock.GetHandle(), first);
    // The named mutex of the second call was never made.
    HANDLE named = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "VelmoraNotCreated");
    EXPECT_EQ(named, nullptr);
    EXPECT_TRUE(lock.Close());
    EXPECT_FALSE(lock.IsOpen());
}

TEST(MutexLock, TheOwnerMayTakeItAgainAndMustReleaseEachTake) {
    MutexLock lock;
    ASSERT_TRUE(lock.Create());
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock());
    EXPECT_FALSE(TakenElsewhere(lock));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(TakenElsewhere(lock));  // one take still held
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.Unlock());  // no longer the owner
    EXPECT_TRUE(TakenElsewhere(lock));
    lock.Close();
}

TEST(MutexLock, OnlyTheOwnerReleasesAndATimeOutGivesUp) {
    MutexLock lock;
    ASSERT_TRUE(lock.Create(true));  // owned by this thread from the start
    bool released_elsewhere = true, taken_elsewhere = true;
    std::thread([&] {
        released_elsewhere = lock.Unlock();
        taken_elsewhere = lock.Lock(50);
    }).join();
    EXPECT_FALSE(released_elsewhere);
    EXPECT_FALSE(taken_elsewhere);
    EXPECT_TRUE(lock.Unlock());
    lock.Close();
}

TEST(MutexLock, AnAbandonedLockIsTakenButReportedAsFalse) {
    MutexLock lock;
    ASSERT_TRUE(lock.Create());
    std::thread([&] { ASSERT_TRUE(lock.Lock()); }).join();  // ends holding it
    EXPECT_FALSE(lock.Lock());
    EXPECT_FALSE(TakenElsewhere(lock));  // this thread holds it now
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.Lock());  // a plain take afterwards
    EXPECT_TRUE(lock.Unlock());
    lock.Close();
}

TEST(MutexLock, OpenCopyAndAttachShareOneMutex) {
    MutexLock creator;
    ASSERT_TRUE(creator.Create(false, "VelmoraSharedLock"));
    MutexLock opener;
    EXPECT_FALSE(opener.Open(false, "VelmoraNoSuchLock"));
    EXPECT_FALSE(opener.IsOpen());
    ASSERT_TRUE(opener.Open(false, "VelmoraSharedLock"));
    EXPECT_NE(opener.GetHandle(), creator.GetHandle());

    ASSERT_TRUE(opener.Lock());
    EXPECT_FALSE(TakenElsewhere(creator));  // the same mutex under two handles
    {
        MutexLock copy(creator);
        EXPECT_EQ(copy.GetHandle(), creator.GetHandle());
    }  // destroying the copy leaves the mutex open
    EXPECT_TRUE(opener.Unlock());
    EXPECT_TRUE(creator.Lock(0));
    EXPECT_TRUE(creator.Unlock());

    MutexLock attached;
    attached.Attach(creator.GetHandle());
    EXPECT_TRUE(attached.Lock(0));
    EXPECT_TRUE(creator.Unlock());
    EXPECT_TRUE(opener.Close());
    EXPECT_TRUE(creator.Close());
}

}  // namespace
