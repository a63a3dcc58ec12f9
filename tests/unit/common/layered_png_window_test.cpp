/*
 * Checks that LayeredPngWindow::Show rejects bytes that are not a readable PNG and leaves the
 * window as it was, and that a real PNG makes the window layered, centres it on the screen at the
 * picture's size and draws premultiplied pixels. Each picture is built in memory by TestPicture,
 * turned into PNG bytes by GDI+'s own encoder in EncodePng, and shown on a small visible popup
 * from MakeWindow. EncodePng's GDI+ calls run only while a fixture's LayeredPngWindow exists.
 */
#include "layered_png_window.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "wait_pumping.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Holds width*height words as 0xAARRGGBB; EncodePng hands this buffer straight to GDI+ as a 32bpp
// ARGB bitmap with a stride of width*4.
struct Picture {
    int width, height;
    std::vector<uint32_t> argb;  // straight alpha, rows from the top
};

// A picture whose alpha differs from pixel to pixel, from fully clear to fully opaque.
Picture TestPicture(int width, int height) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The last column is always opaque; elsewhere alpha steps by 37 per column and 11 per
            // row modulo 256, e.g. x=2, y=3 gives 74+33=107, and x=0, y=0 is fully clear.
            const uint32_t alpha = x == width - 1 ? 255 : (x * 37 + y * 11) % 256;
            const uint32_t red = x * 6 & 0xFF, green = y * 8 & 0xFF, blue = 0x90;
            picture.argb.push_back(alpha << 24 | red << 16 | green << 8 | blue);
        }
    }
    return picture;
}

CLSID PngEncoder() {
    UINT count = 0, size = 0;
    // The first call only sizes the buffer that the second call fills with the codec table and the
    // strings it points into.
    GdipGetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    GdipGetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (std::wcscmp(codecs[i].MimeType, L"image/png") == 0) return codecs[i].Clsid;
    return CLSID{};
}

// The picture as PNG bytes, written by the platform's own encoder.
Bytes EncodePng(Picture picture) {
    Bytes png;
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(picture.width, picture.height, picture.width * 4, PixelFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(picture.argb.data()), &bitmap) != Ok)
        return png;
    IStream* stream = nullptr;
    // With TRUE the stream frees its global block on Release, so the bytes are copied out before
    // the stream is released below.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    const CLSID encoder = PngEncoder();
    if (GdipSaveImageToStream(bitmap, stream, &encoder, nullptr) == Ok) {
        HGLOBAL block = nullptr;
        GetHGlobalFromStream(stream, &block);
        STATSTG info = {};
        // The stream's reported size bounds the copy, since the global block may be larger than
        // what the encoder wrote.
        stream->Stat(&info, STATFLAG_NONAME);
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
        png.assign(bytes, bytes + info.cbSize.QuadPart);
        GlobalUnlock(block);
    }
    stream->Release();
    GdipDisposeImage(bitmap);
    return png;
}

HWND MakeWindow() {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 20, 100, 50, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Lets the creation messages run, so the window is placed before tests read its rectangle.
    ProcessPendingMessages();
    return window;
}

RECT PlaceOf(HWND window) {
    RECT place = {};
    GetWindowRect(window, &place);
    return place;
}

class LayeredPng : public ::testing::Test {
protected:
    LayeredPngWindow layered;  // holds the GDI+ start-up the encoder needs too
};

// Every case must make Show return false and leave both the window rectangle and the extended
// style, including the layered bit, unchanged.
TEST_F(LayeredPng, BytesThatAreNoPictureLeaveTheWindowAlone) {
    const Bytes png = EncodePng(TestPicture(4, 4));
    ASSERT_GT(png.size(), 8u);
    Bytes corrupt(png.begin(), png.begin() + 8);
    corrupt.resize(64, 0x5A);  // the signature, then nothing a decoder can read
    Bytes wrong_letter = png;
    // Every PNG signature has an upper-case P as its second byte, so this breaks only the
    // signature.
    wrong_letter[1] = 'p';
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"seven signature bytes", Bytes(png.begin(), png.begin() + 7)},
        {"a GIF", BytesOf("GIF89a\x01\x00\x01\x00\x00\x00\x00")},
        {"one signature byte changed", wrong_letter},
        {"signature before garbage", corrupt},
    };
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const RECT before = PlaceOf(window);
    const LONG_PTR ex_style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    for (const auto& c : cases) {
        EXPECT_FALSE(layered.Show(window, c.bytes)) << c.name;
        const RECT after = PlaceOf(window);
        EXPECT_TRUE(EqualRect(&after, &before)) << c.name;
        EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE), ex_style) << c.name;
    }
    DestroyWindow(window);
}

TEST_F(LayeredPng, APictureAppearsCentredWithItsOwnAlpha) {
    const Picture picture = TestPicture(41, 30);
    const Bytes png = EncodePng(picture);
    ASSERT_FALSE(png.empty());
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    DrawnPixels drawn;
    ASSERT_TRUE(layered.Show(window, png, 255, &drawn));

    EXPECT_TRUE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const RECT place = PlaceOf(window);
    // Half the odd width is 20.5, so the left edge is the screen centre minus 20.5, truncated: for
    // a width of 1920, 960 - 20.5 = 939.5 gives 939.
    EXPECT_EQ(place.left, static_cast<int>(sw / 2.0 - 20.5));
    EXPECT_EQ(place.top, sh / 2 - 15);
    EXPECT_EQ(place.right - place.left, 41);
    EXPECT_EQ(place.bottom - place.top, 30);

    ASSERT_EQ(drawn.width, 41);
    ASSERT_EQ(drawn.height, 30);
    int wrong = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 41; ++x) {
            const uint32_t want = picture.argb[y * 41 + x], got = drawn.At(x, y);
            const int alpha = static_cast<int>(want >> 24);
            bool same = static_cast<int>(got >> 24) == alpha;
            for (int shift = 0; shift <= 16; shift += 8) {
                // For alpha 107 and blue 0x90 (144), 144*107/255 is about 60.4, so a drawn 60 or
                // 61 passes.
                const double premultiplied = (want >> shift & 0xFF) * alpha / 255.0;
                same = same && std::abs(static_cast<int>(got >> shift & 0xFF) - premultiplied) <= 1.0;
            }
            if (!same) {
                ++wrong;
                ADD_FAILURE() << std::hex << "at " << std::dec << x << "," << y << std::hex << ": " << got
                              << " for " << want;
            }
            // Stops after six mismatches so a wholly wrong picture does not flood the log.
            if (wrong > 5) return;
        }
    }
    DestroyWindow(window);
}

}  // namespace
