// The player's engine wrapper over the real APlayerCaller.dll beside this test, and the
// player's time texts and command-line pattern.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "playback_controls.h"
#include "player_argument.h"
#include "player_engine.h"
#include "player_start.h"
#include "run_folder.h"
#include "wait_pumping.h"

namespace {

// Holds what the engine's callbacks report from the engine thread; states, opened and thread are
// read and written only while mutex is held, and thread keeps the id of the latest caller.
struct Seen {
    std::mutex mutex;
    std::vector<std::pair<int, int>> states;
    int opened = 0;
    DWORD thread = 0;
};
Seen seen;

void Note() { seen.thread = GetCurrentThreadId(); }
void WINAPI OnMessage(UINT, WPARAM, LPARAM) {}
// Each state callback appends a (previous, new) pair, so tests can compare the whole sequence of
// transitions.
void WINAPI OnState(int32_t previous, int32_t state) {
    std::lock_guard<std::mutex> hold(seen.mutex);
    Note();
    seen.states.emplace_back(previous, state);
}
void WINAPI OnOpened() {
    std::lock_guard<std::mutex> hold(seen.mutex);
    Note();
    seen.opened++;
}
void WINAPI OnFourth(int32_t) {}
void WINAPI OnBuffering(int32_t) {}

// Pumps this thread's messages until the condition holds or 10 s pass.
template <class Condition>
bool PumpUntil(Condition condition) {
    // 200 rounds of a 50 ms pumping wait make the 10 s bound; the condition is checked under the
    // lock, so callbacks cannot change states or opened while it reads them.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> hold(seen.mutex);
            if (condition()) return true;
        }
        WaitPumping(50);
    }
    return false;
}

// Fills the named run-folder file with size zero bytes and returns its path; the tests use such
// files as media that is not real media and as subtitle files whose content does not matter.
std::string WriteFile(const std::string& name, size_t size) {
    const std::string path = RunFolder() + "\\" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, '\0');
    return path;
}

class PlayerEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> hold(seen.mutex);
            seen.states.clear();
            seen.opened = 0;
        }
        // The video area sits at 0,40 with size 400 by 260 inside the 400 by 300 parent; a
        // returned handle of 0 stops the test here.
        ASSERT_NE(engine_.Create(parent_, 0, 40, 400, 260, OnMessage, OnState, OnOpened, OnFourth, OnBuffering, 0, 0,
                                 0),
                  0);
    }
    // The engine goes first, then the parent that holds its video window.
    void TearDown() override {
        engine_.Destroy();
        DestroyWindow(parent_);
    }
    HWND parent_ = nullptr;
    PlayerEngine engine_;
};

TEST_F(PlayerEngineTest, AddressesPassUnchanged) {
    engine_.Open("HTTPS://127.0.0.1:9/a.mp4?next=https://b/");
    EXPECT_EQ(engine_.GetUrl(), "HTTPS://127.0.0.1:9/a.mp4?next=https://b/");
    const std::string path = WriteFile("plain.mp4", 1000);
    engine_.Open(path);
    EXPECT_EQ(engine_.GetUrl(), path);
}

TEST_F(PlayerEngineTest, SpeedIsClampedAndReadBack) {
    // SetSpeed clamps to 0.1..20 and returns the speed it set; the setting is stored in
    // hundredths, so 0.1 reads "10" and 20 reads "2000", and the no-argument call returns the
    // current 20.
    EXPECT_DOUBLE_EQ(engine_.SetSpeed(0.05), 0.1);
    EXPECT_EQ(engine_.GetConfig(engine_setting_play_speed), "10");
    EXPECT_DOUBLE_EQ(engine_.SetSpeed(25), 20.0);
    EXPECT_EQ(engine_.GetConfig(engine_setting_play_speed), "2000");
    EXPECT_DOUBLE_EQ(engine_.SetSpeed(), 20.0);
    EXPECT_EQ(engine_.SetConfig(engine_setting_play_speed, "5"), 0);  // out of the engine's range
    EXPECT_EQ(engine_.GetConfig(engine_setting_play_speed), "2000");
}

