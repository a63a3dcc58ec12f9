/*
 * Works out how many kept bytes an answer must repeat, and checks those repeated bytes against the
 * kept file's end as they arrive in chunks.
 */
#include "kept_part.h"

#include <algorithm>

int64_t OverlapOf(const ResumeRecord& record, int64_t kept_size) {
    if (!IfRangeValidator(record).empty()) return 0;
    return std::min(kOverlapBytes, kept_size);
}

KeptPart::KeptPart(ResumeRecord record, int64_t size, std::string end)
    : record_(std::move(record)), size_(size), end_(std::move(end)) {}

bool KeptPart::Compare(const char*& data, size_t& size) {
    // Only the unmatched rest of the end is compared, e.g. with 65536 end bytes, 65000 matched and
    // 2000 arriving, 536 are compared and 1464 stay to be written.
    const size_t part = std::min(size, end_.size() - compared_);
    if (!std::equal(data, data + part, end_.begin() + static_cast<std::ptrdiff_t>(compared_))) return false;
    compared_ += part;
    data += part;
    size -= part;
    return true;
}
