// The download page's calls as the program writes them (GBK texts escaped once, the whole
// script in UTF-8 as the view receives it) read back by the view's parser.
#include "download_script.h"

#include <gtest/gtest.h>

#include "gbk_codec.h"
#include "js_escape.h"

namespace {

using wke::DownloadCall;
using wke::DownloadRow;
using wke::DownloadRows;
using wke::ParseDownloadCalls;

// The script the program builds for a download_home call with GBK text arguments.
std::string ProgramScript(const std::string& function, const std::vector<std::string>& args) {
    // Each argument is escaped and wrapped in double quotes, and arguments are joined by commas
    // with no space: {"t1","x"} gives download_home.add_list("t1","x"). The conversion to UTF-8
    // runs once on the whole script, after escaping, so the escaper works on GBK bytes.
    std::string script = "download_home." + function + "(";
    for (size_t i = 0; i < args.size(); ++i) script += (i ? ",\"" : "\"") + EscapeJsString(args[i]) + "\"";
    return GbkToUtf8(script + ")");
}

std::vector<DownloadCall> Parsed(const std::string& script) {
    std::vector<DownloadCall> calls;
    // EXPECT rather than ASSERT, so a failed parse still returns the vector, and the caller's size
    // check reports the case.
    EXPECT_TRUE(ParseDownloadCalls(script, &calls)) << script;
    return calls;
}

TEST(ParseDownloadCalls, ReadsBackEveryTextTheProgramEscapes) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"plain", "movie.mp4"},
        {"double quote", "a\"b"},
        {"single quote", "it's"},
        {"backslash", "C:\\down\\a.mp4"},
        {"CR LF", "line1\r\nline2"},
        {"control bytes", std::string("\x01\t\x1F", 3)},
        {"Chinese", "\xB5\xE7\xD3\xB0.mp4"},                     // 电影.mp4
        {"GBK second byte 0x5C", "\xD5\x5C\"x"},
        {"everything at once", "\xB5\xE7\xD3\xB0 \"1\" 'b' \\ \r\n\xD5\x5C"},
        {"empty", ""},
    };
    // Each text goes in as the middle argument. The expected value is the raw text converted to
    // UTF-8, so escaping followed by parsing must give back exactly the original, including the
    // empty string.
    for (const auto& c : cases) {
        const auto calls = Parsed(ProgramScript("add_list", {"t1", c.text, "1.0 MB"}));
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].function, "add_list") << c.what;
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{"t1", GbkToUtf8(c.text), "1.0 MB"})) << c.what;
    }
}

TEST(ParseDownloadCalls, ALeadByteWithoutItsSecondByteReadsAsTheReplacementCharacter) {
    // The text ends in a lone 0x81 followed by a quote; the expected result shows that the quote
    // survives as its own character after the replacement bytes.
    const auto calls = Parsed(ProgramScript("set_speed", {"t1", "a\x81'"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], "a\xEF\xBF\xBD'");
}

// These scripts are written directly in UTF-8, without ProgramScript. They cover both quote kinds,
// blanks around dots and parentheses, empty statements, and several calls in one script.
TEST(ParseDownloadCalls, ReadsStatementsQuotesAndTheEscapesOfTheLanguage) {
    const struct {
        const char* what;
        std::string script;
        std::vector<DownloadCall> expected;
    } cases[] = {
        {"remove_item as the program writes it", "download_home.remove_item(\"t1\")", {{"remove_item", {"t1"}}}},
        {"blanks, semicolons, two calls",
         " download_home . set_progress ( 't1' , \"50\" ) ;\n download_home.set_speed('t1','1 KB/s');;",
         {{"set_progress", {"t1", "50"}}, {"set_speed", {"t1", "1 KB/s"}}}},
        {"no arguments", "download_home.refresh()", {{"refresh", {}}}},
        {"escapes", R"(download_home.f("\t\b\f\v\0\x41\u4e2d\u{1F600}\uD83D\uDE00\q"))",
         {{"f", {std::string("\t\b\f\v\0A\xE4\xB8\xAD\xF0\x9F\x98\x80\xF0\x9F\x98\x80q", 18)}}}},
        {"lone surrogate", R"(download_home.f("\uD800x"))", {{"f", {"\xEF\xBF\xBDx"}}}},
        {"line continuation", "download_home.f(\"a\\\r\nb\")", {{"f", {"ab"}}}},
    };
    for (const auto& c : cases) {
        const auto calls = Parsed(c.script);
        ASSERT_EQ(calls.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].function, c.expected[i].function) << c.what;
            EXPECT_EQ(calls[i].args, c.expected[i].args) << c.what;
        }
    }
}

