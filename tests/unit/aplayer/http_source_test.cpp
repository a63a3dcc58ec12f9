// Runs against tests/tools/media_test_server.py on 127.0.0.1: media of known bytes, served
// with or without ranges and lengths, and with the faults a server has.
#include <winsock2.h>  // before windows.h, which http_source.h brings

#include "http_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "com_apartment.h"
#include "http_request.h"
#include "text_items.h"

namespace {

using std::chrono::seconds;

std::string ServerUrl(const std::string& path) {
    const char* port = std::getenv("VELMORA_TEST_MEDIA_PORT");
    if (!port) {
        ADD_FAILURE() << "VELMORA_TEST_MEDIA_PORT is not set: run this test through tests/tools/media_test_server.py";
        return "";
    }
    return "http://127.0.0.1:" + std::string(port) + path;
}

std::string MediaUrl(const std::string& name, const std::string& query) {
    return ServerUrl("/media/" + name + "?" + query);
}

// The server's media bytes: byte i is byte i % 4 of the number i / 4.
std::string MediaBytes(int64_t from, int64_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int64_t at = from; at < from + size; ++at)
        bytes[static_cast<size_t>(at - from)] = static_cast<char>((static_cast<uint32_t>(at / 4) >> (8 * (at % 4))) & 0xFF);
    return bytes;
}

