/*
 * Shows a popup menu as a top-most window that is never activated, with one child window per item,
 * and runs its own message loop until the menu closes. PopUp starts the single global session.
 * Open builds a menu's window and adds it to the session's list, Hover opens and closes submenus
 * as the pointer moves, and Choose records the chosen routine and ends the loop. All open menus
 * share the session, so a press counts as outside only when it falls outside every one of them.
 * The chosen routine runs only after the popups are destroyed and the session is reset.
 */
#include "popup_menu.h"

#include <gdiplus.h>

#include <algorithm>

#include "control_name.h"
#include "drawing.h"
#include "gdiplus_module.h"
#include "window_helpers.h"

namespace forms {

namespace {

const char kMenuClass[] = "VelmoraPopupMenu";
const char kItemClass[] = "VelmoraMenuItem";
// Item heights in pixels. Open adds them up, plus 2, to get the menu window's height.
constexpr int kItemHeight = 26;
constexpr int kSeparatorHeight = 9;
constexpr int kMarginWidth = 26;  // the check mark's column, and the submenu arrow's on the right

// The one menu session that runs at a time.
struct Session {
    // running stops a second PopUp from starting, and done ends PopUp's message loop.
    bool running = false;
    bool done = false;
    // The chosen item's routine is held here so it can run after every menu window is gone.
    std::function<void()> chosen;
    std::vector<HWND> windows;  // every open popup of the session
};
// Reset to a fresh Session both before Open and after the loop.
Session session;

void RegisterClasses(WNDPROC menu_proc, WNDPROC item_proc) {
    static bool registered = false;
    // The menu class and the item class are registered on the first PopUp only.
    if (registered) return;
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    info.hInstance = GetModuleHandleA(nullptr);
    info.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The menu class casts a drop shadow on a white background. The item class has no background
    // brush, because PaintItem clears the whole item itself.
    info.style = CS_DROPSHADOW;
    info.lpfnWndProc = menu_proc;
    info.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    info.lpszClassName = kMenuClass;
    RegisterClassExA(&info);
    info.style = 0;
    info.lpfnWndProc = item_proc;
    info.hbrBackground = nullptr;
    info.lpszClassName = kItemClass;
    RegisterClassExA(&info);
    registered = true;
}

bool IsSessionWindow(HWND window) {
    // A press in an item's child window is matched through its root popup, which is the window
    // kept in the list.
    HWND root = GetAncestor(window, GA_ROOT);
    return std::find(session.windows.begin(), session.windows.end(), root) != session.windows.end();
}

bool IsButtonPress(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
            return true;
    }
    return false;
}

}  // namespace

// Destroying a shown menu also destroys its window and any submenu opened from it.
PopupMenu::~PopupMenu() { Close(); }

void PopupMenu::AddItem(const std::string& text, ItemKind kind, bool checked, std::function<void()> routine,
                        PopupMenu* submenu) {
    items_.push_back({text, kind, checked, std::move(routine), submenu});
}

void PopupMenu::RemoveAllItems() {
    Close();
    items_.clear();
}

void PopupMenu::SetChecked(int item, bool checked) {
    // Numbers are 1-based: item n is items_[n - 1], and its window's control ID is n.
    if (item < 1 || item > ItemCount()) return;
    items_[item - 1].checked = checked;
    // Only that item's window repaints, and only while this menu is shown.
    if (window_) InvalidateRect(GetDlgItem(window_, item), nullptr, FALSE);
}

bool PopupMenu::IsChecked(int item) const { return item >= 1 && item <= ItemCount() && items_[item - 1].checked; }

void PopupMenu::PopUp(int x, int y) {
    // A PopUp while any session is running, or one for a menu with no items, returns at once
    // without showing anything.
    if (session.running || items_.empty()) return;
    StartGdiplus();
    RegisterClasses(MenuProc, ItemProc);
    session = Session{};
    session.running = true;
    Open(x, y);
    MSG message;
    while (!session.done) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 on error. The quit is posted again so that the
        // caller's own loop also ends.
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(message.wParam));  // the loop above us must end too
            break;
        }
        // Esc ends the whole session, submenus included, not just the deepest menu.
        if ((message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) ||
            (IsButtonPress(message.message) && !IsSessionWindow(message.hwnd))) {
            break;  // the press that closes a menu does nothing else
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Close destroys this menu and, through open_submenu_, every submenu opened from it.
    Close();
    // The routine is moved out before the reset, so a routine that opens another menu finds no
    // session running.
    std::function<void()> chosen = std::move(session.chosen);
    session = Session{};
    if (chosen) chosen();
}

