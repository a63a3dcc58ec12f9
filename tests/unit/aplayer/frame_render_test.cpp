/*
 * Tests the frame drawing routines on tiny pictures. DrawFrame must turn NV12, I420 and YUY2 into
 * the same 0xRRGGBB greys on a Canvas, and it must rotate clockwise by 90 and 270. When the pixel
 * buffer is too short it must fill the canvas with black. PictureBox is checked against worked
 * boxes for aspect, rotation and the picture's own 320x240, and ParseAspect against good and bad
 * texts.
 */
#include "frame_render.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 4x2 NV12 picture whose luma rises along x, with neutral colour: left dark, right light.
VideoFrame Picture(PictureFormat format) {
    VideoFrame frame;
    frame.format = format;
    frame.width = 4;
    frame.height = 2;
    frame.rows = 2;
    // Luma runs from 16 to 235 with chroma at 128. The expected greys equal (Y - 16) * 255 / 219
    // rounded, so 80 gives 74.5, hence 75, and 160 gives 167.7, hence 168.
    const uint8_t luma[2][4] = {{16, 80, 160, 235}, {16, 80, 160, 235}};
    if (format == PictureFormat::kYUY2) {
        // YUY2 packs two pixels in four bytes, Y0 U Y1 V, so a 4-pixel row takes 8.
        frame.stride = 8;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; x += 2)
                for (uint8_t v : {luma[y][x], uint8_t{128}, luma[y][x + 1], uint8_t{128}}) frame.pixels.push_back(v);
        return frame;
    }
    frame.stride = 4;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) frame.pixels.push_back(luma[y][x]);
    frame.pixels.resize(frame.pixels.size() + 4, 128);  // one chroma row (NV12) or U and V (I420)
    return frame;
}

uint32_t Grey(int level) { return static_cast<uint32_t>(level) << 16 | static_cast<uint32_t>(level) << 8 | level; }

class FrameRender : public testing::TestWithParam<PictureFormat> {};

TEST_P(FrameRender, ConvertsEachFormatToTheSameGreys) {
    std::vector<uint32_t> pixels(4 * 2);
    Canvas canvas{pixels.data(), 4, 2};
    DrawFrame(Picture(GetParam()), 0, 0, 0, &canvas);
    EXPECT_EQ(pixels[0], Grey(0));
    EXPECT_EQ(pixels[1], Grey(75));
    EXPECT_EQ(pixels[2], Grey(168));
    EXPECT_EQ(pixels[3], Grey(255));
    // pixels[7] is the last pixel of the second row.
    EXPECT_EQ(pixels[7], Grey(255));
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameRender,
                         testing::Values(PictureFormat::kNV12, PictureFormat::kI420, PictureFormat::kYUY2));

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
        // Each box fills one side and centres the other, truncating. At 4:3, a height of 410 gives
        // a width of 546, and (900 - 546) / 2 = 177 from the left. At 90 degrees the aspect is
        // 3:4, so the box is 307 wide and starts 296 in.
        const Box box = PictureBox(c.width, c.height, c.aspect_x, c.aspect_y, c.rotation, 320, 240);
        EXPECT_EQ((std::vector<int>{box.left, box.top, box.width, box.height}),
                  (std::vector<int>{c.box.left, c.box.top, c.box.width, c.box.height}))
            << c.width << "x" << c.height << " " << c.aspect_x << ":" << c.aspect_y << " " << c.rotation;
    }
}

TEST(DrawFrame, RotatesClockwise) {
    // Turned a quarter clockwise, the picture's left column (dark) is the top row.
    std::vector<uint32_t> pixels(2 * 4);
    // A 2x4 canvas: pixel n is row n / 2, column n % 2, so pixels[6] is the bottom-left.
    Canvas canvas{pixels.data(), 2, 4};
    DrawFrame(Picture(PictureFormat::kNV12), 0, 0, 90, &canvas);
    EXPECT_EQ(pixels[0], Grey(0));
    EXPECT_EQ(pixels[1], Grey(0));
    EXPECT_EQ(pixels[6], Grey(255));
    DrawFrame(Picture(PictureFormat::kNV12), 0, 0, 270, &canvas);
    EXPECT_EQ(pixels[0], Grey(255));
    EXPECT_EQ(pixels[6], Grey(0));
}

TEST(DrawFrame, AShortBufferDrawsBlack) {
    VideoFrame frame = Picture(PictureFormat::kNV12);
    // Six bytes of the twelve the NV12 picture needs; every pixel, filled with 7 before, must end
    // as 0.
    frame.pixels.resize(6);
    std::vector<uint32_t> pixels(4 * 2, 7u);
    Canvas canvas{pixels.data(), 4, 2};
    DrawFrame(frame, 0, 0, 0, &canvas);
    EXPECT_EQ(pixels, std::vector<uint32_t>(8, 0u));
}

TEST(ParseAspect, TakesTwoPositiveNumbers) {
    int x = 0, y = 0;
    EXPECT_TRUE(ParseAspect("16;9", &x, &y));
    // Checks both outputs at once: 16 * 100 + 9.
    EXPECT_EQ(x * 100 + y, 1609);
    for (const char* bad : {"", "16", "16;", ";9", "0;9", "16;9;1", "a;b", "-4;3"}) EXPECT_FALSE(ParseAspect(bad, &x, &y)) << bad;
}

}  // namespace
