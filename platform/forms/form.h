// A top-level window of the window library, created from a control table, with handlers
// attached by control name and event. A window file holds the table, the handlers and
// nothing else:
//
//   forms::Form settings_window;
//   const forms::ControlRow kSettingsControls[] = {
//       {"btn_set_down", forms::ControlKind::kButton, "", 0, 75, 70, 35, "下载设置"},
//       {"选择夹1", forms::ControlKind::kTabControl, "", 70, 40, 330, 210},
//       ...
//   };
//   void LoadSettingsWindow(HWND owner) {
//       settings_window.on_created = OnSettingsWindowCreated;
//       settings_window.On("btn_set_down", forms::Event::kClicked, [](const forms::ControlEvent&) {
//           ShowDownSettingsPage();
//       });
//       settings_window.Create({.caption = "Velmora下载器设置", .width = 400, .height = 250,
//                               .framed = false, .owner = owner}, kSettingsControls);
//       settings_window.Show();
//   }
//   ...  settings_window["bq_btn_sel_bg"].SetTop(75);
//
// Handlers may be attached before or after Create and stay attached when the window is
// created again. Forms start hidden. Handlers run on the UI thread; a window is destroyed
// with its controls, after which their operations do nothing until it is created again.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "control.h"
#include "control_table.h"

namespace forms {

struct FormSpec {
    std::string caption;
    int width = 0;
    int height = 0;
    bool framed = true;       // false: no system caption or border
    bool centered = true;     // on the primary screen; else placed at left, top
    int left = 0;
    int top = 0;
    HWND owner = nullptr;     // an owned window stays above its owner and goes with it
    bool topmost = false;
    COLORREF background = RGB(255, 255, 255);
};

class Form {
public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    // Creates the window (hidden) and its controls; the created handler runs before Create returns.
    bool Create(const FormSpec& spec, std::span<const ControlRow> controls = {});
    HWND handle() const { return window_; }

    // The named control; for a name the table lacks, a stand-in whose operations do nothing.
    Control& operator[](const std::string& name);
    Control* Find(const std::string& name) const;
    void On(const std::string& control, Event event, ControlHandler handler);

    void Show();
    void Hide();
    void Minimise();
    void Restore();
    void Activate();
    void Destroy();
    void Redraw();
    bool IsVisible() const;
    bool IsMinimised() const;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Place and size of the whole window in screen pixels.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void Move(int left, int top, int width, int height);
    void SetTopmost(bool topmost);
    COLORREF background() const { return background_; }
    void SetBackground(COLORREF colour);
    // The window owns the region from then on.
    void SetRegion(HRGN region);

    // While on, a left press on the window's own surface or on one of its labels and
    // pictures moves the window as a press on its caption would.
    bool drag_anywhere = false;

    // The tray icon reports to on_tray: 1 left button released, 2 left double click,
    // 3 right button released or the context menu asked for.
    bool AddTrayIcon(HICON icon, const std::string& tip);
    void RemoveTrayIcon();

    std::function<void()> on_created;
    std::function<bool()> on_can_close;  // false refuses the close
    std::function<void()> on_will_destroy;  // also when the session ends, whatever on_can_close says
    std::function<void()> on_activated;
    std::function<void()> on_deactivated;
    std::function<void()> on_moved;
    std::function<void()> on_resized;    // not raised while minimised
    std::function<void()> on_got_focus;
    std::function<void(int)> on_tray;
    std::function<void(int)> on_char;    // the character code typed
    // The virtual key pressed while the window or one of its controls holds the focus.
    std::function<void(int)> on_key_down;

    // Used by the controls.
    void Raise(const std::string& control, Event event, const ControlEvent& details);
    // What the form shows behind its controls; a form may paint more than its colour.
    virtual void PaintBackground(HDC dc, POINT origin, SIZE size) const;
    void StartDrag();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void CreateControls();
    void Place(int left, int top, int width, int height, UINT flags);

    HWND window_ = nullptr;
    COLORREF background_ = RGB(255, 255, 255);
    std::span<const ControlRow> rows_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::unique_ptr<Control> stand_in_;
    std::map<std::pair<std::string, Event>, ControlHandler> handlers_;
    bool tray_icon_ = false;
};

// The running program's own icon (its icon 1) at size x size pixels, or the system's
// application icon when the program carries none. Shared: never destroyed by the caller.
HICON ProgramIcon(int size);

}  // namespace forms
