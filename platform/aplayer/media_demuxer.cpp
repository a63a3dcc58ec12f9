/*
 * Builds an FFmpeg demuxer over a ByteSource by giving the format context an AVIOContext whose
 * read and seek callbacks call the source at a position the demuxer tracks itself. Open allocates
 * the I/O buffer and context, opens and probes the input, and records where the media's clock
 * starts. ReadPacket and Seek then drive av_read_frame and avformat_seek_file. An atomic flag set
 * through Interrupt is checked by FFmpeg's interrupt callback and by ReadPacket, and is passed on
 * to the source so a waiting read returns. The I/O context's error and EOF flags are cleared after
 * an interrupt and before each seek so that later reads are not refused.
 */
#include "media_demuxer.h"

#include <algorithm>

namespace {

// Size of the buffer FFmpeg reads through; avio_alloc_context takes ownership of it.
constexpr int kIoBufferSize = 64 * 1024;

}  // namespace

std::unique_ptr<MediaDemuxer> MediaDemuxer::Open(const Ffmpeg& ff, std::shared_ptr<ByteSource> source,
                                                 const std::string& name) {
    // The demuxer is built first so its address can be the opaque pointer of the I/O and interrupt
    // callbacks; returning null at any later step destroys it, and its destructor releases
    // whatever io_ and format_ already hold.
    std::unique_ptr<MediaDemuxer> demuxer(new MediaDemuxer(ff, std::move(source)));
    auto* buffer = static_cast<unsigned char*>(ff.av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    // Write flag 0 and a null write callback make the context read-only.
    demuxer->io_ = ff.avio_alloc_context(buffer, kIoBufferSize, 0, demuxer.get(), &MediaDemuxer::ReadBytes, nullptr,
                                         &MediaDemuxer::SeekBytes);
    if (!demuxer->io_) {
        ff.av_free(buffer);
        return nullptr;
    }
    AVFormatContext* format = ff.avformat_alloc_context();
    if (!format) return nullptr;
    format->pb = demuxer->io_;
    // With AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves pb alone, which is why the destructor
    // frees io_ itself.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback.callback = &MediaDemuxer::IsInterrupted;
    format->interrupt_callback.opaque = demuxer.get();
    // On failure the library frees the context itself.
    if (ff.avformat_open_input(&format, name.c_str(), nullptr, nullptr) < 0) return nullptr;
    // Stored only after a successful open, so the destructor never closes a context the library
    // already freed.
    demuxer->format_ = format;
    // On a failed probe format_ is already set, so destroying the demuxer closes the input.
    if (ff.avformat_find_stream_info(format, nullptr) < 0) return nullptr;
    // Kept so that Seek can add it back to a time counted from the media's start.
    if (format->start_time != AV_NOPTS_VALUE) demuxer->start_ms_ = MsOf(ff, format->start_time, AV_TIME_BASE_Q);
    return demuxer;
}

MediaDemuxer::~MediaDemuxer() {
    if (format_) ff_.avformat_close_input(&format_);
    if (io_) {
        ff_.av_free(io_->buffer);  // the context's buffer may have been replaced: free the one it holds
        ff_.avio_context_free(&io_);
    }
}

// Reads at position_ rather than at a position FFmpeg passes, so SeekBytes must keep position_
// current. Zero bytes maps to end of file, the source's kInterrupted to AVERROR_EXIT, and any
// other negative result sets source_failed_ so ReadPacket can tell a broken source from the
// media's end.
int MediaDemuxer::ReadBytes(void* self, uint8_t* into, int size) {
    auto* demuxer = static_cast<MediaDemuxer*>(self);
    const int64_t got = demuxer->source_->ReadAt(demuxer->position_, into, size);
    if (got > 0) {
        demuxer->position_ += got;
        return static_cast<int>(got);
    }
    if (got == 0) return AVERROR_EOF;
    if (got == ByteSource::kInterrupted) return AVERROR_EXIT;
    demuxer->source_failed_ = true;
    return AVERROR(EIO);
}

// Only moves position_; no bytes are read until the next ReadBytes. AVSEEK_SIZE reports the
// source's length, or ENOSYS when that length is negative. Example: position_ 5000 with SEEK_CUR
// and offset -1000 gives 4000.
int64_t MediaDemuxer::SeekBytes(void* self, int64_t offset, int whence) {
    auto* demuxer = static_cast<MediaDemuxer*>(self);
    const int64_t length = demuxer->source_->Length();
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return length >= 0 ? length : AVERROR(ENOSYS);
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += demuxer->position_;
            break;
        case SEEK_END:
            if (length < 0) return AVERROR(ENOSYS);
            offset += length;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // A negative target is refused; a target past the length is not checked here.
    if (offset < 0) return AVERROR(EINVAL);
    demuxer->position_ = offset;
    return offset;
}

int MediaDemuxer::IsInterrupted(void* self) { return static_cast<MediaDemuxer*>(self)->interrupted_ ? 1 : 0; }

// The flag is set before the source is told, so a read that the source breaks off already finds
// interrupted_ set in ReadPacket.
void MediaDemuxer::Interrupt(bool on) {
    interrupted_ = on;
    source_->Interrupt(on);
}

// Without this, the next av_read_frame would keep failing on the stored error or EOF.
void MediaDemuxer::ClearReadError() {
    io_->error = 0;
    io_->eof_reached = 0;
}

// Nothing is read while the flag is on. A failure caused by the interrupt, seen either as the flag
// or as AVERROR_EXIT, clears the I/O error so reading works again after Interrupt(false).
MediaDemuxer::Read MediaDemuxer::ReadPacket(AVPacket* packet) {
    if (interrupted_) return kInterrupted;
    const int result = ff_.av_read_frame(format_, packet);
    if (result >= 0) return kPacket;
    if (interrupted_ || result == AVERROR_EXIT) {
        ClearReadError();
        return kInterrupted;
    }
    // The end of what the source holds is the media's end, unless the source broke off.
    return source_failed_ ? kFailed : kEnd;
}

// The point is clamped at 0 and shifted by start_ms_, then rescaled from ms to AV_TIME_BASE: 2000
// ms with start_ms_ 1400 gives 3,400,000. Stream index -1 makes FFmpeg read the target in
// AV_TIME_BASE, and the first try allows only positions at or before the target.
bool MediaDemuxer::Seek(int64_t ms) {
    ClearReadError();
    source_failed_ = false;  // a broken stream is asked again from the new point
    const int64_t target = ff_.av_rescale_q(std::max<int64_t>(0, ms) + start_ms_, AVRational{1, 1000}, AV_TIME_BASE_Q);
    if (ff_.avformat_seek_file(format_, -1, INT64_MIN, target, target, 0) >= 0) return true;
    // A point before the first key frame (or a format that finds none before it): the nearest one after.
    return ff_.avformat_seek_file(format_, -1, INT64_MIN, target, INT64_MAX, 0) >= 0;
}
