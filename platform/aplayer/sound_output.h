// The sound's output: 16-bit PCM through waveOut at the engine's volume (the samples are
// scaled, so the device's own volume is left alone). Blocks are queued with the media time
// they start at and the tempo they were made at, and the device's place tells the media
// time that has been heard. Without a device Open fails and the caller plays by the system
// clock, silently. A played buffer is kept for the next block rather than freed.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "audio_block.h"

class SoundOutput {
public:
    ~SoundOutput();
    bool Open(const AudioFormat& format);
    void Close();
    bool is_open() const { return device_ != nullptr; }

    // Queues a block at a volume of 0 to 100. Finished buffers are recycled first.
    void Write(const AudioBlock& block, int volume);
    // What is queued and not yet heard, in milliseconds.
    int64_t QueuedMs();
    // The media time heard last; -1 when nothing queued since the last reset has played.
    int64_t HeardMs();
    void Pause();
    void Resume();
    // Drops everything queued (a seek, a stop).
    void Reset();

private:
    struct Buffer {
        WAVEHDR header = {};
        std::vector<char> bytes;
    };
    struct Mark {
        uint64_t byte;       // where the block starts in what was written since the reset
        int64_t time_ms;
        int speed_percent;
    };
    void Recycle();
    uint64_t PlayedBytes();

    std::mutex mutex_;
    HWAVEOUT device_ = nullptr;
    AudioFormat format_;
    int bytes_per_second_ = 0;
    std::deque<Buffer*> queued_;
    std::vector<Buffer*> spare_;
    std::deque<Mark> marks_;
    uint64_t written_ = 0;
    bool paused_ = false;
};
