/*
 * A child-window class that scrolls its children vertically. PaneState keeps the content height,
 * the current offset and the wheel remainder. A scroll moves every child window by the change in
 * offset instead of scrolling the window's picture. UpdateBar runs on resize and on a new content
 * height: it sets the bar's range and page, then re-clamps the offset through ScrollTo. Commands
 * from the children are forwarded to the parent window.
 */
#include "scroll_pane.h"

#include <algorithm>
#include <memory>

#include "component_window.h"
#include "control_name.h"

namespace wke {

namespace {

constexpr wchar_t kPaneClass[] = L"EweScrollPane";
// Pixels moved per scroll-bar line and per wheel line.
constexpr int kLineStep = 22;  // a line of text, as the rows are laid out

// The offset stays within 0 to max(0, content - page height).
struct PaneState final : pageload::WindowState {
    int content = 0, offset = 0;
    // Worked example: two fine wheel events of 60 add up to 120, which is one notch.
    int wheel_rest = 0;  // what a fine-grained wheel turned short of a notch

    LRESULT Handle(HWND pane, UINT message, WPARAM wparam, LPARAM lparam) override;
};

PaneState* PaneOf(HWND pane) { return static_cast<PaneState*>(pageload::StateOf(pane)); }

int PageHeight(HWND pane) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(pane, &client);
    return client.bottom;
}

// Every child, those out of view too (a scroll of the window's picture moves only those
// it shows).
void MoveChildren(HWND pane, int by) {
    // Each child's screen rectangle is mapped into pane coordinates and shifted by `by`. Moves
    // skip redrawing, and the pane is redrawn once afterward.
    for (HWND child = GetWindow(pane, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT place;
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(child, nullptr, place.left, place.top + by, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Moves the offset within the content, and the children with it.
void ScrollTo(HWND pane, PaneState& state, int offset) {
    // Worked example: content 500 and page 200 clamp a target of 400 to 300. Going from 100 to 300
    // moves the children up by 200. The bar position is set even when the offset did not change.
    offset = std::clamp(offset, 0, std::max(0, state.content - PageHeight(pane)));
    if (offset != state.offset) {
        MoveChildren(pane, state.offset - offset);
        state.offset = offset;
    }
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = state.offset;
    SetScrollInfo(pane, SB_VERT, &info, TRUE);
}

void UpdateBar(HWND pane, PaneState& state) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    // The range is 0 to content - 1 and the page is the client height, so a page at least as tall
    // as the content leaves nothing to scroll.
    info.nMax = std::max(0, state.content - 1);
    info.nPage = static_cast<UINT>(PageHeight(pane));
    // The bar shows only while the content is taller than the page.
    SetScrollInfo(pane, SB_VERT, &info, TRUE);
    // Re-clamps the offset, for example after the pane grew taller.
    ScrollTo(pane, state, state.offset);
}

// Returns an unclamped target; ScrollTo clamps it, so SB_BOTTOM's content height lands on the last
// page.
int BarTarget(HWND pane, const PaneState& state, int request) {
    const int page = PageHeight(pane);
    switch (request) {
    case SB_LINEUP: return state.offset - kLineStep;
    case SB_LINEDOWN: return state.offset + kLineStep;
    case SB_PAGEUP: return state.offset - page;
    case SB_PAGEDOWN: return state.offset + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return state.content;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        // The 32-bit track position, read while the thumb is being dragged.
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(pane, SB_VERT, &info);
        return info.nTrackPos;
    }
    default: return state.offset;
    }
}

int WheelStep(HWND pane) {
    // Three lines stays the value if the system query fails; three lines are 66 pixels.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    return lines == WHEEL_PAGESCROLL ? PageHeight(pane) : static_cast<int>(lines) * kLineStep;
}

LRESULT PaneState::Handle(HWND pane, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        UpdateBar(pane, *this);
        return 0;
    case WM_VSCROLL:
        ScrollTo(pane, *this, BarTarget(pane, *this, LOWORD(wparam)));
        return 0;
    case WM_MOUSEWHEEL: {
        // A positive delta lowers the offset, scrolling up. Division truncates toward zero, so
        // -150 gives -1 notch and keeps -30.
        wheel_rest += GET_WHEEL_DELTA_WPARAM(wparam);
        const int notches = wheel_rest / WHEEL_DELTA;
        wheel_rest -= notches * WHEEL_DELTA;
        ScrollTo(pane, *this, offset - notches * WheelStep(pane));
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Where the wheel goes to the focus, a press on the pane readies it for the wheel.
        SetFocus(pane);
        return 0;
    case WM_COMMAND:
        // The parent gets the child's command unchanged, and its result is returned.
        return SendMessageW(GetParent(pane), message, wparam, lparam);
    default:
        return DefWindowProcW(pane, message, wparam, lparam);
    }
}

}  // namespace

// Returns null when the window cannot be created. The id is set afterward, so forwarded commands
// can be told apart.
HWND CreateScrollPane(HWND parent, int id, const std::string& name) {
    HWND pane = pageload::CreateStateWindow(kPaneClass, 0, std::make_unique<PaneState>(), L"",
                                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, {}, parent);
    if (!pane) return nullptr;
    SetWindowLongPtrW(pane, GWLP_ID, id);
    forms::SetControlName(pane, name);
    return pane;
}

void SetContentHeight(HWND pane, int height) {
    if (PaneState* state = PaneOf(pane)) {
        // A negative height counts as 0.
        state->content = std::max(0, height);
        UpdateBar(pane, *state);
    }
}

int ScrollOffset(HWND pane) {
    const PaneState* state = PaneOf(pane);
    // A window that is not a pane reads as offset 0.
    return state ? state->offset : 0;
}

void ScrollIntoView(HWND pane, int top, int bottom) {
    PaneState* state = PaneOf(pane);
    if (!state) return;
    int target = state->offset;
    // Worked example: offset 0, page 200 and a band from 250 to 300 give a target of 100. The top
    // is tested last, so a band taller than the page shows its top.
    if (bottom > target + PageHeight(pane)) target = bottom - PageHeight(pane);
    if (top < target) target = top;
    ScrollTo(pane, *state, target);
}

}  // namespace wke