void PopupMenu::Open(int x, int y) {
    HFONT font = DefaultFont();
    int width = 120, height = 2;
    for (const Item& item : items_) {
        // Width is the widest text plus both margins plus 8, and at least 120. For example, a
        // 60-pixel text gives max(120, 60 + 52 + 8) = 120.
        width = std::max(width, static_cast<int>(MeasureText(font, item.text).cx) + 2 * kMarginWidth + 8);
        height += item.kind == ItemKind::kSeparator ? kSeparatorHeight : kItemHeight;
    }
    // The whole menu is kept on the primary screen. On a 1920-pixel screen a 150-pixel-wide menu
    // has x clamped to 0..1770.
    x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    // No owner, top-most and never activated, so the window that opened the menu keeps the focus.
    window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClass, "",
                              WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, x, y, width, height, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!window_) return;
    // ItemProc finds this menu through this pointer on the parent window.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RECT client;
    GetClientRect(window_, &client);
    int top = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int h = items_[i].kind == ItemKind::kSeparator ? kSeparatorHeight : kItemHeight;
        // Control ID i + 1 ties each item window to items_[i]. PaintItem, ItemProc and SetChecked
        // subtract one to map back.
        HWND item = CreateWindowExA(0, kItemClass, items_[i].text.c_str(), WS_CHILD | WS_VISIBLE, 0, top,
                                    client.right, h, window_, reinterpret_cast<HMENU>(i + 1),
                                    GetModuleHandleA(nullptr), nullptr);
        // Only items that can be chosen carry their text as a control name.
        if (items_[i].kind != ItemKind::kSeparator) SetControlName(item, items_[i].text);
        top += h;
    }
    session.windows.push_back(window_);
    hover_ = -1;
    // The window is shown without activation, once all of its items exist.
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void PopupMenu::Close() {
    if (open_submenu_) open_submenu_->Close();
    open_submenu_ = nullptr;
    if (!window_) return;
    // window_ is cleared and the window leaves the session list before DestroyWindow. Messages
    // that arrive during destruction then find the menu closed, and ItemProc passes them to
    // default handling.
    HWND window = window_;
    window_ = nullptr;
    std::erase(session.windows, window);
    DestroyWindow(window);
}

void PopupMenu::Hover(int index) {
    if (index == hover_) return;
    const int previous = hover_;
    hover_ = index;
    // Item window IDs are index + 1. The previously lit item and the newly lit one both repaint.
    if (previous >= 0) InvalidateRect(GetDlgItem(window_, previous + 1), nullptr, FALSE);
    if (index >= 0) InvalidateRect(GetDlgItem(window_, index + 1), nullptr, FALSE);
    // Hover(-1) only clears the highlight and leaves an open submenu as it is.
    if (index < 0) return;
    // Moving onto an item closes a deeper submenu; a submenu item opens its own beside it.
    PopupMenu* submenu = items_[index].kind == ItemKind::kSubmenu ? items_[index].submenu : nullptr;
    if (open_submenu_ && open_submenu_ != submenu) {
        open_submenu_->Close();
        open_submenu_ = nullptr;
    }
    // A menu never opens itself as its own submenu, and never opens one that is already shown. The
    // submenu's top-left corner goes at the item's top-right corner on the screen.
    if (submenu && !open_submenu_ && submenu != this && !submenu->window_) {
        RECT item;
        GetWindowRect(GetDlgItem(window_, index + 1), &item);
        open_submenu_ = submenu;
        submenu->Open(item.right, item.top);
    }
}

