/*
 * Checks SubtitleLoader, which reads a subtitle file away from the calling thread. Load takes a
 * path and a callback that fires when the cues arrive, and Take hands the arrived cues over once,
 * replacing the caller's track. Each test waits on an event that the callback sets, then checks a
 * missing file, a path given in GBK bytes, and a load superseded by a newer one.
 */
#include "subtitle_loader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

constexpr DWORD kWaitMs = 20000;

// An event that a load's arrival sets.
class Arrival {
public:
    // The event is manual-reset and starts unset, so Wait succeeds even for an arrival that came
    // before Wait was called.
    Arrival() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Arrival() { CloseHandle(event_); }
    std::function<void()> Callback() {
        return [event = event_] { SetEvent(event); };
    }
    bool Wait() const { return WaitForSingleObject(event_, kWaitMs) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

void MakeFile(const std::wstring& name, const std::string& bytes) {
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

TEST(SubtitleLoader, AMissingFileGivesNoCues) {
    SubtitleLoader loader;
    Arrival arrival;
    loader.Load("no such file.srt", arrival.Callback());
    ASSERT_TRUE(arrival.Wait());
    // The track starts with a cue so the test can see Take replace it with the empty result; a
    // second Take finds nothing new.
    SubtitleTrack track({{0, 1000, "old"}});
    ASSERT_TRUE(loader.Take(&track));
    EXPECT_TRUE(track.empty());
    EXPECT_FALSE(loader.Take(&track));
}

TEST(SubtitleLoader, ReadsTheFileItsGbkPathNames) {
    // The file is created through the wide API, so the name on disk is the one that the GBK path
    // below names.
    MakeFile(L"\u5B57\u5E55.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nhi\r\n");
    SubtitleLoader loader;
    Arrival arrival;
    loader.Load("\xD7\xD6\xC4\xBB.srt", arrival.Callback());  // 字幕.srt in GBK
    ASSERT_TRUE(arrival.Wait());
    SubtitleTrack track;
    ASSERT_TRUE(loader.Take(&track));
    EXPECT_EQ(track.size(), 1u);
    EXPECT_EQ(track.TextAt(1500), "hi");
}

// The first file is a pipe that gives its bytes only when the test says: its load is still
// reading when the second one starts, and ends after the second one's cues were taken.
TEST(SubtitleLoader, ANewerLoadSupersedesOneStillReading) {
    // The process id keeps this pipe name apart from other test processes running at the same
    // time.
    const std::string pipe_name = "\\\\.\\pipe\\velmora-subtitle-" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                   0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    MakeFile(L"second.srt", "1\n00:00:01,000 --> 00:00:02,000\nsecond\n");

    SubtitleLoader loader;
    std::atomic<bool> first_arrived{false};
    // The shared pointer lives inside the first callback; once the loader drops that callback the
    // weak pointer expires, which tells the test that the first load has ended.
    auto first_load_alive = std::make_shared<int>(0);
    std::weak_ptr<int> first_load = first_load_alive;
    loader.Load(pipe_name, [&first_arrived, alive = std::move(first_load_alive)] { first_arrived = true; });
    // Blocks until the loader's thread opens the pipe; ERROR_PIPE_CONNECTED means the loader
    // opened it before this call.
    ASSERT_TRUE(ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);

    Arrival second;
    loader.Load("second.srt", second.Callback());
    ASSERT_TRUE(second.Wait());
    SubtitleTrack track;
    ASSERT_TRUE(loader.Take(&track));
    EXPECT_EQ(track.TextAt(1500), "second");

    const std::string first = "1\n00:00:01,000 --> 00:00:02,000\nfirst\n";
    DWORD written = 0;
    ::WriteFile(pipe, first.data(), static_cast<DWORD>(first.size()), &written, nullptr);
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
    // The first load's thread holds its callback until it ends.
    for (DWORD waited = 0; !first_load.expired() && waited < kWaitMs; waited += 10) Sleep(10);
    ASSERT_TRUE(first_load.expired());
    // The first load was superseded: its callback never ran, Take has nothing new, and the track
    // keeps the second file's cue.
    EXPECT_FALSE(first_arrived);
    EXPECT_FALSE(loader.Take(&track));
    EXPECT_EQ(track.TextAt(1500), "second");
}

}  // namespace
