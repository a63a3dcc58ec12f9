// A decoded picture drawn into a 32-bit canvas: converted from NV12, I420 or YUY2 (BT.601,
// studio range) to RGB, scaled to the largest box of the chosen aspect that fits, centred
// on black, and rotated clockwise by 0, 90, 180 or 270 degrees. Nearest-neighbour: each
// canvas pixel reads one source pixel, so only the pixels shown are converted. Portable.
#pragma once
#include <cstdint>

#include "video_frame.h"

struct Canvas {
    uint32_t* pixels = nullptr;  // top-down rows of 0x00RRGGBB
    int width = 0, height = 0;
};

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// The picture's place: aspect_x:aspect_y of the picture (before rotation); 0 for either
// takes the frame's own width and height.
Box PictureBox(int canvas_width, int canvas_height, int aspect_x, int aspect_y, int rotation, int frame_width,
               int frame_height);

void DrawFrame(const VideoFrame& frame, int aspect_x, int aspect_y, int rotation, Canvas* canvas);

// "4;3", "16;9", "900;460": two positive numbers joined by ";". False for anything else.
bool ParseAspect(const char* text, int* x, int* y);
