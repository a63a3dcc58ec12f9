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
        {"1:x", "1_x"},
        {"下载\\文件.zip", "下载\\文件.zip"},
        {"a//b", "a/b"},
        {"a\\\\b.txt", "a\\b.txt"},
        {"sub/", "sub"},
        {"sub\\.\\", "sub"},
        // GBK 0x905C: a two-byte character whose second byte is a backslash.
        {"\x90\x5c..\\x", "\x90\x5c\\x"},
        {"\x90\x5c\\..\\x", "\x90\x5c\\x"},
        {"\xFE\x5c\\..\\x", "\xFE\x5c\\x"},
        // 0xFF leads no GBK character, and a lead byte before a byte that trails none is alone.
        {"\xFF\\..\\..\\x", "\xFF\\x"},
        {"\xFF\x5c..\x5c..\x5cx", "\xFF\\x"},
        {"\x81/../../x", "\x81/x"},
        // Reserved device names, with any extension and in any case, and trailing dots and spaces.
        {"CON", "_CON"},
        {"nul", "_nul"},
        {"COM1", "_COM1"},
        {"lpt9.tar.gz", "_lpt9.tar.gz"},
        {"aux.txt", "_aux.txt"},
        {"Con .txt", "_Con .txt"},
        {"sub\\prn", "sub\\_prn"},
        {"COM10", "COM10"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"_CON", "_CON"},
        {"name.txt.", "name.txt"},
        {"name . . ", "name"},
        {"CON. ", "_CON"},
        {"sub. \\x", "sub\\x"},
        {" . \\x", "x"},
        {"...", ""},
        {"\xD6\xD0. ", "\xD6\xD0"},
        // What Windows refuses in a file name becomes "_": ':' (it names a device or a data
        // stream), <>"|?* and the bytes below 0x20, before the device names are looked at.
        {"aux:stream.txt", "aux_stream.txt"},
        {"a.bin:hidden", "a.bin_hidden"},
        {"CON:", "CON_"},
        {"nul:x", "nul_x"},
        {"COM1:", "COM1_"},
        {"C:CON:", "CON_"},
        {"a:b:c", "c"},
        {"sub:\\a.bin:hidden", "sub_\\a.bin_hidden"},
        {"name:.", "name_"},
        {"\"q\"<>|?*.txt", "_q______.txt"},
        {"tab\there\x01\x1f.txt", "tab_here__.txt"},
        {"del\x7f.txt", "del\x7f.txt"},
        // A GBK trail byte is never one: 0x967C and 0x837C end in '|'. A lead byte before a
        // byte that trails none (':', 0x7F) and a byte that leads none (0xFF) stand alone.
        {"\x96\x7c\x83\x7c.txt", "\x96\x7c\x83\x7c.txt"},
        {"\x96\x7c|\x96\x7c:", "\x96\x7c_\x96\x7c_"},
        {"\x90\x5c|", "\x90\x5c_"},
        {"\x81:x", "\x81_x"},
        {"\x81\x7f|", "\x81\x7f_"},
        {"\xFF|x", "\xFF_x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameInsideSaveFolder(c.sent), c.kept) << c.sent;
        // What the cleaning gives passes the check that every task path passes.
        EXPECT_EQ(IsNameInsideSaveFolder(c.kept), !std::string(c.kept).empty()) << c.sent;
    }
}

