/*
 * Builds the player's borderless window from a table of controls, paints it, wires its events, and
 * keeps its layout in step with every size change. LoadPlayerWindow attaches the handlers and
 * creates the window; once creation completes, the controls are painted and the start-up is posted
 * to the UI thread. LayoutPlayerWindow runs on each resize through KeepMinimumSize and after each
 * full-screen switch, placing controls against the current width and height. The visibility of
 * btn_cancle_full doubles as the full-screen state, control_bar_shown steers the timer-driven
 * slide of the control bar, and nothing is laid out while layout_ready is false.
 */
#include "player_window.h"

#include "application.h"

#include "button_pictures.h"
#include "play_settings_file.h"
#include "player_globals.h"
#include "playback_controls.h"
#include "player_menus.h"
#include "player_start.h"
#include "program_icon_picture.h"

namespace {

using forms::ControlKind;
using forms::kHandCursor;
using forms::kHidden;
using forms::kJumpToClick;
using forms::kPictureOnly;

// Each row reads as a control's name, kind, parent control (empty for the window itself), left,
// top, width, height, then optional text and flags. The handlers and the layout find controls by
// these names, so a renamed row must be renamed everywhere it is looked up. The timers carry no
// geometry.
const forms::ControlRow kPlayerControls[] = {
    {"bg_bar", ControlKind::kPictureBox, "", 0, 0, 900, 40},
    {"图片框1", ControlKind::kPictureBox, "bg_bar", 7, 7, 25, 25},
    {"bq_title", ControlKind::kLabel, "bg_bar", 40, 8, 704, 24, "Velmora下载器播放组件"},
    {"最小化1", ControlKind::kPictureButton, "bg_bar", 800, 1, 45, 29, "—", kPictureOnly},
    {"关闭1", ControlKind::kPictureButton, "bg_bar", 850, 1, 46, 29, "×", kPictureOnly},
    {"border_top", ControlKind::kLabel, "", 0, 0, 2, 1},
    {"border_bottom", ControlKind::kLabel, "", 0, 0, 1, 1},
    {"border_left", ControlKind::kLabel, "", 0, 0, 2, 2},
    {"border_right", ControlKind::kLabel, "", 0, 0, 2, 2},
    {"border_l_b", ControlKind::kTransparentLabel, "", 0, 504, 15, 15},
    {"border_r_b", ControlKind::kTransparentLabel, "", 880, 504, 15, 15},
    {"border_r_t", ControlKind::kTransparentLabel, "", 888, 0, 15, 15},
    {"pic_play_desp", ControlKind::kPictureBox, "", 0, 40, 120, 100, "", kHidden},
    {"bq_progress_time", ControlKind::kLabel, "", 104, 418, 80, 24, "00:00:00", kHidden},
    {"bg_speed", ControlKind::kPictureBox, "", 600, 284, 70, 186, "", kHidden},
    {"btn_speed_2", ControlKind::kImageButton, "bg_speed", 0, 0, 70, 23, "2", kHandCursor},
    {"btn_speed_1_75", ControlKind::kImageButton, "bg_speed", 0, 23, 70, 23, "1.75", kHandCursor},
    {"btn_speed_1_5", ControlKind::kImageButton, "bg_speed", 0, 46, 70, 23, "1.5", kHandCursor},
    {"btn_speed_1_25", ControlKind::kImageButton, "bg_speed", 0, 69, 70, 23, "1.25", kHandCursor},
    {"btn_speed_1", ControlKind::kImageButton, "bg_speed", 0, 92, 70, 23, "1", kHandCursor},
    {"btn_speed_0_75", ControlKind::kImageButton, "bg_speed", 0, 115, 70, 23, "0.75", kHandCursor},
    {"btn_speed_0_5", ControlKind::kImageButton, "bg_speed", 0, 138, 70, 23, "0.5", kHandCursor},
    {"btn_speed_0_25", ControlKind::kImageButton, "bg_speed", 0, 161, 70, 23, "0.25", kHandCursor},
    {"bg_btns", ControlKind::kPictureBox, "", 0, 445, 900, 55},
    {"bar_progress", ControlKind::kTrackBar, "bg_btns", 5, -4, 890, 20, "", kJumpToClick | kHandCursor},
    {"bq_now_time", ControlKind::kLabel, "bg_btns", 30, 21, 65, 24, "00:00:00"},
    {"bq_time_de", ControlKind::kLabel, "bg_btns", 95, 21, 15, 24, "/"},
    {"bq_full_time", ControlKind::kLabel, "bg_btns", 110, 21, 65, 24, "00:00:00"},
    {"bq_speed", ControlKind::kLabel, "bg_btns", 187, 21, 80, 24},
    {"btn_stop", ControlKind::kImageButton, "bg_btns", 335, 18, 35, 35, "停止", kPictureOnly | kHandCursor},
    {"btn_pause", ControlKind::kImageButton, "bg_btns", 384, 18, 35, 35, "暂停",
     kPictureOnly | kHidden | kHandCursor},
    {"btn_play", ControlKind::kImageButton, "bg_btns", 400, 17, 35, 35, "播放", kPictureOnly | kHandCursor},
    {"btn_huazhi", ControlKind::kImageButton, "bg_btns", 488, 15, 35, 35, "画质增强", kHidden | kHandCursor},
    {"btn_speed", ControlKind::kImageButton, "bg_btns", 608, 24, 52, 21, "倍速", kHandCursor},
    {"btn_volume", ControlKind::kImageButton, "bg_btns", 672, 18, 35, 35, "音量", kPictureOnly | kHandCursor},
    {"bar_volume", ControlKind::kTrackBar, "bg_btns", 712, 24, 100, 20, "", kJumpToClick | kHandCursor},
    {"btn_cancle_full", ControlKind::kImageButton, "bg_btns", 832, 18, 35, 35, "退出",
     kPictureOnly | kHidden | kHandCursor},
    {"btn_full", ControlKind::kImageButton, "bg_btns", 848, 18, 35, 35, "全屏", kPictureOnly | kHandCursor},
    {"control_bar_timer", ControlKind::kTimer},
    {"时钟1", ControlKind::kTimer},
    {"timer_click", ControlKind::kTimer},
    {"timer_show_progress_time", ControlKind::kTimer},
    {"timer_show_open_tip", ControlKind::kTimer},
    {"timer_onprogress", ControlKind::kTimer},
};

// Pairs a control name with the function that yields its picture bytes; PaintControls calls each
// function when the window is created.
struct ButtonPicture {
    const char* control;
    Bytes (*picture)();
};
const ButtonPicture kButtonPictures[] = {
    {"最小化1", MinimiseButtonPicture},
    {"关闭1", CloseButtonPicture},
    {"btn_stop", StopButtonPicture},
    {"btn_pause", PauseButtonPicture},
    {"btn_play", PlayButtonPicture},
    {"btn_volume", VolumeButtonPicture},
    {"btn_cancle_full", LeaveFullScreenButtonPicture},
    {"btn_full", FullScreenButtonPicture},
};

// The seven resize-edge controls: hidden in full screen, given the edge colour, and clearing
// drag_anywhere when the mouse moves over them.
const char* const kEdges[] = {"border_top", "border_bottom", "border_left", "border_right",
                              "border_l_b", "border_r_b", "border_r_t"};

// Ties an edge control to two things: the hit-test code sent with WM_NCLBUTTONDOWN on a left
// press, which hands the drag to the system's own sizing from that edge, and the sizing cursor
// shown over it.
struct EdgePress {
    const char* control;
    WPARAM hit;
    forms::Cursor cursor;
};
const EdgePress kEdgePresses[] = {
    {"border_top", HTTOP, forms::Cursor::kSizeNS},
    {"border_bottom", HTBOTTOM, forms::Cursor::kSizeNS},
    {"border_left", HTLEFT, forms::Cursor::kSizeWE},
    {"border_right", HTRIGHT, forms::Cursor::kSizeWE},
    {"border_l_b", HTBOTTOMLEFT, forms::Cursor::kSizeNESW},
    {"border_r_b", HTBOTTOMRIGHT, forms::Cursor::kSizeNWSE},
    {"border_r_t", HTTOPRIGHT, forms::Cursor::kSizeNESW},
};

// KeepMinimumSize pulls the window back up to 720 by 425 whenever a resize leaves it at or below
// either value.
constexpr int kMinimumWidth = 720, kMinimumHeight = 425;
// Pixels the control bar moves per timer tick. At the 30 ms interval, a 55-pixel bar rising from H
// reaches H - 56 on the seventh tick and is set to H - 55 on the eighth, about 240 ms in all.
constexpr int kSlideStep = 8;

// Looks up a control of player_window by its table name.
forms::Control& C(const char* name) { return player_window[name]; }

// Runs on every resize and lays out the window again even when no limit applies.
void KeepMinimumSize() {
    if (player_window.Width() <= kMinimumWidth) player_window.SetWidth(kMinimumWidth);
    if (player_window.Height() <= kMinimumHeight) player_window.SetHeight(kMinimumHeight);
    LayoutPlayerWindow();
}

// Used as on_can_close; closing goes through ClosePlayer, which hides and destroys the window
// directly.
bool CanClosePlayer() {
    ClosePlayer();
    AllowDisplayOff();
    return false;  // the window is already being destroyed
}

// Runs from on_created, once every control of the table exists. It sets a black window behind the
// video, the icon and button pictures, one dark shade for the title bar, control bar and speed
// list, a lighter shade for the edges, light text for every label and button kind in the table,
// and the sizing cursors of the edges.
void PaintControls() {
    player_window.SetBackground(RGB(0, 0, 0));
    C("图片框1").SetPicture(ProgramIconPicture());
    for (const ButtonPicture& button : kButtonPictures) C(button.control).SetPicture(button.picture());
    for (const char* bar : {"bg_bar", "bg_btns", "bg_speed"}) C(bar).SetBackground(RGB(28, 28, 30));
    for (const char* edge : kEdges) C(edge).SetBackground(RGB(60, 60, 64));
    for (const auto& row : kPlayerControls)
        if (row.kind == ControlKind::kLabel || row.kind == ControlKind::kImageButton ||
            row.kind == ControlKind::kPictureButton)
            C(row.name).SetTextColour(RGB(230, 230, 230));
    for (const EdgePress& edge : kEdgePresses) C(edge.control).SetCursor(edge.cursor);
}

// Wires the frame's own behaviour: dragging versus resizing, the title-bar buttons, full screen,
// focus and the window's life-cycle callbacks. Playback handlers are attached separately by
// AttachPlaybackHandlers.
void AttachFrameHandlers() {
    using forms::Event;
    // drag_anywhere follows the last of these areas the mouse moved over: it is turned on over the
    // title bar and off over an edge or the description picture. Each handler writes only on a
    // change.
    player_window.On("bg_bar", Event::kMouseMoved, [](const forms::ControlEvent&) {
        if (!player_window.drag_anywhere) player_window.drag_anywhere = true;
    });
    for (const char* edge : kEdges)
        player_window.On(edge, Event::kMouseMoved, [](const forms::ControlEvent&) {
            if (player_window.drag_anywhere) player_window.drag_anywhere = false;
        });
    for (const EdgePress& edge : kEdgePresses) {
        const WPARAM hit = edge.hit;
        // hit is captured by value, so each lambda keeps its own edge's code after the loop ends.
        // ReleaseCapture first frees the mouse from the pressed control; the non-client press sent
        // next starts the system's sizing as if the real border had been pressed.
        player_window.On(edge.control, Event::kLeftPressed, [hit](const forms::ControlEvent&) {
            ReleaseCapture();
            SendMessageA(player_window.handle(), WM_NCLBUTTONDOWN, hit, 0);
        });
    }
    player_window.On("pic_play_desp", Event::kMouseMoved, [](const forms::ControlEvent&) {
        if (player_window.drag_anywhere) player_window.drag_anywhere = false;
    });
    // A click on the description picture dismisses it.
    player_window.On("pic_play_desp", Event::kLeftPressed,
                     [](const forms::ControlEvent&) { C("pic_play_desp").SetVisible(false); });
    // Any mouse movement over the control bar hides the progress-time tip and stamps activity_time
    // with the current second count.
    player_window.On("bg_btns", Event::kMouseMoved, [](const forms::ControlEvent&) {
        if (C("bq_progress_time").IsVisible()) C("bq_progress_time").SetVisible(false);
        activity_time = NowSeconds();
    });
    player_window.On("最小化1", Event::kClicked, [](const forms::ControlEvent&) { player_window.Minimise(); });
    player_window.On("关闭1", Event::kClicked, [](const forms::ControlEvent&) { ClosePlayer(); });
    player_window.On("btn_full", Event::kClicked, [](const forms::ControlEvent&) { ClickFullScreenButton(); });
    player_window.On("btn_cancle_full", Event::kClicked,
                     [](const forms::ControlEvent&) { ClickLeaveFullScreenButton(); });
    // Focus landing on the volume button is passed on to the video window, as is the window's own
    // focus below, so keys go to the video.
    player_window.On("btn_volume", Event::kGotFocus,
                     [](const forms::ControlEvent&) { FocusVideoWindow(player_engine.GetWindow()); });
    player_window.On("control_bar_timer", Event::kTick, [](const forms::ControlEvent&) { SlideControlBar(); });
    player_window.on_resized = KeepMinimumSize;
    player_window.on_can_close = CanClosePlayer;
    player_window.on_will_destroy = [] { player_engine.Close(); };
    player_window.on_got_focus = [] { FocusVideoWindow(player_engine.GetWindow()); };
    // Deactivation also brings the mouse cursor back, so a hidden cursor does not stay hidden once
    // the player loses activation.
    player_window.on_activated = [] { window_active = 1; };
    player_window.on_deactivated = [] {
        window_active = 0;
        ShowMouseCursor();
    };
    // Character messages go to a handler that does nothing.
    player_window.on_char = [](int) {};
}

}  // namespace

