/*
 * Draws one decoded picture into a 32-bit canvas using plain integer arithmetic. DrawFrame first
 * clears the canvas to black and checks that the frame's buffer is large enough for its format.
 * PictureBox then finds the centred box, and DrawFrame builds a source index for each column and
 * row of that box. For each canvas pixel it maps those indices through the rotation and converts
 * one source pixel to RGB with PixelAt. ParseAspect reads the "x;y" aspect texts the settings
 * hold.
 */
#include "frame_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

inline uint8_t Clip(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

inline uint32_t Rgb(int y, int u, int v) {
    // Fixed-point BT.601 times 256: y=16 with u=v=128 gives 0 (black), and y=235 gives
    // (65262+128)>>8 = 255 (white).
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    const uint32_t r = Clip((c + 409 * e + 128) >> 8);
    const uint32_t g = Clip((c - 100 * d - 208 * e + 128) >> 8);
    const uint32_t b = Clip((c + 516 * d + 128) >> 8);
    return r << 16 | g << 8 | b;
}

// The frame's pixel at (x, y) in RGB.
uint32_t PixelAt(const VideoFrame& frame, int x, int y) {
    const uint8_t* bytes = frame.pixels.data();
    const size_t luma_size = static_cast<size_t>(frame.stride) * frame.rows;
    switch (frame.format) {
        case PictureFormat::kNV12: {
            // NV12 puts one plane of interleaved U,V pairs after the luma: one pair for each 2x2
            // block, stride bytes per row.
            const uint8_t* uv = bytes + luma_size + static_cast<size_t>(y / 2) * frame.stride + (x / 2) * 2;
            return Rgb(bytes[static_cast<size_t>(y) * frame.stride + x], uv[0], uv[1]);
        }
        case PictureFormat::kI420: {
            // I420 has a U plane and then a V plane, each stride/2 wide and rows/2 tall, after the
            // luma.
            const size_t half = static_cast<size_t>(frame.stride / 2);
            const size_t at = static_cast<size_t>(y / 2) * half + x / 2;
            const uint8_t* u = bytes + luma_size;
            const uint8_t* v = u + half * (frame.rows / 2);
            return Rgb(bytes[static_cast<size_t>(y) * frame.stride + x], u[at], v[at]);
        }
        case PictureFormat::kYUY2: {
            const uint8_t* pair = bytes + static_cast<size_t>(y) * frame.stride + (x / 2) * 4;
            // A YUY2 pair is Y0 U Y1 V. Odd x takes Y1, and both pixels share U and V.
            return Rgb(pair[(x & 1) ? 2 : 0], pair[1], pair[3]);
        }
    }
    return 0;
}

bool FrameComplete(const VideoFrame& frame) {
    // rows may be more than height, because padding rows are counted in the plane sizes.
    if (frame.width <= 0 || frame.height <= 0 || frame.rows < frame.height || frame.stride <= 0) return false;
    const size_t luma = static_cast<size_t>(frame.stride) * frame.rows;
    switch (frame.format) {
        case PictureFormat::kNV12:
        case PictureFormat::kI420:
            // 4:2:0 needs luma plus half of it again for chroma. YUY2 needs 2 bytes per pixel in
            // one plane.
            return frame.stride >= frame.width && frame.pixels.size() >= luma + luma / 2;
        case PictureFormat::kYUY2:
            return frame.stride >= frame.width * 2 && frame.pixels.size() >= luma;
    }
    return false;
}

}  // namespace

bool ParseAspect(const char* text, int* x, int* y) {
    if (!text) return false;
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    // Both numbers must be followed exactly: ";" after the first and the text's end after the
    // second. "16;9" gives 16 and 9, while "16;9x" and "16" are refused.
    if (end == text || *end != ';') return false;
    const char* second_text = end + 1;
    const long second = std::strtol(second_text, &end, 10);
    if (end == second_text || *end != '\0' || first <= 0 || second <= 0 || first > 100000 || second > 100000)
        return false;
    *x = static_cast<int>(first);
    *y = static_cast<int>(second);
    return true;
}

Box PictureBox(int canvas_width, int canvas_height, int aspect_x, int aspect_y, int rotation, int frame_width,
               int frame_height) {
    if (aspect_x <= 0 || aspect_y <= 0) {
        aspect_x = std::max(1, frame_width);
        aspect_y = std::max(1, frame_height);
    }
    // Quarter turns swap the aspect, so a 16:9 picture turned 90 degrees fills a 9:16 box.
    if (rotation == 90 || rotation == 270) std::swap(aspect_x, aspect_y);
    Box box;
    box.width = canvas_width;
    // First fit to the width: 640x480 at 16;9 gives 640x360, with top 60.
    box.height = static_cast<int>(static_cast<int64_t>(canvas_width) * aspect_y / aspect_x);
    if (box.height > canvas_height) {
        box.height = canvas_height;
        // Too tall, so fit to the height: 800x480 at 4;3 first gives height 600, then 480 tall and
        // 640 wide, with left 80.
        box.width = static_cast<int>(static_cast<int64_t>(canvas_height) * aspect_x / aspect_y);
    }
    box.left = (canvas_width - box.width) / 2;
    box.top = (canvas_height - box.height) / 2;
    return box;
}

void DrawFrame(const VideoFrame& frame, int aspect_x, int aspect_y, int rotation, Canvas* canvas) {
    const size_t count = static_cast<size_t>(canvas->width) * canvas->height;
    // The canvas must hold width*height pixels. It is cleared before any check, so a frame that
    // fails one leaves it black.
    std::fill(canvas->pixels, canvas->pixels + count, 0u);
    if (!FrameComplete(frame)) return;
    const Box box = PictureBox(canvas->width, canvas->height, aspect_x, aspect_y, rotation, frame.width, frame.height);
    if (box.width <= 0 || box.height <= 0) return;
    const bool turned = rotation == 90 || rotation == 270;
    // Along the box's width the source moves along its x (or, turned, its y); likewise down.
    const int across_size = turned ? frame.height : frame.width;
    const int down_size = turned ? frame.width : frame.height;
    std::vector<int> across(static_cast<size_t>(box.width)), down(static_cast<size_t>(box.height));
    for (int i = 0; i < box.width; ++i)
        across[static_cast<size_t>(i)] = static_cast<int>((static_cast<int64_t>(i) * 2 + 1) * across_size / (box.width * 2));
    for (int j = 0; j < box.height; ++j)
        down[static_cast<size_t>(j)] = static_cast<int>((static_cast<int64_t>(j) * 2 + 1) * down_size / (box.height * 2));
    for (int j = 0; j < box.height; ++j) {
        uint32_t* row = canvas->pixels + static_cast<size_t>(box.top + j) * canvas->width + box.left;
        const int d = down[static_cast<size_t>(j)];
        for (int i = 0; i < box.width; ++i) {
            const int a = across[static_cast<size_t>(i)];
            int x, y;
            switch (rotation) {
                // For example, with rotation 90, box row 0 reads source column 0 from bottom to
                // top.
                case 90: x = d; y = frame.height - 1 - a; break;    // the top row shows the left column
                case 180: x = frame.width - 1 - a; y = frame.height - 1 - d; break;
                case 270: x = frame.width - 1 - d; y = a; break;
                default: x = a; y = d; break;
            }
            row[i] = PixelAt(frame, x, y);
        }
    }
}
