// One decoded picture as the reader hands it to the picture output.
#pragma once
#include <cstdint>
#include <vector>

enum class PictureFormat { kNV12, kI420, kYUY2 };

struct VideoFrame {
    int64_t time_ms = 0;
    PictureFormat format = PictureFormat::kNV12;
    int width = 0, height = 0;  // the part shown
    int stride = 0;             // bytes from one luma row to the next (YUY2: of the packed row)
    int rows = 0;               // luma rows in the buffer (at least height)
    std::vector<uint8_t> pixels;
};
