#include "http_source.h"

#include <algorithm>

HttpSource::HttpSource(std::string url, std::string cookie) : url_(std::move(url)), cookie_(std::move(cookie)) {}

HttpSource::~HttpSource() { Cancel(); }

bool HttpSource::Start() {
    std::lock_guard<std::mutex> hold(mutex_);
    FetchFrom(0);
    return stream_ != nullptr;
}

void HttpSource::FetchFrom(int64_t offset) {
    if (stream_) stream_->Cancel();
    const uint64_t fetch = ++fetch_;
    fetch_at_ = offset;
    fetching_ = true;
    started_ = false;
    changed_.notify_all();  // a fetch paused ahead gives up
    std::weak_ptr<HttpSource> self = weak_from_this();
    stream_ = HttpStream::Start(url_, cookie_, offset, [self, fetch](const StreamEvent& event) {
        if (auto source = self.lock()) source->OnStream(fetch, event);
    });
    if (!stream_) {
        fetching_ = false;
        failed_ = true;
    }
}

void HttpSource::OnStream(uint64_t fetch, const StreamEvent& event) {
    {
        std::unique_lock<std::mutex> hold(mutex_);
        if (fetch != fetch_ || cancelled_) return;
        switch (event.kind) {
            case StreamEvent::kStarted:
                started_ = true;
                fetch_at_ = event.offset;
                if (event.total >= 0 && !length_known_) {
                    length_known_ = true;
                    cache_.set_length(event.total);
                }
                break;
            case StreamEvent::kData:
                cache_.Put(event.offset, event.data, event.size);
                received_ += static_cast<int64_t>(event.size);
                fetch_at_ = event.offset + static_cast<int64_t>(event.size);
                kilobytes_per_second_ = event.kilobytes_per_second;
                cache_.Trim(last_read_);
                changed_.notify_all();
                // Far enough ahead of the reader: wait until it comes nearer or asks elsewhere.
                changed_.wait(hold, [&] {
                    return fetch != fetch_ || cancelled_ || fetch_at_ - last_read_ < kFetchAhead;
                });
                return;
            case StreamEvent::kComplete:
            case StreamEvent::kFailed:
                fetching_ = false;
                kilobytes_per_second_ = 0;
                if (!length_known_ && event.kind == StreamEvent::kComplete && started_) {
                    length_known_ = true;  // the server named no length: the body's end is the media's
                    cache_.set_length(event.offset);
                }
                // A fetch that ends short of the media's end is a stream that broke off.
                if (event.kind == StreamEvent::kFailed || (cache_.length() >= 0 && event.offset < cache_.length()))
                    failed_ = true;
                stream_.reset();
                break;
        }
        changed_.notify_all();
    }
}

int64_t HttpSource::Length() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The length is known once the first answer came (or the fetch failed).
    changed_.wait(hold, [&] { return length_known_ || failed_ || cancelled_ || !fetching_ || started_; });
    return length_known_ ? cache_.length() : -1;
}

int64_t HttpSource::ReadAt(int64_t offset, void* into, int64_t size) {
    std::unique_lock<std::mutex> hold(mutex_);
    last_read_ = offset;
    changed_.notify_all();  // a paused fetch may go on
    // A stream that broke off is asked again from where the reader reads: it fails for good
    // when that does not bring the bytes either.
    for (int broken = 0;;) {
        if (cancelled_) return -1;
        if (interrupted_) return kInterrupted;
        if (length_known_ && offset >= cache_.length()) return 0;
        if (size <= 0) return 0;
        const size_t got = cache_.Get(offset, static_cast<char*>(into), static_cast<size_t>(size));
        if (got > 0) return static_cast<int64_t>(got);
        // Bytes not there: wait when the fetch brings them soon, else ask for them.
        const int64_t near_ahead =
            std::clamp<int64_t>(int64_t{kilobytes_per_second_} * 1024, kNearAheadAtLeast, kNearAheadAtMost);
        const bool coming = fetching_ && fetch_at_ <= offset && offset - fetch_at_ < near_ahead;
        if (!coming) {
            if (failed_ && broken++ == kAsksPerRead) {
                gave_up_ = true;
                return -1;
            }
            failed_ = false;
            FetchFrom(cache_.FetchPoint(offset));
            if (failed_) {
                gave_up_ = true;
                return -1;
            }
        }
        ++waiting_;
        wait_offset_ = offset;
        // Another read may take the fetch elsewhere meanwhile: look again now and then.
        changed_.wait_for(hold, std::chrono::milliseconds(kLookAgainMs), [&] {
            return cancelled_ || interrupted_ || failed_ || cache_.Has(offset) || !fetching_ ||
                   (length_known_ && offset >= cache_.length());
        });
        --waiting_;
    }
}

void HttpSource::Cancel() {
    std::shared_ptr<HttpStream> stream;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        cancelled_ = true;
        stream = std::move(stream_);
        changed_.notify_all();
    }
    if (stream) stream->Cancel();
}

void HttpSource::Interrupt(bool on) {
    std::lock_guard<std::mutex> hold(mutex_);
    interrupted_ = on;
    changed_.notify_all();
}

Arrival HttpSource::Look(bool with_map) {
    std::lock_guard<std::mutex> hold(mutex_);
    Arrival arrival;
    arrival.length = length_known_ ? cache_.length() : -1;
    arrival.held = cache_.held_bytes();
    arrival.received = received_;
    arrival.kilobytes_per_second = fetching_ ? kilobytes_per_second_ : 0;
    arrival.fetching = fetching_;
    arrival.whole = length_known_ && cache_.HeldUntil(0) >= cache_.length();
    arrival.failed = failed_;
    arrival.gave_up = gave_up_;
    if (gave_up_) arrival.failure = received_ > 0 ? SourceFailure::kBrokenOff : SourceFailure::kNoConnection;
    arrival.waiting = waiting_ > 0;
    arrival.wait_offset = wait_offset_;
    arrival.fetch_at = fetch_at_;
    if (with_map) arrival.share_map = cache_.ShareMap();
    return arrival;
}
