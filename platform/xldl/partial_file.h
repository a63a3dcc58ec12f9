// A download's files in its save folder: "<name>.td" with the bytes so far, and
// "<name>.td.cfg" with the record that tells whether a later start may continue it.
// The finished file takes its name at the end; no existing file is ever replaced.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "resume_record.h"

// A file name that stays inside its folder: no path separators, no drive or stream
// colon, no characters Windows refuses, not "." or "..".
bool IsPlainFileName(const std::wstring& name);

class PartialFile {
public:
    PartialFile(std::wstring folder, std::wstring file_name);
    ~PartialFile() { Close(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates the save folder when missing and opens (or creates) the ".td" file.
    bool Open();
    void Close();
    int64_t Size() const;
    // Continue at the end, or begin again from an empty file.
    bool SeekToEnd();
    bool Truncate();
    bool Write(const void* data, size_t size);

    std::optional<ResumeRecord> ReadRecord() const;
    bool WriteRecord(const ResumeRecord& record) const;

    // Gives the closed ".td" file its name, or with auto-rename the first free one of
    // "<stem>(1)<ext>", "<stem>(2)<ext>", ...; the name given, or empty when none could be.
    std::wstring Finish(bool auto_rename);
    // Removes the ".td" file and its record; true when neither remains.
    bool Remove() const;

private:
    std::wstring folder_;
    std::wstring file_name_;
    std::wstring data_path_;
    std::wstring record_path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};
