#include "picture_scaler.h"

#include "ffmpeg_library.h"

namespace {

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
    // four times slower (1080p into 817 columns: 8 ms a picture against 2 ms into 818): the
    // picture is drawn one column narrower instead, beside a column of black.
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
    // Upright, the picture is scaled straight into the canvas; turned, into a buffer first.
    uint8_t* target = nullptr;
    int target_pitch = 0;
    if (rotation == 0) {
        target = reinterpret_cast<uint8_t*>(canvas->pixels + static_cast<size_t>(place.top) * canvas->width + place.left);
        target_pitch = canvas->width * 4;
    } else {
        upright_.resize(static_cast<size_t>(width) * height);
        target = reinterpret_cast<uint8_t*>(upright_.data());
        target_pitch = width * 4;
    }
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int pitches[4] = {target_pitch, 0, 0, 0};
    if (ff_->sws_scale(context, picture->data, picture->linesize, 0, picture->height, planes, pitches) <= 0) return false;
    if (rotation != 0) PlaceTurned(upright_.data(), place, rotation, canvas);
    return true;
}
