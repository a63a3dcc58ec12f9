#include "picture_scaler.h"

#include <cstring>

#include "ffmpeg_library.h"

namespace {

// libswscale writes a row of BGRA in steps of 8 pixels, on past the picture's width as far as
// the row's pitch allows: in the canvas, a stripe beside a picture whose width is no multiple
// of that. Twice that step, for any of its paths that may take a longer one.
constexpr int kRowStep = 16;

// The coefficients of a picture's colour space; one that does not say is taken by its size,
// as HD pictures are made in BT.709 and smaller ones in BT.601.
int SwsColourSpace(const AVFrame* frame) {
    switch (frame->colorspace) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_FCC: return SWS_CS_FCC;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
        default: return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

}  // namespace

PictureScaler::~PictureScaler() { Free(); }

void PictureScaler::Free() {
    if (context_ && ff_) ff_->sws_freeContext(context_);
    context_ = nullptr;
}

bool PictureScaler::Draw(const VideoFrame& frame, const Box& box, int rotation, Canvas* canvas) {
    const AVFrame* picture = frame.picture;
    if (!picture || picture->width <= 0 || picture->height <= 0 || box.width <= 0 || box.height <= 0) return false;
    if (ff_ != &frame.ff) {
        Free();
        ff_ = &frame.ff;
    }
    // At an odd width libswscale interpolates the colours of every pixel on its own, which is
    // three times slower (1080p into 817 columns: 11 ms a picture against 3.4 ms into 818):
    // the picture is drawn one column narrower instead, beside a column of black.
    Box place = box;
    int width = 0, height = 0;
    UprightSize(box, rotation, &width, &height);
    if (width % 2 == 1 && width > 1) {
        --width;
        --(rotation == 90 || rotation == 270 ? place.height : place.width);
    }
    SwsContext* context = ff_->sws_getCachedContext(context_, picture->width, picture->height,
                                                    static_cast<AVPixelFormat>(picture->format), width, height,
                                                    AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context) {
        context_ = nullptr;  // the cached context was freed by the call
        return false;
    }
    const int colour_space = SwsColourSpace(picture);
    const int full_range = picture->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (context != context_ || colour_space != colour_space_ || full_range != full_range_) {
        // Pictures that are not YUV refuse this, and keep their colours as they are.
        ff_->sws_setColorspaceDetails(context, ff_->sws_getCoefficients(colour_space), full_range,
                                      ff_->sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        colour_space_ = colour_space;
        full_range_ = full_range;
    }
    context_ = context;
    // Upright and a whole number of steps wide, the picture is scaled straight into the
    // canvas; else into a buffer whose rows have room for the last step, then placed.
    const bool straight = rotation == 0 && width % kRowStep == 0;
    const int pitch = straight ? canvas->width : (width + kRowStep - 1) / kRowStep * kRowStep;
    uint32_t* target = canvas->pixels + static_cast<size_t>(place.top) * canvas->width + place.left;
    if (!straight) {
        upright_.resize(static_cast<size_t>(pitch) * height);
        target = upright_.data();
    }
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(target), nullptr, nullptr, nullptr};
    int pitches[4] = {pitch * 4, 0, 0, 0};
    if (ff_->sws_scale(context, picture->data, picture->linesize, 0, picture->height, planes, pitches) <= 0) return false;
    if (straight) return true;
    if (rotation == 0) {
        for (int row = 0; row < height; ++row)
            std::memcpy(canvas->pixels + static_cast<size_t>(place.top + row) * canvas->width + place.left,
                        upright_.data() + static_cast<size_t>(row) * pitch, static_cast<size_t>(width) * 4);
        return true;
    }
    // The rows closed up to the picture's width (each moves back, onto rows already moved).
    for (int row = 1; row < height; ++row)
        std::memmove(upright_.data() + static_cast<size_t>(row) * width, upright_.data() + static_cast<size_t>(row) * pitch,
                     static_cast<size_t>(width) * 4);
    PlaceTurned(upright_.data(), place, rotation, canvas);
    return true;
}
