// The demuxer: FFmpeg's format context reading the media through an I/O context of our own
// over the engine's byte source (a file, or the http source with its cache and Range
// requests), so that every byte still comes the engine's way. It hands out the media's
// packets in their order and seeks by time. A read that waits for bytes can be interrupted
// (a seek wants the demuxer elsewhere): the call then returns at once. One thread drives it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "byte_source.h"
#include "ffmpeg_library.h"

class MediaDemuxer {
public:
    enum Read { kPacket, kEnd, kFailed, kInterrupted };

    // name: the file's name or the address's path, a hint for the probe. Null when the bytes
    // hold no media FFmpeg knows.
    static std::unique_ptr<MediaDemuxer> Open(const Ffmpeg& ff, std::shared_ptr<ByteSource> source,
                                              const std::string& name);
    ~MediaDemuxer();
    MediaDemuxer(const MediaDemuxer&) = delete;
    MediaDemuxer& operator=(const MediaDemuxer&) = delete;

    AVFormatContext* format() const { return format_; }
    // Where the media's own clock starts, in ms: its timestamps are counted from here.
    int64_t start_ms() const { return start_ms_; }

    Read ReadPacket(AVPacket* packet);
    // To the key frame at or before the point (ms from the start).
    bool Seek(int64_t ms);
    // While on, a read that waits, and every new one, returns at once; any thread.
    void Interrupt(bool on);

private:
    MediaDemuxer(const Ffmpeg& ff, std::shared_ptr<ByteSource> source) : ff_(ff), source_(std::move(source)) {}
    static int ReadBytes(void* self, uint8_t* into, int size);
    static int64_t SeekBytes(void* self, int64_t offset, int whence);
    static int IsInterrupted(void* self);
    // An interrupted or failed read leaves the I/O context's error behind: cleared before it reads again.
    void ClearReadError();

    const Ffmpeg& ff_;
    const std::shared_ptr<ByteSource> source_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    int64_t position_ = 0;
    int64_t start_ms_ = 0;
    std::atomic<bool> interrupted_{false};
    bool source_failed_ = false;
};
