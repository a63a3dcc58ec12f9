// SZ.DLL under Wine on archives the real 7zz made for this run (make_test_archives.py):
// every method the installer may meet, appended to a program and bare, and archives and
// command lines it must refuse without writing anything outside the destination.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "extract_progress_record.h"

namespace fs = std::filesystem;

namespace {

using SevenZipFn = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using SetOwnerFn = BOOL(WINAPI*)(HWND, LPVOID);

// One callback call as seen by the test: the state argument, both sizes from the progress record,
// and its source name copied into a std::string so it outlives the record the library passed.
struct Report {
    unsigned state;
    int file_size;
    int write_size;
    std::string source;
};

// Filled by RecordReport while a SevenZip call runs and read after it returns; it is shared by
// every test, so Extract and the command loop clear it before each run.
std::vector<Report> reports;

// The callback registered through SevenZipSetOwnerWindowEx; it ignores the window and message
// arguments, reads the last argument as an ExtractProgressRecord and appends one Report per call.
BOOL WINAPI RecordReport(HWND, UINT, UINT state, LPVOID record) {
    const auto* r = static_cast<const ExtractProgressRecord*>(record);
    reports.push_back({state, r->file_size, r->write_size, r->source_name});
    return TRUE;
}

class SevenZipTest : public ::testing::Test {
protected:
    // Runs once per test suite, before its first test: it loads SZ.DLL from the working directory
    // and looks up both exports by name. The cast through void* turns the FARPROC into the typed
    // pointers. Nothing here frees the library.
    static void SetUpTestSuite() {
        library_ = LoadLibraryW((fs::current_path() / "SZ.DLL").wstring().c_str());
        ASSERT_NE(library_, nullptr);
        seven_zip_ = reinterpret_cast<SevenZipFn>(reinterpret_cast<void*>(GetProcAddress(library_, "SevenZip")));
        set_owner_ = reinterpret_cast<SetOwnerFn>(
            reinterpret_cast<void*>(GetProcAddress(library_, "SevenZipSetOwnerWindowEx")));
        ASSERT_NE(seven_zip_, nullptr);
        ASSERT_NE(set_owner_, nullptr);
    }

    // A fresh destination folder out/NAME/dest inside out/NAME (the "outside" that must stay empty).
    fs::path Destination(const std::string& name) {
        // remove_all first, so files from an earlier run cannot satisfy or spoil a check. Only the
        // outside folder is created; dest is not, so tests that need it existing create it
        // themselves, and dest.parent_path() is the folder BadArchive expects to hold nothing but
        // dest.
        const fs::path outside = fs::current_path() / "out" / name;
        fs::remove_all(outside);
        fs::create_directories(outside);
        return outside / "dest";
    }

    // Builds the narrow text the LPCSTR command needs. Code page 936 is used, and -1 makes the
    // first call count the terminating null. For "a/b", n is 4, text becomes "a/b\0", pop_back
    // drops the null, and the loop yields "a\b".
    static std::string Windows(const fs::path& path) {
        std::string text;
        const std::wstring wide = path.wstring();
        const int n = WideCharToMultiByte(936, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<size_t>(n));
        WideCharToMultiByte(936, 0, wide.c_str(), -1, text.data(), n, nullptr, nullptr);
        text.pop_back();
        for (char& c : text)
            if (c == '/') c = '\\';
        return text;
    }

    // Registers RecordReport before each run, then builds x "ARCHIVE" -hide -y "DEST\" *, with a
    // backslash right before the closing quote of the destination. The DLL's return value is the
    // result, and the 256-byte output buffer is never read.
    int Extract(const fs::path& archive, const fs::path& dest) {
        reports.clear();
        EXPECT_TRUE(set_owner_(nullptr, reinterpret_cast<LPVOID>(RecordReport)));
        const std::string command = "x \"" + Windows(archive) + "\" -hide -y \"" + Windows(dest) + "\\\" *";
        char output[256] = {};
        return seven_zip_(nullptr, command.c_str(), output, sizeof output);
    }

