/*
 * Owner-drawn child windows of a skin Host. A panel, image button, picture, progress bar or check
 * box uses a window class of its own, which receives this at creation. An edit box is a system
 * EDIT window subclassed with this as its data. A window property maps every element's window back
 * to its object. Painting draws the host's background at the element's offset in the host, then
 * the optional fill, the kind's drawing and its text. Mouse messages track hover_ and pressed_,
 * which choose the image button's picture and decide clicks. WM_NCDESTROY clears window_, so later
 * calls do nothing.
 */
#include "skin_element.h"

#include <commctrl.h>
#include <gdiplus.h>
#include <windowsx.h>

#include <algorithm>

#include "com_dispatch.h"
#include "control_name.h"
#include "drawing.h"
#include "skin_host.h"
#include "window_helpers.h"

namespace skin {

namespace {

const char kElementClass[] = "VelmoraSkinElement";
const char kElementProperty[] = "VelmoraSkinObject";

Gdiplus::Color Colour(uint32_t argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }
// Drops the alpha byte, so 0xFF336699 becomes RGB(0x33, 0x66, 0x99).
COLORREF GdiColour(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

Element::~Element() { Destroy(); }

bool Element::Create(Host& host, Kind kind, const std::string& name, int x, int y, int width, int height,
                     const std::string& text) {
    // An element is created only once, and only on a host that already has a window.
    if (window_ || !host.window()) return false;
    host_ = &host;
    kind_ = kind;
    name_ = name;
    // The static lambda registers the class once per process, on the first Create call.
    static const bool registered = [] {
        WNDCLASSEXA info = {};
        info.cbSize = sizeof info;
        info.lpfnWndProc = WindowProc;
        info.hInstance = GetModuleHandleA(nullptr);
        info.hCursor = LoadCursor(nullptr, IDC_ARROW);
        info.lpszClassName = kElementClass;
        return RegisterClassExA(&info) != 0;
    }();
    (void)registered;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // The edit box's initial text is converted from GBK and passed to the wide EDIT class. Other
    // kinds pass this as the creation parameter, which WindowProc takes at WM_NCCREATE.
    if (kind == Kind::kEditBox) {
        window_ = CreateWindowExW(0, L"EDIT", WideFromGbk(text).c_str(), style | ES_AUTOHSCROLL, x, y, width, height,
                                  host.window(), nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window_) SetWindowSubclass(window_, EditProc, 0, reinterpret_cast<DWORD_PTR>(this));
    } else {
        window_ = CreateWindowExA(0, kElementClass, text.c_str(), style | WS_CLIPCHILDREN, x, y, width, height,
                                  host.window(), nullptr, GetModuleHandleA(nullptr), this);
    }
    if (!window_) return false;
    // The property is set on both kinds of window, so FromWindow works for an edit box when its
    // parent receives WM_CTLCOLOREDIT.
    SetPropA(window_, kElementProperty, this);
    forms::SetControlName(window_, name);
    SetFont("微软雅黑", 14);
    return true;
}

void Element::Destroy() {
    // DestroyWindow ends in WM_NCDESTROY, where window_ is set to null.
    if (window_) DestroyWindow(window_);
}

Element* Element::FromWindow(HWND window) {
    return window ? static_cast<Element*>(GetPropA(window, kElementProperty)) : nullptr;
}

// Reparents the window while keeping its place on the host. For example, an element at (120, 80)
// in host coordinates on a panel at (100, 50) moves to (20, 30) inside the panel. The cached edit
// brush is dropped, so the next WM_CTLCOLOREDIT builds a new one.
void Element::PutOn(Element& panel) {
    if (!window_ || !panel.window_) return;
    const POINT place = PlaceInHost();
    const POINT origin = panel.PlaceInHost();
    SetParent(window_, panel.window_);
    SetWindowPos(window_, nullptr, place.x - origin.x, place.y - origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    edit_brush_.Reset();
}

POINT Element::PlaceInHost() const {
    POINT place = {0, 0};
    // Maps the client origin into host client coordinates, the offset at which the host background
    // is drawn.
    if (window_ && host_) MapWindowPoints(window_, host_->window(), &place, 1);
    return place;
}

void Element::Invalidate() const {
    if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void Element::SetVisible(bool visible) {
    // SW_SHOWNA shows the window without activating it.
    if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

bool Element::IsVisible() const { return window_ && (GetWindowLongA(window_, GWL_STYLE) & WS_VISIBLE); }

void Element::SetEnabled(bool enabled) {
    if (window_) EnableWindow(window_, enabled ? TRUE : FALSE);
}

bool Element::IsEnabled() const { return window_ && IsWindowEnabled(window_); }

void Element::SetText(const std::string& text) {
    if (window_) SetWindowTextA(window_, text.c_str());
    Invalidate();
}

std::string Element::Text() const { return forms::WindowText(window_); }

void Element::SetFont(const std::string& face, int size) {
    // The negative height asks for a character height of size pixels. Only an edit box gets the
    // font by WM_SETFONT; other kinds select font_ while painting text.
    HFONT font = CreateFontA(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face.c_str());
    if (!font) return;
    if (window_ && kind_ == Kind::kEditBox) SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    font_.Reset(font);
    Invalidate();
}

void Element::SetTextColour(uint32_t argb) {
    text_colour_ = argb;
    Invalidate();
}

void Element::SetAlignment(Align align) {
    align_ = align;
    Invalidate();
}

void Element::SetFill(uint32_t argb) {
    fill_ = argb;
    Invalidate();
}

void Element::SetPicture(const Bytes& bytes) {
    pictures_[0] = forms::Picture::FromBytes(bytes);
    Invalidate();
}

void Element::SetPictures(const Bytes& normal, const Bytes& hover, const Bytes& pressed, const Bytes& disabled) {
    const Bytes* all[] = {&normal, &hover, &pressed, &disabled};
    for (int i = 0; i < 4; ++i) pictures_[i] = forms::Picture::FromBytes(*all[i]);
    Invalidate();
}

void Element::SetChecked(bool checked) {
    checked_ = checked;
    Invalidate();
}

void Element::SetRange(int minimum, int maximum) {
    // Reversed bounds are swapped, so (100, 0) becomes 0..100. The current value is then clamped
    // again to the new range.
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    SetValue(value_);
}

void Element::SetValue(int value) {
    value_ = std::clamp(value, minimum_, maximum_);
    Invalidate();
}

void Element::SetTrackColour(uint32_t argb) {
    track_colour_ = argb;
    Invalidate();
}

void Element::SetFillColours(uint32_t from, uint32_t to) {
    fill_from_ = from;
    fill_to_ = to;
    Invalidate();
}

// Answers the parent's WM_CTLCOLOREDIT. The brush is built once from the host background under the
// edit box and kept until PutOn drops it.
HBRUSH Element::EditColours(HDC dc) {
    SetTextColor(dc, GdiColour(text_colour_));
    SetBkMode(dc, TRANSPARENT);
    if (!edit_brush_.get() && host_) {
        // A brush of the background the edit box covers, so its text stands on the picture.
        RECT client;
        GetClientRect(window_, &client);
        HDC screen = GetDC(window_);
        HDC memory = CreateCompatibleDC(screen);
        // The bitmap is at least 1x1, so an empty client rectangle still yields a valid brush.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1L, client.right), std::max(1L, client.bottom));
        HGDIOBJ previous = SelectObject(memory, bitmap);
        {
            Gdiplus::Graphics graphics(memory);
            const POINT place = PlaceInHost();
            host_->DrawBackground(graphics, place.x, place.y);
        }
        SelectObject(memory, previous);
        edit_brush_.Reset(CreatePatternBrush(bitmap));
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(window_, screen);
    }
    return edit_brush_.get();
}

void Element::Clicked() {
    // The check box toggles before the handler runs, so the handler sees the new state.
    if (kind_ == Kind::kCheckBox) SetChecked(!checked_);
    if (on_click) {
        const auto handler = on_click;  // the handler may replace itself
        handler(*this);
    }
}

void Element::Paint(HDC target) const {
    RECT client;
    GetClientRect(window_, &client);
    // The drawing goes through a buffer the size of the client area, so the layers painted in
    // PaintContent reach the screen together.
    forms::BufferedPaint buffer(target, client);
    PaintContent(buffer.dc(), std::max(1L, client.right), std::max(1L, client.bottom));
}

void Element::PaintContent(HDC dc, int width, int height) const {
    {
        Gdiplus::Graphics graphics(dc);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const POINT place = PlaceInHost();
        // The background is drawn at the element's offset in the host, so it lines up with what
        // surrounds the element.
        host_->DrawBackground(graphics, place.x, place.y);
        if (fill_) {
            Gdiplus::SolidBrush fill(Colour(fill_));
            graphics.FillRectangle(&fill, 0, 0, width, height);
        }
        switch (kind_) {
            case Kind::kImageButton: {
                // The state indexes follow SetPictures: 0 normal, 1 hover, 2 pressed, 3 disabled.
                // The pressed picture appears only while the pointer is still over the button, and
                // a missing picture falls back to the normal one.
                int state = 0;
                if (!IsWindowEnabled(window_)) state = 3;
                else if (pressed_ && hover_) state = 2;
                else if (hover_) state = 1;
                const forms::Picture& chosen = pictures_[state];
                (chosen.empty() ? pictures_[0] : chosen).Draw(graphics, 0, 0, width, height);
                break;
            }
            case Kind::kPicture:
                pictures_[0].Draw(graphics, 0, 0, width, height);
                break;
            case Kind::kProgressBar: {
                Gdiplus::SolidBrush track(Colour(track_colour_));
                graphics.FillRectangle(&track, 0, 0, width, height);
                const int span = maximum_ - minimum_;
                // The filled width is width times the share of the range reached. For example,
                // width 200, range 0..50 and value 20 give 80 pixels. The product is taken in long
                // long, and an empty range fills nothing. The gradient always spans the full
                // width.
                const int filled = span > 0 ? static_cast<int>(static_cast<long long>(width) * (value_ - minimum_) / span) : 0;
                if (filled > 0) {
                    Gdiplus::LinearGradientBrush fill(Gdiplus::Point(0, 0), Gdiplus::Point(width, 0),
                                                      Colour(fill_from_), Colour(fill_to_));
                    graphics.FillRectangle(&fill, 0, 0, filled, height);
                }
                break;
            }
            case Kind::kCheckBox: {
                // The box side is at most 14 and shrinks for short elements. For example, height
                // 16 gives side 12 and top 2.
                const int side = std::min(height - 4, 14);
                const int top = (height - side) / 2;
                Gdiplus::Pen pen(Colour(text_colour_), 1.5f);
                graphics.DrawRectangle(&pen, 1, top, side, side);
                if (checked_) {
                    const Gdiplus::Point tick[] = {{4, top + side / 2}, {1 + side / 2, top + side - 3},
                                                   {side - 2, top + 3}};
                    graphics.DrawLines(&pen, tick, 3);
                }
                break;
            }
            default:
                break;
        }
    }
    const std::string text = Text();
    if (text.empty() || kind_ == Kind::kPanel || kind_ == Kind::kPicture || kind_ == Kind::kProgressBar) return;
    RECT area = {0, 0, width, height};
    // The text starts 8 pixels past the box.
    if (kind_ == Kind::kCheckBox) area.left = std::min(height - 4, 14) + 8;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // Image button text is always centred, whatever align_ is.
    if (kind_ == Kind::kImageButton || align_ == Align::kCentre)
        format |= DT_CENTER;
    else if (align_ == Align::kRight)
        format |= DT_RIGHT;
    HGDIOBJ previous = SelectObject(dc, font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GdiColour(text_colour_));
    DrawTextA(dc, text.c_str(), -1, &area, format);
    SelectObject(dc, previous);
}

LRESULT CALLBACK Element::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message that carries the creation parameter. Messages before it
    // find no element and get default handling.
    if (message == WM_NCCREATE) {
        auto* element = static_cast<Element*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
        element->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(element));
    }
    auto* element = reinterpret_cast<Element*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!element) return DefWindowProcA(window, message, wparam, lparam);
    try {
        return element->Handle(message, wparam, lparam);
    } catch (...) {
        return DefWindowProcA(window, message, wparam, lparam);  // a handler's failure stays in the element
    }
}

LRESULT Element::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND window = window_;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            Paint(dc);
            EndPaint(window, &paint);
            return 0;
        }
        // WM_PAINT covers the whole client area, so erasing is skipped.
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // Default handling stores the text or enabled state first, so the repaint draws the
            // new value.
            const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
            Invalidate();
            return result;
        }
        case WM_SETCURSOR:
            // The hand cursor shows only over the client area, and only when hand_cursor_ is set.
            if (!hand_cursor_ || LOWORD(lparam) != HTCLIENT) break;
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        case WM_MOUSEMOVE:
            // Only the first move after entering repaints. WM_MOUSELEAVE below clears hover_
            // again.
            if (!hover_) {
                hover_ = true;
                TrackMouseLeave(window);
                Invalidate();
            }
            return 0;
        case WM_MOUSELEAVE:
            hover_ = false;
            Invalidate();
            return 0;
        case WM_LBUTTONDOWN:
            // Only image buttons and check boxes take presses. Capture keeps the button-up message
            // coming to this window even when it is released outside.
            if (kind_ != Kind::kImageButton && kind_ != Kind::kCheckBox) break;
            pressed_ = true;
            SetCapture(window);
            Invalidate();
            return 0;
        case WM_LBUTTONUP: {
            if (!pressed_) break;
            pressed_ = false;
            ReleaseCapture();
            Invalidate();
            RECT client;
            GetClientRect(window, &client);
            const POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // A click counts only when the button is released inside the client rectangle.
            if (PtInRect(&client, at)) Clicked();
            return 0;
        }
        case WM_CAPTURECHANGED:
            // When capture is lost, the press is dropped without a click.
            pressed_ = false;
            return 0;
        // These standard queries let callers read the check state and progress value by message.
        case BM_GETCHECK:
            return checked_ ? BST_CHECKED : BST_UNCHECKED;
        case PBM_GETPOS:
            return value_;
        case WM_CTLCOLOREDIT:
            // An edit box on this element gets its background brush from the edit's own element.
            // Any other control gets default handling.
            if (Element* edit = FromWindow(reinterpret_cast<HWND>(lparam)))
                return reinterpret_cast<LRESULT>(edit->EditColours(reinterpret_cast<HDC>(wparam)));
            break;
        case WM_NCDESTROY:
            // Clears every link between the window and this object before the window is gone.
            RemovePropA(window, kElementProperty);
            forms::ClearControlName(window);
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK Element::EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                   DWORD_PTR data) {
    auto* element = reinterpret_cast<Element*>(data);
    switch (message) {
        case WM_CHAR:
        case WM_KEYDOWN:
        // Typing or a text change may leave traces over the background, so the whole edit box is
        // invalidated with erasing.
        case WM_SETTEXT: {
            // Text over a picture leaves no trace of what it replaced only when all is redrawn.
            const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        case WM_NCDESTROY:
            // Removes the subclass and the property and clears window_, as WM_NCDESTROY does for
            // the custom class.
            RemoveWindowSubclass(window, EditProc, 0);
            RemovePropA(window, kElementProperty);
            forms::ClearControlName(window);
            element->window_ = nullptr;
            break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace skin