// The handlers, on_created among them, are set before Create, so they are in place for the events
// that creation itself raises.
void LoadPlayerWindow() {
    AttachFrameHandlers();
    AttachPlaybackHandlers();
    // The start-up runs once the window's creation is complete: a window that is still
    // inside its creation keeps neither its topmost place nor its own destruction.
    player_window.on_created = [] {
        // Painting happens inside on_created, while the start-up is only posted and runs later
        // from the UI thread's queue.
        PaintControls();
        forms::PostToUiThread(StartPlayerWindow);
    };
    player_window.Create({.caption = "Velmora下载器播放组件", .width = 900, .height = 563, .framed = false},
                         kPlayerControls);
}

// Example for a 900 by 563 windowed size: the video window takes 0,40 at 900 by 523, bg_btns moves
// to top 508, btn_play to left 433, btn_stop to 368, btn_full to 855, bar_volume to 735,
// btn_volume to 680 and btn_speed to 620. The speed list moves to left 612 and top 508 + 23 - 186
// = 345, just above the speed button.
void LayoutPlayerWindow() {
    // Resize events can arrive before layout_ready is set; until then nothing is moved.
    if (!layout_ready) return;
    auto W = [] { return player_window.Width(); };
    auto H = [] { return player_window.Height(); };
    int y = 40;
    // Full screen is taken as a width equal to the primary screen's. In that case the title bar
    // and edges are hidden and the video starts at y = 0 instead of below the 40-pixel bar.
    const bool full = W() == GetSystemMetrics(SM_CXSCREEN);
    if (full) {
        C("bg_bar").SetVisible(false);
        y = 0;
    } else {
        C("bg_bar").SetVisible(true);
        // SaveWindowSize is called only for windowed sizes.
        SaveWindowSize();
    }
    for (const char* edge : kEdges) C(edge).SetVisible(!full);
    C("border_top").Move(0, 0, W() - 10, C("border_top").Height());
    C("border_bottom").Move(0, H() - 2, W(), C("border_bottom").Height());
    C("border_right").Move(W() - 2, 8, C("border_right").Width(), H() - 8);
    C("border_left").Move(0, 0, C("border_left").Width(), H());
    C("border_l_b").SetTop(H() - 13);
    C("border_r_b").Move(W() - 13, H() - 13, C("border_r_b").Width(), C("border_r_b").Height());
    C("border_r_t").Move(W() - 8, -6, C("border_r_t").Width(), C("border_r_t").Height());
    // The engine's video window fills everything under the title bar; its handle is fetched from
    // the engine each time.
    MoveWindow(player_engine.GetWindow(), 0, y, W(), H() - y, TRUE);
    C("bg_bar").SetWidth(W());
    // Close sits 2 pixels in from the right edge and minimise directly to its left, e.g. 900 - 46
    // - 2 = 852 and 852 - 45 = 807.
    C("关闭1").SetLeft(W() - C("关闭1").Width() - 2);
    C("最小化1").SetLeft(C("关闭1").Left() - C("最小化1").Width());
    C("bg_btns").Move(C("bg_btns").Left(), H() - 55, W(), C("bg_btns").Height());
    C("bar_progress").SetWidth(W() - 10);
    C("bq_progress_time").SetTop(C("bg_btns").Top() - 27);
    // btn_play is 35 wide, so W / 2 - 17 centres it; pause takes the same spot.
    C("btn_play").SetLeft(W() / 2 - 17);
    C("btn_pause").SetLeft(C("btn_play").Left());
    C("btn_stop").SetLeft(C("btn_play").Left() - 65);
    C("btn_full").SetLeft(W() - 45);
    C("btn_cancle_full").SetLeft(C("btn_full").Left());
    // The right-hand group is chained leftwards from btn_full, so moving btn_full moves all of
    // them.
    C("bar_volume").SetLeft(C("btn_cancle_full").Left() - 120);
    C("btn_volume").SetLeft(C("bar_volume").Left() - 55);
    C("btn_speed").SetLeft(C("btn_volume").Left() - 60);
    C("bg_speed").Move(C("btn_speed").Left() - 8, C("bg_btns").Top() + 23 - C("bg_speed").Height(),
                       C("bg_speed").Width(), C("bg_speed").Height());
    // The Move above put bg_btns back at H - 55, so a bar meant to be hidden is started sliding
    // down again.
    if (control_bar_shown == 0) HideControlBar();
    // The video window was just resized, so a full ratio setting is applied again to the new size.
    if (play_settings.video_ratio == "full") ApplyVideoRatio("full");
}

