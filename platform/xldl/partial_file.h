// A download's files in its save folder, or in the folders its name holds inside it:
// "<name>.td" with the bytes so far, and "<name>.td.cfg" with the record that tells whether
// a later start may continue it.
// The finished file takes its name at the end; no existing file is ever replaced. The
// record stays, naming the finished file, until the task that finished it goes: a start
// after a kill in between finds the file done instead of fetching it again.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "resume_record.h"

// Linux, under Wine, holds 255 bytes of UTF-8 in one name (Windows 255 characters, never
// more than their UTF-8 bytes), and Windows' functions MAX_PATH - 1 characters in a path.
constexpr size_t kLongestName = 255;
constexpr size_t kLongestPath = MAX_PATH - 1;

// A file name that stays inside its folder: no path separators, no drive or stream
// colon, no characters Windows refuses, not "." or "..", no trailing dot or space (Windows
// would drop them) and no reserved device name ("CON", "aux.txt", ...).
bool IsPlainFileName(const std::wstring& name);
// A name of a file in the folder, with folders of its own or none ("a\b.txt", "a/b.txt"):
// every part a plain file name, and the resolved path inside the resolved folder.
bool IsNameInsideFolder(const std::wstring& folder, const std::wstring& name);
// The name's path in the folder, "\" between all its parts.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name);
// The name, or for n > 0 "<stem>(n)<ext>" (numbered in the file's own name after its
// folders): the names a taken one gives way to.
std::wstring NumberedName(const std::wstring& name, int n);
// A name inside the folder, short enough that every file this engine makes of it (numbered
// up to 999, with the record's fresh copy ".td.cfg.new") fits one name and the whole path:
// its stem loses characters at its end and its extension stays. Where nothing fits (the
// folder alone is too long), the name as it is.
std::wstring FittedName(const std::wstring& folder, const std::wstring& name);

// A finished download's file: the name it took, empty when none could be given.
struct FinishedFile {
    std::wstring name;
    int64_t size = 0;
};

class PartialFile {
public:
    PartialFile(std::wstring folder, std::wstring file_name);
    ~PartialFile() { Close(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Whether the download of `url` may work under this name: the record there is of that
    // download, or there is no record and no ".td" file but an empty one.
    bool IsFreeFor(const std::string& url) const;
    // Creates the save folder when missing and opens (or creates) the ".td" file.
    bool Open();
    void Close();
    int64_t Size() const;
    // The open ".td" file is empty and no record lies beside it: nothing of a download is kept.
    bool HoldsNothing() const;
    // Continue at the end, or begin again from an empty file.
    bool SeekToEnd();
    bool Truncate();
    bool Write(const void* data, size_t size);
    // The file's last `size` bytes; false when it holds fewer or they cannot be read.
    bool ReadEnd(int64_t size, std::string& bytes);

    std::optional<ResumeRecord> ReadRecord() const;
    bool WriteRecord(const ResumeRecord& record) const;

    // Gives the closed ".td" file its name, or with auto-rename the first free one of
    // "<stem>(1)<ext>", "<stem>(2)<ext>", ...; the name given, or empty when none could be.
    // `finished` (the address and length) becomes the record, naming the file before it moves.
    std::wstring Finish(bool auto_rename, ResumeRecord finished);
    // The download of `url` that was finished before this start: its file, given its name
    // now when the move had not happened yet; nothing when there is no such file.
    std::optional<FinishedFile> FinishedBefore(const std::string& url, bool auto_rename);
    // Removes the record of a finished download, once its task is gone.
    void ForgetFinished() const;
    // Removes the ".td" file and its record; true when neither remains.
    bool Remove() const;

private:
    std::wstring folder_;
    std::wstring file_name_;
    std::wstring data_path_;
    std::wstring record_path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};
