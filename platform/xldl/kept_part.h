// A partial file kept from an earlier start, and whether an answer continues it. Where the
// record names the file by a validator, the rest is asked for from the kept end (If-Range).
// Where the server sent none, the length alone cannot tell a file replaced by another of the
// same length: the rest is asked for from a little before the kept end, and the answer's
// first bytes must be the kept file's last ones. Portable: it compares what a server sends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "resume_record.h"
#include "response_head.h"

// The kept bytes an answer brings again: little to fetch twice, and enough that another
// file's bytes there hardly ever match them.
constexpr int64_t kOverlapBytes = 64 * 1024;

// How many of `kept_size` kept bytes the answer must bring again: none when the record's
// validator names the file, else kOverlapBytes, or all of them when fewer are kept.
int64_t OverlapOf(const ResumeRecord& record, int64_t kept_size);

class KeptPart {
public:
    KeptPart() = default;  // nothing kept: the file is fetched from its first byte
    // `end`: the kept file's last OverlapOf(record, size) bytes.
    KeptPart(ResumeRecord record, int64_t size, std::string end);

    const ResumeRecord& record() const { return record_; }
    // The bytes in the kept file, where the rest is written from.
    int64_t size() const { return size_; }
    // Where the request for the rest begins; -1 when nothing is kept: the whole file is asked for.
    int64_t RangeStart() const { return size_ > 0 ? size_ - static_cast<int64_t>(end_.size()) : -1; }
    // Whether the answer's head may be the rest: a part from RangeStart() of the same file.
    bool Begins(const ResponseHead& head) const { return ContinuesPartialFile(record_, head, RangeStart()); }
    // Compares the answer's first body bytes with the kept end and moves `data` and `size`
    // past those it compared; false once one differs.
    bool Compare(const char*& data, size_t& size);
    // Every byte the answer brings again has come, and was the kept one; at once where it
    // brings none again (a validator names the file, or nothing is kept).
    bool Confirmed() const { return compared_ == end_.size(); }

private:
    ResumeRecord record_;
    int64_t size_ = 0;
    std::string end_;
    size_t compared_ = 0;
};
