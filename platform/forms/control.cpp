/*
 * Wraps each form control. The constructor builds either a window-less object (a timer, a popup
 * menu, or a menu item added to its parent's menu) or a child window of a standard class through
 * CreateWindowFor. That window carries a property pointing back to the Control and is subclassed,
 * so Handle sees its messages. Notifications that a parent receives about a child (WM_COMMAND,
 * WM_NOTIFY, WM_DRAWITEM, the colour messages) go through ReflectToChild to the child's
 * HandleReflected, which turns them into events. Raise passes every event to the form under the
 * control's name. WM_NCDESTROY unhooks the window and clears window_, after which each window
 * operation returns without acting.
 */
#include "control.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "com_dispatch.h"
#include "control_name.h"
#include "drawing.h"
#include "form.h"
#include "window_helpers.h"

namespace forms {

namespace {

// Name of the window property that holds the Control pointer. CreateWindowFor sets it, FromWindow
// reads it, and WM_NCDESTROY removes it.
const char kControlObjectProperty[] = "VelmoraControlObject";
// A private message in the WM_APP range. Its wparam and lparam carry the two feedback integers,
// which Handle turns into a kFeedback event.
constexpr UINT kFeedbackMessage = WM_APP + 2;
constexpr int kDropDownListHeight = 200;  // room for the opened list below the box

// Maps a Cursor to the system cursor resource that LoadCursor takes. kArrow, and any value not
// listed, falls through to the arrow.
LPCSTR CursorResource(Cursor cursor) {
    switch (cursor) {
        case Cursor::kHand: return IDC_HAND;
        case Cursor::kSizeNS: return IDC_SIZENS;
        case Cursor::kSizeWE: return IDC_SIZEWE;
        case Cursor::kSizeNESW: return IDC_SIZENESW;
        case Cursor::kSizeNWSE: return IDC_SIZENWSE;
        case Cursor::kArrow: break;
    }
    return IDC_ARROW;
}

// Kinds whose BN_CLICKED raises kClicked in HandleReflected.
bool IsButtonKind(ControlKind kind) {
    return kind == ControlKind::kButton || kind == ControlKind::kPictureButton ||
           kind == ControlKind::kImageButton || kind == ControlKind::kCheckButton;
}

// Kinds created with BS_OWNERDRAW and painted by DrawButton. They are also redrawn when the mouse
// enters or leaves.
bool IsOwnerDrawn(ControlKind kind) {
    return kind == ControlKind::kPictureButton || kind == ControlKind::kImageButton;
}

// The place of a window relative to its parent's client area.
RECT PlaceInParent(HWND window) {
    // With no window the rectangle stays all zero, so Left, Top, Width and Height read 0.
    RECT rect = {0, 0, 0, 0};
    if (!window) return rect;
    GetWindowRect(window, &rect);
    // The two corners, taken as an array of two POINTs, go from screen to parent-client
    // coordinates. Example: a window at screen (300, 200) whose parent's client origin is at
    // screen (250, 150) gets left 50, top 50.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Splits on '|' and keeps empty pieces. "a||b" gives "a", "", "b"; "a|" gives "a", "". An empty
// text gives no items rather than one empty item.
std::vector<std::string> SplitItems(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        // Once no bar remains, the substring runs to npos and takes the rest of the text.
        items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return items;
        start = bar + 1;
    }
}

}  // namespace

// Window-less kinds return before any window exists, so their window_ stays null. A menu item is
// added only if its parent popup menu was constructed first; otherwise it is silently left out.
// Choosing the item calls back into this object through the captured this.
Control::Control(Form& form, const ControlRow& row, Control* parent, int id)
    : form_(form), name_(row.name), kind_(row.kind), parent_(parent), id_(id) {
    switch (kind_) {
        case ControlKind::kTimer:
            return;
        case ControlKind::kPopupMenu:
            menu_ = std::make_unique<PopupMenu>();
            return;
        case ControlKind::kMenuItem:
            if (parent_ && parent_->menu_)
                parent_->menu_->AddItem(row.text, PopupMenu::ItemKind::kNormal, false,
                                        [this] { Raise(Event::kClicked); });
            return;
        default:
            break;
    }
    // Children of another control are created inside that control's window; all others go directly
    // in the form's window.
    CreateWindowFor(row, parent_ ? parent_->window_ : form_.handle());
    // If creation failed, the row's flags are not applied and the object lives on without a
    // window.
    if (!window_) return;
    if (row.flags & kDisabled) EnableWindow(window_, FALSE);
    if (row.flags & kHandCursor) SetCursor(Cursor::kHand);
    centred_text_ = (row.flags & kCentredText) != 0;
    fit_text_ = (row.flags & kFitText) != 0;
    // The jump flag takes effect only on track bars, even when another kind's row sets it.
    jump_to_click_ = kind_ == ControlKind::kTrackBar && (row.flags & kJumpToClick) != 0;
    picture_only_ = (row.flags & kPictureOnly) != 0;
    // The flag is inverted: the tab strip is shown unless kNoTabStrip is set. Pages read this on
    // their parent in AddPage.
    tab_strip_ = (row.flags & kNoTabStrip) == 0;
    if (kind_ == ControlKind::kDropDownList) {
        // A list's row text becomes its items, separated by '|'. CreateWindowFor gave the combo
        // box no caption for this reason.
        for (const std::string& item : SplitItems(row.text)) AddItem(item);
    } else if (kind_ == ControlKind::kTrackBar) {
        // This applies the defaults 0 and 100, since SetRange has not run yet. Only the second
        // message asks for a redraw.
        SendMessageA(window_, TBM_SETRANGEMIN, FALSE, minimum_);
        SendMessageA(window_, TBM_SETRANGEMAX, TRUE, maximum_);
    } else if (kind_ == ControlKind::kTabPage && parent_) {
        // A tab page registers itself with its parent. The parent inserts its tab, lays it out and
        // shows only the current page. The page window starts hidden.
        parent_->AddPage(this);
    }
}

Control::~Control() {
    // Destroying the window delivers WM_DESTROY, which raises kDestroyed, and then WM_NCDESTROY,
    // while this object still exists.
    if (window_) DestroyWindow(window_);
}

// Chooses the window class and style from the kind. Kinds without a case return with no window.
// STATIC serves labels, picture boxes and tab pages.
void Control::CreateWindowFor(const ControlRow& row, HWND parent_window) {
    const wchar_t* window_class = L"STATIC";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    int height = row.height;
    switch (kind_) {
        case ControlKind::kLabel:
        case ControlKind::kTransparentLabel:
            style |= SS_NOTIFY;
            break;
        case ControlKind::kPictureBox:
        case ControlKind::kTabPage:
            style |= SS_NOTIFY | WS_CLIPCHILDREN;
            break;
        case ControlKind::kPictureButton:
        case ControlKind::kImageButton:
            window_class = L"BUTTON";
            style |= BS_OWNERDRAW | WS_CLIPCHILDREN;
            break;
        case ControlKind::kButton:
            window_class = L"BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case ControlKind::kGroupBox:
            window_class = L"BUTTON";
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            break;
        case ControlKind::kCheckButton:
            window_class = L"BUTTON";
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case ControlKind::kEdit:
            window_class = L"EDIT";
            style |= WS_BORDER | WS_TABSTOP;
            // Several lines wrap at the box's width, so a long text stays inside it; one line
            // scrolls along with the caret.
            style |= (row.flags & kMultiLine) ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
            break;
        case ControlKind::kDropDownList:
            window_class = L"COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
            // A combo box's window height includes its opened list, so the row's height, which is
            // that of the closed box, grows by kDropDownListHeight. Move adds the same amount.
            height += kDropDownListHeight;
            break;
        case ControlKind::kTabControl:
            window_class = WC_TABCONTROLW;
            style |= WS_CLIPCHILDREN;
            break;
        case ControlKind::kTrackBar:
            window_class = TRACKBAR_CLASSW;
            style |= TBS_HORZ | TBS_NOTICKS | WS_TABSTOP;
            break;
        default:
            return;
    }
    // Tab pages start hidden whatever their flags say; ShowPage later shows one of them.
    if (!(row.flags & kHidden) && kind_ != ControlKind::kTabPage) style |= WS_VISIBLE;
    // Lists, track bars and tab controls get an empty window text.
    const bool has_text = kind_ != ControlKind::kDropDownList && kind_ != ControlKind::kTrackBar &&
                          kind_ != ControlKind::kTabControl;
    // Unicode windows, so typed characters of any script arrive whole; texts cross as GBK all the same.
    window_ = CreateWindowExW(0, window_class, has_text ? WideFromGbk(row.text).c_str() : L"", style, row.left,
                              row.top, row.width,
                              height, parent_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                              GetModuleHandleA(nullptr), nullptr);
    if (!window_) return;
    // The property, name and subclass are attached only after CreateWindowExW returns, so messages
    // sent during creation do not reach Handle.
    SetPropA(window_, kControlObjectProperty, this);
    SetControlName(window_, name_);
    // The subclass data is this pointer, which SubclassProc casts back. Copying is deleted, so the
    // pointer stays tied to this one object.
    SetWindowSubclass(window_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
    // FALSE means no redraw, since the window has not painted yet.
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
}

Control* Control::FromWindow(HWND window) {
    // Returns null for a null handle and for any window that never got the property.
    return window ? static_cast<Control*>(GetPropA(window, kControlObjectProperty)) : nullptr;
}

// These kinds take WM_PAINT and WM_ERASEBKGND in Handle instead of leaving them to the static
// class.
bool Control::PaintsItself() const {
    return kind_ == ControlKind::kLabel || kind_ == ControlKind::kTransparentLabel ||
           kind_ == ControlKind::kPictureBox || kind_ == ControlKind::kTabPage;
}

// Static windows whose STN_CLICKED raises kClicked and whose press can start a form drag. Tab
// pages also have SS_NOTIFY but are left out, so their clicks raise nothing.
bool Control::IsStaticKind() const {
    return kind_ == ControlKind::kLabel || kind_ == ControlKind::kTransparentLabel ||
           kind_ == ControlKind::kPictureBox;
}

// ---- text, font, colours, cursor ----

std::string Control::Text() const {
    if (!window_) return "";
    if (kind_ == ControlKind::kDropDownList) {
        const int index = SelectedItem();
        if (index < 0) return "";
        // CB_GETLBTEXTLEN counts characters without the terminator, so one more is allocated. The
        // resize to strlen then drops the terminator.
        std::string text(static_cast<size_t>(SendMessageA(window_, CB_GETLBTEXTLEN, index, 0)) + 1, '\0');
        SendMessageA(window_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::strlen(text.c_str()));
        return text;
    }
    return WindowText(window_);
}

void Control::SetText(const std::string& text) {
    if (window_) SetWindowTextA(window_, text.c_str());
}

// Until a font change, font_ is empty and the shared default font is used.
HFONT Control::Font() const { return font_.get() ? font_.get() : DefaultFont(); }

void Control::SetFontFace(const std::string& face) {
    // lstrcpynA truncates the face name to LF_FACESIZE characters, counting the terminator.
    ChangeFont([&face](LOGFONTA& font) { lstrcpynA(font.lfFaceName, face.c_str(), LF_FACESIZE); });
}

void Control::SetFontHeight(int pixels) {
    ChangeFont([pixels](LOGFONTA& font) { font.lfHeight = -pixels; });  // the characters' own height
}

// Reads the current font (own or default) into a LOGFONTA and lets change alter one field. It then
// creates the new font and gives it to the window. With no window, or if creation fails, nothing
// changes.
void Control::ChangeFont(const std::function<void(LOGFONTA&)>& change) {
    if (!window_) return;
    LOGFONTA font = {};
    GetObjectA(Font(), sizeof font, &font);
    change(font);
    HFONT created = CreateFontIndirectA(&font);
    if (!created) return;
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    font_.Reset(created);  // the old one is no longer selected anywhere
    InvalidateRect(window_, nullptr, TRUE);
}

void Control::SetTextColour(COLORREF colour) {
    text_colour_ = colour;
    if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void Control::SetBackground(uint32_t colour) {
    // A transparent label keeps kNoFill whatever colour is given, so it always shows what lies
    // behind it.
    background_ = kind_ == ControlKind::kTransparentLabel ? kNoFill : colour;
    // RDW_ALLCHILDREN is needed because children without their own fill paint this control's
    // colour through PaintBackground.
    if (window_) RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Control::SetHoverBackground(uint32_t colour) {
    hover_background_ = colour;
    // Redraws only while the mouse is over the control, the only time the hover colour shows.
    if (window_ && hover_) InvalidateRect(window_, nullptr, FALSE);
}

// Walks up the parents until one has its own fill, ending at the form's background. Example: a
// kNoFill label inside a box filled with a colour answers that colour. The colour messages use
// this where a single solid colour is needed.
COLORREF Control::SolidBackground() const {
    if (background_ != kNoFill) return background_;
    return parent_ ? parent_->SolidBackground() : form_.background();
}

// Keeps one brush and recreates it only when the resolved colour changes, so repeated WM_CTLCOLOR
// messages do not create a brush each time. The returned brush stays owned by brush_.
HBRUSH Control::BackgroundBrush() {
    const COLORREF colour = SolidBackground();
    if (!brush_.get() || brush_colour_ != colour) {
        brush_.Reset(CreateSolidBrush(colour));
        brush_colour_ = colour;
    }
    return brush_.get();
}

// Only records the choice. Handle applies it on WM_SETCURSOR, and until the first call the class
// cursor stays.
void Control::SetCursor(Cursor cursor) {
    cursor_ = cursor;
    has_cursor_ = true;
}

// ---- visibility, place and size ----

bool Control::IsVisible() const { return window_ && (GetWindowLongA(window_, GWL_STYLE) & WS_VISIBLE); }

void Control::SetVisible(bool visible) {
    // SW_SHOWNA shows the window without activating it.
    if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

bool Control::IsEnabled() const { return window_ && IsWindowEnabled(window_); }

void Control::SetEnabled(bool enabled) {
    if (window_) EnableWindow(window_, enabled ? TRUE : FALSE);
}

void Control::SetFocus() {
    if (window_) ::SetFocus(window_);
}

void Control::CaptureMouse() {
    if (window_) SetCapture(window_);
}

void Control::ReleaseMouse() {
    // Releases only a capture this control holds, so a capture another window took is left alone.
    if (window_ && GetCapture() == window_) ReleaseCapture();
}

void Control::BringToTop() {
    if (window_) SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Control::Destroy() {
    // Unlike the destructor, this keeps the object. window_ turns null at WM_NCDESTROY, so later
    // calls do nothing.
    if (window_) DestroyWindow(window_);
}

// Each getter reads the window's rectangle afresh. The setters below read back the three values
// they keep, then call Move.
int Control::Left() const { return PlaceInParent(window_).left; }
int Control::Top() const { return PlaceInParent(window_).top; }
int Control::Width() const { const RECT r = PlaceInParent(window_); return r.right - r.left; }
int Control::Height() const { const RECT r = PlaceInParent(window_); return r.bottom - r.top; }
void Control::SetLeft(int left) { Move(left, Top(), Width(), Height()); }
void Control::SetTop(int top) { Move(Left(), top, Width(), Height()); }
void Control::SetWidth(int width) { Move(Left(), Top(), width, Height()); }
void Control::SetHeight(int height) { Move(Left(), Top(), Width(), height); }

void Control::Move(int left, int top, int width, int height) {
    if (!window_) return;
    // The same adjustment as at creation, so the height given means the closed box.
    if (kind_ == ControlKind::kDropDownList) height += kDropDownListHeight;
    SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A tab control's pages are resized to its new display area.
    if (kind_ == ControlKind::kTabControl) LayOutPages();
}

// ---- pictures and selection ----

void Control::SetPicture(const Bytes& bytes) { SetStatePicture(ButtonState::kNormal, bytes); }

void Control::SetStatePicture(ButtonState state, const Bytes& bytes) {
    // The picture is stored at the index of its state. RDW_ALLCHILDREN is needed because a picture
    // box's picture shows through children that paint its background.
    pictures_[static_cast<int>(state)] = Picture::FromBytes(bytes);
    if (window_) RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Control::SetSelected(bool selected) {
    // While selected_ is set, DrawButton draws an owner-drawn button as pressed even when it is
    // not held down.
    selected_ = selected;
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// ---- check buttons, lists, tabs, track bars, timers, menus ----

bool Control::IsChecked() const { return window_ && SendMessageA(window_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Control::SetChecked(bool checked) {
    if (window_) SendMessageA(window_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Control::AddItem(const std::string& text) {
    if (window_) SendMessageA(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Control::ClearItems() {
    if (window_) SendMessageA(window_, CB_RESETCONTENT, 0, 0);
}

int Control::ItemCount() const { return window_ ? static_cast<int>(SendMessageA(window_, CB_GETCOUNT, 0, 0)) : 0; }

int Control::SelectedItem() const {
    return window_ ? static_cast<int>(SendMessageA(window_, CB_GETCURSEL, 0, 0)) : -1;
}

void Control::SelectItem(int index) {
    if (!window_) return;
    // An index out of range becomes -1, which clears the selection. Example: with 3 items, both 3
    // and -5 clear it.
    if (index < 0 || index >= ItemCount()) index = -1;
    SendMessageA(window_, CB_SETCURSEL, index, 0);
}

// Called from a tab page's constructor. With a strip, a tab captioned with the page's text is
// inserted at the last index. Without one, the first page added becomes current. ShowPage ignores
// a current page of -1.
void Control::AddPage(Control* page) {
    pages_.push_back(page);
    if (tab_strip_) {
        const std::string caption = page->Text();
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        // The cast is needed only because TCITEMA's field is not const. caption outlives the send.
        item.pszText = const_cast<char*>(caption.c_str());
        SendMessageA(window_, TCM_INSERTITEMA, pages_.size() - 1, reinterpret_cast<LPARAM>(&item));
    } else if (current_page_ < 0) {
        current_page_ = 0;
    }
    LayOutPages();
    ShowPage(CurrentPage());
}

void Control::LayOutPages() {
    RECT area;
    GetClientRect(window_, &area);
    // With a strip, TCM_ADJUSTRECT with FALSE shrinks the client area to the display area beside
    // the tabs; without one, pages fill the whole control.
    if (tab_strip_) SendMessageA(window_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (Control* page : pages_)
        SetWindowPos(page->window_, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::ShowPage(int index) {
    if (!window_ || index < 0 || index >= static_cast<int>(pages_.size())) return;
    if (tab_strip_) SendMessageA(window_, TCM_SETCURSEL, index, 0);
    current_page_ = index;
    // Each page is visible only when its index matches the chosen one.
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == index);
}

int Control::CurrentPage() const {
    if (!window_) return -1;
    // With a strip the tab control itself holds the selection; without one, current_page_ does.
    return tab_strip_ ? static_cast<int>(SendMessageA(window_, TCM_GETCURSEL, 0, 0)) : current_page_;
}

// Reversed bounds are swapped: SetRange(10, 0) gives 0 to 10. The position is set again so it is
// clamped into the new range and last_position_ follows it.
void Control::SetRange(int minimum, int maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    if (!window_) return;
    SendMessageA(window_, TBM_SETRANGEMIN, FALSE, minimum_);
    SendMessageA(window_, TBM_SETRANGEMAX, TRUE, maximum_);
    SetPosition(Position());
}

int Control::Position() const {
    return window_ ? static_cast<int>(SendMessageA(window_, TBM_GETPOS, 0, 0)) : minimum_;
}

void Control::SetPosition(int position) {
    if (!window_) return;
    // Example: with range 0 to 100, 150 becomes 100. Storing last_position_ means that only moves
    // by the user differ from it when HandleReflected compares.
    last_position_ = std::clamp(position, minimum_, maximum_);
    SendMessageA(window_, TBM_SETPOS, TRUE, last_position_);
}

void Control::SetInterval(int milliseconds) {
    // Negative intervals count as 0, which stops the timer.
    interval_ = std::max(0, milliseconds);
    HWND form_window = form_.handle();
    if (!form_window) return;
    // The timer belongs to the form's window with id_ as its id. Calling SetTimer again with the
    // same id replaces the timer, so a new interval restarts the count.
    if (interval_ > 0)
        SetTimer(form_window, static_cast<UINT_PTR>(id_), static_cast<UINT>(interval_), nullptr);
    else
        KillTimer(form_window, static_cast<UINT_PTR>(id_));
}

void Control::Tick() {
    // A tick that arrives after the interval was set to 0 raises nothing.
    if (interval_ > 0) Raise(Event::kTick);
}

void Control::PopUp(int screen_x, int screen_y) {
    if (menu_) menu_->PopUp(screen_x, screen_y);
}

void Control::RaiseFeedback(int a, int b) {
    // SendMessageA waits until the window's thread has handled the message; PostMessageA below
    // returns at once.
    if (window_) SendMessageA(window_, kFeedbackMessage, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
}

void Control::PostFeedback(int a, int b) {
    if (window_) PostMessageA(window_, kFeedbackMessage, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
}

// The track bar's own press beside the thumb moves it by a page; this one moves it to the
// value under the mouse, the share of the bar's width that the point lies at. A press on the
// thumb is left to the track bar, which then drags it.
bool Control::JumpToPoint(int x, int y) {
    RECT thumb = {};
    SendMessageA(window_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    if (PtInRect(&thumb, POINT{x, y})) return false;
    // At least 1, so a zero-width bar does not divide by zero.
    const int width = std::max(1, Width());
    const int64_t share = std::clamp(x, 0, width - 1);
    // Example: range 0 to 100, width 200, press at x = 50 gives 0 + 50 * 100 / 200 = 25. A press
    // past the right edge counts as x = 199, giving 99. The 64-bit share keeps the product from
    // overflowing.
    const int position = minimum_ + static_cast<int>(share * (maximum_ - minimum_) / width);
    if (position != Position()) {
        SetPosition(position);
        // The event reports the position after clamping.
        Raise(Event::kPositionChanged, 0, 0, last_position_);
    }
    return true;
}

// ---- painting ----

void Control::PaintBackground(HDC dc, POINT origin, SIZE size) const {
    // With its own fill, the control fills the whole area. Without one, it asks its parent,
    // shifting the origin by its own place. Example: a label at (10, 20) inside a picture box
    // passes (10, 20), so the box paints the part of itself that lies behind the label.
    if (background_ != kNoFill) {
        const RECT all = {0, 0, size.cx, size.cy};
        FillColour(dc, all, background_);
    } else {
        const POINT in_parent = {origin.x + Left(), origin.y + Top()};
        if (parent_)
            parent_->PaintBackground(dc, in_parent, size);
        else
            form_.PaintBackground(dc, in_parent, size);
    }
    // A picture box then draws its normal picture over the fill, offset by -origin so a child sees
    // the matching part.
    if (kind_ == ControlKind::kPictureBox) pictures_[0].Draw(dc, -origin.x, -origin.y, Width(), Height());
}

// Paints into a buffer. Picture boxes and tab pages stop after their background; only labels go on
// to draw text.
void Control::PaintSelf(HDC target) const {
    RECT rect;
    GetClientRect(window_, &rect);
    BufferedPaint buffer(target, rect);
    HDC dc = buffer.dc();
    PaintBackground(dc, {0, 0}, {rect.right, rect.bottom});
    if (kind_ != ControlKind::kLabel && kind_ != ControlKind::kTransparentLabel) return;
    const std::string text = Text();
    // A fitted text keeps a few pixels from both edges, where a round window cuts it off.
    constexpr int kFitMargin = 3;
    // The fitted font is chosen for the width less both margins. OwnedFont releases it once
    // drawing ends.
    const OwnedFont fitted(fit_text_ ? FittedFont(Font(), text, rect.right - 2 * kFitMargin) : nullptr);
    HGDIOBJ previous = SelectObject(dc, fitted.get() ? fitted.get() : Font());
    SetBkMode(dc, TRANSPARENT);
    // Disabled labels draw their text in the system grey.
    SetTextColor(dc, IsWindowEnabled(window_) ? text_colour_ : GetSysColor(COLOR_GRAYTEXT));
    // Centred text is a single line centred both ways; otherwise it is left-aligned and wrapped
    // from the top. DT_NOPREFIX keeps '&' as a literal.
    const UINT layout = centred_text_ ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : DT_LEFT | DT_WORDBREAK;
    DrawTextA(dc, text.c_str(), -1, &rect, layout | DT_NOPREFIX);
    SelectObject(dc, previous);
}

void Control::DrawButton(const DRAWITEMSTRUCT& item) const {
    const RECT rect = {0, 0, item.rcItem.right - item.rcItem.left, item.rcItem.bottom - item.rcItem.top};
    BufferedPaint buffer(item.hDC, rect);
    HDC dc = buffer.dc();
    PaintBackground(dc, {0, 0}, {rect.right, rect.bottom});
    ButtonState state = ButtonState::kNormal;
    // Precedence: disabled, then pressed (held down or selected_), then hover, else normal.
    if (item.itemState & ODS_DISABLED)
        state = ButtonState::kDisabled;
    else if ((item.itemState & ODS_SELECTED) || selected_)
        state = ButtonState::kPressed;
    else if (hover_)
        state = ButtonState::kHover;
    // The hover colour is painted over the background, before the picture.
    if (state == ButtonState::kHover && hover_background_ != kNoFill) FillColour(dc, rect, hover_background_);
    const Picture& chosen = pictures_[static_cast<int>(state)];
    (chosen.empty() ? pictures_[0] : chosen).Draw(dc, 0, 0, rect.right, rect.bottom);
    const std::string text = Text();
    // picture_only_ suppresses the caption even when there is text.
    if (text.empty() || picture_only_) return;
    HGDIOBJ previous = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state == ButtonState::kDisabled ? GetSysColor(COLOR_GRAYTEXT) : text_colour_);
    RECT text_rect = rect;
    DrawTextA(dc, text.c_str(), -1, &text_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
}

// ---- messages ----

void Control::Raise(Event event, int x, int y, int value) {
    // The form chooses the handlers by the control's name.
    ControlEvent details{*this, x, y, value};
    form_.Raise(name_, event, details);
}

// Called from a parent's Handle with messages that name a child window. If that child is not a
// Control, it returns false and the parent handles the message as usual.
bool Control::ReflectToChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    HWND child = nullptr;
    switch (message) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            child = reinterpret_cast<HWND>(lparam);
            break;
        case WM_NOTIFY:
            child = reinterpret_cast<NMHDR*>(lparam)->hwndFrom;
            break;
        case WM_DRAWITEM:
            child = reinterpret_cast<DRAWITEMSTRUCT*>(lparam)->hwndItem;
            break;
        default:
            return false;
    }
    Control* control = FromWindow(child);
    return control && control->HandleReflected(message, wparam, lparam, result);
}

bool Control::HandleReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_COMMAND: {
            // The notification code is in the high word of wparam.
            const UINT code = HIWORD(wparam);
            // An owner-drawn button reports a second press soon after the first as a double
            // click, never as a click: each press is a click, as on a push button.
            const bool pressed = code == BN_CLICKED || (IsOwnerDrawn(kind_) && code == BN_DOUBLECLICKED);
            if ((IsButtonKind(kind_) && pressed) || (IsStaticKind() && code == STN_CLICKED)) {
                Raise(Event::kClicked);
                return true;
            }
            // CB_SETCURSEL sends no CBN_SELCHANGE, so SelectItem raises nothing; only a choice by
            // the user does.
            if (kind_ == ControlKind::kDropDownList && code == CBN_SELCHANGE) {
                Raise(Event::kItemSelected, 0, 0, SelectedItem());
                return true;
            }
            return false;
        }
        case WM_NOTIFY:
            if (kind_ != ControlKind::kTabControl || reinterpret_cast<NMHDR*>(lparam)->code != TCN_SELCHANGE)
                return false;
            // The page is shown before the event, so handlers already see it visible.
            ShowPage(CurrentPage());
            Raise(Event::kItemSelected, 0, 0, CurrentPage());
            return true;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (kind_ != ControlKind::kTrackBar) return false;
            // Track bars send scroll messages in which the position need not change. The
            // comparison makes each event report a real change.
            if (Position() != last_position_) {
                last_position_ = Position();
                Raise(Event::kPositionChanged, 0, 0, last_position_);
            }
            return true;
        case WM_DRAWITEM:
            if (!IsOwnerDrawn(kind_)) return false;
            DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
            *result = TRUE;
            return true;
        case WM_CTLCOLOREDIT:
            // Edit boxes without their own colour keep the system's; statics and buttons always
            // get the resolved colour, so they match what lies behind them.
            if (background_ == kNoFill) return false;
            [[fallthrough]];
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetBkColor(dc, SolidBackground());
            SetTextColor(dc, text_colour_);
            *result = reinterpret_cast<LRESULT>(BackgroundBrush());
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK Control::SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                       DWORD_PTR data) {
    try {
        return reinterpret_cast<Control*>(data)->Handle(message, wparam, lparam);
    } catch (...) {
        return DefSubclassProc(window, message, wparam, lparam);  // a handler's failure stays in the control
    }
}

LRESULT Control::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    // The handle is kept locally because a handler may destroy the control, which nulls window_,
    // while default processing still needs the handle.
    HWND window = window_;
    LRESULT result = 0;
    // Reflection comes first, so a control that holds others, such as a group box or tab page,
    // handles its children's notifications.
    if (ReflectToChild(message, wparam, lparam, &result)) return result;
    // These are used only for mouse messages. GET_X_LPARAM keeps the sign, so points left of or
    // above the control under capture come out negative.
    const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
        case kFeedbackMessage: {
            // Only the control is filled in here; a and b carry the two feedback integers.
            ControlEvent details{*this};
            details.a = static_cast<int>(wparam);
            details.b = static_cast<int>(lparam);
            form_.Raise(name_, Event::kFeedback, details);
            return 0;
        }
        case WM_PAINT:
            // Other kinds leave painting to their window class.
            if (!PaintsItself()) break;
            {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window, &paint);
                PaintSelf(dc);
                EndPaint(window, &paint);
            }
            return 0;
        case WM_ERASEBKGND:
            if (kind_ == ControlKind::kGroupBox) {
                // The group box draws only its frame and caption; what lies inside is ours.
                RECT client;
                GetClientRect(window, &client);
                PaintBackground(reinterpret_cast<HDC>(wparam), {0, 0}, {client.right, client.bottom});
                return 1;
            }
            // Self-painting kinds paint everything in WM_PAINT through a buffer, so skipping the
            // erase avoids a flash of background.
            if (PaintsItself()) return 1;
            break;
        case WM_SETTEXT:
            // The static class paints its own look at once when its text changes.
            if (!PaintsItself() && !IsOwnerDrawn(kind_)) break;
            // Self-painting kinds and owner-drawn buttons store the text through the default
            // procedure, then invalidate so the next paint shows it.
            result = DefWindowProcW(window, message, wparam, lparam);  // subclass procedures get Unicode
            InvalidateRect(window, nullptr, FALSE);
            return result;
        case WM_ENABLE:
            // Redraws so the text switches to or from grey.
            if (PaintsItself()) InvalidateRect(window, nullptr, FALSE);
            break;
        case WM_SETCURSOR:
            // Only over the client area; borders and other hit areas keep the default cursor.
            if (!has_cursor_ || LOWORD(lparam) != HTCLIENT) break;
            ::SetCursor(LoadCursor(nullptr, CursorResource(cursor_)));
            return TRUE;
        case WM_MOUSEMOVE:
            // On the first move after entering, hover is set and a leave message is requested;
            // without it hover_ would never clear.
            if (!hover_) {
                hover_ = true;
                TrackMouseLeave(window);
                if (IsOwnerDrawn(kind_)) InvalidateRect(window, nullptr, FALSE);
            }
            Raise(Event::kMouseMoved, x, y);
            break;
        case WM_MOUSELEAVE:
            hover_ = false;
            if (IsOwnerDrawn(kind_)) InvalidateRect(window, nullptr, FALSE);
            break;
        case WM_LBUTTONDOWN:
            Raise(Event::kLeftPressed, x, y);
            // A kLeftPressed handler may have destroyed the control; then the press ends here.
            if (!window_) return 0;
            // A jump takes the press, so the track bar does not also move by a page.
            if (jump_to_click_ && JumpToPoint(x, y)) return 0;
            // window_ is checked again after default processing because that processing may run
            // code that destroys the control.
            result = DefSubclassProc(window, message, wparam, lparam);
            // Labels and pictures pass the press on as a caption press while the switch is on.
            if (window_ && IsStaticKind() && form_.drag_anywhere) form_.StartDrag();
            return result;
        case WM_LBUTTONUP:
            Raise(Event::kLeftReleased, x, y);
            break;
        case WM_RBUTTONDOWN:
            Raise(Event::kRightPressed, x, y);
            break;
        case WM_CAPTURECHANGED:
            // lparam is the window that gains the capture, so retaking it for itself is not a
            // loss.
            if (reinterpret_cast<HWND>(lparam) != window) Raise(Event::kCaptureLost);
            break;
        case WM_LBUTTONDBLCLK:
            Raise(Event::kDoubleClicked, x, y);
            break;
        case WM_SETFOCUS:
            Raise(Event::kGotFocus);
            break;
        case WM_KEYDOWN:
            // Key presses go to the form's single callback, not to this control's handlers, and
            // still get default processing.
            if (form_.on_key_down) form_.on_key_down(static_cast<int>(wparam));
            break;
        case WM_SIZE:
            if (kind_ == ControlKind::kTabControl) LayOutPages();
            // The new width and height come in the low and high words.
            Raise(Event::kSizeChanged, LOWORD(lparam), HIWORD(lparam));
            break;
        case WM_DESTROY:
            Raise(Event::kDestroyed);
            break;
        case WM_NCDESTROY:
            // The last message: the subclass, property and name are removed and window_ is
            // cleared, so every method does nothing from here on. The saved handle still gets
            // default processing.
            RemoveWindowSubclass(window, SubclassProc, 0);
            RemovePropA(window, kControlObjectProperty);
            ClearControlName(window);
            window_ = nullptr;
            return DefSubclassProc(window, message, wparam, lparam);
    }
    if (!window_) return 0;  // a handler destroyed the control
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace forms
