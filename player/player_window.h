// PlayerWindow: the player's only window, without system caption or border. Its title bar,
// resize edges and bottom control bar are its own controls; the engine's video window is a
// child of it below the title bar. Here: the control table, the relayout for every size,
// the edges, the minimum size, full screen, closing, the topmost switch, the keyboard focus,
// the mouse cursor and the sliding control bar.
#pragma once
#include <windows.h>

// Creates the window (its created handler starts the player) with every handler attached.
void LoadPlayerWindow();

void LayoutPlayerWindow();
void EnterFullScreen();
void LeaveFullScreen();
// The click routines of btn_full and btn_cancle_full, also used by keys and the video.
void ClickFullScreenButton();
void ClickLeaveFullScreenButton();
// Full-screen mode as the buttons and keys know it: btn_cancle_full visible.
bool IsFullScreenMode();
void SetTopmost(HWND window, bool on);
void FocusVideoWindow(HWND target);
void ShowControlBar();
void HideControlBar();
void SlideControlBar();
void ClosePlayer();
void AllowDisplayOff();
void ShowMouseCursor();
void HideMouseCursor();
