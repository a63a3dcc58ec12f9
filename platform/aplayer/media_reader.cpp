/*
 * Wraps the demuxer and the decoders of one media. Open builds the demuxer, then Prepare picks the
 * picture stream, every decodable audio stream as a track, and one text subtitle track, and marks
 * all other streams as discarded. NextPicture and NextSound each pull from their own decoder. They
 * feed it packets from its own queue and read from the demuxer only when that queue is empty,
 * queuing packets of the other kind on the way within a byte bound. Subtitle packets are decoded
 * as soon as they are read, and their cues wait for TakeCues. A track asked for by
 * SelectAudioTrack takes effect at the next Seek.
 */
#include "media_reader.h"

#include <algorithm>

#include "ffmpeg_library.h"
#include "media_demuxer.h"
#include "sound_decoder.h"
#include "subtitle_decoder.h"
#include "video_decoder.h"

namespace {

bool IsPictureStream(const AVStream* stream) {
    // A song's cover picture is a "video" stream of one frame: not a picture to play.
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool IsDefault(const AVStream* stream) { return (stream->disposition & AV_DISPOSITION_DEFAULT) != 0; }

}  // namespace

MediaReader::MediaReader(const Ffmpeg& ff) : ff_(ff) {}

// Null when the demuxer cannot open or Prepare finds neither pictures nor sound.
std::unique_ptr<MediaReader> MediaReader::Open(const Ffmpeg& ff, std::shared_ptr<ByteSource> source,
                                               const std::string& name) {
    std::unique_ptr<MediaReader> reader(new MediaReader(ff));
    reader->demuxer_ = MediaDemuxer::Open(ff, std::move(source), name);
    if (!reader->demuxer_ || !reader->Prepare()) return nullptr;
    return reader;
}

// Packets still queued belong to the reader and are freed here.
MediaReader::~MediaReader() {
    Clear(&pictures_);
    Clear(&sounds_);
}

// The title, else the language, else the track's 1-based place among the subtitle tracks: the
// second track with neither tag is named "2".
std::string MediaReader::TrackName(const AVStream* stream, size_t number) const {
    for (const char* key : {"title", "language"}) {
        const AVDictionaryEntry* entry = ff_.av_dict_get(stream->metadata, key, nullptr, 0);
        if (entry && entry->value && *entry->value) return entry->value;
    }
    return std::to_string(number);
}

bool MediaReader::Prepare() {
    AVFormatContext* format = demuxer_->format();
    const int64_t start = demuxer_->start_ms();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        const int index = static_cast<int>(i);
        if (IsPictureStream(stream)) {
            // The first picture stream whose decoder opens is kept; when one fails to open, the
            // next is tried.
            if (video_) continue;
            video_ = VideoDecoder::Open(ff_, stream, start);
            if (video_) video_stream_ = index;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            // Track numbers are places in sound_streams_, not stream indexes; streams without a
            // decoder never become tracks.
            if (ff_.avcodec_find_decoder(stream->codecpar->codec_id)) sound_streams_.push_back(index);
        } else if (SubtitleDecoder::IsTextTrack(stream)) {
            info_.subtitle_tracks.push_back(TrackName(stream, info_.subtitle_tracks.size() + 1));
            // The track marked as the default is shown, else the first.
            if (subtitle_ && !(IsDefault(stream) && !IsDefault(format->streams[subtitle_stream_]))) continue;
            if (auto decoder = SubtitleDecoder::Open(ff_, stream, start)) {
                subtitle_ = std::move(decoder);
                subtitle_stream_ = index;
                info_.subtitle_track = static_cast<int>(info_.subtitle_tracks.size()) - 1;
            }
        }
    }
    if (!sound_streams_.empty()) {
        // One output format for every track, so that a change of track keeps the device.
        audio_format_ = SoundDecoder::NaturalOutput(format->streams[sound_streams_.front()]);
        // When the first track cannot open, no track is kept, so track_count becomes 0.
        if (!OpenSound(0)) {
            audio_format_ = AudioFormat();
            sound_streams_.clear();
        }
    }
    info_.track_count = static_cast<int>(sound_streams_.size());
    if (!video_ && !sound_) return false;  // neither pictures nor sound
    if (video_) {
        AVStream* stream = format->streams[video_stream_];
        info_.has_video = true;
        info_.width = stream->codecpar->width;
        info_.height = stream->codecpar->height;
        AVRational sample = ff_.av_guess_sample_aspect_ratio(format, stream, nullptr);
        // A missing or invalid sample aspect counts as square pixels.
        if (sample.num <= 0 || sample.den <= 0) sample = AVRational{1, 1};
        // The display ratio is reduced with both terms at most 65536: 720x576 with a 16:15 sample
        // gives 11520:8640, which reduces to 4:3.
        if (info_.width > 0 && info_.height > 0)
            ff_.av_reduce(&info_.aspect_x, &info_.aspect_y, int64_t{info_.width} * sample.num,
                          int64_t{info_.height} * sample.den, 1 << 16);
    }
    // format->duration is in AV_TIME_BASE units; when it is unknown, duration_ms keeps its
    // default.
    if (format->duration > 0) info_.duration_ms = MsOf(ff_, format->duration, AV_TIME_BASE_Q);
    DiscardUnusedStreams();
    return true;
}

