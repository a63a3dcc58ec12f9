// Bare loops that show where a download's time goes under Wine, each printing
// "seconds=S bytes=B" for one run:
//   engine_probe receive URL BUFFER_KIB [RCVBUF_KIB]    libcurl receiving, the bytes dropped
//   engine_probe write FILE MIB BLOCK_KIB               WriteFile of one block again and again
//   engine_probe download URL FILE BUFFER_KIB WRITER [RCVBUF_KIB]
//       receive and write FILE.td, WRITER one of: inline (each piece written as it comes),
//       thread (the engine's write-behind blocks and writer thread), overlapped (the same
//       blocks written by overlapped WriteFile, one write in flight)
// RCVBUF_KIB 0 or missing leaves the socket's receive buffer as the system sets it.
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "partial_file.h"
#include "write_behind.h"

namespace {

// Seconds elapsed since `from`: the performance counter's ticks divided by its ticks per second.
double Seconds(LARGE_INTEGER from) {
    LARGE_INTEGER now, rate;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&rate);
    return static_cast<double>(now.QuadPart - from.QuadPart) / static_cast<double>(rate.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// The first call measures the UTF-8 text including its terminator, which `n` counts. The second
// call converts into a string of that size, and pop_back drops the copied terminator.
std::wstring Wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    out.pop_back();
    return out;
}

// The same blocks as the write-behind, written with overlapped WriteFile at explicit
// offsets, one write in flight while the next block fills.
class OverlappedWriter {
public:
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps other openers out. The
    // manual-reset event is the one GetOverlappedResult waits on. Both blocks are allocated here
    // so one can fill while the other is being written.
    explicit OverlappedWriter(const std::wstring& path) {
        file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED, nullptr);
        event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        for (auto& block : blocks_) block = std::make_unique<char[]>(WriteBehind::kBlockSize);
    }
    ~OverlappedWriter() {
        CloseHandle(event_);
        CloseHandle(file_);
    }
    bool ok() const { return file_ != INVALID_HANDLE_VALUE; }

    // Copies into the current block and submits it each time it fills. With block size K and an
    // empty block, an Add of 2.5 K bytes submits two blocks and leaves half a block filled. A
    // failed Submit stops the copy and returns false.
    bool Add(const char* data, size_t size) {
        while (size > 0) {
            const size_t part = std::min(size, WriteBehind::kBlockSize - filled_);
            std::memcpy(blocks_[current_].get() + filled_, data, part);
            filled_ += part;
            data += part;
            size -= part;
            if (filled_ == WriteBehind::kBlockSize && !Submit()) return false;
        }
        return true;
    }

    // A partial last block is submitted only when it holds bytes. The final Wait makes the last
    // write complete before the caller closes the file.
    bool Finish() { return (filled_ == 0 || Submit()) && Wait(); }

private:
    // Waits for the previous write first, so at most one write is in flight. The block switched to
    // afterwards is the one that write used, so it is free to fill again. An overlapped handle has
    // no file position, so each write carries offset_ split into its low and high halves.
    bool Submit() {
        if (!Wait()) return false;
        overlapped_ = {};
        overlapped_.Offset = static_cast<DWORD>(offset_);
        overlapped_.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
        overlapped_.hEvent = event_;
        pending_ = static_cast<DWORD>(filled_);
        if (!WriteFile(file_, blocks_[current_].get(), pending_, nullptr, &overlapped_) &&
            GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        in_flight_ = true;
        offset_ += filled_;
        filled_ = 0;
        current_ = (current_ + 1) % blocks_.size();
        return true;
    }

    // The flag is cleared before the result is read, so a later call does not wait on the same
    // write again. Success needs every byte of the block written.
    bool Wait() {
        if (!in_flight_) return true;
        in_flight_ = false;
        DWORD written = 0;
        return GetOverlappedResult(file_, &overlapped_, &written, TRUE) && written == pending_;
    }

    HANDLE file_;
    HANDLE event_;
    OVERLAPPED overlapped_ = {};
    std::vector<std::unique_ptr<char[]>> blocks_ = std::vector<std::unique_ptr<char[]>>(2);
    size_t current_ = 0;
    size_t filled_ = 0;
    // Size of the write in flight, compared with the written count in Wait.
    DWORD pending_ = 0;
    bool in_flight_ = false;
    // File offset of the next block submitted; grows by each submitted block's size.
    uint64_t offset_ = 0;
};

// Where OnBody sends each piece: `writer` picks one of the three pointers. Any other name, as in
// receive mode, counts the bytes and writes nothing.
struct Sink {
    std::string writer;
    PartialFile* file = nullptr;
    WriteBehind* behind = nullptr;
    OverlappedWriter* overlapped = nullptr;
    uint64_t bytes = 0;
};

// Returning anything other than the piece size makes libcurl end the transfer with a write error,
// so a failed write stops the download.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    sink->bytes += n;
    bool ok = true;
    if (sink->writer == "inline") ok = sink->file->Write(data, n);
    if (sink->writer == "thread") ok = sink->behind->Add(data, n);
    if (sink->writer == "overlapped") ok = sink->overlapped->Add(data, n);
    return ok ? n : 0;
}