void PopupMenu::Choose(int index) {
    // index comes from an item window's control ID, so it always falls within items_.
    const Item& item = items_[index];
    if (item.kind == ItemKind::kSeparator) return;
    if (item.kind == ItemKind::kSubmenu) {
        // Clicking a submenu item only opens its submenu, just as hovering over it does.
        Hover(index);
        return;
    }
    // The routine is not run here. PopUp runs it after the loop has ended and every window is
    // gone.
    session.chosen = item.routine;
    session.done = true;
}

void PopupMenu::PaintItem(HWND item_window, HDC dc) const {
    const int index = GetDlgCtrlID(item_window) - 1;
    if (index < 0 || index >= ItemCount()) return;
    const Item& item = items_[index];
    RECT rect;
    GetClientRect(item_window, &rect);
    // GDI+ draws the background, separator, highlight, tick and arrow. The text follows with GDI
    // after Flush, so it lands on top.
    Gdiplus::Graphics graphics(dc);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    if (item.kind == ItemKind::kSeparator) {
        Gdiplus::Pen line(Gdiplus::Color(0xFFD0D0D0));
        // A separator is a light line across the item's middle, 4 pixels in from each side.
        graphics.DrawLine(&line, 4, rect.bottom / 2, rect.right - 4, rect.bottom / 2);
        return;
    }
    const bool lit = index == hover_;
    if (lit) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(highlight_)};
        graphics.FillRectangle(&fill, 0, 0, rect.right, rect.bottom);
    }
    const Gdiplus::Color ink(lit ? 0xFFFFFFFF : 0xFF202020);
    Gdiplus::Pen pen(ink, 2.0f);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const int mid = rect.bottom / 2;
    if (item.checked) {
        // The tick sits in the left margin. A 26-pixel item has mid 13, so the points are (8,13),
        // (12,17) and (19,9).
        const Gdiplus::Point tick[] = {{8, mid}, {12, mid + 4}, {19, mid - 4}};
        graphics.DrawLines(&pen, tick, 3);
    }
    if (item.kind == ItemKind::kSubmenu) {
        // The arrow is centred in the right margin, 13 pixels from the edge.
        const int x = rect.right - kMarginWidth / 2;
        const Gdiplus::Point arrow[] = {{x - 2, mid - 4}, {x + 2, mid}, {x - 2, mid + 4}};
        graphics.DrawLines(&pen, arrow, 3);
    }
    graphics.Flush();
    HGDIOBJ previous = SelectObject(dc, DefaultFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, lit ? RGB(255, 255, 255) : RGB(32, 32, 32));
    // The text lies between the two margins and is centred vertically. DT_NOPREFIX shows an
    // ampersand as written.
    RECT text = {kMarginWidth, 0, rect.right - kMarginWidth, rect.bottom};
    DrawTextA(dc, item.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The previous font is selected back so the paint DC is handed back unchanged.
    SelectObject(dc, previous);
}

LRESULT CALLBACK PopupMenu::MenuProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Clicks never activate a menu window, so the focus stays where it was.
    if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK PopupMenu::ItemProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* menu = reinterpret_cast<PopupMenu*>(GetWindowLongPtrA(GetParent(window), GWLP_USERDATA));
    const int index = GetDlgCtrlID(window) - 1;
    // Messages for a menu that is no longer open, after Close has cleared window_, get only
    // default handling.
    if (!menu || menu->window_ != GetParent(window)) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            menu->PaintItem(window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE: {
            // Leave tracking is renewed on every move, so the item learns when the pointer leaves
            // it.
            TrackMouseLeave(window);
            menu->Hover(index);
            return 0;
        }
        case WM_MOUSELEAVE:
            // The highlight stays while a submenu is open, so moving into the submenu keeps its
            // parent item lit.
            if (menu->hover_ == index && !menu->open_submenu_) menu->Hover(-1);
            return 0;
        case WM_LBUTTONUP:
            // An item is chosen when the left button is released, not when it is pressed.
            menu->Choose(index);
            return 0;
        case BM_GETCHECK:
            // IsChecked takes the 1-based item number, hence index + 1.
            return menu->IsChecked(index + 1) ? BST_CHECKED : BST_UNCHECKED;
        case WM_NCDESTROY:
            ClearControlName(window);
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace forms