// windowed_size is taken before the resize and windowed_position after it, both before the move to
// 0,0. LeaveFullScreen restores exactly these values, so it only gives a meaningful result after
// this has run.
void EnterFullScreen() {
    SetTopmost(player_window.handle(), true);
    windowed_size = {player_window.Width(), player_window.Height()};
    player_window.SetWidth(GetSystemMetrics(SM_CXSCREEN));
    player_window.SetHeight(GetSystemMetrics(SM_CYSCREEN));
    windowed_position = {player_window.Left(), player_window.Top()};
    player_window.SetLeft(0);
    player_window.SetTop(0);
    LayoutPlayerWindow();
}

void LeaveFullScreen() {
    SetTopmost(player_window.handle(), false);
    player_window.SetWidth(windowed_size.cx);
    player_window.SetHeight(windowed_size.cy);
    player_window.SetLeft(windowed_position.x);
    player_window.SetTop(windowed_position.y);
    LayoutPlayerWindow();
}

// IsFullScreenMode reads the visibility of btn_full and btn_cancle_full, so these routines keep
// that state paired with the window's real mode.
void ClickFullScreenButton() {
    EnterFullScreen();
    C("btn_full").SetVisible(false);
    C("btn_cancle_full").SetVisible(true);
    FocusVideoWindow(player_engine.GetWindow());
}

