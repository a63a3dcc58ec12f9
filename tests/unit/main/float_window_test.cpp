/*
 * Checks two parts of the floating window. FloatFillTop maps a progress percent to the top row of
 * the fill. The back picture is drawn by LayeredPngWindow into a DrawnPixels capture. The picture
 * test shows it on a throwaway popup and closes the layered window's scope before destroying the
 * popup. It then checks alpha and colour at sampled pixels along each side and at the corners.
 */
#include "float_window.h"

#include <gtest/gtest.h>

#include "float_back_picture.h"
#include "layered_png_window.h"

namespace {

TEST(FloatFillTop, RisesWithTheProgress) {
    const struct {
        int percent, top;
    } cases[] = {{0, 55}, {1, 54}, {50, 27}, {99, 0}, {100, 0}};
    for (const auto& c : cases) EXPECT_EQ(FloatFillTop(c.percent), c.top) << c.percent;
}

// The alpha is the top byte of each 32-bit pixel; the low 24 bits hold the colour, which the
// shadow checks mask separately.
int Alpha(const DrawnPixels& drawn, int x, int y) { return static_cast<int>(drawn.At(x, y) >> 24); }

TEST(FloatBackPicture, WhiteSquareInASoftShadow) {
    HWND window = CreateWindowExA(0, "STATIC", "back", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    DrawnPixels drawn;
    {
        LayeredPngWindow layered;
        ASSERT_TRUE(layered.Show(window, FloatBackPicture(), 0, &drawn));
    }
    DestroyWindow(window);
    ASSERT_EQ(drawn.width, 60);
    ASSERT_EQ(drawn.height, 60);
    // Across the middle of each side: 16 at the edge, rising to 51 beside the square.
    for (int i = 0; i < 3; ++i) {
        const int expected[] = {16, 33, 51};
        EXPECT_NEAR(Alpha(drawn, i, 30), expected[i], 2) << i;
        EXPECT_NEAR(Alpha(drawn, 59 - i, 30), expected[i], 2) << i;
        EXPECT_NEAR(Alpha(drawn, 30, i), expected[i], 2) << i;
        EXPECT_NEAR(Alpha(drawn, 30, 59 - i), expected[i], 2) << i;
        EXPECT_EQ(drawn.At(i, 30) & 0xFFFFFF, 0u) << "the shadow is black";
    }
    // The square, set in by 3 pixels, is opaque white; its corners are rounded.
    for (int at : {3, 30, 56}) {
        EXPECT_EQ(drawn.At(at, 30), 0xFFFFFFFFu) << at;
        EXPECT_EQ(drawn.At(30, at), 0xFFFFFFFFu) << at;
    }
    EXPECT_LT(Alpha(drawn, 3, 3), 255);
    EXPECT_LT(Alpha(drawn, 0, 0), 16);
}

}  // namespace