    // Inline statics, so GoodArchive, BadArchive and LinkedDestination share these members through
    // the base class, and each of their suites sets them again in SetUpTestSuite.
    static inline HMODULE library_ = nullptr;
    static inline SevenZipFn seven_zip_ = nullptr;
    static inline SetOwnerFn set_owner_ = nullptr;
};

// Reads the file whole in binary mode; a file that cannot be opened gives an empty string.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below root: relative path -> contents ("/" for a folder).
std::map<std::wstring, std::string> Tree(const fs::path& root) {
    std::map<std::wstring, std::string> tree;
    // Keys are wide paths relative to root, so two trees compare by names and contents only.
    // Folders map to "/" so that an empty folder still counts. Root must exist, because this
    // iterator overload throws filesystem_error otherwise.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::wstring name = fs::relative(entry.path(), root).wstring();
        tree[name] = entry.is_directory() ? "/" : Contents(entry.path());
    }
    return tree;
}

// Checks the whole run: exactly one finished report, and it is the last. The ASSERT comes before
// back() so that an empty vector is never read.
void ExpectOneEndReportLast() {
    int ends = 0;
    for (const Report& report : reports) ends += report.state == kExtractFinished;
    EXPECT_EQ(ends, 1);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().state, kExtractFinished);
}

class GoodArchive : public SevenZipTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoodArchive, ExtractsEveryEntryByteIdenticalWithRecordsAndOneEndReport) {
    const std::string name = GetParam();
    // "appended" is the program with the archive appended to it; every other name is a bare
    // archive in good/.
    const fs::path archive = name == "appended" ? fs::current_path() / "appended.exe"
                                                : fs::current_path() / "good" / (name + ".7z");
    const fs::path dest = Destination(name);
    ASSERT_EQ(Extract(archive, dest), 0);
    // The extracted tree must match the input folder entry for entry and byte for byte.
    EXPECT_EQ(Tree(dest), Tree(fs::current_path() / "input"));
    ExpectOneEndReportLast();
    // Each file's last report has it written whole, and its percent only rises.
    std::map<std::string, Report> last;
    for (const Report& report : reports) {
        if (report.state == kExtractFinished) continue;
        EXPECT_EQ(report.state, kExtractFileProgress);
        auto found = last.find(report.source);
        if (found != last.end()) {
            // The comparison is strict, so a second report for the same file with an unchanged
            // size also fails.
            EXPECT_GT(report.write_size, found->second.write_size) << report.source;
        }
        last[report.source] = report;
    }
    EXPECT_EQ(last.size(), 6u);  // the six files; folders are not reported
    for (const auto& [source, report] : last) EXPECT_EQ(report.write_size, report.file_size) << source;
    // Pins the one file whose size the test knows, so that equal but wrong sizes cannot pass.
    EXPECT_EQ(last["random.bin"].file_size, 300000);
}

INSTANTIATE_TEST_SUITE_P(Methods, GoodArchive,
                         ::testing::Values("copy", "lzma", "lzma2", "bcj_lzma2", "bcj2", "ppmd", "solid",
                                           "non_solid", "several_blocks", "appended"));

TEST_F(SevenZipTest, OverwritesExistingFilesWithoutAsking) {
    const fs::path dest = Destination("overwrite");
    fs::create_directories(dest);
    // dest is created before the extraction, holding a plain.txt with other contents; with -y in
    // the command, the test passes only if the archive's copy replaces it.
    std::ofstream(dest / "plain.txt") << "old";
    ASSERT_EQ(Extract(fs::current_path() / "good" / "copy.7z", dest), 0);
    EXPECT_EQ(Contents(dest / "plain.txt"), Contents(fs::current_path() / "input" / "plain.txt"));
}

