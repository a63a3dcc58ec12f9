#include "http_source.h"

#include <algorithm>

namespace {

uint64_t Now() { return GetTickCount64(); }

}  // namespace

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
    heard_at_ = Now();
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

void HttpSource::EndFetch() {
    if (stream_) stream_->Cancel();
    stream_.reset();
    ++fetch_;
    fetching_ = false;
    kilobytes_per_second_ = 0;
    changed_.notify_all();
}

void HttpSource::OnStream(uint64_t fetch, const StreamEvent& event) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (fetch != fetch_ || cancelled_) return;
    switch (event.kind) {
        case StreamEvent::kStarted:
            started_ = true;
            answered_ = true;
            heard_at_ = Now();
            // The body from its first byte though a Range was asked for: this server sends
            // whole bodies. The stream is read on from there rather than asked again.
            if (fetch_at_ > 0 && event.offset == 0) whole_bodies_ = true;
            fetch_at_ = event.offset;
            if (event.total >= 0 && cache_.length() < 0) cache_.set_length(event.total);
            changed_.notify_all();
            return;
        case StreamEvent::kData:
            cache_.Put(event.offset, event.data, event.size);
            received_ += static_cast<int64_t>(event.size);
            fetch_at_ = event.offset + static_cast<int64_t>(event.size);
            heard_at_ = Now();
            kilobytes_per_second_ = event.kilobytes_per_second;
            cache_.Trim(last_read_);
            changed_.notify_all();
            // Far enough ahead of the reader: wait until it comes nearer or asks elsewhere.
            changed_.wait(hold, [&] {
                return fetch != fetch_ || cancelled_ || fetch_at_ - last_read_ < kFetchAhead;
            });
            if (fetch == fetch_) heard_at_ = Now();  // quiet while paused, on purpose
            return;
        case StreamEvent::kPastEnd:
            // Not a failure: the server may name the length.
            if (event.total >= 0 && cache_.length() < 0) cache_.set_length(event.total);
            // A range it refused though it lies inside the media, or where it lies is not
            // known: the server serves no ranges of it, and the stream from the first byte
            // brings it.
            if (cache_.length() < 0 || event.offset < cache_.length()) whole_bodies_ = true;
            EndFetch();
            return;
        case StreamEvent::kComplete:
        case StreamEvent::kFailed:
            // The server named no length: the body's end is the media's.
            if (cache_.length() < 0 && event.kind == StreamEvent::kComplete && started_)
                cache_.set_length(event.offset);
            // A fetch that ends short of the media's end is a stream that broke off.
            if (event.kind == StreamEvent::kFailed || (cache_.length() >= 0 && event.offset < cache_.length()))
                failed_ = true;
            EndFetch();
            return;
    }
}

bool HttpSource::Coming(int64_t offset) const {
    if (!fetching_ || offset < fetch_at_) return false;
    // No Range request would bring it sooner: the server sends whole bodies, or it named no
    // length (a server that names none seldom serves ranges).
    if (whole_bodies_ || cache_.length() < 0) return true;
    const int64_t near_ahead =
        std::clamp<int64_t>(int64_t{kilobytes_per_second_} * 1024, kNearAheadAtLeast, kNearAheadAtMost);
    return offset - fetch_at_ < near_ahead;
}

bool HttpSource::Silent() const {
    return Now() - heard_at_ >= static_cast<uint64_t>(started_ ? kStallTimeoutMs : kHeadTimeoutMs);
}

int64_t HttpSource::GiveUp() {
    failure_ = received_ > 0 ? SourceFailure::kBrokenOff : SourceFailure::kNoConnection;
    return kFailed;
}

int64_t HttpSource::Length() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The length is known once the first answer came, if the server named it.
    while (!answered_ && fetching_ && !cancelled_ && !interrupted_) {
        if (Silent()) {
            EndFetch();
            failed_ = true;
            break;
        }
        changed_.wait_for(hold, std::chrono::milliseconds(kLookAgainMs));
    }
    return cache_.length();
}

int64_t HttpSource::ReadAt(int64_t offset, void* into, int64_t size) {
    std::unique_lock<std::mutex> hold(mutex_);
    last_read_ = offset;
    changed_.notify_all();  // a paused fetch may go on
    // A fetch that broke off or went silent is asked again from where the reader reads: the
    // read fails for good when that does not bring the bytes either. Bytes held are served
    // whatever became of the fetches.
    for (int broken = 0;;) {
        if (cancelled_) return kFailed;
        if (interrupted_) return kInterrupted;
        if (size <= 0 || (cache_.length() >= 0 && offset >= cache_.length())) return 0;
        const size_t got = cache_.Get(offset, static_cast<char*>(into), static_cast<size_t>(size));
        if (got > 0) return static_cast<int64_t>(got);
        if (Coming(offset) && Silent()) {
            EndFetch();
            failed_ = true;
        }
        // Bytes not there: wait when the fetch brings them soon, else ask for them.
        if (!Coming(offset)) {
            if (failed_ && broken++ == kAsksPerRead) return GiveUp();
            failed_ = false;
            FetchFrom(whole_bodies_ ? 0 : cache_.FetchPoint(offset));
            if (failed_) return GiveUp();
        }
        ++waiting_;
        wait_offset_ = offset;
        // Another read may take the fetch elsewhere meanwhile: look again now and then.
        changed_.wait_for(hold, std::chrono::milliseconds(kLookAgainMs), [&] {
            return cancelled_ || interrupted_ || failed_ || cache_.Has(offset) || !fetching_ ||
                   (cache_.length() >= 0 && offset >= cache_.length());
        });
        --waiting_;
    }
}

void HttpSource::Interrupt(bool on) {
    std::lock_guard<std::mutex> hold(mutex_);
    interrupted_ = on;
    changed_.notify_all();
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

Arrival HttpSource::Look(bool with_map) {
    std::lock_guard<std::mutex> hold(mutex_);
    Arrival arrival;
    arrival.length = cache_.length();
    arrival.held = cache_.held_bytes();
    arrival.received = received_;
    arrival.kilobytes_per_second = fetching_ ? kilobytes_per_second_ : 0;
    arrival.fetching = fetching_;
    arrival.whole = cache_.whole();
    arrival.failed = failed_;
    arrival.gave_up = failure_ != SourceFailure::kNone;
    arrival.failure = failure_;
    arrival.waiting = waiting_ > 0;
    arrival.wait_offset = wait_offset_;
    arrival.fetch_at = fetch_at_;
    if (with_map) arrival.share_map = cache_.ShareMap();
    return arrival;
}
