/*
 * The floating ball is made of two windows. The back window is a topmost layered window drawing a
 * 60x60 PNG frame, and it owns the 54x54 ball, which sits 3 pixels inside it. Creating the back
 * window creates the ball, and moving the ball moves the back window with it. Dragging the speed
 * label moves the ball, and releasing it saves the ball's place. Progress is shown by moving a
 * filled label's top, and the ball's background painter fills the same rectangle so that the
 * transparent speed label shows it.
 */
#include "float_window.h"

#include <memory>
#include <string>

#include "config_file.h"
#include "download_manager.h"
#include "drawing.h"
#include "float_back_picture.h"
#include "layered_png_window.h"
#include "main_window.h"
#include "program_globals.h"
#include "program_services.h"
#include "settings_record.h"
#include "toast_window.h"
#include "tray_menu_window.h"

forms::Form float_back_window;
FloatForm float_window;

namespace {

using forms::ControlKind;

// The fill first, so the text label is created above it.
const forms::ControlRow kFloatControls[] = {
    {"bg_progress", ControlKind::kLabel, "", 0, 55, 55, 55},
    // In the middle, where the round corners cut nothing off, and smaller where a speed
    // such as "1023.9KB/S" would be wider than the ball.
    {"bq_speed", ControlKind::kTransparentLabel, "", 0, 0, 54, 54, "0M/S",
     forms::kHandCursor | forms::kCentredText | forms::kFitText},
    {"下载菜单", ControlKind::kPopupMenu},
    {"显示主界面", ControlKind::kMenuItem, "下载菜单", 0, 0, 0, 0, "显示主界面"},
    {"隐藏浮窗", ControlKind::kMenuItem, "下载菜单", 0, 0, 0, 0, "隐藏浮窗"},
    {"退出程序", ControlKind::kMenuItem, "下载菜单", 0, 0, 0, 0, "退出程序"},
};

constexpr COLORREF kBallColour = RGB(255, 255, 255);
constexpr COLORREF kFillColour = RGB(0x9F, 0xD3, 0xFF);
constexpr COLORREF kTextColour = RGB(0x00, 0x5A, 0xB4);

// This holds the back window's layered picture. It is reset only after that window is destroyed.
std::unique_ptr<LayeredPngWindow> back_picture;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

void SaveFloatPlace() {
    // The flag is cleared first, so later moves, releases or capture losses do nothing.
    float_dragging = 0;
    // The place is kept as a distance from the right screen edge. With a width of 1920 and a left
    // of 1800, it stores 120, which OnFloatCreated turns back into 1920 - 120.
    WriteConfigValue("system", "float_x", std::to_string(ScreenWidth() - float_window.Left()).c_str());
    WriteConfigValue("system", "float_y", std::to_string(float_window.Top()).c_str());
}

void OnFloatCreated() {
    RECT client;
    GetClientRect(float_window.handle(), &client);
    // The 20-pixel rounded corners clip the ball to a rounded square of its client area.
    float_window.SetRegion(CreateRoundRectRgn(0, 0, client.right, client.bottom, 20, 20));
    const FloatPosition& place = app_settings.system.float_position;
    float_window.SetLeft(ScreenWidth() - place.float_x);
    float_window.SetTop(place.float_y);
    forms::Control& speed = float_window["bq_speed"];
    speed.SetFontFace(private_font.face);
    speed.SetTextColour(kTextColour);
    // The label is kept above the fill, so the speed text is never hidden.
    speed.BringToTop();
    float_window["bg_progress"].SetBackground(kFillColour);
}

// The back window is kept 3 pixels up and left of the ball: a ball at (100,200) puts it at
// (97,197).
void OnFloatMoved() { float_back_window.Move(float_window.Left() - 3, float_window.Top() - 3, 60, 60); }

void OnSpeedPressed(const forms::ControlEvent& event) {
    float_dragging = 1;
    // This is the press point in label coordinates. Because the label moves with the ball, a later
    // event's offset from it is the drag distance: a press at (10,10) followed by a move event at
    // (14,8) shifts the ball 4 right and 2 up.
    float_drag_origin = {event.x, event.y};
    // Held until the release, so a fast drag cannot leave the label behind.
    event.control.CaptureMouse();
}

void OnSpeedMoved(const forms::ControlEvent& event) {
    if (float_dragging != 1) return;
    float_window.SetLeft(float_window.Left() + event.x - float_drag_origin.x);
    float_window.SetTop(float_window.Top() + event.y - float_drag_origin.y);
}

void OnSpeedReleased(const forms::ControlEvent& event) {
    if (float_dragging != 1) return;
    // Saving first clears the flag, so if releasing the capture reports a lost capture, the place
    // is not saved twice.
    SaveFloatPlace();
    event.control.ReleaseMouse();
}

// Another window took the mouse: the drag ends where the ball stands.
void OnSpeedCaptureLost() {
    if (float_dragging == 1) SaveFloatPlace();
}

void OnSpeedRightPressed() {
    POINT mouse;
    GetCursorPos(&mouse);
    // The menu opens at the cursor's screen position, not at the label.
    float_window["下载菜单"].PopUp(mouse.x, mouse.y);
}

void OnHideChosen() {
    HideFloatWindows();
    // The setting is saved off, so the next load does not show the ball.
    app_settings.system.show_float = false;
    SaveSettings();
    ShowToast("浮窗已关闭，可在设置中打开", false);
}

void AttachFloatHandlers() {
    float_window.on_created = OnFloatCreated;
    float_window.on_moved = OnFloatMoved;
    float_window.On("bq_speed", forms::Event::kLeftPressed, OnSpeedPressed);
    // A press soon after a click arrives as a double click: it starts a drag all the same.
    float_window.On("bq_speed", forms::Event::kDoubleClicked, OnSpeedPressed);
    float_window.On("bq_speed", forms::Event::kMouseMoved, OnSpeedMoved);
    float_window.On("bq_speed", forms::Event::kLeftReleased, OnSpeedReleased);
    float_window.On("bq_speed", forms::Event::kCaptureLost, [](const forms::ControlEvent&) { OnSpeedCaptureLost(); });
    float_window.On("bq_speed", forms::Event::kRightPressed, [](const forms::ControlEvent&) { OnSpeedRightPressed(); });
    // Brought back as the tray does: a minimised window only shown would stay minimised.
    float_window.On("显示主界面", forms::Event::kClicked, [](const forms::ControlEvent&) { ShowMainWindow(); });
    float_window.On("隐藏浮窗", forms::Event::kClicked, [](const forms::ControlEvent&) { OnHideChosen(); });
    float_window.On("退出程序", forms::Event::kClicked, [](const forms::ControlEvent&) {
        ConfirmExit(download_manager.running_count > 0);
    });
}

void OnFloatBackCreated() {
    // The picture is created here, because it needs the back window's handle.
    back_picture = std::make_unique<LayeredPngWindow>();
    back_picture->Show(float_back_window.handle(), FloatBackPicture(), 0);
    // The ball's handlers must be attached before its Create, which fires on_created.
    AttachFloatHandlers();
    float_window.Create({.caption = kFloatCaption, .width = 54, .height = 54, .framed = false, .centered = false,
                         .owner = float_back_window.handle(), .background = kBallColour},
                        kFloatControls);
    float_back_window.SetWidth(60);
    float_back_window.SetHeight(60);
}

}  // namespace