void ClickLeaveFullScreenButton() {
    LeaveFullScreen();
    C("btn_full").SetVisible(true);
    C("btn_cancle_full").SetVisible(false);
    // The window is brought to the foreground again after dropping topmost, and the video is then
    // focused, so keys keep going to the video.
    SetForegroundWindow(player_window.handle());
    FocusVideoWindow(player_engine.GetWindow());
}

bool IsFullScreenMode() { return C("btn_cancle_full").IsVisible(); }

void SetTopmost(HWND window, bool on) {
    // While a window of the player's own is modal over it (the subtitle chooser), the player
    // keeps its place: Wine would raise it over that window, out of reach. The place is set
    // again once the window closes.
    if (!IsWindowEnabled(window)) return;
    // The window is made foreground first, then topmost; both calls change only the z-order and
    // keep position and size.
    if (on) {
        SetForegroundWindow(window);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

// A child window made by another thread shares its parent's thread input from its creation
// on, so the focus moves to it directly. Detaching the two threads, once the focus had moved,
// would end that sharing under Wine: the video window would take no key again.
namespace {
bool SharesThreadInputWithParent(HWND child) {
    return (GetWindowLongA(child, GWL_STYLE) & WS_CHILD) &&
           GetWindowThreadProcessId(GetParent(child), nullptr) == GetCurrentThreadId();
}
}  // namespace

// A null target is ignored. A child window whose parent belongs to this thread takes SetFocus
// directly. Otherwise the two threads' input is joined only for the SetFocus call, since SetFocus
// reaches another thread's window only while their input is attached, and it is detached right
// after.
void FocusVideoWindow(HWND target) {
    if (!target) return;
    if (SharesThreadInputWithParent(target)) {
        SetFocus(target);
        return;
    }
    const DWORD target_thread = GetWindowThreadProcessId(target, nullptr);
    const DWORD current = GetCurrentThreadId();
    AttachThreadInput(target_thread, current, TRUE);
    SetFocus(target);
    AttachThreadInput(target_thread, current, FALSE);
}

// A 30 ms interval starts SlideControlBar ticking toward the shown position, and activity_time is
// stamped anew.
void ShowControlBar() {
    control_bar_shown = 1;
    activity_time = NowSeconds();
    C("control_bar_timer").SetInterval(30);
    ShowMouseCursor();
}

// Starts the slide downward the same way and hides the progress-time tip; the cursor is left as it
// is.
void HideControlBar() {
    control_bar_shown = 0;
    C("control_bar_timer").SetInterval(30);
    if (C("bq_progress_time").IsVisible()) C("bq_progress_time").SetVisible(false);
}

// Moves bg_btns kSlideStep pixels per tick toward H - h when shown, or toward H when hidden. Once
// the target is reached or passed, it sets the bar exactly on it and ends the slide with interval
// 0.
void SlideControlBar() {
    forms::Control& bar = C("bg_btns");
    const int H = player_window.Height(), h = bar.Height();
    if (control_bar_shown == 1) {
        const int target = H - h;
        if (bar.Top() > target) {
            bar.SetTop(bar.Top() - kSlideStep);
        } else {
            C("control_bar_timer").SetInterval(0);
            bar.SetTop(target);
        }
    } else {
        if (bar.Top() < H) {
            bar.SetTop(bar.Top() + kSlideStep);
        } else {
            C("control_bar_timer").SetInterval(0);
            bar.SetTop(H);
        }
    }
}

// The engine is closed before the window is hidden and destroyed; the display is allowed to sleep
// again in between.
void ClosePlayer() {
    player_engine.Close();
    player_window.Hide();
    AllowDisplayOff();
    player_window.Destroy();
}

// ES_CONTINUOUS alone clears any display- or system-required state this thread set before with
// ES_CONTINUOUS.
void AllowDisplayOff() { SetThreadExecutionState(ES_CONTINUOUS); }

// ShowCursor returns the new display count, and the cursor shows while that count is 0 or more.
// From -3 the loop calls it three times, stopping at 0.
void ShowMouseCursor() {
    while (ShowCursor(TRUE) < 0) {
    }
}

// Calls ShowCursor(FALSE) until the count drops below 0; from 1 it calls twice, ending at -1.
void HideMouseCursor() {
    while (ShowCursor(FALSE) >= 0) {
    }
}
