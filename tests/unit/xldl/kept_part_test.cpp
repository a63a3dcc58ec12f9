#include "kept_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTotal = 300000;
constexpr int64_t kKept = 200000;
constexpr int64_t kFrom = kKept - kOverlapBytes;  // where the rest is asked from without a validator
constexpr int64_t kSmall = 1000;                  // a kept part smaller than the overlap

std::string FileBytes() {
    std::string bytes(kTotal, '\0');
    for (int64_t i = 0; i < kTotal; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// What a transfer makes of an answer to the request for the rest: whether it continues the
// kept part, and the bytes it writes after it. The body comes in pieces that do not line up
// with the overlap's end.
struct Outcome {
    bool continues;
    std::string written;
};

Outcome Answer(KeptPart kept, const ResponseHead& head, const std::string& body) {
    if (!kept.Begins(head)) return {false, ""};
    std::string written;
    for (size_t at = 0; at < body.size(); at += 10007) {
        const char* data = body.data() + at;
        size_t size = std::min<size_t>(10007, body.size() - at);
        if (!kept.Compare(data, size)) return {false, ""};
        written.append(data, size);
    }
    return {kept.Confirmed(), written};
}

TEST(KeptPart, ContinuesOnlyAnAnswerThatBringsTheKeptEndAgain) {
    const std::string file = FileBytes();
    const struct {
        const char* what;
        int64_t kept;
        const char* etag;  // the record's, and the answer's; "" for none
        int64_t asked;     // where the request begins
        int status;
        int64_t first;     // where the answer's part begins (206)
        int64_t total;     // the length the answer names
        const char* extra;  // another header line of the answer
        int64_t changed;   // the served file differs from the kept one in this byte; -1: the same
        size_t cut;        // the answer ends after this many body bytes
        bool continues;
    } cases[] = {
        {"equal overlap", kKept, "", kFrom, 206, kFrom, kTotal, "", -1, SIZE_MAX, true},
        {"last kept byte differs", kKept, "", kFrom, 206, kFrom, kTotal, "", kKept - 1, SIZE_MAX, false},
        {"first overlap byte differs", kKept, "", kFrom, 206, kFrom, kTotal, "", kFrom, SIZE_MAX, false},
        {"a change further back cannot be seen", kKept, "", kFrom, 206, kFrom, kTotal, "", kFrom - 1, SIZE_MAX,
         true},
        {"200", kKept, "", kFrom, 200, 0, kTotal, "", -1, SIZE_MAX, false},
        {"starts at the kept end", kKept, "", kFrom, 206, kKept, kTotal, "", -1, SIZE_MAX, false},
        {"starts a byte early", kKept, "", kFrom, 206, kFrom - 1, kTotal, "", -1, SIZE_MAX, false},
        {"other total", kKept, "", kFrom, 206, kFrom, kTotal + 1, "", -1, SIZE_MAX, false},
        {"an ETag appears", kKept, "", kFrom, 206, kFrom, kTotal, "ETag: \"e\"", -1, SIZE_MAX, false},
        {"a modification time appears", kKept, "", kFrom, 206, kFrom, kTotal, "Last-Modified: Mon", -1, SIZE_MAX,
         false},
        {"ends inside the overlap", kKept, "", kFrom, 206, kFrom, kTotal, "", -1, kOverlapBytes - 1, false},
        {"kept part smaller than the overlap", kSmall, "", 0, 206, 0, kTotal, "", -1, SIZE_MAX, true},
        {"kept part smaller than the overlap, differing", kSmall, "", 0, 206, 0, kTotal, "", 0, SIZE_MAX, false},
        // With a validator nothing is brought again: the validator names the file.
        {"validator", kKept, "\"e\"", kKept, 206, kKept, kTotal, "ETag: \"e\"", kKept - 1, SIZE_MAX, true},
        {"validator, other ETag", kKept, "\"e\"", kKept, 206, kKept, kTotal, "ETag: \"f\"", -1, SIZE_MAX, false},
    };
    for (const auto& c : cases) {
        std::string served = file;
        if (c.changed >= 0) served[c.changed] = static_cast<char>(~served[c.changed]);
        const ResumeRecord record{"http://h/f", c.etag, "", kTotal, ""};
        const int64_t overlap = OverlapOf(record, c.kept);
        const KeptPart kept(record, c.kept, file.substr(c.kept - overlap, overlap));
        EXPECT_EQ(kept.RangeStart(), c.asked) << c.what;

        std::vector<std::string> lines;
        if (c.status == 206) {
            lines = {"HTTP/1.1 206 Partial Content",
                     "Content-Range: bytes " + std::to_string(c.first) + "-" + std::to_string(c.total - 1) + "/" +
                         std::to_string(c.total)};
        } else {
            lines = {"HTTP/1.1 200 OK", "Content-Length: " + std::to_string(c.total)};
        }
        if (*c.extra) lines.push_back(c.extra);
        ResponseHead head;
        for (const std::string& line : lines) ReadHeaderLine(head, line);
        const std::string body = served.substr(c.status == 206 ? c.first : 0).substr(0, c.cut);

        const Outcome outcome = Answer(kept, head, body);
        EXPECT_EQ(outcome.continues, c.continues) << c.what;
        // Compared as a truth: a mismatch would print hundreds of kilobytes.
        if (c.continues) {
            EXPECT_TRUE(outcome.written == served.substr(c.kept)) << c.what;
        }
    }
}

TEST(KeptPart, NothingKeptAsksForTheWholeFileAndBringsNothingAgain) {
    const KeptPart nothing;
    EXPECT_EQ(nothing.RangeStart(), -1);
    EXPECT_TRUE(nothing.Confirmed());
}

}  // namespace
