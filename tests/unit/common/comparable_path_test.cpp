/*
 * Checks that IsSamePath counts two spellings of one folder as equal and tells different folders
 * apart. Spellings may differ in slash direction, letter case, trailing or doubled separators, dot
 * segments or non-ASCII names; different names, drives and depths must not match. ComparablePath
 * is checked for the lowercase, backslashed form without a trailing separator, and a relative path
 * for resolving against the current folder.
 */
#include "comparable_path.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

TEST(ComparablePathTest, OneFolderWrittenInEveryWayIsTheSamePath) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"Z:\\a\\down\\", L"Z:/a/down/", true},
        {L"Z:\\a\\down", L"z:\\A\\DOWN", true},
        {L"Z:\\a\\down", L"Z:\\a\\down\\\\", true},
        {L"Z:\\a\\b\\..\\down", L"Z:\\a\\down", true},
        {L"Z:\\a\\.\\down\\", L"Z:/a/down", true},
        {L"Z:\\下载\\", L"z:/下载", true},
        {L"Z:\\a\\down", L"Z:\\a\\down2", false},
        {L"Z:\\a\\down", L"Y:\\a\\down", false},
        {L"Z:\\a\\down", L"Z:\\down", false},
    };
    for (const auto& c : cases) {
        // Both paths are printed on failure, since a table row has no name of its own to identify
        // it.
        EXPECT_EQ(IsSamePath(c.a, c.b), c.same) << testing::PrintToString(std::wstring(c.a)) << " "
                                                << testing::PrintToString(std::wstring(c.b));
    }
}

TEST(ComparablePathTest, ARelativePathIsTheFolderItNamesInTheCurrentOne) {
    EXPECT_TRUE(IsSamePath(L"down\\", CurrentFolder() + L"\\down"));
    EXPECT_EQ(ComparablePath(L"Z:/A/Down/"), L"z:\\a\\down");
}

}  // namespace