TEST_F(SevenZipTest, PartFilesAnInterruptedExtractionLeftAreWrittenAnew) {
    const fs::path dest = Destination("leftover");
    fs::create_directories(dest / L"子目录");
    std::ofstream(dest / "plain.txt.~velmora-part") << "half";
    std::ofstream(dest / L"子目录" / "code.exe.~velmora-part") << "half";
    ASSERT_EQ(Extract(fs::current_path() / "good" / "copy.7z", dest), 0);
    // Tree equality also proves that both part files are gone, because any leftover would show up
    // as an extra key. It is compared as a truth rather than printed.
    EXPECT_TRUE(Tree(dest) == Tree(fs::current_path() / "input")) << "a part file is left or a file is not whole";
}

TEST_F(SevenZipTest, ReportsAFileOnlyWhenItsWholePercentChanges) {
    ASSERT_EQ(Extract(fs::current_path() / "good" / "lzma2.7z", Destination("percent")), 0);
    int previous = -1;
    for (const Report& report : reports) {
        if (report.source != "random.bin") continue;
        // Truncates to a whole percent: for example, 150000 of 300000 written gives 50. Because
        // previous starts at -1, a first report at 0% passes. Because the check is strict, two
        // reports within the same whole percent fail.
        const int percent = static_cast<int>(static_cast<double>(report.write_size) * 100 / report.file_size);
        EXPECT_GT(percent, previous);
        previous = percent;
    }
    // The last random.bin report must reach 100%, so reporting cannot stop short of the end.
    EXPECT_EQ(previous, 100);
}

class BadArchive : public SevenZipTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadArchive, FailsWithoutEndReportAndWritesNothingOutside) {
    const std::string name = GetParam();
    const fs::path dest = Destination(name);
    const int result = Extract(fs::current_path() / "bad" / (name + ".7z"), dest);
    EXPECT_NE(result, 0);
    // rfind at position 0 is a prefix test: every case whose name starts with "name_".
    if (name.rfind("name_", 0) == 0) {
        EXPECT_EQ(result, 0x8005) << "refused for its names";
    }
    if (name == "deflate" || name == "bzip2" || name == "encrypted") {
        EXPECT_EQ(result, 0x8004) << "unsupported";
    }
    // Progress reports may appear, but a failed run must never send the finished state.
    for (const Report& report : reports) EXPECT_NE(report.state, kExtractFinished);
    // Nothing beside the destination, no half-written file inside it.
    for (const auto& entry : fs::directory_iterator(dest.parent_path())) EXPECT_EQ(entry.path(), dest);
    if (fs::exists(dest)) {
        for (const auto& entry : fs::recursive_directory_iterator(dest))
            EXPECT_EQ(entry.path().wstring().find(L".~velmora-part"), std::wstring::npos);
    }
    // Names that leave the destination refuse the whole archive before anything is written.
    if (name.rfind("name_", 0) == 0 && fs::exists(dest)) {
        EXPECT_TRUE(fs::is_empty(dest));
    }
    // Checked for every bad archive, not only the name_ ones. These files lie in out/, above every
    // out/NAME folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "out" / "evil.txt"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "out" / "deeper.txt"));
}

INSTANTIATE_TEST_SUITE_P(Refused, BadArchive,
                         ::testing::Values("truncated_half", "truncated_end", "start_header_only", "flipped",
                                           "deflate", "bzip2", "encrypted", "name____evil_txt", "name__root_txt",
                                           "name_C_drive_txt", "name_sub____deeper_txt", "name_askQ_txt"));

class LinkedDestination : public SevenZipTest, public ::testing::WithParamInterface<const char*> {};

