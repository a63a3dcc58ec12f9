/*
 * Exercises LoadSettings and SaveSettings against the config file in the run folder, through the
 * shared app_settings and download_manager globals. Each test writes a fixture text with CRLF
 * lines, loads it, and reads the results back through the globals or ReadConfigValue. SetUp
 * deletes the file and the default down folder and resets both globals, so no test sees another's
 * state. max_running starts at -1, so a load that copies max_down_num into it is visible.
 */
#include "settings_record.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "ajax_relay.h"
#include "config_file.h"
#include "download_manager.h"
#include "file_helpers.h"
#include "magnet_association.h"
#include "run_folder.h"

namespace {

// The run folder holds a stand-in magassoc.exe (the sleeper) that ends at once and
// writes nothing, so "get" reads whatever the file already holds.
class SettingsRecordTest : public testing::Test {
protected:
    void SetUp() override {
        // Both removals run before each test so the first-start test can show that LoadSettings
        // itself creates the down folder; RemoveDirectoryA only removes a folder that is empty.
        DeleteFileA(config_.c_str());
        RemoveDirectoryA((RunFolder() + "\\down").c_str());
        app_settings = Settings{};
        download_manager.max_running = -1;
    }
    void TearDown() override { DeleteFileA(config_.c_str()); }

    void WriteFixture(const std::string& text) { std::ofstream(config_, std::ios::binary) << text; }