// The Range header of each request the server saw for the media ("-" for none).
std::vector<std::string> Requests(const std::string& name) {
    ComScope com;
    std::vector<std::string> lines = SplitText(TextOf(HttpRequest(ServerUrl("/log/" + name))), "\n");
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::shared_ptr<HttpSource> Open(const std::string& url) {
    auto source = std::make_shared<HttpSource>(url, "");
    EXPECT_TRUE(source->Start());
    return source;
}

// What a demuxer's read got: the bytes, and how it ended: their count when all came, else
// what the last ReadAt returned (0 at the end, kFailed, kInterrupted).
struct Read {
    int64_t result = 0;
    std::string bytes;
};

Read ReadWhole(ByteSource& source, int64_t offset, int64_t size) {
    Read read;
    read.bytes.resize(static_cast<size_t>(size));
    int64_t done = 0;
    while (done < size) {
        const int64_t got = source.ReadAt(offset + done, read.bytes.data() + done, size - done);
        if (got <= 0) {
            read.result = got;
            read.bytes.resize(static_cast<size_t>(done));
            return read;
        }
        done += got;
    }
    read.result = done;
    return read;
}

std::future<Read> ReadLater(const std::shared_ptr<HttpSource>& source, int64_t offset, int64_t size) {
    return std::async(std::launch::async, [source, offset, size] { return ReadWhole(*source, offset, size); });
}

// The read's outcome when it ends within the bound; else nothing, and the source is
// cancelled, which ends the read.
std::optional<Read> Await(std::future<Read>& read, HttpSource& source, seconds bound) {
    if (read.wait_for(bound) == std::future_status::ready) return read.get();
    source.Cancel();
    read.wait();
    return std::nullopt;
}

bool WaitUntil(const std::function<bool()>& condition, seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

using Ranges = std::vector<std::string>;

TEST(HttpSource, AFarReadOnAServerThatServesRangesIsOneRangeRequest) {
    const int64_t size = 8 << 20;
    auto source = Open(MediaUrl("ranges", "size=8388608&rate=2000000"));
    EXPECT_EQ(source->Length(), size);
    EXPECT_EQ(ReadWhole(*source, 0, 65536).bytes, MediaBytes(0, 65536));
    const int64_t ahead_at = (6 << 20) + 3;
    EXPECT_EQ(ReadWhole(*source, ahead_at, 100000).bytes, MediaBytes(ahead_at, 100000));
    EXPECT_EQ(Requests("ranges"), (Ranges{"-", "bytes=6291459-"}));
}

TEST(HttpSource, AServerThatIgnoresRangesIsReadOnFromItsFirstByte) {
    const int64_t size = 4 << 20;
    auto source = Open(MediaUrl("ignores", "size=4194304&ranges=ignore&rate=4000000"));
    EXPECT_EQ(source->Length(), size);
    EXPECT_EQ(ReadWhole(*source, 0, 65536).bytes, MediaBytes(0, 65536));
    // The index at the end: asked for once, answered with the whole body, read on.
    auto tail = ReadLater(source, size - 5000, 5000);
    const std::optional<Read> got = Await(tail, *source, seconds(60));
    ASSERT_TRUE(got) << "the read at the end did not return";
    EXPECT_EQ(got->bytes, MediaBytes(size - 5000, 5000));
    // The head is still held: no request for it.
    EXPECT_EQ(ReadWhole(*source, 1000, 65536).bytes, MediaBytes(1000, 65536));
    EXPECT_EQ(Requests("ignores"), (Ranges{"-", "bytes=4189304-"}));
}

// A body of no named length, from a server that ignores ranges inside it.
class HttpSourceNoLength : public testing::TestWithParam<const char*> {};

TEST_P(HttpSourceNoLength, EndsWhereTheBodyEndsAndReadsAheadWaitForTheStream) {
    const int64_t size = 2 << 20;
    const std::string name = std::string("no_length_") + GetParam();
    auto source = Open(MediaUrl(name, std::string("size=2097152&ranges=ignore&rate=2000000&body=") + GetParam()));
    EXPECT_EQ(source->Length(), -1);
    const int64_t ahead_at = (3 << 19) + 1;
    auto ahead = ReadLater(source, ahead_at, 1000);
    std::optional<Read> got = Await(ahead, *source, seconds(60));
    ASSERT_TRUE(got) << "the read ahead did not return";
    EXPECT_EQ(got->bytes, MediaBytes(ahead_at, 1000));
    auto end = ReadLater(source, size, 1000);
    got = Await(end, *source, seconds(60));
    ASSERT_TRUE(got) << "the read at the end did not return";
    EXPECT_EQ(got->result, 0);
    EXPECT_EQ(source->Length(), size);
    EXPECT_TRUE(source->Look().whole);
    EXPECT_EQ(ReadWhole(*source, size - 10, 100).bytes, MediaBytes(size - 10, 10));
    EXPECT_EQ(Requests(name), Ranges{"-"});
}

INSTANTIATE_TEST_SUITE_P(Bodies, HttpSourceNoLength, testing::Values("chunked", "close"));

// The first request stalls after 300000 bytes; a read waits beyond them.
struct StallCase {
    const char* name;
    const char* query;
    int64_t read_at;
    std::string bytes;  // what the read gets; empty: the media's end
    Ranges requests;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class HttpSourceStall : public testing::TestWithParam<StallCase> {};

TEST_P(HttpSourceStall, IsAskedAgainFromTheReadPointAfterTenQuietSeconds) {
    const StallCase& c = GetParam();
    const std::string name = std::string("stall_") + c.name;
    auto source = Open(MediaUrl(name, std::string("size=1048576&fault=stall@300000&") + c.query));
    // Wine's WinHTTP keeps a chunked body's last chunk back until the next one begins.
    ASSERT_TRUE(WaitUntil([&] { return source->Look().held >= 262144; }, seconds(30))) << source->Look().held;
    auto read = ReadLater(source, c.read_at, 1000);
    // The server holds the stalled connection for two minutes; a WinHTTP time-out of its own
    // would end it after 30 s.
    const std::optional<Read> got = Await(read, *source, seconds(25));
    ASSERT_TRUE(got) << "the stalled fetch was not asked again";
    EXPECT_EQ(got->bytes, c.bytes);
    EXPECT_EQ(got->result, static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(source->Length(), 1048576);
    EXPECT_EQ(Requests(name), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpSourceStall,
    testing::Values(
        StallCase{"in_the_media", "", 300000, MediaBytes(300000, 1000), {"-", "bytes=300000-"}},
        // A body of no named length: the read at its end asks past it, and the 416 names
        // the length...
        StallCase{"at_the_end_named", "body=chunked&ranges=ignore", 1048576, "", {"-", "bytes=1048576-"}},
        // ...or names nothing: the stream from the first byte shows where the body ends.
        StallCase{"at_the_end_bare", "body=chunked&ranges=ignore&past_end=bare", 1048576, "",
                  {"-", "bytes=1048576-", "-"}}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

TEST(HttpSource, AHeadTrickledByteByByteFailsItsFetchWithinItsTimeOut) {
    auto source = Open(MediaUrl("trickle", "size=1000&fault=trickle"));
    auto length = std::async(std::launch::async, [source] { return source->Length(); });
    if (length.wait_for(seconds(30)) != std::future_status::ready) {
        source->Cancel();
        FAIL() << "the open waits on a head that comes one byte every 5 s";
    }
    EXPECT_EQ(length.get(), -1);
    EXPECT_TRUE(source->Look().failed);
    // Asked again as for any fetch that failed, then given up.
    auto read = ReadLater(source, 0, 1000);
    const std::optional<Read> got = Await(read, *source, seconds(60));
    ASSERT_TRUE(got) << "the read waits on heads that come one byte every 5 s";
    EXPECT_EQ(got->result, ByteSource::kFailed);
    EXPECT_EQ(source->Look().failure, SourceFailure::kNoConnection);
    EXPECT_EQ(Requests("trickle").size(), 3u);
}

TEST(HttpSource, AServerGoneMidStreamLeavesWhatArrivedReadableAndThenHasBrokenOff) {
    auto source = Open(MediaUrl("gone", "size=2097152&fault=die@700000"));
    ASSERT_TRUE(WaitUntil([&] { return source->Look().failed; }, seconds(30)));
    EXPECT_EQ(source->Look().held, 700000);
    EXPECT_EQ(ReadWhole(*source, 0, 700000).bytes, MediaBytes(0, 700000));
    EXPECT_FALSE(source->Look().gave_up);
    auto past = ReadLater(source, 700000, 1000);
    const std::optional<Read> got = Await(past, *source, seconds(30));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, ByteSource::kFailed);
    const Arrival arrival = source->Look();
    EXPECT_TRUE(arrival.gave_up);
    EXPECT_EQ(arrival.failure, SourceFailure::kBrokenOff);
    EXPECT_EQ(Requests("gone"), (Ranges{"-", "bytes=700000-", "bytes=700000-"}));
    // Held bytes are still served.
    EXPECT_EQ(ReadWhole(*source, 600000, 1000).bytes, MediaBytes(600000, 1000));
}

// An address where nothing listens: a port taken and given back.
std::string AddressNothingListensAt() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/media";
}

class HttpSourceCannotConnect : public testing::TestWithParam<std::function<std::string()>> {};

TEST_P(HttpSourceCannotConnect, FailsAsNoConnection) {
    auto source = Open(GetParam()());
    EXPECT_EQ(source->Length(), -1);
    auto read = ReadLater(source, 0, 1000);
    const std::optional<Read> got = Await(read, *source, seconds(60));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, ByteSource::kFailed);
    EXPECT_EQ(source->Look().failure, SourceFailure::kNoConnection);
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpSourceCannotConnect,
                         testing::Values([] { return MediaUrl("missing", "status=404"); }, AddressNothingListensAt));

TEST(HttpSource, InterruptEndsAWaitingReadAtOnceAndHeldBytesStayReadable) {
    auto source = Open(MediaUrl("interrupt", "size=1048576&fault=stall@300000"));
    ASSERT_TRUE(WaitUntil([&] { return source->Look().held >= 300000; }, seconds(30)));
    auto blocked = ReadLater(source, 300000, 1000);
    ASSERT_TRUE(WaitUntil([&] { return source->Look().waiting; }, seconds(30)));
    // Held bytes are served while another read waits.
    EXPECT_EQ(ReadWhole(*source, 1000, 5000).bytes, MediaBytes(1000, 5000));
    source->Interrupt(true);
    const std::optional<Read> got = Await(blocked, *source, seconds(5));
    ASSERT_TRUE(got) << "the waiting read was not interrupted";
    EXPECT_EQ(got->result, ByteSource::kInterrupted);
    EXPECT_EQ(ReadWhole(*source, 0, 10).result, ByteSource::kInterrupted);
    source->Interrupt(false);
    EXPECT_EQ(ReadWhole(*source, 100, 1000).bytes, MediaBytes(100, 1000));
    EXPECT_FALSE(source->Look().failed);
}

TEST(HttpStream, ReadsTheLengthA416Names) {
    EXPECT_EQ(ParseUnsatisfiedRange("bytes */1000"), 1000);
    EXPECT_EQ(ParseUnsatisfiedRange("bytes */0"), 0);
    for (const char* none : {"", "bytes */*", "bytes 0-9/1000", "bytes */12x", "bytes */-5"})
        EXPECT_EQ(ParseUnsatisfiedRange(none), -1) << none;
}

TEST(FileSource, HonoursInterrupt) {
    const std::string bytes = MediaBytes(0, 5000);
    std::ofstream("interrupt.bin", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto source = OpenFileSource("interrupt.bin");
    ASSERT_TRUE(source);
    source->Interrupt(true);
    EXPECT_EQ(ReadWhole(*source, 0, 10).result, ByteSource::kInterrupted);
    source->Interrupt(false);
    EXPECT_EQ(ReadWhole(*source, 10, 100).bytes, MediaBytes(10, 100));
    EXPECT_EQ(ReadWhole(*source, 4990, 100).result, 0);
}

}  // namespace
