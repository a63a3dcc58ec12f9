/*
 * Tests the reader of HTTP response heads and the record that lets a kept partial download
 * continue. ReadHeaderLine takes one line at a time into a ResponseHead, and a new status line
 * starts the head over. ResumeRecordOf turns a URL and a head into a record, and
 * FormatResumeRecord and ParseResumeRecord carry it through text. IfRangeValidator, MayAskForRest
 * and ContinuesPartialFile decide from the record and an answer's head whether the kept bytes may
 * be continued.
 */
#include "resume_record.h"

#include <gtest/gtest.h>

namespace {

// Feeds the lines in order, as a transfer would; the tests pass lines both with and without the
// CRLF.
ResponseHead HeadOf(std::initializer_list<const char*> lines) {
    ResponseHead head;
    for (const char* line : lines) ReadHeaderLine(head, line);
    return head;
}

TEST(ResponseHead, ReadsTheFieldsOfTheLastHead) {
    // The redirect's head, with length 5 and the old ETag, comes first; the second status line
    // must discard those fields. Header names are matched regardless of case, and the blanks
    // around "  100 " are trimmed.
    const ResponseHead head = HeadOf({"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "Content-Length: 5\r\n",
                                      "ETag: \"old\"\r\n", "\r\n", "HTTP/1.1 206 Partial Content\r\n",
                                      "content-range: bytes 100-199/1000\r\n", "CONTENT-LENGTH:  100 \r\n",
                                      "ETag: \"abc\"\r\n", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n"});
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.content_length, 100);
    EXPECT_EQ(head.range_first, 100);
    EXPECT_EQ(head.range_total, 1000);
    EXPECT_EQ(head.etag, "\"abc\"");
    EXPECT_EQ(head.last_modified, "Mon, 01 Jan 2024 00:00:00 GMT");
}

TEST(ResponseHead, IgnoresMalformedNumbersAndRanges) {
    const struct {
        const char* line;
        int64_t length;
        int64_t first;
        int64_t total;
    } cases[] = {
        {"Content-Length: 12x", -1, -1, -1},
        {"Content-Length: -5", -1, -1, -1},
        {"Content-Length: 99999999999999999999999", -1, -1, -1},
        {"Content-Range: bytes 5-4/10", -1, -1, -1},
        {"Content-Range: bytes 0-10/10", -1, -1, -1},
        {"Content-Range: items 0-1/10", -1, -1, -1},
        {"Content-Range: bytes 0-1", -1, -1, -1},
        {"Content-Range: bytes 3-9/*", -1, 3, -1},
        {"Content-Range: bytes 0-9/10", -1, 0, 10},
        {"no colon here", -1, -1, -1},
    };
    for (const auto& c : cases) {
        const ResponseHead head = HeadOf({"HTTP/1.1 200 OK", c.line});
        EXPECT_EQ(head.content_length, c.length) << c.line;
        EXPECT_EQ(head.range_first, c.first) << c.line;
        EXPECT_EQ(head.range_total, c.total) << c.line;
    }
    // A status that is not three digits reads as 0; the HTTP/2 version form is accepted.
    EXPECT_EQ(HeadOf({"HTTP/1.1 2"}).status, 0);
    EXPECT_EQ(HeadOf({"HTTP/2 404"}).status, 404);
}

TEST(ResumeRecord, SurvivesItsTextForm) {
    const ResumeRecord record = ResumeRecordOf(
        "http://h/f?a=b", HeadOf({"HTTP/1.1 200 OK", "Content-Length: 77", "ETag: \"e1\"", "Last-Modified: x"}));
    const auto back = ParseResumeRecord(FormatResumeRecord(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, "http://h/f?a=b");
    EXPECT_EQ(back->etag, "\"e1\"");
    EXPECT_EQ(back->last_modified, "x");
    EXPECT_EQ(back->total, 77);
    EXPECT_EQ(back->finished, "");
    // A record given as a brace list, with a finished name, must come back with that name and its
    // total.
    const auto finished = ParseResumeRecord(FormatResumeRecord({"http://h/f", "", "", 9, "f(1).bin"}));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->finished, "f(1).bin");
    EXPECT_EQ(finished->total, 9);
    // A record written before finished names existed still reads.
    EXPECT_EQ(ParseResumeRecord("url=u\netag=\nlast-modified=\ntotal=3\n")->finished, "");
    // Refused: a missing url or total line, a total that is not a number or is negative, and text
    // with no fields at all.
    for (const char* bad : {"", "url=x\n", "total=5\n", "url=x\ntotal=five\n", "url=x\ntotal=-7\n", "garbage"}) {
        EXPECT_FALSE(ParseResumeRecord(bad)) << bad;
    }
}

TEST(ResumeRecord, ContinuesOnlyTheSameFileAtItsEnd) {
    ResumeRecord kept{"http://h/f", "\"e1\"", "Mon", 1000, ""};
    EXPECT_EQ(IfRangeValidator(kept), "\"e1\"");
    // A strong ETag wins; a weak ETag falls back to Last-Modified; with neither, the validator is
    // empty.
    EXPECT_EQ(IfRangeValidator({"u", "W/\"weak\"", "Mon", 5, ""}), "Mon") << "a weak ETag cannot name the file";
    EXPECT_EQ(IfRangeValidator({"u", "", "", 5, ""}), "");

    const struct {
        std::initializer_list<const char*> head;
        bool continues;
    } cases[] = {
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000", "ETag: \"e1\""}, true},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000"}, true},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 0-999/1000"}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-1999/2000"}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000", "ETag: \"e2\""}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000", "Last-Modified: Tue"}, false},
        {{"HTTP/1.1 200 OK", "Content-Length: 1000"}, false},
    };
    // The kept part ends at 400. An answer continues it only as a 206 starting at 400 with the
    // same total, and with no ETag or Last-Modified that differs from the record's.
    for (const auto& c : cases) EXPECT_EQ(ContinuesPartialFile(kept, HeadOf(c.head), 400), c.continues);
}

TEST(ResumeRecord, WithoutAValidatorOnlyTheSameLengthAndNoValidatorContinue) {
    const struct {
        ResumeRecord record;
        bool may_ask;
    } records[] = {
        {{"u", "\"e1\"", "", 5, ""}, true},
        {{"u", "", "Mon", 5, ""}, true},
        {{"u", "", "", 5, ""}, true},
        {{"u", "", "", -1, ""}, false},         // no length to check the rest against
        {{"u", "W/\"weak\"", "", 5, ""}, false},  // a weak ETag names no bytes
    };
    // Without a length there is nothing to check the rest against; a weak ETag alone is not
    // enough.
    for (const auto& c : records) EXPECT_EQ(MayAskForRest(c.record), c.may_ask) << c.record.etag << c.record.total;

    // With no validator in the record, any ETag or Last-Modified in the answer, even a weak one,
    // refuses it. An unknown total or a start at 399 also refuses.
    const ResumeRecord kept{"http://h/f", "", "", 1000, ""};
    const struct {
        std::initializer_list<const char*> head;
        bool continues;
    } cases[] = {
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000"}, true},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000", "ETag: \"e1\""}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000", "ETag: W/\"w\""}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/1000", "Last-Modified: Mon"}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-1999/2000"}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 400-999/*"}, false},
        {{"HTTP/1.1 206 P", "Content-Range: bytes 399-999/1000"}, false},
        {{"HTTP/1.1 200 OK", "Content-Length: 1000"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ContinuesPartialFile(kept, HeadOf(c.head), 400), c.continues);
}

}  // namespace
