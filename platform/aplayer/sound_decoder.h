// The sound decoder of one audio stream and the chain after it: any layout, sample format
// and rate turned into the output's format (libswresample, through the filter graph's
// resampler), at a tempo of 0.1x to 2x with the pitch kept (atempo, chained below 0.5x).
// Blocks carry the media time they begin at, counted from the samples taken in since the
// last flush, since the tempo's output runs on the clock of what is heard.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "audio_block.h"
#include "ffmpeg_library.h"

class SoundDecoder {
public:
    enum Result { kBlock, kNeedsPacket, kEnd, kFailed };
    static constexpr int kSlowestPercent = 10, kFastestPercent = 200;

    static std::unique_ptr<SoundDecoder> Open(const Ffmpeg& ff, AVStream* stream, int64_t start_ms, AudioFormat output);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // The stream's own format: what an output for it would take (stereo at most).
    static AudioFormat NaturalOutput(const AVStream* stream);

    // Null: the stream's end, after which the chain gives what it still holds.
    void Send(const AVPacket* packet);
    Result Receive(AudioBlock* block);
    // A seek, or a new tempo: what is inside is dropped; the next samples start the count anew.
    void Flush();
    void SetSpeed(int percent);

private:
    SoundDecoder(const Ffmpeg& ff, AVStream* stream, int64_t start_ms, AudioFormat output)
        : ff_(ff), stream_(stream), start_ms_(start_ms), output_(output) {}
    // The chain for frames like this one; false when it cannot be made.
    bool BuildChain(const AVFrame* frame);
    void FreeChain();
    Result Pull(AudioBlock* block);

    const Ffmpeg& ff_;
    AVStream* const stream_;
    const int64_t start_ms_;
    const AudioFormat output_;
    int speed_percent_ = 100;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* filtered_ = nullptr;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    // What the chain was made for: another format of frame makes it anew.
    int chain_rate_ = 0, chain_format_ = -1, chain_channels_ = 0;
    int64_t origin_ms_ = -1;     // the media time of the first sample since the flush
    int64_t samples_in_ = 0;     // samples taken in since then, at the chain's rate
    int64_t samples_out_ = 0;    // samples given out, at the output's rate
    bool decoder_ended_ = false;
};
