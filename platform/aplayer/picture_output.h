// The picture's output: the video window's content. The latest picture scaled with the
// chosen aspect and rotation on black (or the custom logo while no picture has come), with
// the subtitle and the text tip drawn over it. Used on the engine's thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "picture_scaler.h"
#include "video_frame.h"

struct Overlay {
    std::wstring notice;              // why nothing plays, in the window's middle
    std::wstring tip;
    POINT tip_at = {0, 0};
    int tip_size = 12;
    COLORREF tip_colour = RGB(255, 255, 255);
    std::wstring subtitle;            // lines joined by "\n"
    std::wstring subtitle_face = L"Microsoft YaHei";
    int subtitle_size = 16;
    COLORREF subtitle_colour = RGB(255, 255, 255);
    int subtitle_x_percent = 50, subtitle_y_percent = 92;  // the text's bottom centre
};

class PictureOutput {
public:
    ~PictureOutput();
    void Show(std::shared_ptr<const VideoFrame> frame) { frame_ = std::move(frame); }
    void Clear() { frame_.reset(); }
    bool has_picture() const { return frame_ != nullptr; }
    // aspect 0:0 takes the picture's own.
    void Paint(HDC target, const RECT& area, HBITMAP logo, int aspect_x, int aspect_y, int rotation,
               const Overlay& overlay);

private:
    // A canvas of the size, made anew when the size changed.
    bool Fit(HDC target, int width, int height);
    void FreeCanvas();
    void DrawLogo(HBITMAP logo, int width, int height);
    void DrawOverlay(const Overlay& overlay, int width, int height);

    std::shared_ptr<const VideoFrame> frame_;
    PictureScaler scaler_;
    HDC dc_ = nullptr;
    HBITMAP canvas_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
};
