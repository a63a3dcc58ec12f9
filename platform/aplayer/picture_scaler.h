// A decoded picture drawn into the video window's canvas by libswscale: converted from the
// decoder's own format by its own line sizes (every width and height, odd ones too), with
// the colours of its colour space and range, scaled into the box the aspect chose and
// turned by the rotation. The scaler and its buffer are kept from one picture to the next.
#pragma once
#include <cstdint>
#include <vector>

#include "picture_box.h"
#include "video_frame.h"

struct SwsContext;

class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // False when the picture could not be converted (the box then stays as it was).
    bool Draw(const VideoFrame& frame, const Box& box, int rotation, Canvas* canvas);

private:
    void Free();

    const struct Ffmpeg* ff_ = nullptr;
    SwsContext* context_ = nullptr;
    int colour_space_ = -1, full_range_ = -1;  // what the context's colours were set for
    std::vector<uint32_t> upright_;            // the scaled picture before it is turned
};