// Every case must be refused as a whole, including a valid call followed by other code or an
// argument that is not a quoted text.
TEST(ParseDownloadCalls, AnyOtherScriptIsNoDownloadCall) {
    const char* cases[] = {
        "",
        " ; ",
        "jQuery",
        "alert('x')",
        "window.download_home.remove_item('t1')",
        "download_homes.remove_item('t1')",
        "download_home.remove_item(t1)",
        "download_home.remove_item('t1', 2)",
        "download_home.remove_item('t1'",
        "download_home.remove_item('t1\")",
        "download_home.remove_item('t1\nx')",
        "download_home.remove_item('\\1')",
        "download_home.remove_item('\\x4')",
        "download_home.remove_item('\\u{110000}')",
        "download_home.remove_item('t1') + 1",
        "download_home.remove_item('t1'); alert(1)",
        "download_home.9x('t1')",
        "download_home['remove_item']('t1')",
    };
    for (const char* script : cases) {
        // Pre-filled with a dummy call, so the test proves that a refused script clears the output
        // instead of leaving earlier contents in it.
        std::vector<DownloadCall> calls = {{"left", {}}};
        EXPECT_FALSE(ParseDownloadCalls(script, &calls)) << script;
        EXPECT_TRUE(calls.empty()) << script;
    }
}

// Steps run in order on one DownloadRows. Apply returns whether the list changed. At the end only
// t1 remains, holding the values of its latest calls.
TEST(DownloadRows, TheCallsBuildTheList) {
    DownloadRows rows;
    const struct {
        DownloadCall call;
        bool changes;
    } steps[] = {
        {{"add_list", {"t1", "a.mp4", "1.0 MB"}}, true},
        {{"add_list", {"t2", "b.mp4", "2.0 MB"}}, true},
        {{"set_status", {"t1", "1", "下载中"}}, true},
        {{"set_progress", {"t1", "40"}}, true},
        {{"set_speed", {"t1", "1.0 MB/s"}}, true},
        {{"add_list", {"t1", "a2.mp4", "1.5 MB"}}, true},  // a listed id: updated in place
        {{"set_speed", {"t9", "1 B/s"}}, false},           // not listed
        {{"set_status", {"t2", "3"}}, false},              // too few arguments
        {{"show", {"t2"}}, false},                         // unknown function
        {{"remove_item", {}}, false},
        {{"remove_item", {"t2"}}, true},
    };
    // The function name is the only label printed, so two failing steps with the same name are
    // told apart only by their order.
    for (const auto& step : steps) EXPECT_EQ(rows.Apply(step.call), step.changes) << step.call.function;
    ASSERT_EQ(rows.rows().size(), 1u);
    const DownloadRow& row = rows.rows()[0];
    EXPECT_EQ(row.id, "t1");
    EXPECT_EQ(row.name, "a2.mp4");
    EXPECT_EQ(row.size, "1.5 MB");
    EXPECT_EQ(row.status, "1");
    EXPECT_EQ(row.status_text, "下载中");
    EXPECT_EQ(row.percent, "40");
    EXPECT_EQ(row.speed, "1.0 MB/s");
    // Clear must empty the list.
    rows.Clear();
    EXPECT_TRUE(rows.rows().empty());
}

}  // namespace
