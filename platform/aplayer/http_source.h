// The bytes of an http(s) address as a ByteSource: one fetch at a time, from where the
// reader reads. A read of bytes not yet there waits; when they lie behind the fetch or far
// ahead of it, the fetch is replaced by a Range request for that point at once. What has
// arrived is kept within a bound; the fetch pauses well ahead of the reader.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "block_cache.h"
#include "byte_source.h"
#include "http_stream.h"

enum class SourceFailure { kNone, kNoConnection, kBrokenOff };

struct Arrival {
    int64_t length = -1;         // the media's length, -1 unknown
    int64_t held = 0;            // bytes held
    int64_t received = 0;        // bytes arrived in all, wherever they lie
    int kilobytes_per_second = 0;
    bool fetching = false;
    bool whole = false;          // every byte has arrived (and is still held)
    bool failed = false;
    bool gave_up = false;        // a read failed for good: the stream broke off
    SourceFailure failure = SourceFailure::kNone;
    bool waiting = false;        // a read waits for bytes
    int64_t wait_offset = 0;     // where
    int64_t fetch_at = 0;        // the next byte the fetch brings
    std::string share_map;       // see BlockCache::ShareMap
};

class HttpSource : public ByteSource, public std::enable_shared_from_this<HttpSource> {
public:
    static constexpr int64_t kMemoryBound = 96ll << 20;
    // A read ahead of the fetch waits for it when the fetch brings it within about a second
    // at its pace, rather than asking anew: a new request costs a round trip or two, while
    // on a slow line even a few hundred KiB ahead take long (at 20 KB a second, half a
    // minute for 512 KiB). Within these bounds.
    static constexpr int64_t kNearAheadAtLeast = 64 * 1024;
    static constexpr int64_t kNearAheadAtMost = 512 * 1024;
    // The fetch pauses this far ahead of the last read.
    static constexpr int64_t kFetchAhead = 48ll << 20;
    // Requests one read makes again after a fetch that failed.
    static constexpr int kAsksPerRead = 2;
    static constexpr int kLookAgainMs = 250;

    HttpSource(std::string url, std::string cookie);
    ~HttpSource() override;

    // Begins fetching from the start.
    bool Start();
    int64_t Length() override;
    int64_t ReadAt(int64_t offset, void* into, int64_t size) override;
    void Cancel() override;
    void Interrupt(bool on) override;
    // with_map: also the share map, which takes a walk over what is held.
    Arrival Look(bool with_map = false);

private:
    // With the lock held.
    void FetchFrom(int64_t offset);
    void OnStream(uint64_t fetch, const StreamEvent& event);

    const std::string url_;
    const std::string cookie_;
    std::mutex mutex_;
    std::condition_variable changed_;
    BlockCache cache_{kMemoryBound};
    std::shared_ptr<HttpStream> stream_;
    uint64_t fetch_ = 0;            // one per fetch: late reports of an earlier one are dropped
    int64_t fetch_at_ = 0;
    bool fetching_ = false;
    bool started_ = false;          // the current fetch has answered
    bool failed_ = false;
    bool gave_up_ = false;
    bool cancelled_ = false;
    bool interrupted_ = false;
    bool length_known_ = false;
    int64_t last_read_ = 0;
    int64_t received_ = 0;
    int waiting_ = 0;
    int64_t wait_offset_ = 0;
    int kilobytes_per_second_ = 0;
};
