/*
 * Builds the record kept beside a partial download, writes it as text and reads it back, then
 * judges a new response against it. The text form has one key=value line per field.
 * IfRangeValidator picks the value to send with a range request, MayAskForRest says whether to
 * send such a request at all, and ContinuesPartialFile decides whether the answer may extend the
 * kept file.
 */
#include "resume_record.h"

#include <charconv>

namespace {

// Only a quoted tag counts as strong; a weak tag such as W/"x" starts with W and is refused.
bool IsStrongEtag(const std::string& etag) { return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"'; }

// A value must stay on its line.
bool FitsOnALine(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

ResumeRecord ResumeRecordOf(const std::string& url, const ResponseHead& head) {
    ResumeRecord record;
    record.url = url;
    // A validator holding CR or LF is left empty, so that the text written by FormatResumeRecord
    // always parses back line for line.
    if (FitsOnALine(head.etag)) record.etag = head.etag;
    if (FitsOnALine(head.last_modified)) record.last_modified = head.last_modified;
    // For a 206 the length comes from Content-Range, otherwise from Content-Length; a 200 with
    // Content-Length 1000 gives total 1000.
    record.total = head.status == 206 ? head.range_total : head.content_length;
    return record;
}

std::string FormatResumeRecord(const ResumeRecord& record) {
    return "url=" + record.url + "\n" + "etag=" + record.etag + "\n" + "last-modified=" + record.last_modified +
           "\n" + "total=" + std::to_string(record.total) + "\n" + "finished=" + record.finished + "\n";
}

std::optional<ResumeRecord> ParseResumeRecord(std::string_view text) {
    ResumeRecord record;
    bool has_url = false;
    bool has_total = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Each line splits at its first '=', so a value may itself hold '=', as a query string
        // does. An empty line has no '=' and makes the whole text unreadable.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "url") {
            record.url = value;
            has_url = true;
        } else if (key == "etag") {
            record.etag = value;
        } else if (key == "last-modified") {
            record.last_modified = value;
        } else if (key == "finished") {
            record.finished = value;
        } else if (key == "total") {
            const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), record.total);
            if (error != std::errc() || last != value.data() + value.size() || record.total < -1) return std::nullopt;
            has_total = true;
        }
    }
    // Unknown keys are skipped, but url and total must both appear.
    if (!has_url || !has_total) return std::nullopt;
    return record;
}

std::string IfRangeValidator(const ResumeRecord& record) {
    if (IsStrongEtag(record.etag)) return record.etag;
    return record.last_modified;
}

bool MayAskForRest(const ResumeRecord& record) {
    if (!IfRangeValidator(record).empty()) return true;
    // A weak ETag alone names the file, but no byte range of it: nothing to ask with.
    return record.etag.empty() && record.last_modified.empty() && record.total >= 0;
}

bool ContinuesPartialFile(const ResumeRecord& kept, const ResponseHead& head, int64_t offset) {
    if (head.status != 206 || head.range_first != offset) return false;
    // With a kept total of 10000, an answer of "bytes 5000-9999/10000" at offset 5000 passes this
    // check; when the kept total is unknown, any total is accepted.
    if (kept.total >= 0 && head.range_total != kept.total) return false;
    // A validator that the answer leaves out is not held against it.
    if (!head.etag.empty() && head.etag != kept.etag) return false;
    if (!head.last_modified.empty() && head.last_modified != kept.last_modified) return false;
    return true;
}
