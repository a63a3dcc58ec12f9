// Where a picture goes in the video window: the largest box of the chosen aspect that fits,
// centred on black, and the picture turned clockwise by 0, 90, 180 or 270 degrees into it.
// Portable.
#pragma once
#include <cstdint>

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

// The size the picture is scaled to before it is turned into the box: the box's own, or
// its width and height swapped for a quarter turn.
void UprightSize(const Box& box, int rotation, int* width, int* height);

// Copies an upright picture of UprightSize into the box, turned clockwise by rotation.
void PlaceTurned(const uint32_t* upright, const Box& box, int rotation, Canvas* canvas);

// "4;3", "16;9", "900;460": two positive numbers joined by ";". False for anything else.
bool ParseAspect(const char* text, int* x, int* y);