TEST_F(PlayerEngineTest, EnhancementNeedsAvailability) {
    // Our engine does none, and says so.
    EXPECT_EQ(engine_.SetEnhancement(1), -1);
    EXPECT_EQ(engine_.GetConfig(engine_setting_enhance), "0");
    EXPECT_EQ(engine_.SetConfig(engine_setting_enhance, "1"), 0);
    // As an engine that has it would say.
    engine_.SetConfig(engine_setting_enhance_available, "1");
    EXPECT_EQ(engine_.SetEnhancement(1), 1);
    engine_.SetConfig(engine_setting_enhance_available, "0");
    EXPECT_EQ(engine_.SetEnhancement(0), -1);
    EXPECT_EQ(engine_.GetConfig(engine_setting_enhance), "1");
    EXPECT_EQ(engine_.SetEnhancement306(1), -1);
}

TEST_F(PlayerEngineTest, HardwareDecodingIsNotDone) {
    engine_.SetConfig(engine_setting_hw_decode, "1");
    EXPECT_EQ(engine_.GetConfig(engine_setting_hw_decode_result), "6");
    EXPECT_EQ(engine_.GetConfig(engine_setting_hw_decode_type), "");
}

TEST_F(PlayerEngineTest, SubtitleBesideTheMediaAssFirstThenSrt) {
    for (const char* left_over : {"film.ass", "film.srt"}) DeleteFileA((RunFolder() + "\\" + left_over).c_str());
    const std::string media = WriteFile("film.mp4", 1000);
    engine_.Open(media);
    std::string path;
    // With no subtitle beside film.mp4, LoadSubtitle returns 0. A blank or empty path makes it
    // look beside the media: film.ass first, then film.srt.
    EXPECT_EQ(engine_.LoadSubtitle(path), 0);
    WriteFile("film.srt", 10);
    path = "  ";
    EXPECT_EQ(engine_.LoadSubtitle(path), 1);
    EXPECT_EQ(engine_.GetConfig(engine_setting_subtitle_file), RunFolder() + "\\film.srt");
    WriteFile("film.ass", 10);
    path.clear();
    // With both files present the .ass wins. The true flag and 3 and 4 make the layout "1;3;4",
    // and 7 goes into setting 510; the subtitle is also switched on.
    EXPECT_EQ(engine_.LoadSubtitle(path, true, 3, 4, 7), 1);
    EXPECT_EQ(engine_.GetConfig(engine_setting_subtitle_file), RunFolder() + "\\film.ass");
    EXPECT_EQ(engine_.GetConfig(engine_setting_subtitle_layout), "1;3;4");
    EXPECT_EQ(engine_.GetConfig(engine_setting_510), "7");
    EXPECT_EQ(engine_.GetConfig(engine_setting_subtitle_on), "1");
}

TEST_F(PlayerEngineTest, WindowIsAskedOnceAndKept) {
    // The video window is the parent's child but belongs to another thread; Close keeps it, so
    // GetWindow returns the same handle afterwards.
    HWND video = engine_.GetWindow();
    ASSERT_TRUE(IsWindow(video));
    EXPECT_EQ(GetParent(video), parent_);
    EXPECT_NE(GetWindowThreadProcessId(video, nullptr), GetCurrentThreadId());
    engine_.Close();
    EXPECT_EQ(engine_.GetWindow(), video);
}

// Test media beside the test (the build makes them with ffmpeg).
std::string Media(const char* name) { return RunFolder() + "\\" + name; }

TEST_F(PlayerEngineTest, CallbacksComeFromTheEngineThreadInOrder) {
    // The first two transitions are 0 to 1 and 1 to 5, OnOpened has run once by then, and neither
    // ran on the test thread.
    engine_.Open(Media("frames.mp4"));
    ASSERT_TRUE(PumpUntil([] { return seen.states.size() >= 2; }));
    std::lock_guard<std::mutex> hold(seen.mutex);
    EXPECT_EQ(seen.states[0], std::make_pair(0, 1));
    EXPECT_EQ(seen.states[1], std::make_pair(1, 5));
    EXPECT_EQ(seen.opened, 1);
    EXPECT_NE(seen.thread, GetCurrentThreadId());
}

