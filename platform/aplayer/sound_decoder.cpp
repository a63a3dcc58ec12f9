#include "sound_decoder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kBytesPerSample = 2;

// atempo takes 0.5x to 100x: a slower tempo is a chain of halvings and the rest. Each
// step in ten-thousandths, written without the C library's locale.
std::vector<std::string> TempoSteps(int percent) {
    std::vector<std::string> steps;
    int64_t tempo = int64_t{percent} * 100;  // ten-thousandths
    while (tempo < 5000) {
        steps.push_back("tempo=0.5");
        tempo *= 2;
    }
    if (tempo != 10000) steps.push_back("tempo=" + std::to_string(tempo / 10000) + "." + std::to_string(10000 + tempo % 10000).substr(1));
    return steps;
}

}  // namespace

AudioFormat SoundDecoder::NaturalOutput(const AVStream* stream) {
    // Stereo and one of the two rates every sound device takes in real time: a device fed
    // another (mono at 22.05 kHz, say) may play it at its own pace instead.
    const int rate = stream->codecpar->sample_rate;
    return AudioFormat{2, rate == 44100 || rate == 48000 ? rate : 48000};
}

std::unique_ptr<SoundDecoder> SoundDecoder::Open(const Ffmpeg& ff, AVStream* stream, int64_t start_ms,
                                                 AudioFormat output) {
    std::unique_ptr<SoundDecoder> decoder(new SoundDecoder(ff, stream, start_ms, output));
    decoder->codec_ = OpenStreamDecoder(ff, stream);
    decoder->frame_ = ff.av_frame_alloc();
    decoder->filtered_ = ff.av_frame_alloc();
    if (!decoder->codec_ || !decoder->frame_ || !decoder->filtered_) return nullptr;
    return decoder;
}

SoundDecoder::~SoundDecoder() {
    FreeChain();
    if (filtered_) ff_.av_frame_free(&filtered_);
    if (frame_) ff_.av_frame_free(&frame_);
    if (codec_) ff_.avcodec_free_context(&codec_);
}

void SoundDecoder::FreeChain() {
    if (graph_) ff_.avfilter_graph_free(&graph_);
    source_ = sink_ = nullptr;
    chain_rate_ = 0;
    chain_format_ = -1;
    chain_channels_ = 0;
}

bool SoundDecoder::BuildChain(const AVFrame* frame) {
    FreeChain();
    // A layout that names no channels (only their count) is taken as the usual one of that count.
    char layout_text[128] = {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
        AVChannelLayout usual = {};
        ff_.av_channel_layout_default(&usual, std::max(1, frame->ch_layout.nb_channels));
        ff_.av_channel_layout_describe(&usual, layout_text, sizeof layout_text);
        ff_.av_channel_layout_uninit(&usual);
    } else {
        ff_.av_channel_layout_describe(&frame->ch_layout, layout_text, sizeof layout_text);
    }
    const char* format_name = ff_.av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
    if (!format_name || frame->sample_rate <= 0) return false;
    char source_args[256];
    std::snprintf(source_args, sizeof source_args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                  frame->sample_rate, frame->sample_rate, format_name, layout_text);
    char format_args[128];
    std::snprintf(format_args, sizeof format_args, "sample_fmts=s16:sample_rates=%d:channel_layouts=%s", output_.rate,
                  output_.channels == 1 ? "mono" : "stereo");

    // abuffer, then the tempo's steps, then the output's format, into abuffersink.
    graph_ = ff_.avfilter_graph_alloc();
    bool built = graph_ && ff_.avfilter_graph_create_filter(&source_, ff_.avfilter_get_by_name("abuffer"), "in",
                                                            source_args, nullptr, graph_) >= 0;
    AVFilterContext* last = source_;
    auto append = [&](const char* filter, const char* name, const char* args) {
        AVFilterContext* next = nullptr;
        built = built && ff_.avfilter_graph_create_filter(&next, ff_.avfilter_get_by_name(filter), name, args, nullptr,
                                                          graph_) >= 0 &&
                ff_.avfilter_link(last, 0, next, 0) >= 0;
        if (built) last = next;
    };
    int step_number = 0;
    for (const std::string& step : TempoSteps(speed_percent_))
        append("atempo", ("tempo" + std::to_string(step_number++)).c_str(), step.c_str());
    append("aformat", "format", format_args);
    append("abuffersink", "out", nullptr);
    sink_ = last;
    built = built && ff_.avfilter_graph_config(graph_, nullptr) >= 0;
    if (!built) {
        FreeChain();
        return false;
    }
    chain_rate_ = frame->sample_rate;
    chain_format_ = frame->format;
    chain_channels_ = frame->ch_layout.nb_channels;
    return true;
}

void SoundDecoder::Send(const AVPacket* packet) {
    // A damaged packet is skipped: the sound goes on with the next.
    ff_.avcodec_send_packet(codec_, packet);
}

SoundDecoder::Result SoundDecoder::Pull(AudioBlock* block) {
    const int result = ff_.av_buffersink_get_frame(sink_, filtered_);
    if (result == AVERROR_EOF) return kEnd;
    if (result < 0) return kNeedsPacket;
    const size_t size = static_cast<size_t>(filtered_->nb_samples) * output_.channels * kBytesPerSample;
    block->pcm.assign(filtered_->data[0], filtered_->data[0] + size);
    block->speed_percent = speed_percent_;
    block->time_ms = origin_ms_ + samples_out_ * 1000 * speed_percent_ / 100 / output_.rate;
    samples_out_ += filtered_->nb_samples;
    ff_.av_frame_unref(filtered_);
    return kBlock;
}

SoundDecoder::Result SoundDecoder::Receive(AudioBlock* block) {
    for (;;) {
        if (graph_) {
            const Result pulled = Pull(block);
            if (pulled != kNeedsPacket) return pulled;
        }
        if (decoder_ended_) return kEnd;
        const int result = ff_.avcodec_receive_frame(codec_, frame_);
        if (result == AVERROR(EAGAIN)) return kNeedsPacket;
        if (result == AVERROR_EOF) {
            decoder_ended_ = true;
            if (!graph_) return kEnd;
            // The chain gives out what it still holds; one that cannot take the end has given
            // all it will.
            if (ff_.av_buffersrc_add_frame_flags(source_, nullptr, 0) < 0) return kEnd;
            continue;
        }
        if (result < 0) continue;  // a frame that did not decode
        const bool same = graph_ && frame_->sample_rate == chain_rate_ && frame_->format == chain_format_ &&
                          frame_->ch_layout.nb_channels == chain_channels_;
        if (!same && !BuildChain(frame_)) {
            ff_.av_frame_unref(frame_);
            return kFailed;
        }
        if (origin_ms_ < 0) origin_ms_ = std::max<int64_t>(0, FrameTimeMs(ff_, frame_, stream_, start_ms_));
        frame_->pts = samples_in_;
        samples_in_ += frame_->nb_samples;
        if (ff_.av_buffersrc_add_frame_flags(source_, frame_, 0) < 0) ff_.av_frame_unref(frame_);
    }
}

void SoundDecoder::Flush() {
    ff_.avcodec_flush_buffers(codec_);
    FreeChain();  // made anew for the next frame, so nothing of before the flush comes out
    origin_ms_ = -1;
    samples_in_ = samples_out_ = 0;
    decoder_ended_ = false;
}

void SoundDecoder::SetSpeed(int percent) {
    percent = std::clamp(percent, kSlowestPercent, kFastestPercent);
    if (percent == speed_percent_) return;
    speed_percent_ = percent;
    Flush();
}
