/*
 * Turns the packets of an embedded text subtitle stream into cues whose text is plain and whose
 * times are milliseconds counted from start_ms_. Open makes the codec context. Decode runs a
 * packet through avcodec_decode_subtitle2, joins the text of its ASS rects through AssEventText,
 * and places the cue by the packet's pts.
 */
#include "subtitle_decoder.h"

namespace {

// A cue whose packet names no length stays up this long.
constexpr int64_t kUntimedCueMs = 5000;

}  // namespace

bool SubtitleDecoder::IsTextTrack(const AVStream* stream) {
    switch (stream->codecpar->codec_id) {
        case AV_CODEC_ID_SUBRIP:
        case AV_CODEC_ID_SRT:
        case AV_CODEC_ID_ASS:
        case AV_CODEC_ID_SSA:
        case AV_CODEC_ID_MOV_TEXT:
        case AV_CODEC_ID_WEBVTT:
        case AV_CODEC_ID_TEXT:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<SubtitleDecoder> SubtitleDecoder::Open(const Ffmpeg& ff, AVStream* stream, int64_t start_ms) {
    std::unique_ptr<SubtitleDecoder> decoder(new SubtitleDecoder(ff, stream, start_ms));
    decoder->codec_ = OpenStreamDecoder(ff, stream);
    if (!decoder->codec_) return nullptr;
    return decoder;
}

SubtitleDecoder::~SubtitleDecoder() {
    if (codec_) ff_.avcodec_free_context(&codec_);
}

bool SubtitleDecoder::Decode(AVPacket* packet, SubtitleCue* cue) {
    // A packet with no pts cannot be placed, so it is dropped before decoding.
    if (packet->pts == AV_NOPTS_VALUE) return false;
    AVSubtitle subtitle = {};
    int got = 0;
    if (ff_.avcodec_decode_subtitle2(codec_, &subtitle, &got, packet) < 0 || !got) return false;
    // The decoders hand every text over as an ASS event, whatever the track's own format.
    std::string text;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect* rect = subtitle.rects[i];
        // Rects of other types, such as bitmaps, are skipped; the texts of several rects are
        // joined with line breaks.
        if (rect->type != SUBTITLE_ASS || !rect->ass) continue;
        const std::string line = AssEventText(rect->ass);
        if (line.empty()) continue;
        if (!text.empty()) text += "\n";
        text += line;
    }
    // A packet at 65000 ms with start_ms_ of 5000 gives 60000.
    const int64_t at = MsOf(ff_, packet->pts, stream_->time_base) - start_ms_;
    // The packet's duration is used first, then the decoder's end display time, else 5000 ms.
    const int64_t length = packet->duration > 0 ? MsOf(ff_, packet->duration, stream_->time_base)
                           : subtitle.end_display_time > 0 ? subtitle.end_display_time
                                                           : kUntimedCueMs;
    const int64_t delay = subtitle.start_display_time;
    // Freed before the empty check, so both paths below release it.
    ff_.avsubtitle_free(&subtitle);
    if (text.empty()) return false;
    cue->start_ms = at + delay;
    // The start delay shifts only the start: at 60000, delay 200 and length 3000 give 60200 to
    // 63000.
    cue->end_ms = at + length;
    cue->text = text;
    return true;
}