TEST_F(PlayerEngineTest, AfterTheEndTheMediaStaysOpen) {
    // Speed "2000", twenty times the pace, lets the one-minute file reach its end well inside the
    // 10 s pump bound; the wait is for a last transition into state 6.
    engine_.SetConfig(engine_setting_play_speed, "2000");
    engine_.Open(Media("tracks.mp4"));  // 1 min at twenty times its pace
    ASSERT_TRUE(PumpUntil([] { return !seen.states.empty() && seen.states.back().second == 6; }));
    const int32_t duration = engine_.GetDuration();
    EXPECT_GE(duration, 60000);
    EXPECT_GE(engine_.GetPosition(), duration - 1000);
    // Pause after the end rewinds to 0 and reports state 3; Play then reports 5 and opens the
    // media again, seen as a second OnOpened call.
    EXPECT_NE(engine_.Pause(), 0);
    EXPECT_EQ(engine_.GetPosition(), 0);
    EXPECT_EQ(engine_.GetState(), 3);
    EXPECT_NE(engine_.Play(), 0);
    EXPECT_EQ(engine_.GetState(), 5);
    // Played again after its end, the media is opened anew, its length known by then.
    ASSERT_TRUE(PumpUntil([] { return seen.opened == 2; }));
    EXPECT_EQ(engine_.GetDuration(), duration);
    // The first Close succeeds and leaves state 0; after it, Close, Play and Pause each return 0
    // with nothing open.
    EXPECT_NE(engine_.Close(), 0);
    EXPECT_EQ(engine_.GetState(), 0);
    EXPECT_EQ(engine_.Close(), 0);
    EXPECT_EQ(engine_.Play(), 0);
    EXPECT_EQ(engine_.Pause(), 0);
}

TEST_F(PlayerEngineTest, MissingFilesFilesThatAreNoMediaAndOtherSchemesEndWithoutOpening) {
    // 300000 zero bytes carry an .mp4 name but no media; like the missing drive path and the rtmp
    // address, each must give exactly 0 to 1, 1 to 6, 6 to 0 and no OnOpened call.
    const std::string not_media = WriteFile("zeros.mp4", 300000);
    for (const std::string& address : {std::string("Z:\\no\\such.mp4"), not_media, std::string("rtmp://127.0.0.1/live")}) {
        {
            std::lock_guard<std::mutex> hold(seen.mutex);
            seen.states.clear();
        }
        engine_.Open(address);
        ASSERT_TRUE(PumpUntil([] { return seen.states.size() >= 3; })) << address;
        std::lock_guard<std::mutex> hold(seen.mutex);
        EXPECT_EQ(seen.states, (std::vector<std::pair<int, int>>{{0, 1}, {1, 6}, {6, 0}})) << address;
        EXPECT_EQ(seen.opened, 0);
    }
}

TEST_F(PlayerEngineTest, UnknownSettingsAndDurationShare) {
    EXPECT_EQ(engine_.GetConfig(9999), "");
    EXPECT_EQ(engine_.GetDurationShare(), 0);
    engine_.Open(Media("tracks.mp4"));
    ASSERT_TRUE(PumpUntil([] { return seen.opened == 1; }));
    // A file is all there: every share of it counts.
    EXPECT_EQ(engine_.GetConfig(engine_setting_2203), std::string(100, '1'));
    // The share is the duration rounded down to a multiple of 100: a duration of 60123 gives
    // 60100.
    EXPECT_EQ(engine_.GetDurationShare(), engine_.GetDuration() / 100 * 100);
    EXPECT_EQ(engine_.GetVideoWidth(), 320);
    EXPECT_EQ(engine_.GetVideoHeight(), 240);
    EXPECT_EQ(engine_.GetConfig(engine_setting_native_aspect), "4;3");
    EXPECT_EQ(engine_.GetConfig(engine_setting_audio_tracks), "音轨1;音轨2;音轨3;音轨4;音轨5");
}

