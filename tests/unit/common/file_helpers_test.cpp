/*
 * Tests the file helpers in a scratch folder named after the running test inside the run folder,
 * removed before and after each test. EnsureDirectory is checked for nested levels, an existing
 * folder, forward slashes, multibyte names and a file standing in the path. CreateFileOfSize,
 * OpenFileReadWrite, SeekFile, WriteFileBytes and FileSizeText are checked through sizes and bytes
 * read back from disk.
 */
#include "file_helpers.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <fstream>

#include "run_folder.h"

namespace {

class FileHelpersTest : public testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the test keeps tests from sharing files.
        root_ = RunFolder() + "\\scratch_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        SHFileDelete(root_);
    }
    void TearDown() override { SHFileDelete(root_); }

    static void SHFileDelete(const std::string& folder) {
        // pFrom takes a list of names ended by two NUL characters: the appended one plus the
        // string's own terminator.
        std::string from = folder + '\0';
        SHFILEOPSTRUCTA op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // These flags delete without asking and show no error or progress, so removing a folder
        // that does not exist passes unnoticed.
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationA(&op);
    }

    static LONGLONG SizeOf(const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // -1 marks a missing or unreadable path and cannot be confused with a real size.
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
        // The two 32-bit halves join into one 64-bit size; for example high 1 and low 0 give
        // 4294967296.
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    std::string root_;
};

TEST_F(FileHelpersTest, EnsureDirectoryCreatesEveryLevelAndKeepsAnExistingOne) {
    const std::string deep = root_ + "\\a\\b\\下载";
    EXPECT_FALSE(IsDirectory(deep));
    EXPECT_TRUE(EnsureDirectory(deep));
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_TRUE(FileExists(deep));
    std::ofstream(deep + "\\keep.txt") << "x";
    // A trailing backslash on an existing folder must be accepted without disturbing the file
    // inside it.
    EXPECT_TRUE(EnsureDirectory(deep + "\\"));
    EXPECT_TRUE(FileExists(deep + "\\keep.txt"));
    EXPECT_FALSE(IsDirectory(deep + "\\keep.txt"));
    EXPECT_FALSE(FileExists(root_ + "\\none"));
}

TEST_F(FileHelpersTest, EnsureDirectoryCreatesEveryLevelOfAnyPathAndFailsThroughAFile) {
    ASSERT_TRUE(EnsureDirectory(root_));
    std::ofstream(root_ + "\\file.txt") << "x";
    const struct {
        std::string path;     // given to EnsureDirectory
        std::string made;     // the folder that must exist afterwards; empty: none
        bool result;
    } cases[] = {
        {root_ + "/fs/a/b", root_ + "\\fs\\a\\b", true},             // "/" between levels
        {root_ + "\\乗\\乗乗", root_ + "\\乗\\乗乗", true},        // GBK characters ending in 0x5C
        {root_ + "\\file.txt\\sub", "", false},                      // a file on the way
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnsureDirectory(c.path), c.result) << c.path;
        if (!c.made.empty()) {
            EXPECT_TRUE(IsDirectory(c.made)) << c.made;
        }
    }
    // The failed call must not have created the level that would sit under the file.
    EXPECT_FALSE(IsDirectory(root_ + "\\file.txt\\sub"));
}

TEST_F(FileHelpersTest, CreateFileOfSizeSetsTheLengthAndCleansUpOnFailure) {
    const std::string path = root_ + "\\sub\\file.bin";
    EXPECT_EQ(CreateFileOfSize(path, 4096), 1);
    EXPECT_EQ(SizeOf(path), 4096);
    // Calling again on the existing 4096-byte file truncates it to 10 bytes; success is reported
    // as 1, not 0.
    EXPECT_EQ(CreateFileOfSize(path, 10), 1);  // an existing file is cut to the new length
    EXPECT_EQ(SizeOf(path), 10);

    const std::string negative = root_ + "\\negative.bin";
    // A negative size comes back as the system error code and leaves no file behind.
    EXPECT_EQ(CreateFileOfSize(negative, -1), ERROR_NEGATIVE_SEEK);
    EXPECT_FALSE(FileExists(negative));

    // A file held open without sharing cannot be opened: the error comes back, the file stays.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The open fails with the sharing error, and the earlier 10-byte length is kept.
    EXPECT_EQ(CreateFileOfSize(path, 20), ERROR_SHARING_VIOLATION);
    CloseHandle(held);
    EXPECT_EQ(SizeOf(path), 10);
}

TEST_F(FileHelpersTest, FileSizeTextReadsAFileHeldOpenWithoutSharing) {
    const std::string path = root_ + "\\log.dat";
    ASSERT_EQ(CreateFileOfSize(path, 1234), 1);
    EXPECT_EQ(FileSizeText(path), "1234");
    // The size must still be readable while this handle holds the file open for reading and
    // writing.
    HANDLE held = OpenFileReadWrite(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileSizeText(path), "1234");
    CloseHandle(held);
    EXPECT_EQ(FileSizeText(root_ + "\\missing"), "0");
    // With the second argument true the size is shown in units: 1234 / 1024 is 1.205..., which
    // prints as 1.20 KB, while an empty file stays 0 with no unit.
    EXPECT_EQ(FileSizeText(path, true), "1.20 KB");
    ASSERT_EQ(CreateFileOfSize(root_ + "\\empty", 0), 1);
    EXPECT_EQ(FileSizeText(root_ + "\\empty", true), "0");
}

TEST_F(FileHelpersTest, OpenSeekAndWrite) {
    const std::string path = root_ + "\\rw.bin";
    // OpenFileReadWrite does not create a missing file.
    EXPECT_EQ(OpenFileReadWrite(path), INVALID_HANDLE_VALUE);  // must exist
    ASSERT_EQ(CreateFileOfSize(path, 8), 1);
    HANDLE file = OpenFileReadWrite(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SeekFile(file, 2));
    EXPECT_TRUE(WriteFileBytes(file, Bytes{'a', 'b'}));
    CloseHandle(file);
    EXPECT_FALSE(WriteFileBytes(INVALID_HANDLE_VALUE, Bytes{'a'}));
    EXPECT_FALSE(WriteFileBytes(nullptr, Bytes{'a'}));
    std::ifstream in(path, std::ios::binary);
    const std::string content(std::istreambuf_iterator<char>(in), {});
    // The 8-byte file starts as zeros, and the seek to offset 2 places a and b at bytes 2 and 3.
    EXPECT_EQ(content, std::string("\0\0ab\0\0\0\0", 8));
}

}  // namespace