TEST(DownloadNames, APathIsBuiltOnlyFromANameThatStaysInside) {
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\down", "a.bin", "C:\\down\\a.bin"},
        {"C:\\down\\", "a.bin", "C:\\down\\a.bin"},
        {"C:\\down/", "a.bin", "C:\\down/a.bin"},
        // The folder's last character ends in 0x5C but is no separator.
        {"C:\\\x90\x5c", "a.bin", "C:\\\x90\x5c\\a.bin"},
        {"C:\\down", "\xFF\\..\\..\\x", ""},
        {"C:\\down", "..\\x", ""},
        {"C:\\down", "C:\\x", ""},
        {"C:\\down", "CON", ""},
        {"C:\\down", "a.bin ", ""},
        {"C:\\down", "", ""},
        {"C:\\down", "_CON", "C:\\down\\_CON"},
        {"C:\\down", "a.bin:hidden", ""},
        {"C:\\down", "CON:", ""},
        {"C:\\down", "q?.txt", ""},
        {"C:\\down", "tab\t.txt", ""},
        {"C:\\down", "\x96\x7c.txt", "C:\\down\\\x96\x7c.txt"},
        {"C:\\down", "aux_stream.txt", "C:\\down\\aux_stream.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskFilePath(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

TEST(DownloadNames, ATypedNameGetsThePageNamesRules) {
    const struct {
        const char* typed;
        const char* used;
    } cases[] = {
        {"movie.mp4", "movie.mp4"},
        {"my:file?.txt", "my_file_.txt"},
        {"a.bin:hidden", "a.bin_hidden"},
        {"CON:", "CON_"},
        {"CON", "_CON"},
        {"aux.txt", "_aux.txt"},
        {"Con .txt", "_Con .txt"},
        {"sub\\nul", "sub\\_nul"},
        {"\x96\x7c|.txt", "\x96\x7c_.txt"},
        {"\x90\x5c\\<x>", "\x90\x5c\\_x_"},
        // Windows drops trailing dots and blanks, and nothing leaves the save folder.
        {"t1.bin.", "t1.bin"},
        {"t2.bin ", "t2.bin"},
        {"..\\..\\t3.bin", "t3.bin"},
        {"C:\\t4.bin", "t4.bin"},
        {"/t5.bin", "t5.bin"},
        {"  lead.bin", "  lead.bin"},
        {"   ", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadFileName(c.typed, 10), c.used) << c.typed;
}

std::string Repeated(const std::string& text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += text;
    return out;
}

TEST(DownloadNames, ALongNameLosesTheEndOfItsStemSoThatTheEnginesFilesFit) {
    const std::string n = "n";
    const std::string chinese = "\xB3\xA4";  // three bytes in UTF-8, one character to Windows
    const std::string trail = "\x90\x5c";    // a GBK character whose second byte is "\"
    const struct {
        std::string name;
        size_t folder;  // characters of the save folder's full path, with its last separator
        std::string fitted;
    } cases[] = {
        // One name holds 255 bytes with the engine's 16 characters: 239 for the name.
        {Repeated(n, 235) + ".bin", 0, Repeated(n, 235) + ".bin"},
        {Repeated(n, 236) + ".bin", 0, Repeated(n, 235) + ".bin"},
        {Repeated(n, 246) + ".bin", 0, Repeated(n, 235) + ".bin"},
        {Repeated(chinese, 116) + ".mp4", 10, Repeated(chinese, 78) + ".mp4"},
        {Repeated(chinese, 70) + ".mp4", 10, Repeated(chinese, 70) + ".mp4"},
        {"a" + Repeated(trail, 100), 0, "a" + Repeated(trail, 79)},
        // The whole path holds 259 characters.
        {Repeated(n, 246) + ".bin", 10, Repeated(n, 229) + ".bin"},
        {Repeated(n, 246) + ".bin", 100, Repeated(n, 139) + ".bin"},
        {Repeated(chinese, 116) + ".mp4", 170, Repeated(chinese, 69) + ".mp4"},
        {"sub\\" + Repeated(n, 246) + ".bin", 0, "sub\\" + Repeated(n, 235) + ".bin"},
        {"sub\\" + Repeated(n, 246) + ".bin", 10, "sub\\" + Repeated(n, 225) + ".bin"},
        // The last dot of the file's own name begins its extension.
        {"a.d\\" + Repeated(n, 250), 0, "a.d\\" + Repeated(n, 239)},
        {Repeated(n, 240) + ".tar.gz", 0, Repeated(n, 236) + ".gz"},
        // An extension too long to keep goes with the stem.
        {"x." + Repeated("e", 300), 0, "x." + Repeated("e", 237)},
        // A folder of the name too long by itself.
        {Repeated(chinese, 90) + "\\x.bin", 0, Repeated(chinese, 85) + "\\x.bin"},
        // What is left is still a name Windows keeps as it is.
        {"a" + Repeated(" ", 250) + "b", 0, "a"},
        {"CON" + Repeated(" ", 250) + "x", 0, "CO"},
        // Nothing fits beside a folder that long: the name stays.
        {"x.bin", 250, "x.bin"},
        {"movie.mp4", 0, "movie.mp4"},
    };
    for (const auto& c : cases) EXPECT_EQ(FittedName(c.name, c.folder), c.fitted) << c.name << " in " << c.folder;
    // A page's name is cleaned before it is cut.
    EXPECT_EQ(DownloadFileName("..\\" + Repeated(n, 246) + ".bin.", 0), Repeated(n, 235) + ".bin");
}

TEST(DownloadNames, TheNextFreeNameCountsAsTheFinalRenameDoes) {
    const struct {
        const char* name;
        int taken;  // the first names taken
        const char* free;
    } cases[] = {
        {"x.txt", 0, "x.txt"},
        {"x.txt", 1, "x(1).txt"},
        {"x.txt", 3, "x(3).txt"},
        {"\xCA\xBE\xC0\xFD\xCB\xB5\xC3\xF7.txt", 1, "\xCA\xBE\xC0\xFD\xCB\xB5\xC3\xF7(1).txt"},
        {"a.tar.gz", 1, "a.tar(1).gz"},
        {"noext", 1, "noext(1)"},
        {".hidden", 1, ".hidden(1)"},
        {"x.txt", 1000, "x.txt"},
        // Numbered in the file's own name, after its folders.
        {"sub\\c.txt", 1, "sub\\c(1).txt"},
        {"a.d/f", 1, "a.d/f(1)"},
        {"\x90\x5c.d\\f", 2, "\x90\x5c.d\\f(2)"},
        {"\x90\x5c.txt", 1, "\x90\x5c(1).txt"},
    };
    for (const auto& c : cases) {
        int asked = 0;
        EXPECT_EQ(NextFreeName(c.name, [&](const std::string&) { return asked++ < c.taken; }), c.free) << c.name;
    }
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
