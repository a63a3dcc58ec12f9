// Sound as the sound output takes it: 16-bit interleaved PCM of a format, in blocks that
// carry the media time they begin at and how fast the media goes while they play.
#pragma once
#include <cstdint>
#include <vector>

struct AudioFormat {
    int channels = 0;
    int rate = 0;  // samples a second
};

struct AudioBlock {
    int64_t time_ms = 0;        // the media time of its first sample
    int speed_percent = 100;    // media ms per 100 ms heard (the tempo it was made at)
    std::vector<uint8_t> pcm;
};