bool MediaReader::OpenSound(int track) {
    AVStream* stream = demuxer_->format()->streams[sound_streams_[static_cast<size_t>(track)]];
    auto decoder = SoundDecoder::Open(ff_, stream, demuxer_->start_ms(), audio_format_);
    if (!decoder) return false;
    decoder->SetSpeed(speed_percent_);
    sound_ = std::move(decoder);
    audio_track_ = track;
    return true;
}

// The chosen audio stream is kept only while sound is wanted. The demuxer skips packets of every
// stream set to AVDISCARD_ALL, so this must run again after a track or a wish changes.
void MediaReader::DiscardUnusedStreams() {
    AVFormatContext* format = demuxer_->format();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        const bool used = index == video_stream_ || index == subtitle_stream_ ||
                          (sound_ && sound_wanted_ && index == sound_streams_[static_cast<size_t>(audio_track_)]);
        format->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

// Only records the wish; Seek opens the track, and MediaPlayback seeks after each track request.
bool MediaReader::SelectAudioTrack(int index) {
    if (index < 0 || index >= info_.track_count) return false;
    track_wanted_ = index;
    return true;
}

// Kept so that a track opened later by OpenSound starts at the same speed.
void MediaReader::SetSpeed(int percent) {
    speed_percent_ = percent;
    if (sound_) sound_->SetSpeed(percent);
}

void MediaReader::SetSoundWanted(bool wanted) {
    if (wanted == sound_wanted_) return;
    sound_wanted_ = wanted;
    // Queued sound is dropped, since its stream is about to be discarded.
    if (!wanted) Clear(&sounds_);
    DiscardUnusedStreams();
}

// The flag stays set until cleared; MediaPlayback clears it before it seeks.
void MediaReader::Interrupt(bool on) { demuxer_->Interrupt(on); }

void MediaReader::Push(Queue* queue, AVPacket* packet) {
    queue->packets.push_back(packet);
    queue->bytes += static_cast<size_t>(packet->size);
}

AVPacket* MediaReader::Pop(Queue* queue) {
    AVPacket* packet = queue->packets.front();
    queue->packets.pop_front();
    queue->bytes -= static_cast<size_t>(packet->size);
    return packet;
}

void MediaReader::Clear(Queue* queue) {
    while (!queue->packets.empty()) {
        AVPacket* packet = Pop(queue);
        ff_.av_packet_free(&packet);
    }
}

// Queues are emptied before the track changes and the decoders are flushed, so nothing from the
// old place comes out. The end flags are reset so that Feed can send the decoders' end again.
bool MediaReader::Seek(int64_t ms) {
    Clear(&pictures_);
    Clear(&sounds_);
    if (track_wanted_ >= 0 && track_wanted_ != audio_track_) {
        OpenSound(track_wanted_);  // the track before stays when the new one cannot open
        DiscardUnusedStreams();
    }
    track_wanted_ = -1;
    if (video_) video_->Flush();
    if (sound_) sound_->Flush();
    demux_ended_ = demux_failed_ = false;
    video_flushed_ = sound_flushed_ = false;
    return demuxer_->Seek(ms);
}

MediaReader::Result MediaReader::ReadOne() {
    AVPacket* packet = ff_.av_packet_alloc();
    if (!packet) return kFailed;
    const MediaDemuxer::Read read = demuxer_->ReadPacket(packet);
    // At the demuxer's end or failure the result is kGot with demux_ended_ set, so the callers'
    // loops drain the decoders before they report the end.
    if (read != MediaDemuxer::kPacket) {
        ff_.av_packet_free(&packet);
        if (read == MediaDemuxer::kInterrupted) return kInterrupted;
        // What the decoders hold still comes out; a source that broke off is told after that.
        demux_ended_ = true;
        demux_failed_ = read == MediaDemuxer::kFailed;
        return kGot;
    }
    const int index = packet->stream_index;
    if (index == video_stream_) {
        Push(&pictures_, packet);
        return kGot;
    }
    if (sound_ && sound_wanted_ && index == sound_streams_[static_cast<size_t>(audio_track_)]) {
        Push(&sounds_, packet);
        // Sound read while only pictures are asked for (or the other way round) stays within a bound.
        while (sounds_.bytes > kQueuedBytesAtMost) {
            AVPacket* oldest = Pop(&sounds_);
            ff_.av_packet_free(&oldest);
        }
        return kGot;
    }
    if (index == subtitle_stream_) {
        SubtitleCue cue;
        // Subtitle cues are decoded at once; packets of this and any other unused stream are freed
        // below.
        if (subtitle_->Decode(packet, &cue)) cues_.push_back(std::move(cue));
    }
    ff_.av_packet_free(&packet);
    return kGot;
}

template <class Decoder>
void MediaReader::SendOldest(Decoder* decoder, Queue* queue) {
    AVPacket* packet = Pop(queue);
    decoder->Send(packet);
    ff_.av_packet_free(&packet);
}

// True when the decoder was given something: the oldest queued packet, or, only once after the
// demuxer ended, a null packet that drains it. False leaves the caller to read more or stop.
template <class Decoder>
bool MediaReader::Feed(Decoder* decoder, Queue* queue, bool* end_sent) {
    if (!queue->packets.empty()) {
        SendOldest(decoder, queue);
        return true;
    }
    if (!demux_ended_ || *end_sent) return false;
    decoder->Send(nullptr);
    *end_sent = true;
    return true;
}

// The packet is still decoded, so that later pictures that depend on it decode right; the pictures
// it yields are thrown away and counted in dropped_.
void MediaReader::DropOldestPicture() {
    SendOldest(video_.get(), &pictures_);
    std::shared_ptr<const VideoFrame> unseen;
    while (video_->Receive(&unseen) == VideoDecoder::kPicture) ++dropped_;
}

// Each round takes a ready picture, else feeds the decoder, else reads a packet. The end becomes
// kFailed when the source broke off, and kInterrupted passes straight up.
MediaReader::Result MediaReader::NextPicture(std::shared_ptr<const VideoFrame>* picture) {
    if (!video_) return kEnd;
    for (;;) {
        const VideoDecoder::Result received = video_->Receive(picture);
        if (received == VideoDecoder::kPicture) return kGot;
        if (received == VideoDecoder::kEnd) return demux_failed_ ? kFailed : kEnd;
        if (Feed(video_.get(), &pictures_, &video_flushed_)) continue;
        if (demux_ended_) return demux_failed_ ? kFailed : kEnd;
        const Result read = ReadOne();
        if (read != kGot) return read;
    }
}

MediaReader::Result MediaReader::NextSound(AudioBlock* block) {
    if (!sound_ || !sound_wanted_) return kEnd;
    for (;;) {
        const SoundDecoder::Result received = sound_->Receive(block);
        if (received == SoundDecoder::kBlock) return kGot;
        if (received == SoundDecoder::kEnd) return demux_failed_ ? kFailed : kEnd;
        // Sound of a kind the chain cannot take ends; the pictures play on.
        if (received == SoundDecoder::kFailed) return kEnd;
        if (Feed(sound_.get(), &sounds_, &sound_flushed_)) continue;
        if (demux_ended_) return demux_failed_ ? kFailed : kEnd;
        // Pictures read on the way to the sound stay within a bound: the oldest go unseen.
        while (video_ && pictures_.bytes > kQueuedBytesAtMost) DropOldestPicture();
        const Result read = ReadOne();
        if (read != kGot) return read;
    }
}

std::vector<SubtitleCue> MediaReader::TakeCues() {
    std::vector<SubtitleCue> taken;
    // The swap leaves cues_ empty for the cues read next.
    taken.swap(cues_);
    return taken;
}