// Global because OnSocket is given no user data. main sets it in bytes before the transfer; 0
// leaves the system's size.
long receive_buffer = 0;

// libcurl calls this for each new socket before it connects, so the buffer size applies from the
// first byte. setsockopt's result is not checked.
int OnSocket(void*, curl_socket_t socket, curlsocktype) {
    if (receive_buffer > 0) {
        const int bytes = static_cast<int>(receive_buffer);
        setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    }
    return CURL_SOCKOPT_OK;
}

// FAILONERROR turns an HTTP error status into a failed transfer rather than a body passed to the
// sink. The result is libcurl's code, CURLE_OK on success.
int Receive(const char* url, long buffer, Sink& sink) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, buffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, OnSocket);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return code;
}

// Exit code 0 on success and 1 on failure; main returns 2 for missing or unknown arguments.
int Report(LARGE_INTEGER start, uint64_t bytes, bool ok) {
    printf("seconds=%.3f bytes=%llu\n", Seconds(start), static_cast<unsigned long long>(bytes));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    curl_global_init(CURL_GLOBAL_ALL);
    if (mode == "receive") {
        receive_buffer = argc > 4 ? std::stol(argv[4]) * 1024 : 0;
        Sink sink;
        const LARGE_INTEGER start = Now();
        const int code = Receive(argv[2], std::stol(argv[3]) * 1024, sink);
        return Report(start, sink.bytes, code == CURLE_OK);
    }
    if (mode == "write") {
        // MIB << 20 gives bytes. Whole blocks are written until `done` reaches the total, so MIB 1
        // with BLOCK_KIB 300 writes four blocks and reports 1228800 bytes.
        const uint64_t total = std::stoull(argv[3]) << 20;
        const size_t block = std::stoul(argv[4]) * 1024;
        std::vector<char> bytes(block, 'x');
        // The clock starts before CreateFileW, so opening and truncating the file count in the
        // time.
        const LARGE_INTEGER start = Now();
        HANDLE file = CreateFileW(Wide(argv[2]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        bool ok = file != INVALID_HANDLE_VALUE;
        uint64_t done = 0;
        for (; ok && done < total; done += block) {
            DWORD written = 0;
            ok = WriteFile(file, bytes.data(), static_cast<DWORD>(block), &written, nullptr) && written == block;
        }
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return Report(start, done, ok);
    }
    if (mode == "download" && argc >= 6) {
        receive_buffer = argc > 6 ? std::stol(argv[6]) * 1024 : 0;
        const std::wstring path = Wide(argv[3]);
        const size_t slash = path.find_last_of(L"\\/");
        Sink sink;
        sink.writer = argv[5];
        const LARGE_INTEGER start = Now();
        // PartialFile is given the folder and the name, split at the last slash or backslash.
        PartialFile file(path.substr(0, slash), path.substr(slash + 1));  // writes FILE.td
        bool ok = true;
        std::unique_ptr<WriteBehind> behind;
        std::unique_ptr<OverlappedWriter> overlapped;
        // Overlapped mode opens FILE.td itself and leaves the PartialFile unopened. Inline and
        // thread both open and truncate through PartialFile, and a WriteBehind is built for both,
        // though only thread feeds it.
        if (sink.writer == "overlapped") {
            overlapped = std::make_unique<OverlappedWriter>(path + L".td");
            ok = overlapped->ok();
        } else {
            ok = file.Open() && file.Truncate();
            behind = std::make_unique<WriteBehind>(file, [](size_t) {});
        }
        sink.file = &file;
        sink.behind = behind.get();
        sink.overlapped = overlapped.get();
        ok = ok && Receive(argv[2], std::stol(argv[4]) * 1024, sink) == CURLE_OK;
        // Each writer is finished even when the transfer failed, so its blocks are written and its
        // result joins `ok`.
        if (behind) ok = behind->Finish() && ok;
        if (overlapped) ok = overlapped->Finish() && ok;
        // The overlapped writer's handle is closed before Report reads the clock, so the time
        // includes the close, as file.Close does for the other writers.
        overlapped.reset();
        file.Close();
        return Report(start, sink.bytes, ok);
    }
    return 2;
}
