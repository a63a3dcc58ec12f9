// What a download row says and offers for each status the program sends.
#include "row_look.h"

#include <gtest/gtest.h>

namespace {

using wke::DownloadRow;

// u8 literals are char8_t arrays in C++20; the cast lets them compare with std::string.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The id, name and size are fixed, and the other fields default to empty. The brace order must
// follow DownloadRow's field order.
DownloadRow Row(const std::string& status, const std::string& text = "", const std::string& percent = "",
                const std::string& speed = "") {
    return DownloadRow{"t1", "a.bin", "2.0MB", status, text, percent, speed};
}

// Joins the command names with single spaces, in the order CommandsFor returns them, so each
// expected string fixes both the set of commands and their order.
std::string Offered(const DownloadRow& row) {
    std::string names;
    for (const wke::RowCommand& command : wke::CommandsFor(row)) names += (names.empty() ? "" : " ") + command.command;
    return names;
}

TEST(RowLook, EachStatusOffersOnlyTheCommandsThatFitIt) {
    const struct {
        const char* status;
        const char* offered;
    } cases[] = {
        {"", "start del_list delete open_dir"},     // added, no status yet: waiting
        {"-1", "start del_list delete open_dir"},
        {"0", "del_list delete open_dir"},          // being started by the scheduler
        {"1", "pause del_list delete open_dir force_finish"},
        {"2", "start del_list delete open_dir force_finish"},  // paused, or failed
        {"5", "start del_list delete open_dir force_finish"},
        {"3", "del_list delete open_file open_dir"},
        {"6", "del_list delete open_dir"},          // a code the page does not know
    };
    // The status code is printed on failure; the empty status prints as nothing.
    for (const auto& c : cases) EXPECT_EQ(Offered(Row(c.status)), c.offered) << c.status;
}

TEST(RowLook, CommandsCarryTheirCaptionsInTheRowsOrder) {
    std::string captions;
    // Each pair is followed by a space, so the expected text ends with one.
    for (const wke::RowCommand& command : wke::AllRowCommands()) captions += command.command + "=" + command.caption + " ";
    EXPECT_EQ(captions, U8(u8"pause=暂停 start=开始 del_list=移除 delete=删除 open_file=打开文件位置 "
                           u8"open_dir=打开文件夹 force_finish=强制完成 "));
}

TEST(RowLook, FactsGiveSizeStatusPercentAndTheSpeedWhileDownloading) {
    const struct {
        DownloadRow row;
        std::string facts;
    } cases[] = {
        {Row(""), U8(u8"2.0MB · 等待中 · 0%")},
        {Row("1", U8(u8"下载中"), "40", "1.2M/S"), U8(u8"2.0MB · 下载中 · 40% · 1.2M/S")},
        {Row("2", U8(u8"下载失败"), "40", "0K/S"), U8(u8"2.0MB · 下载失败 · 40%")},
        {Row("3", U8(u8"已完成"), "100", "5.0M/S"), U8(u8"2.0MB · 已完成 · 100%")},
        {Row("3"), U8(u8"2.0MB · 已完成 · 0%")},
        {Row("6"), U8(u8"2.0MB · 6 · 0%")},
    };
    // The cases show an empty status falling back to a default text and 0%, an unknown code shown
    // as itself, and the speed shown only for status "1".
    for (const auto& c : cases) EXPECT_EQ(wke::RowFacts(c.row), c.facts) << c.row.status;
}

TEST(RowLook, OnlyDeleteAsksAndTheQuestionNamesTheFile) {
    for (const wke::RowCommand& command : wke::AllRowCommands()) {
        // Every command is checked, so any command other than delete that asks first fails.
        EXPECT_EQ(wke::AsksFirst(command.command), command.command == "delete") << command.command;
    }
    // The file name must appear inside the quotation marks of the question.
    EXPECT_NE(wke::DeleteQuestion(U8(u8"电影.mp4")).find(U8(u8"“电影.mp4”")), std::string::npos);
}

}  // namespace