void FloatForm::PaintBackground(HDC dc, POINT origin, SIZE size) const {
    Form::PaintBackground(dc, origin, size);
    forms::Control* fill = Find("bg_progress");
    // Nothing more is drawn while the fill label has no window yet, as can happen during creation.
    if (!fill || !fill->handle()) return;
    // The fill's rectangle is moved by origin into the painted area's coordinates.
    const RECT area = {fill->Left() - origin.x, fill->Top() - origin.y, fill->Left() + fill->Width() - origin.x,
                       fill->Top() + fill->Height() - origin.y};
    forms::FillColour(dc, area, kFillColour);
}

void LoadFloatBackWindow() {
    float_back_window.on_created = OnFloatBackCreated;
    float_back_window.Create({.caption = kFloatBackCaption, .width = 60, .height = 60, .framed = false,
                              .centered = false, .topmost = true});
    // Both windows are created either way, but they are shown only when the setting asks for it.
    if (app_settings.system.show_float) ShowFloatWindows();
}

void DestroyFloatBackWindow() {
    // Destroying the back window also takes the owned ball with it. The picture is released only
    // afterwards.
    float_back_window.Destroy();
    back_picture.reset();
}

void ShowFloatWindows() {
    float_back_window.Show();
    float_window.Show();
}

void HideFloatWindows() {
    float_back_window.Hide();
    float_window.Hide();
}

// The fill is 55 pixels tall: 0 percent gives 55, below the 54-pixel ball, 100 gives 0, and 50
// gives 27 (27.5 truncated).
int FloatFillTop(int percent) { return static_cast<int>((100 - percent) * 0.55); }

void ShowFloatSpeed(const std::string& text) { float_window["bq_speed"].SetText(text); }

void ShowFloatProgress(int percent) {
    float_window["bg_progress"].SetTop(FloatFillTop(percent));
    // The label goes back above the moved fill and is repainted without erasing, so its text is
    // redrawn over the new fill.
    float_window["bq_speed"].BringToTop();
    InvalidateRect(float_window["bq_speed"].handle(), nullptr, FALSE);
}
