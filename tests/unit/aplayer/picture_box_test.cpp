/*
 * Checks the picture-box helpers against fixed cases. PictureBox fits a wanted aspect into a
 * window and centres it, using the picture's own size when the aspect is 0:0 and the turned aspect
 * for a 90 rotation. UprightSize and PlaceTurned map a turned box back to the picture's size and
 * copy pixels clockwise into a canvas. ParseAspect reads an "x;y" pair. Each loop prints its case
 * on failure, so one bad case does not hide the others.
 */
#include "picture_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 3x2 upright picture whose pixels count up along its rows.
const std::vector<uint32_t> kUpright = {1, 2, 3, 4, 5, 6};

// First case traced: the window is wider than 4:3 for its height, so the height stays 410 and the
// width is 410*4/3 = 546.67, cut to 546, with left (900-546)/2 = 177. At 90 the aspect is 3:4,
// giving a width of 307 and a left of 296.5, cut to 296.
TEST(PictureBox, FitsTheAspectOnBlackAndTurnsItWithTheRotation) {
    struct Case {
        int width, height, aspect_x, aspect_y, rotation;
        Box box;
    } cases[] = {
        {900, 410, 4, 3, 0, {177, 0, 546, 410}},
        {900, 410, 16, 9, 0, {86, 0, 728, 410}},
        {900, 410, 900, 410, 0, {0, 0, 900, 410}},   // "full"
        {900, 410, 4, 3, 90, {296, 0, 307, 410}},    // 3:4 once turned
        {900, 410, 0, 0, 0, {177, 0, 546, 410}},     // the picture's own 320x240
        {400, 900, 16, 9, 180, {0, 337, 400, 225}},
    };
    for (const Case& c : cases) {
        const Box box = PictureBox(c.width, c.height, c.aspect_x, c.aspect_y, c.rotation, 320, 240);
        EXPECT_EQ((std::vector<int>{box.left, box.top, box.width, box.height}),
                  (std::vector<int>{c.box.left, c.box.top, c.box.width, c.box.height}))
            << c.width << "x" << c.height << " " << c.aspect_x << ":" << c.aspect_y << " " << c.rotation;
    }
}

TEST(PlaceTurned, TurnsThePictureClockwiseIntoItsBox) {
    struct Case {
        int rotation;
        Box box;
        std::vector<uint32_t> canvas;  // 4x4, 0 outside the box
    } cases[] = {
        {0, {1, 1, 3, 2}, {0, 0, 0, 0, /**/ 0, 1, 2, 3, /**/ 0, 4, 5, 6, /**/ 0, 0, 0, 0}},
        {180, {1, 1, 3, 2}, {0, 0, 0, 0, /**/ 0, 6, 5, 4, /**/ 0, 3, 2, 1, /**/ 0, 0, 0, 0}},
        // A quarter clockwise: the top row shows the left column, read upwards.
        {90, {1, 0, 2, 3}, {0, 4, 1, 0, /**/ 0, 5, 2, 0, /**/ 0, 6, 3, 0, /**/ 0, 0, 0, 0}},
        {270, {1, 0, 2, 3}, {0, 3, 6, 0, /**/ 0, 2, 5, 0, /**/ 0, 1, 4, 0, /**/ 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        UprightSize(c.box, c.rotation, &width, &height);
        // UprightSize undoes the turn: a 3x2 box at 0 or 180 and a 2x3 box at 90 or 270 both give
        // 3 wide and 2 high, packed here as 32.
        EXPECT_EQ(width * 10 + height, 32) << c.rotation;
        std::vector<uint32_t> pixels(16, 0u);
        Canvas canvas{pixels.data(), 4, 4};
        PlaceTurned(kUpright.data(), c.box, c.rotation, &canvas);
        EXPECT_EQ(pixels, c.canvas) << c.rotation;
    }
}

TEST(ParseAspect, TakesTwoPositiveNumbers) {
    int x = 0, y = 0;
    EXPECT_TRUE(ParseAspect("16;9", &x, &y));
    EXPECT_EQ(x * 100 + y, 1609);
    // Rejected inputs are empty input, a missing side, zero, a third field, letters and a negative
    // side.
    for (const char* bad : {"", "16", "16;", ";9", "0;9", "16;9;1", "a;b", "-4;3"}) EXPECT_FALSE(ParseAspect(bad, &x, &y)) << bad;
}

}  // namespace
