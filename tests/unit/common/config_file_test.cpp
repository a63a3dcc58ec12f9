/*
 * Tests the config reader and writer against a file named config in the run folder, deleted before
 * and after each test so no test sees another's data. Reads go through ReadConfigValue with a
 * default and writes through WriteConfigValue, while ConfigBool, ConfigNumber and ConfigText
 * convert values. Fixtures are written as raw CRLF bytes, so the stored form is exactly what each
 * test states.
 */
#include "config_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "run_folder.h"

namespace {

class ConfigFileTest : public testing::Test {
protected:
    // DeleteFileA simply fails on a missing file, which is ignored; deleting in SetUp too clears a
    // file left behind by an aborted run.
    void SetUp() override { DeleteFileA(path_.c_str()); }
    void TearDown() override { DeleteFileA(path_.c_str()); }

    void WriteFixture(const std::string& text) {
        // Binary mode keeps the CRLF line ends and every byte exactly as given, with no newline
        // translation.
        std::ofstream(path_, std::ios::binary) << text;
    }

    std::string ReadBack() {
        std::ifstream in(path_, std::ios::binary);
        // Reads the whole file as raw bytes, so checks see what is stored on disk rather than what
        // the reader reports.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const std::string path_ = RunFolder() + "\\config";
};

TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    // No file exists yet, so both reads fall back to their defaults; the write then creates the
    // file together with its section header.
    EXPECT_EQ(ReadConfigValue("down", "max_down_num", "5"), "5");
    EXPECT_EQ(ReadConfigValue("down", "save_path", "C:\\x\\down\\"), "C:\\x\\down\\");
    WriteConfigValue("conn", "data", "magnet:?xt=urn:btih:abc");
    EXPECT_EQ(ReadConfigValue("conn", "data", ""), "magnet:?xt=urn:btih:abc");
    const std::string text = ReadBack();
    EXPECT_NE(text.find("[conn]"), std::string::npos);
    EXPECT_NE(text.find("data=magnet:?xt=urn:btih:abc"), std::string::npos);
}

TEST_F(ConfigFileTest, ReadsStoredValuesAsThePlatformDoes) {
    WriteFixture(
        "[down]\r\nsave_path=\r\nmax_down_num=12abc\r\nretry_num=abc\r\n"
        "[system]\r\nshow_float=true\r\nis_union_magnet=yes\r\nalerted_union_magnet=2\r\nfloat_x=1\r\n"
        "[play]\r\nspeed=\"1.5\"\r\nvideo_ratio=  16:9  \r\nvolume=-7\r\n"
        "[empty]\r\n");
    // Each row gives section, key and default with the expected result; a null pointer stands for
    // an absent argument, and a failing row is printed as section/key.
    const struct {
        const char* section;
        const char* key;
        const char* default_value;
        const char* expected;
    } cases[] = {
        {"down", "save_path", "default", ""},     // present but empty: not the default
        {"down", "max_down_num", "5", "12abc"},
        {"play", "speed", "1", "1.5"},             // quotes dropped
        {"play", "video_ratio", "native", "16:9"},  // blanks around dropped
        {"play", "missing", "80", "80"},
        {"nosection", "key", "d", "d"},
        {"empty", "key", "d", "d"},
        {"", "save_path", "d", ""},                // empty section: empty text, not the default
        {"down", "", "d", ""},
        {"  ", "save_path", "d", ""},
        {nullptr, "save_path", "d", ""},
        {"down", "max_down_num", nullptr, "12abc"},
        {"play", "missing", nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadConfigValue(c.section, c.key, c.default_value), c.expected)
            << (c.section ? c.section : "(null)") << "/" << (c.key ? c.key : "(null)");
    }
}

TEST_F(ConfigFileTest, BooleansAreExactlyOneAndNumbersTakeTheLeadingNumber) {
    // Only the exact text 1 counts as true, so true, yes, 2 and 0 all read false.
    WriteFixture("[system]\r\na=1\r\nb=true\r\nc=yes\r\nd=2\r\ne=0\r\n[n]\r\nx=12abc\r\ny=abc\r\nz= -7x\r\n");
    EXPECT_TRUE(ConfigBool(ReadConfigValue("system", "a", "0")));
    for (const char* key : {"b", "c", "d", "e"}) EXPECT_FALSE(ConfigBool(ReadConfigValue("system", key, "0"))) << key;
    // ConfigNumber takes the leading signed digits: 12abc gives 12, abc gives 0 although the
    // default was 5, and a blank before -7x is dropped on reading, giving -7.
    EXPECT_EQ(ConfigNumber(ReadConfigValue("n", "x", "0")), 12);
    EXPECT_EQ(ConfigNumber(ReadConfigValue("n", "y", "5")), 0);
    EXPECT_EQ(ConfigNumber(ReadConfigValue("n", "z", "0")), -7);
    // Eleven digits do not fit in 32 bits; the result is clamped to INT32_MAX rather than wrapped.
    EXPECT_EQ(ConfigNumber("99999999999"), INT32_MAX);
    EXPECT_EQ(ConfigText(true), "1");
    EXPECT_EQ(ConfigText(42), "42");
}

TEST_F(ConfigFileTest, WriteReplacesAValueAndKeepsTheOthers) {
    WriteFixture("[down]\r\nsave_path=C:\\d\\\r\nmax_down_num=5\r\n[play]\r\nvolume=80\r\n");
    // Two replacements in one section must leave the key of another section untouched.
    WriteConfigValue("down", "max_down_num", "3");
    WriteConfigValue("down", "save_path", "D:\\下载\\");
    EXPECT_EQ(ReadConfigValue("down", "max_down_num", ""), "3");
    EXPECT_EQ(ReadConfigValue("down", "save_path", ""), "D:\\下载\\");
    EXPECT_EQ(ReadConfigValue("play", "volume", ""), "80");
    // GBK bytes on disk, not UTF-8.
    EXPECT_NE(ReadBack().find("D:\\\xCF\xC2\xD4\xD8\\"), std::string::npos);
}

// 12000 bytes go in and the read returns only 10239 of them.
TEST_F(ConfigFileTest, LongValuesAreCutAt10239Bytes) {
    WriteConfigValue("conn", "data", std::string(12000, 'm').c_str());
    EXPECT_EQ(ReadConfigValue("conn", "data", "").size(), 10239u);
}

}  // namespace