    std::string FileText() {
        std::ifstream in(config_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const std::string config_ = RunFolder() + "\\config";
};

TEST_F(SettingsRecordTest, FirstStartTakesEveryDefaultAndCreatesTheDownloadFolder) {
    LoadSettings();
    const Settings& s = app_settings;
    // With no config file the save path is the run folder's down subfolder with a closing
    // backslash, and loading also copies max_down_num into download_manager.max_running.
    EXPECT_EQ(s.down.save_path, RunFolder() + "\\down\\");
    EXPECT_TRUE(IsDirectory(RunFolder() + "\\down"));
    EXPECT_EQ(s.down.max_down_num, 5);
    EXPECT_EQ(s.down.retry_num, 1);
    EXPECT_EQ(download_manager.max_running, 5);
    EXPECT_TRUE(s.system.show_float);
    EXPECT_EQ(s.system.float_position.float_x, 100);
    EXPECT_EQ(s.system.float_position.float_y, 100);
    EXPECT_FALSE(s.system.is_union_magnet);
    EXPECT_TRUE(s.system.alerted_union_magnet);
    EXPECT_EQ(s.system.relay_mix, kDefaultRelayMix);
    EXPECT_EQ(s.play.volume, 80);
    EXPECT_EQ(s.play.front, 1);
    EXPECT_FALSE(s.play.normalize);
    EXPECT_FALSE(s.play.hard_decode);
    EXPECT_EQ(s.play.speed, "1");
    EXPECT_FALSE(s.play.showed_desp);
    EXPECT_EQ(s.play.window_w, 900);
    EXPECT_EQ(s.play.window_h, 500);
    EXPECT_EQ(s.play.video_ratio, "native");
    EXPECT_FALSE(FileExists(config_));  // loading writes nothing
}

TEST_F(SettingsRecordTest, StoredValuesAreTakenAsReadWithoutRangeChecks) {
    // A three-level path that does not exist yet shows loading creates every missing folder of the
    // stored save path; the cleanup removes them deepest first, since each must be empty.
    const std::string deep = RunFolder() + "\\deep\\a\\b\\";
    WriteFixture("[down]\r\nsave_path=" + deep + "\r\nmax_down_num=20\r\nretry_num=0\r\n"
                 "[system]\r\nshow_float=0\r\nfloat_x=7\r\nfloat_y=-3\r\nis_union_magnet=1\r\nalerted_union_magnet=0\r\n"
                 "[play]\r\nvolume=33\r\nspeed=1.5\r\nvideo_ratio=16:9\r\n");
    LoadSettings();
    EXPECT_EQ(app_settings.down.save_path, deep);
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_EQ(app_settings.down.max_down_num, 20);
    EXPECT_EQ(download_manager.max_running, 20);
    EXPECT_EQ(app_settings.down.retry_num, 0);
    EXPECT_FALSE(app_settings.system.show_float);
    EXPECT_EQ(app_settings.system.float_position.float_x, 7);
    EXPECT_EQ(app_settings.system.float_position.float_y, -3);
    EXPECT_TRUE(app_settings.system.is_union_magnet);
    EXPECT_FALSE(app_settings.system.alerted_union_magnet);
    EXPECT_EQ(app_settings.play.volume, 33);
    EXPECT_EQ(app_settings.play.speed, "1.5");
    EXPECT_EQ(app_settings.play.video_ratio, "16:9");
    RemoveDirectoryA((RunFolder() + "\\deep\\a\\b").c_str());
    RemoveDirectoryA((RunFolder() + "\\deep\\a").c_str());
    RemoveDirectoryA((RunFolder() + "\\deep").c_str());
}

TEST_F(SettingsRecordTest, AnEmptySavePathStaysEmptyAndCreatesNothing) {
    // An empty stored save_path is kept empty, not replaced by the default, and no folder is made;
    // max_down_num=0 passes through to max_running as 0.
    WriteFixture("[down]\r\nsave_path=\r\nmax_down_num=0\r\n");
    LoadSettings();
    EXPECT_EQ(app_settings.down.save_path, "");
    EXPECT_FALSE(IsDirectory(RunFolder() + "\\down"));
    EXPECT_EQ(download_manager.max_running, 0);
}

TEST_F(SettingsRecordTest, SaveWritesOnlyItsFiveKeys) {
    // The fixture values differ from the changes made below. The rows show that only show_float,
    // is_union_magnet, alerted_union_magnet, max_down_num and retry_num are written from memory.
    // save_path, float_x, float_y and volume keep the fixture's text.
    WriteFixture("[down]\r\nsave_path=D:\\mine\\\r\n[system]\r\nfloat_x=321\r\nfloat_y=654\r\n[play]\r\nvolume=12\r\n");
    LoadSettings();
    app_settings.system.show_float = false;
    app_settings.system.is_union_magnet = true;
    app_settings.system.alerted_union_magnet = false;
    app_settings.down.max_down_num = 3;
    app_settings.down.retry_num = 4;
    app_settings.down.save_path = "C:\\elsewhere\\";
    app_settings.system.float_position = {1, 2};
    app_settings.play.volume = 99;
    SaveSettings();
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } expected[] = {
        {"system", "show_float", "0"},  {"system", "is_union_magnet", "1"}, {"system", "alerted_union_magnet", "0"},
        {"down", "max_down_num", "3"},  {"down", "retry_num", "4"},         {"down", "save_path", "D:\\mine\\"},
        {"system", "float_x", "321"},   {"system", "float_y", "654"},       {"play", "volume", "12"},
    };
    for (const auto& e : expected) EXPECT_EQ(ReadConfigValue(e.section, e.key, "?"), e.value) << e.key;
    // Keys the file never held stay absent after saving, so SaveSettings adds no keys beyond its
    // five.
    EXPECT_EQ(ReadConfigValue("play", "speed", "?"), "?");
    EXPECT_EQ(ReadConfigValue("system", "relay_mix", "?"), "?");
}

TEST_F(SettingsRecordTest, RelayMixIsReadAsEightHexDigitsAndNeverWritten) {
    // Only exactly eight hex digits of either case are taken; "1234567" has seven and falls back
    // to kDefaultRelayMix, as do nine digits, a 0x prefix, a G or a sign.
    const struct {
        const char* value;
        uint32_t expected;
    } cases[] = {
        {"00000001", 1},          {"a1B2c3D4", 0xA1B2C3D4}, {"FFFFFFFF", 0xFFFFFFFF},
        {"", kDefaultRelayMix},   {"1234567", kDefaultRelayMix}, {"123456789", kDefaultRelayMix},
        {"0x123456", kDefaultRelayMix}, {"1234567G", kDefaultRelayMix}, {"-1234567", kDefaultRelayMix},
    };
    for (const auto& c : cases) {
        const std::string fixture = std::string("[system]\r\nrelay_mix=") + c.value + "\r\n";
        WriteFixture(fixture);
        LoadSettings();
        EXPECT_EQ(app_settings.system.relay_mix, c.expected) << c.value;
        SaveSettings();
        // Whatever the load made of it, saving leaves the stored relay_mix text as it was,
        // including the empty and malformed ones.
        EXPECT_EQ(ReadConfigValue("system", "relay_mix", "?"), c.value);
    }
}

TEST_F(SettingsRecordTest, AssociationHelperUpdatesTheFieldsAndSaves) {
    WriteFixture("[system]\r\nis_union_magnet=1\r\nalerted_union_magnet=0\r\n");
    LoadSettings();
    ASSERT_TRUE(app_settings.system.is_union_magnet);
    ASSERT_FALSE(app_settings.system.alerted_union_magnet);
    // After "del", alerted_union_magnet is set and saved as 1. After "set" it goes back to false
    // and is saved as 0. is_union_magnet then holds the fixture's 1, read back by "get".
    RunAssociationHelper("del");
    EXPECT_TRUE(app_settings.system.alerted_union_magnet);
    EXPECT_EQ(ReadConfigValue("system", "alerted_union_magnet", "?"), "1");

    RunAssociationHelper("set");
    EXPECT_FALSE(app_settings.system.alerted_union_magnet);
    EXPECT_TRUE(app_settings.system.is_union_magnet);  // what "get" left in the file
    EXPECT_EQ(ReadConfigValue("system", "alerted_union_magnet", "?"), "0");
}

}  // namespace