// Every call on an engine that was never created returns its empty value: state 0, Close 0, empty
// config text and a null window.
TEST(PlayerEngineUnknownHandle, CallsDoNothing) {
    PlayerEngine engine;  // never created: handle 0
    EXPECT_EQ(engine.GetState(), 0);
    EXPECT_EQ(engine.Close(), 0);
    EXPECT_EQ(engine.GetConfig(104), "");
    EXPECT_EQ(engine.GetWindow(), nullptr);
}

// The hour field grows past two digits, so 360000 s gives "100:00:00". SeekPercentText(10, 3725)
// gives "0.27", since 10 / 3725 * 100 is 0.268 rounded to two places. A total of 0 gives "0.00".
TEST(FormatHms, Table) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {86399, "23:59:59"}, {360000, "100:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatHms(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(SeekPercentText(10, 3725), "0.27");
    EXPECT_EQ(SeekPercentText(10, 0), "0.00");
}

TEST(PlayerCommandLine, Table) {
    // The argument is split on its last two "||", so a title may itself hold "||" and a cookie may
    // not be empty. Title and cookie stop at a space: "my movie.mp4" keeps "movie.mp4" and "a=1;
    // b=2" keeps "a=1;". A line with no argument does not match.
    const struct {
        const char* line;
        bool matches;
        const char* title;
        const char* url;
        const char* cookie;
    } cases[] = {
        {"\"C:\\Program Files\\v\\player.exe\" a.mp4||http://h/a.mp4||k=v", true, "a.mp4", "http://h/a.mp4", "k=v"},
        {"player.exe my movie.mp4||http://h/a||a=1; b=2", true, "movie.mp4", "http://h/a", "a=1;"},
        {"player.exe a||b||c||http://h/a||k", true, "a||b||c", "http://h/a", "k"},
        {"player.exe t||http://h/a||", false, "", "", ""},
        {"player.exe", false, "", "", ""},
    };
    for (const auto& c : cases) {
        PlayerCommand command;
        EXPECT_EQ(MatchPlayerCommandLine(c.line, &command), c.matches) << c.line;
        if (!c.matches) continue;
        EXPECT_EQ(command.title, c.title) << c.line;
        EXPECT_EQ(command.url, c.url) << c.line;
        EXPECT_EQ(command.cookie, c.cookie) << c.line;
    }
}

// The main program's escaped argument is split by the player's own match into the three
// fields, which read back whole.
TEST(PlayerCommandLine, EscapedFieldsComeBackWhole) {
    const struct {
        const char* title;
        const char* url;
        const char* cookie;
    } cases[] = {
        {"Big Buck Bunny 1080p \xB4\xF3\xD0\xDC\xCD\xC3", "http://h/a.mp4", "a=1; b=2"},
        {"a||b", "https://h/a%20b?x=\"1\"", "k=||"},
        {"say \"hi\"", "http://h/a", "%41"},
        {"|", "http://h/|", " "},
        {"東京 億觸纜 淺.mp4", "http://h/a?t=觸", "sid=東億; v=纜淺"},  // GBK trail bytes "|" and "\\"
    };
    for (const auto& c : cases) {
        // PlayerArgument escapes each field. Embedded "||", quotes, spaces and double-byte
        // characters with a "|" or "\" second byte then survive the match, and UnescapePlayerField
        // restores them.
        const std::string line = "\"C:\\Program Files\\v\\player.exe\" " + PlayerArgument(c.title, c.url, c.cookie);
        PlayerCommand command;
        ASSERT_TRUE(MatchPlayerCommandLine(line, &command)) << line;
        EXPECT_EQ(UnescapePlayerField(command.title), c.title) << line;
        EXPECT_EQ(UnescapePlayerField(command.url), c.url) << line;
        EXPECT_EQ(UnescapePlayerField(command.cookie), c.cookie) << line;
    }
}

}  // namespace
