/*
 * Tests the text helpers behind the download page and the failure log. They cover mapping a status
 * to the page's code and label, speed and percent texts, cutting GBK names on character
 * boundaries, failure time and block texts, and quoting page-script arguments. Each helper is
 * checked against a table of inputs and the exact strings expected.
 */
#include <gtest/gtest.h>

#include "download_page.h"
#include "failure_log_text.h"
#include "task_status.h"

namespace {

// Status "4" is sent as code "2" with its own label, while "5" keeps its code but shares "2"'s
// label. Codes without a label, such as 6, 17 and the empty string, keep their code and get an
// empty text.
TEST(TaskTexts, PageStatusOfEveryCode) {
    const struct {
        const char* status;
        const char* code;
        const char* text;
    } cases[] = {
        {"-1", "-1", "等待中"}, {"0", "0", "初始化"},   {"1", "1", "下载中"}, {"2", "2", "暂停中"},
        {"3", "3", "已完成"},   {"4", "2", "下载失败"}, {"5", "5", "暂停中"}, {"6", "6", ""},
        {"17", "17", ""},       {"", "", ""},
    };
    for (const auto& c : cases) {
        const PageStatus page = PageStatusOf(c.status);
        EXPECT_EQ(page.code, c.code) << c.status;
        EXPECT_EQ(page.text, c.text) << c.status;
    }
}

// Below 1048576 the text is whole KiB, rounded down (1023 gives 0K/S, 1048575 gives 1023K/S). From
// there on it is MiB with one decimal: 10 * 1048576 + 104858 gives 10.1. INT32_MAX, just under
// 2048 MiB, shows as 2048.0.
TEST(TaskTexts, SpeedText) {
    const struct {
        int32_t speed;
        const char* text;
    } cases[] = {
        {0, "0K/S"},          {1023, "0K/S"},          {1024, "1K/S"},           {1048575, "1023K/S"},
        {1048576, "1.0M/S"},  {1572864, "1.5M/S"},     {10 * 1048576 + 104858, "10.1M/S"},
        {INT32_MAX, "2048.0M/S"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeedText(c.speed), c.text) << c.speed;
}

// The fraction is truncated, not rounded: 0.999 gives 99.
TEST(TaskTexts, PercentIsTheIntegerPart) {
    EXPECT_EQ(PercentOf(0.0f), 0);
    EXPECT_EQ(PercentOf(0.999f), 99);
    EXPECT_EQ(PercentOf(0.5f), 50);
    EXPECT_EQ(PercentOf(1.0f), 100);
}

// GbkPrefix(text, 12) returns at most 12 bytes and ends on a character boundary. With one more
// leading "a", the sixth two-byte character would take bytes 12 and 13, so only 11 bytes are kept.
TEST(TaskTexts, GbkPrefixNeverSplitsACharacter) {
    // "中文" is D6 D0 CE C4; 12 bytes of "ab" + 6 characters end inside the sixth.
    const std::string name = "ab\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4.mp4";
    EXPECT_EQ(GbkPrefix(name, 12), name.substr(0, 12));
    EXPECT_EQ(GbkPrefix("a" + name, 12), ("a" + name).substr(0, 11));
    EXPECT_EQ(GbkPrefix("short", 12), "short");
    // A second byte of 0x5C ("\") stays with its lead byte.
    EXPECT_EQ(GbkPrefix("12345678901\x95\x5C", 12), "12345678901");
}

// Names of at most 12 bytes are shown whole. Longer ones are cut as GbkPrefix cuts them and get
// the two-byte mark, so a shown name can reach 14 bytes, as "1234567890123" does.
TEST(TaskTexts, NoticeNameIsCutBetweenCharactersAndMarked) {
    // Six characters, 12 bytes of GBK ("失败的文件名"), and "…" (A1 AD) that marks a cut.
    const std::string six = "\xCA\xA7\xB0\xDC\xB5\xC4\xCE\xC4\xBC\xFE\xC3\xFB";
    const std::string mark = "\xA1\xAD";
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"short.bin", "short.bin"},
        {"123456789012", "123456789012"},
        {"1234567890123", "123456789012" + mark},
        {six, six},
        {six + ".bin", six + mark},
        {"a" + six, "a" + six.substr(0, 10) + mark},  // the sixth character would end at byte 13
        {"12345678901\x95\x5C", "12345678901" + mark},
    };
    for (const auto& c : cases) EXPECT_EQ(NoticeName(c.name, 12), c.shown) << c.name;
}

// Hour, minute and second appear only up to the last non-zero one. So 0 h 8 min still shows the
// hour as 0, and 999 milliseconds add nothing.
TEST(TaskTexts, FailureTimeText) {
    const struct {
        LocalTimeFields time;
        const char* text;
    } cases[] = {
        {{2024, 5, 6, 0, 0, 0, 0}, "2024年5月6日"},
        {{2024, 5, 6, 7, 0, 0, 0}, "2024年5月6日7时"},
        {{2024, 12, 31, 7, 8, 0, 0}, "2024年12月31日7时8分"},
        {{2024, 5, 6, 0, 8, 0, 0}, "2024年5月6日0时8分"},
        {{2024, 5, 6, 23, 59, 59, 999}, "2024年5月6日23时59分59秒"},
        {{2024, 5, 6, 0, 0, 1, 0}, "2024年5月6日0时0分1秒"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureTimeText(c.time), c.text) << c.text;
}

// Codes without a text, such as 11 and -1, give "", and FailureBlock then leaves the reason after
// the heading empty. Its time part follows FailureTimeText.
TEST(TaskTexts, FailureBlockAndCodes) {
    EXPECT_EQ(FailureText(0), "未知错误");
    EXPECT_EQ(FailureText(10), "无效的下载地址");
    EXPECT_EQ(FailureText(42), "MINITP崩溃");
    EXPECT_EQ(FailureText(11), "");
    EXPECT_EQ(FailureText(-1), "");
    EXPECT_EQ(FailureBlock(11, {2024, 5, 6, 7, 8, 9, 0}, "a.bin", "1.0KB", 37),
              "下载失败：\r\n时间：2024年5月6日7时8分9秒,文件名：a.bin,文件大小：1.0KB,下载进度：37\r\n");
    EXPECT_EQ(FailureBlock(40, {2024, 1, 2, 0, 0, 0, 0}, "b", "1B", 0),
              "下载失败：任务超时\r\n时间：2024年1月2日,文件名：b,文件大小：1B,下载进度：0\r\n");
}

TEST(TaskTexts, DownloadPageScriptQuotesEachArgumentOnce) {
    EXPECT_EQ(DownloadPageScript("remove_item", {"17"}), "download_home.remove_item(\"17\")");
    EXPECT_EQ(DownloadPageScript("add_list", {"1", "a\"b'c\\d\ne", "1.0KB"}),
              "download_home.add_list(\"1\",\"a\\\"b\\'c\\\\d\\ne\",\"1.0KB\")");
    // GBK texts are read by their two-byte characters ("暂停中" in code page 936).
    EXPECT_EQ(DownloadPageScript("set_status", {"1", "2", "\xD4\xDD\xCD\xA3\xD6\xD0"}),
              "download_home.set_status(\"1\",\"2\",\"\\u6682\\u505C\\u4E2D\")");
}

}  // namespace
