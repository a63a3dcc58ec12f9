// The installer's install steps that need no payload: the archiver's command line, the
// progress reports, path pieces, the desktop shortcut's edge cases and the install folders
// it accepts.
#include <gtest/gtest.h>

#include <cstring>

#include "application.h"
#include "form.h"
#include "payload_install.h"
#include "product_folder.h"
#include "shell_folders.h"
#include "shell_shortcut.h"
#include "wait_pumping.h"

namespace {

// The archiver gets the installer path, -hide -y, the quoted target folder and the mask, with the
// folder's trailing backslash kept in front of its closing quote.
TEST(ExtractCommand, QuotesPathsAndKeepsTheFoldersBackslashBeforeItsClosingQuote) {
    EXPECT_EQ(BuildExtractCommand("x", "C:\\dl\\installer.exe", "C:\\Program Files\\velmora\\", "*"),
              "x \"C:\\dl\\installer.exe\" -hide -y \"C:\\Program Files\\velmora\\\" *");
}

// ProgressPercent is write_size as a whole percent of file_size, cut down and kept within 0 to
// 100; a file size of zero or less counts as done, so 0 of 0 and 3 of -1 give 100. The last row
// needs the product with 100 not to overflow int: 2147483646 of 2147483647 still gives 99.
TEST(ExtractProgress, PercentOfTheCurrentFileTruncatedAndClamped) {
    struct Case {
        int file_size, write_size, percent;
    } cases[] = {{1000, 999, 99}, {1000, 1000, 100}, {1000, 0, 0}, {0, 0, 100}, {0, 5, 100},
                 {1000, 2000, 100}, {1000, -5, 0}, {-1, 3, 100}, {3, 1, 33}, {2147483647, 2147483646, 99}};
    for (const Case& c : cases) {
        ExtractProgressRecord record = {};
        record.file_size = c.file_size;
        record.write_size = c.write_size;
        EXPECT_EQ(ProgressPercent(record), c.percent) << c.file_size << " " << c.write_size;
    }
}

// The label's feedback handler records each report's two values; StartApplication runs before any
// form is made.
TEST(ExtractProgress, ReportsArePostedToTheLabelWhileItExists) {
    forms::StartApplication();
    static const forms::ControlRow rows[] = {{"标签1", forms::ControlKind::kLabel, "", 0, 0, 10, 10}};
    forms::Form form;
    std::vector<std::pair<int, int>> got;
    form.On("标签1", forms::Event::kFeedback, [&](const forms::ControlEvent& e) { got.emplace_back(e.a, e.b); });
    ASSERT_TRUE(form.Create({.caption = "progress probe", .width = 100, .height = 100}, rows));
    // Records the form's window and its label as where OnExtractProgress posts its reports.
    RememberProgressTarget(form.handle(), &form["标签1"]);
    ExtractProgressRecord record = {};
    record.file_size = 1000;
    record.write_size = 999;
    // A report of kind 1 arrives as (1, 99): the kind first, then 999 of 1000 truncated to a
    // percent.
    EXPECT_TRUE(OnExtractProgress(nullptr, 0, 1, &record));
    record.write_size = 1;
    // The finished kind arrives as 2 with 100, however little write_size says, here 1 of 1000.
    EXPECT_TRUE(OnExtractProgress(nullptr, 0, kExtractFinished, &record));
    EXPECT_TRUE(got.empty()) << "posted, not sent";
    // The reports reach the handler only once the queue is pumped, in the order they were posted.
    ProcessPendingMessages();
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 99}, {2, 100}}));
    form.Destroy();
    EXPECT_TRUE(OnExtractProgress(nullptr, 0, kExtractFinished, &record)) << "dropped once the label is gone";
    ProcessPendingMessages();
    EXPECT_EQ(got.size(), 2u);
}

// GetPathTitle takes the part after the last backslash and drops its extension unless the second
// argument is true; a trailing backslash gives an empty title. GetPathExtension keeps the dot and
// looks only at the last part, so the dot in a.b is ignored.
TEST(PathPieces, TitleAndExtension) {
    EXPECT_EQ(GetPathTitle("C:\\a\\Velmora下载器.exe"), "Velmora下载器");
    EXPECT_EQ(GetPathTitle("C:\\a\\Velmora下载器.exe", true), "Velmora下载器.exe");
    EXPECT_EQ(GetPathTitle("C:\\a\\"), "");
    EXPECT_EQ(GetPathTitle("name"), "name");
    EXPECT_EQ(GetPathExtension("C:\\a.b\\file.lnk"), ".lnk");
    EXPECT_EQ(GetPathExtension("C:\\a.b\\file"), "");
    // With no argument, or 0, LookUpSpecialFolder gives special folder 3, where the shortcut tests
    // below look for their links.
    EXPECT_EQ(LookUpSpecialFolder(), forms::SpecialFolder(3));
    EXPECT_EQ(LookUpSpecialFolder(0), LookUpSpecialFolder(3));
}

