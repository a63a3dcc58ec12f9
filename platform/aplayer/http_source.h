// The bytes of an http(s) address as a ByteSource: one fetch at a time, from where the
// reader reads. A read of bytes not yet there waits; when they lie behind the fetch or far
// ahead of it, the fetch is replaced by a Range request for that point at once. A server
// that answers a Range request with the whole body is read on from its first byte instead,
// and so is a media of no known length: reads ahead then wait for the stream. What has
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

// Why a read failed for good, for the notice the play shows.
enum class SourceFailure {
    kNone,
    kNoConnection,  // no connection, no answer or an HTTP error, before any byte came
    kBrokenOff,     // the stream broke off after bytes had come
};

struct Arrival {
    int64_t length = -1;         // the media's length, -1 unknown
    int64_t held = 0;            // bytes held
    int64_t received = 0;        // bytes arrived in all, wherever they lie
    int kilobytes_per_second = 0;
    bool fetching = false;
    bool whole = false;          // every byte has arrived (and is still held)
    bool failed = false;         // the last fetch failed
    bool gave_up = false;        // a read failed for good
    SourceFailure failure = SourceFailure::kNone;  // why, once gave_up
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
    // A fetch a read waits for fails when its answer's head has not come in this time, or
    // when its body brings no byte for the second.
    static constexpr int kHeadTimeoutMs = 15000;
    static constexpr int kStallTimeoutMs = 10000;

    HttpSource(std::string url, std::string cookie);
    ~HttpSource() override;

    // Begins fetching from the start.
    bool Start();
    // Waits for the first answer (or its failure); -1 while the server named no length,
    // until the body's end has come.
    int64_t Length() override;
    int64_t ReadAt(int64_t offset, void* into, int64_t size) override;
    void Cancel() override;
    void Interrupt(bool on) override;
    // Costs the same however much is held; with_map: also the share map, which takes a walk
    // over what is held.
    Arrival Look(bool with_map = false);

private:
    // With the lock held.
    void FetchFrom(int64_t offset);
    void OnStream(uint64_t fetch, const StreamEvent& event);
    // Ends the fetch under way; nothing it still reports counts.
    void EndFetch();
    // The fetch under way brings the byte at offset soon enough to wait for it.
    bool Coming(int64_t offset) const;
    // The fetch under way brought nothing for too long.
    bool Silent() const;
    int64_t GiveUp();

    const std::string url_;
    const std::string cookie_;
    std::mutex mutex_;
    std::condition_variable changed_;
    BlockCache cache_{kMemoryBound};  // knows the length once it is known
    std::shared_ptr<HttpStream> stream_;
    uint64_t fetch_ = 0;            // one per fetch: late reports of an earlier one are dropped
    int64_t fetch_at_ = 0;
    uint64_t heard_at_ = 0;         // when the fetch began, answered, or last brought bytes
    bool fetching_ = false;
    bool started_ = false;          // the current fetch has answered
    bool answered_ = false;         // a fetch has answered
    bool whole_bodies_ = false;     // the server answers a Range request with the whole body
    bool failed_ = false;
    bool cancelled_ = false;
    bool interrupted_ = false;
    SourceFailure failure_ = SourceFailure::kNone;
    int64_t last_read_ = 0;
    int64_t received_ = 0;
    int waiting_ = 0;
    int64_t wait_offset_ = 0;
    int kilobytes_per_second_ = 0;
};
