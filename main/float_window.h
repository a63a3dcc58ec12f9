// The floating speed ball: FloatWindow (the ball with its text and fill) in front of
// FloatBackWindow (a layered window with the ball's frame and shadow), which owns it.
#pragma once
#include <windows.h>

#include "form.h"

// The ball paints its fill into what its transparent text label shows through.
class FloatForm : public forms::Form {
public:
    void PaintBackground(HDC dc, POINT origin, SIZE size) const override;
};

extern forms::Form float_back_window;
extern FloatForm float_window;
// The windows' own captions, never shown (neither has a title bar).
constexpr const char* kFloatBackCaption = "Velmora下载器悬浮窗背景";
constexpr const char* kFloatCaption = "Velmora下载器悬浮窗";

// Loads FloatBackWindow, which loads FloatWindow; both hidden.
void LoadFloatBackWindow();
// Destroys FloatBackWindow, FloatWindow with it.
void DestroyFloatBackWindow();
void ShowFloatWindows();
void HideFloatWindows();
// The fill's top inside the ball for a progress of percent (0 to 100).
int FloatFillTop(int percent);
