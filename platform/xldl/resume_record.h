// What the engine keeps beside a partial download, so that a later start can tell
// whether the server still serves the same file, and the checks made with it. Portable:
// the record is read back from disk and compared with what a server says.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "response_head.h"

struct ResumeRecord {
    std::string url;  // the address the task asked for
    std::string etag;
    std::string last_modified;
    int64_t total = -1;  // the file's length, -1 when the server did not say
    // Set once the download is whole: the name (UTF-8) its file takes or took, so that a
    // start after a kill finds the finished file instead of fetching it again.
    std::string finished;
};

// The record of a download that starts at the file's first byte.
ResumeRecord ResumeRecordOf(const std::string& url, const ResponseHead& head);
std::string FormatResumeRecord(const ResumeRecord& record);
std::optional<ResumeRecord> ParseResumeRecord(std::string_view text);
// The If-Range value that names the same file: a strong ETag, else the modification
// time; empty when there is neither.
std::string IfRangeValidator(const ResumeRecord& record);
// Whether the rest of a partial file kept with this record may be asked for: by its
// If-Range validator, or, where the server sent no validator at all, by the file's length
// alone (many servers send none; the answer must then name that length and no validator).
bool MayAskForRest(const ResumeRecord& record);
// Whether an answer continues the kept partial file of `offset` bytes: the part starts
// right there, of a file of the same length and validators.
bool ContinuesPartialFile(const ResumeRecord& kept, const ResponseHead& head, int64_t offset);
