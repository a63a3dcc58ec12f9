/*
 * Parses an aspect setting, computes the centred box of that aspect inside the canvas, and copies
 * an already scaled upright picture into that box, turned clockwise. PictureBox uses the frame's
 * own size when no aspect is set, and swaps the aspect for a quarter turn. UprightSize gives the
 * size the picture must be scaled to before turning, and PlaceTurned reads the picture at exactly
 * that size.
 */
#include "picture_box.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool ParseAspect(const char* text, int* x, int* y) {
    if (!text) return false;
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    // The first number must be followed directly by ';': "16;9" passes, but "16:9" or "16" alone
    // fails.
    if (end == text || *end != ';') return false;
    const char* second_text = end + 1;
    const long second = std::strtol(second_text, &end, 10);
    // Text after the second number fails, as do zero, negative or over-100000 parts; that bound
    // keeps the casts to int in range.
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
    // A quarter turn shows the picture on its side, so the box takes the swapped aspect: 16:9
    // turned by 90 gives a 9:16 box.
    if (rotation == 90 || rotation == 270) std::swap(aspect_x, aspect_y);
    Box box;
    box.width = canvas_width;
    // The box is fitted by width first. On a 1000x800 canvas, 16:9 gives height 562, which fits,
    // so the box is 1000x562 at top 119; at 9:16 the height 1777 overflows, so it becomes 800 by
    // 450.
    box.height = static_cast<int>(static_cast<int64_t>(canvas_width) * aspect_y / aspect_x);
    if (box.height > canvas_height) {
        box.height = canvas_height;
        box.width = static_cast<int>(static_cast<int64_t>(canvas_height) * aspect_x / aspect_y);
    }
    box.left = (canvas_width - box.width) / 2;
    box.top = (canvas_height - box.height) / 2;
    return box;
}

void UprightSize(const Box& box, int rotation, int* width, int* height) {
    const bool turned = rotation == 90 || rotation == 270;
    *width = turned ? box.height : box.width;
    *height = turned ? box.width : box.height;
}

void PlaceTurned(const uint32_t* upright, const Box& box, int rotation, Canvas* canvas) {
    int width = 0, height = 0;
    UprightSize(box, rotation, &width, &height);
    for (int j = 0; j < box.height; ++j) {
        // The canvas width serves as the row pitch, so the box must lie wholly inside the canvas.
        uint32_t* row = canvas->pixels + static_cast<size_t>(box.top + j) * canvas->width + box.left;
        for (int i = 0; i < box.width; ++i) {
            int x, y;  // the upright pixel shown at (i, j) of the box
            switch (rotation) {
                case 90: x = j; y = height - 1 - i; break;    // the top row shows the left column
                case 180: x = width - 1 - i; y = height - 1 - j; break;
                // 270 is the reverse of 90: the top row of the box shows the right column, read
                // top down.
                case 270: x = width - 1 - j; y = i; break;
                default: x = i; y = j; break;
            }
            // The width and height here are the upright picture's, so upright must hold exactly
            // width*height pixels with no row padding.
            row[i] = upright[static_cast<size_t>(y) * width + x];
        }
    }
}
