#include <gtest/gtest.h>

#include "download_file_name.h"
#include "download_page.h"

namespace {

TEST(DownloadNames, PageFileNameStaysInsideTheSaveFolder) {
    const struct {
        const char* sent;
        const char* kept;
    } cases[] = {
        {"movie.mp4", "movie.mp4"},
        {"  spaced name .txt", "  spaced name .txt"},
        {"a:b.txt", "b.txt"},
        {"C:\\Windows\\evil.dll", "Windows\\evil.dll"},
        {"c:evil.txt", "evil.txt"},
        {"\\\\server\\share\\x.bin", "server\\share\\x.bin"},
        {"/etc/passwd", "etc/passwd"},
        {"..\\..\\x.txt", "x.txt"},
        {"sub/../x.txt", "sub/x.txt"},
        {"./a/./b", "a/b"},
        {"..\\C:\\x", "x"},
        {"../\\x", "x"},
        {"...txt", "...txt"},
        {"..a", "..a"},
        {"..", ""},
        {"", ""},
        {"1:x", "1:x"},
        {"下载\\文件.zip", "下载\\文件.zip"},
        // GBK 0x905C: a two-byte character whose second byte is a backslash.
        {"\x90\x5c..\\x", "\x90\x5c..\\x"},
        {"\x90\x5c\\..\\x", "\x90\x5c\\x"},
    };
    for (const auto& c : cases) EXPECT_EQ(NameInsideSaveFolder(c.sent), c.kept) << c.sent;
}

TEST(DownloadNames, OnlyTheDownloadPageDrivesTheWindow) {
    const std::string base = "http://127.0.0.1:8080/";
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/download_home", true},
        {"http://127.0.0.1:8080/download_home#list", true},
        {"http://127.0.0.1:8080/download_home?x=1", false},
        {"http://127.0.0.1:8080/download_home/", false},
        {"http://127.0.0.1:8080/other", false},
        {"http://evil.example/download_home", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDownloadPageAddress(c.address, base), c.allowed) << c.address;
}

}  // namespace