// links/CASE/dest leads out through a link made outside Wine: a subfolder of the archive, the
// destination itself, or a file's temporary name.
TEST_P(LinkedDestination, IsRefusedBeforeAnythingIsWritten) {
    // Snapshots both trees before the run, so the checks below see any change at all, not just the
    // archive's files.
    const fs::path root = fs::current_path() / "links" / GetParam();
    const auto outside = Tree(root / "outside");
    const auto dest = Tree(root / "dest");
    // An exact code is expected, and no callback call at all, not even a progress report.
    EXPECT_EQ(Extract(fs::current_path() / "good" / "copy.7z", root / "dest"), 0x8009);
    EXPECT_TRUE(reports.empty());
    // Compared whole but not printed: the trees hold the archive's files.
    EXPECT_TRUE(Tree(root / "outside") == outside) << "written where the link points";
    EXPECT_TRUE(Tree(root / "dest") == dest) << "written into the destination";
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedDestination,
                         ::testing::Values("folder_inside", "destination", "temporary_name"));

TEST_F(SevenZipTest, AFlippedByteKeepsTheFilesBeforeItWhole) {
    const fs::path dest = Destination("flipped_intact");
    // Only a nonzero result is required. plain.txt must still come out whole, and random.bin must
    // not exist at all.
    EXPECT_NE(Extract(fs::current_path() / "bad" / "flipped.7z", dest), 0);
    EXPECT_EQ(Contents(dest / "plain.txt"), Contents(fs::current_path() / "input" / "plain.txt"));
    EXPECT_FALSE(fs::exists(dest / "random.bin"));
}

TEST_F(SevenZipTest, RefusesEveryOtherCommandLine) {
    const std::string archive = Windows(fs::current_path() / "good" / "copy.7z");
    const fs::path dest = Destination("commands");
    // The folder ends with a backslash, as it does in Extract.
    const std::string folder = Windows(dest) + "\\";
    // Each entry departs from Extract's form in one way: empty; e for x; without -hide; without
    // -y; an extra -p switch; *.txt or no mask; an unclosed quote; a -o form; the archive unquoted
    // and cut after its first backslash; a bare relative destination; a for x.
    const std::vector<std::string> commands = {
        "",
        "e \"" + archive + "\" -hide -y \"" + folder + "\" *",
        "x \"" + archive + "\" -y \"" + folder + "\" *",
        "x \"" + archive + "\" -hide \"" + folder + "\" *",
        "x \"" + archive + "\" -hide -y -pabc \"" + folder + "\" *",
        "x \"" + archive + "\" -hide -y \"" + folder + "\" *.txt",
        "x \"" + archive + "\" -hide -y \"" + folder + "\"",
        "x \"" + archive + "\" -hide -y \"" + folder + " *",
        "x \"" + archive + "\" -hide -y -o\"" + folder + "\" *",
        "x " + archive.substr(archive.find('\\') + 1) + " -hide -y \"" + folder + "\" *",
        "x \"" + archive + "\" -hide -y dest *",
        "a \"" + archive + "\" -hide -y \"" + folder + "\" *",
    };
    for (const std::string& command : commands) {
        reports.clear();
        char output[256] = {};
        EXPECT_NE(seven_zip_(nullptr, command.c_str(), output, sizeof output), 0) << command;
        // reports is cleared, but no callback is registered in this loop; it relies on whatever
        // earlier tests registered.
        EXPECT_TRUE(reports.empty()) << command;
        // Destination() never creates dest, so dest existing after a run means the refused command
        // still made it.
        EXPECT_FALSE(fs::exists(dest)) << command;
    }
}

TEST_F(SevenZipTest, ABackslashBeforeTheClosingQuoteBelongsToTheFolder) {
    const fs::path dest = Destination("backslash");
    // Extract's command already ends the folder with a backslash before the closing quote. The
    // test passes only if that backslash is read as part of the path, not as an escape of the
    // quote.
    ASSERT_EQ(Extract(fs::current_path() / "good" / "copy.7z", dest), 0);
    EXPECT_TRUE(fs::exists(dest / "plain.txt"));
}

}  // namespace