// A target without a backslash makes no link, yet the link of that name left from before is
// deleted.
TEST(DesktopShortcut, ATargetWithoutBackslashMakesNoLinkButDeletesTheOldOne) {
    const std::string link = LookUpSpecialFolder() + "velmora probe.lnk";
    // An empty file under the link's name, so its deletion can be seen.
    HANDLE old = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(old);
    EXPECT_FALSE(CreateShellShortcut("velmora probe", "notepad.exe"));
    EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DesktopShortcut, AFullPathNameLandsOnTheDesktopUnderItsFileName) {
    const std::string link = LookUpSpecialFolder() + "velmora probe 2.lnk";
    DeleteFileA(link.c_str());
    // Only the file name of a full link path is used: the link lands in the special folder and
    // nothing is written in the folder given.
    EXPECT_TRUE(CreateShellShortcut("C:\\elsewhere\\velmora probe 2.lnk", "C:\\windows\\notepad"));
    EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("C:\\elsewhere\\velmora probe 2.lnk"), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(link.c_str());
}

// An install folder must be absolute below a drive root, hold none of the characters " < > | ? *
// nor a second colon, and be neither the Windows folder or anything under it, Program Files
// itself, nor special folders 3, 1 and 8; a folder of its own inside Program Files passes.
TEST(InstallFolders, OnlyAbsoluteFoldersOfTheirOwn) {
    for (const char* folder : {"C:\\Program Files\\velmora\\", "D:\\Apps\\", "D:\\我的 软件\\下载器\\"})
        EXPECT_TRUE(IsAcceptableInstallFolder(folder)) << folder;
    const std::string windows = forms::SpecialFolder(9);
    for (const std::string& folder :
         {std::string(""), std::string("\\"), std::string("relative\\"), std::string("D:"), std::string("D:\\"),
          std::string("D:\\a\"b\\"), std::string("D:\\a<b\\"), std::string("D:\\a>b\\"), std::string("D:\\a|b\\"),
          std::string("D:\\a?b\\"), std::string("D:\\a*b\\"), std::string("D:\\a:b\\"), windows,
          windows + "system32\\velmora\\", std::string("C:\\Program Files\\"), forms::SpecialFolder(3),
          forms::SpecialFolder(1), forms::SpecialFolder(8)})
        EXPECT_FALSE(IsAcceptableInstallFolder(folder)) << folder;
}

// The short 8.3 form of an existing path, or the path unchanged when the call fails or the result
// would not fit.
std::string ShortName(const std::string& path) {
    char shorter[MAX_PATH * 2] = {};
    const DWORD n = GetShortPathNameA(path.c_str(), shorter, sizeof shorter);
    return n > 0 && n < sizeof shorter ? shorter : path;
}

// IsRefusedProductFolder must see through .., ., trailing dots and blanks, forward slashes and
// short names, so every spelling that resolves to the Windows folder or below it, a drive root,
// Program Files or special folder 8 is refused, while spellings that resolve elsewhere are not.
TEST(RefusedProductFolders, AreKnownHoweverTheirPathIsSpelled) {
    const std::string windows = forms::SpecialFolder(9);  // "C:\windows\"
    const std::string drive = windows.substr(0, 3);
    const std::string windows_name = windows.substr(3, windows.size() - 4);
    const std::string program_files = drive + "Program Files";
    const std::string app_data = forms::SpecialFolder(8);
    const struct {
        std::string folder;
        bool refused;
    } cases[] = {
        {drive + "a\\..\\" + windows_name, true},
        {drive + "a\\..\\" + windows_name + "\\", true},
        {drive + "a\\b\\..\\..\\" + windows_name + "\\system32\\velmora", true},
        {drive + ".\\" + windows_name, true},
        {drive + windows_name + "\\.", true},
        {drive + windows_name + ".", true},
        {drive + windows_name + " ", true},
        {drive.substr(0, 2) + "/" + windows_name + "/", true},
        {drive + "a\\..", true},
        {drive + "a\\..\\Program Files", true},
        {program_files + "\\velmora\\..", true},
        {ShortName(program_files), true},
        {app_data + "x\\..\\", true},
        {drive + "a\\..\\velmora", false},
        {drive + windows_name + "\\..\\velmora", false},
        {drive + windows_name + "x", false},
        {program_files + "\\a\\..\\velmora", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRefusedProductFolder(c.folder), c.refused) << c.folder;
        // Every refused spelling, with a backslash added, must also fail as an install folder.
        if (c.refused) {
            EXPECT_FALSE(IsAcceptableInstallFolder(c.folder + "\\")) << c.folder;
        }
    }
}

}  // namespace
