// One control of a form: a real child window of a standard class (STATIC, BUTTON, EDIT,
// COMBOBOX, the track bar, the tab control) carrying its name as a window property, or a
// window-less control (timer, popup menu, menu item). Notifications that Windows sends to
// the parent are reflected back to the control, which raises its own events to the handlers
// its form holds for its name. Every operation on a control whose window is gone does nothing.
//
// Labels, transparent labels, picture boxes and tab pages paint themselves (text over their
// own colour, or over what their parent shows); picture and image buttons are owner-drawn.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "control_table.h"
#include "gdi_object.h"
#include "picture.h"
#include "popup_menu.h"

namespace forms {

class Control;
class Form;

enum class Event {
    kClicked,          // a button, label or picture clicked; a menu item chosen
    kDoubleClicked,
    kMouseMoved,       // x, y inside the control
    kLeftPressed,      // x, y inside the control
    kLeftReleased,     // x, y inside the control
    kRightPressed,     // x, y inside the control
    kGotFocus,
    kPositionChanged,  // a track bar moved by the user: value = its position
    kItemSelected,     // a list item or a tab chosen by the user: value = its index from 0
    kFeedback,         // a, b: the two integers raised or posted to the control
    kTick,             // a timer's period passed
    kCaptureLost,      // the mouse capture this control held went elsewhere
    kSizeChanged,      // the control's new size: x = width, y = height
    kDestroyed,        // the control's window is being destroyed
};

struct ControlEvent {
    Control& control;
    int x = 0;
    int y = 0;
    int value = 0;
    int a = 0;
    int b = 0;
};

using ControlHandler = std::function<void(const ControlEvent&)>;

enum class Cursor { kArrow, kHand, kSizeNS, kSizeWE, kSizeNESW, kSizeNWSE };
enum class ButtonState { kNormal, kHover, kPressed, kDisabled };

// A colour of a control's own background that means "no fill of its own".
inline constexpr uint32_t kNoFill = 0xFF000000;

class Control {
public:
    Control(Form& form, const ControlRow& row, Control* parent, int id);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control();

    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    HWND handle() const { return window_; }
    Control* parent() const { return parent_; }
    int id() const { return id_; }

    // Text: a label's or button's caption, an edit box's content, a list's chosen item.
    std::string Text() const;
    void SetText(const std::string& text);
    // Only the face changes; size and style stay as they are.
    void SetFontFace(const std::string& face);
    // Only the height (in pixels) changes; face and style stay as they are.
    void SetFontHeight(int pixels);
    void SetTextColour(COLORREF colour);
    // The control's own background; kNoFill (the default) shows what lies behind it.
    void SetBackground(uint32_t colour);
    // Picture and image buttons: the ground while the mouse is over them; kNoFill (the
    // default) keeps their usual one.
    void SetHoverBackground(uint32_t colour);
    void SetCursor(Cursor cursor);

    bool IsVisible() const;  // shown itself (its parent may be hidden)
    void SetVisible(bool visible);
    bool IsEnabled() const;
    void SetEnabled(bool enabled);
    void SetFocus();
    // Mouse input goes to this control until ReleaseMouse, or until another window takes it
    // (which raises kCaptureLost).
    void CaptureMouse();
    void ReleaseMouse();
    // Above its siblings: it paints last and takes the mouse where they overlap.
    void BringToTop();
    // Destroys the control's window with its children, raising kDestroyed.
    void Destroy();

    // Place and size in pixels, relative to the parent's client area.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void Move(int left, int top, int width, int height);

    // Picture boxes and picture buttons: PNG or JPEG bytes; empty bytes clear the picture.
    void SetPicture(const Bytes& bytes);
    // Image buttons: the picture of one state (kNormal is used where a state has none).
    void SetStatePicture(ButtonState state, const Bytes& bytes);
    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected);

    // Check buttons.
    bool IsChecked() const;
    void SetChecked(bool checked);

    // Drop-down lists: items by index from 0; -1 selects nothing.
    void AddItem(const std::string& text);
    void ClearItems();
    int ItemCount() const;
    int SelectedItem() const;
    void SelectItem(int index);

    // Tab controls: shows page index (from 0) and hides the others. Without a tab strip the
    // pages fill the whole control.
    void ShowPage(int index);
    int CurrentPage() const;

    // Track bars: the position is kept within the range.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int Position() const;
    void SetPosition(int position);

    // Timers: ticks every interval milliseconds while the interval is above 0; 0 stops it.
    void SetInterval(int milliseconds);
    int Interval() const { return interval_; }

    // Popup menus: shows the menu at a screen point; a chosen item raises its kClicked.
    void PopUp(int screen_x, int screen_y);
    PopupMenu* menu() const { return menu_.get(); }

    // The feedback event: two integers delivered to this control's handler on the UI thread,
    // from any thread. Raise waits for the handler; Post queues it and returns at once.
    void RaiseFeedback(int a, int b);
    void PostFeedback(int a, int b);

    // Used by the form and the controls themselves.
    static Control* FromWindow(HWND window);
    // Reflected notifications from a child window; true when handled, with the result.
    static bool ReflectToChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    // Paints what this control shows behind its children into dc, whose (0, 0) lies at
    // origin in this control's client area.
    void PaintBackground(HDC dc, POINT origin, SIZE size) const;
    void Tick();
    void AddPage(Control* page);
    void AddMenuItem(Control* item);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR id, DWORD_PTR data);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    bool HandleReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    void Raise(Event event, int x = 0, int y = 0, int value = 0);
    void CreateWindowFor(const ControlRow& row, HWND parent_window);
    bool PaintsItself() const;
    bool IsStaticKind() const;
    void PaintSelf(HDC dc) const;
    void DrawButton(const DRAWITEMSTRUCT& item) const;
    bool JumpToPoint(int x, int y);  // false: the press is the track bar's own
    HFONT Font() const;
    void ChangeFont(const std::function<void(LOGFONTA&)>& change);
    HBRUSH BackgroundBrush();
    COLORREF SolidBackground() const;
    void LayOutPages();

    Form& form_;
    std::string name_;
    ControlKind kind_;
    Control* parent_;
    int id_;
    HWND window_ = nullptr;
    OwnedFont font_;
    OwnedBrush brush_;
    COLORREF brush_colour_ = CLR_INVALID;
    COLORREF text_colour_ = RGB(0, 0, 0);
    uint32_t background_ = kNoFill;
    uint32_t hover_background_ = kNoFill;
    Cursor cursor_ = Cursor::kArrow;
    bool has_cursor_ = false;
    bool centred_text_ = false;
    bool fit_text_ = false;
    bool jump_to_click_ = false;
    bool picture_only_ = false;
    bool tab_strip_ = true;
    int current_page_ = -1;  // of a tab control without its strip
    Picture pictures_[4];
    bool selected_ = false;
    bool hover_ = false;
    int minimum_ = 0;
    int maximum_ = 100;
    int last_position_ = 0;
    int interval_ = 0;
    std::vector<Control*> pages_;
    std::unique_ptr<PopupMenu> menu_;
};

}  // namespace forms
