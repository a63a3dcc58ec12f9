/*
 * Creates and runs each browser's window on the thread that made it, showing the browser's state
 * as buttons or a notice. Other threads never touch the controls. They post private WM_APP
 * messages, and the procedure answers them: it pulls a fresh BrowserView on refresh, destroys the
 * window on close, and runs menus or opens popups from heap requests it takes ownership of. User
 * actions go the other way, posted as tasks to the engine's callback thread with their own browser
 * reference. WindowData holds the window's browser reference from creation until Destroyed.
 */
#include "browser_window.h"

#include <memory>

#include "component_window.h"
#include "engine.h"
#include "wide_text.h"

namespace aquarius {

using pageload::MakeControl;
using pageload::WideFromPageText;

namespace {

constexpr wchar_t kWindowClass[] = L"AquariusBrowserWindow";
// These ids lie in the WM_APP range, so they cannot collide with system messages sent to the
// window.
constexpr UINT kRefreshMessage = WM_APP + 1;
constexpr UINT kCloseMessage = WM_APP + 2;
constexpr UINT kShowMenuMessage = WM_APP + 3;
constexpr UINT kOpenPopupMessage = WM_APP + 4;
// Each button's control id is this plus its link's index; for example, id 102 stands for the third
// link.
constexpr int kFirstLinkId = 100;
constexpr int kLineHeight = 24;
constexpr int kGap = 4;
constexpr int kNoticeLines = 3;

// Keeps its own copy of the links last shown, so a click reads the address without locking the
// browser.
struct WindowData final : pageload::WindowState {
    BrowserRef browser;
    HWND notice = nullptr;  // in place of the buttons while the page could not be loaded
    std::vector<HWND> buttons;
    std::vector<PageLink> links;
    // This starts at 0 like the browser's generation, so nothing is shown until the first Navigate
    // raises it.
    int links_generation = 0;

    void Attached(HWND window) override { browser.get()->AttachWindow(window); }
    LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void Destroyed() override { browser.get()->WindowDestroyed(); }
};

struct MenuRequest {
    int x, y;
    std::vector<MenuItem> items;
};

struct PopupRequest {
    BrowserRef popup;
    std::string url;
};

WindowData* DataOf(HWND window) { return static_cast<WindowData*>(pageload::StateOf(window)); }

void Layout(HWND window, WindowData& data) {
    RECT client;
    GetClientRect(window, &client);
    // The notice spans the client width less the margins and is kNoticeLines rows high.
    if (data.notice) MoveWindow(data.notice, kGap, kGap, client.right - 2 * kGap, kNoticeLines * kLineHeight, TRUE);
    int top = kGap;
    for (HWND button : data.buttons) {
        // Buttons fill the left half and stack down; with these constants the second button sits
        // at top 32 and the third at 60.
        MoveWindow(button, kGap, top, client.right / 2 - 2 * kGap, kLineHeight, TRUE);
        top += kLineHeight + kGap;
    }
}

void Sync(HWND window, WindowData& data) {
    const BrowserView view = data.browser.get()->View(data.links_generation);
    // With the generation unchanged, the existing controls are left as they are.
    if (view.links_generation == data.links_generation) return;
    for (HWND button : data.buttons) DestroyWindow(button);
    data.buttons.clear();
    if (data.notice) DestroyWindow(data.notice);
    // A rebuild destroys every old button and the old notice, then creates the new ones.
    data.notice = view.notice.empty() ? nullptr : MakeControl(window, L"STATIC", SS_LEFT, 0, view.notice);
    data.links = view.links;
    data.links_generation = view.links_generation;
    // Button i gets id kFirstLinkId + i, which WM_COMMAND maps back to data.links[i].
    for (size_t i = 0; i < data.links.size(); ++i) {
        data.buttons.push_back(MakeControl(window, L"BUTTON", BS_PUSHBUTTON | BS_LEFT,
                                           kFirstLinkId + static_cast<int>(i),
                                           WideFromPageText(LinkCaption(data.links[i]))));
    }
    Layout(window, data);
}

void RunMenu(HWND window, const MenuRequest& request) {
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : request.items) AppendMenuW(menu, MF_STRING, item.command, item.label.c_str());
    POINT at = {request.x, request.y};
    ClientToScreen(window, &at);
    // TPM_RETURNCMD makes the choice come back as the return value instead of a WM_COMMAND, so
    // menu commands never mix with link button ids. 0 means the menu was dismissed.
    const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
    if (command == 0) return;
    const BrowserRef browser = DataOf(window)->browser;
    // The command runs on the callback thread with its own browser reference.
    EngineImpl::Instance().Post([browser, command] { browser.get()->RunMenuCommand(command); });
}

LRESULT HandleMessage(HWND window, WindowData& data, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        Sync(window, data);
        // Sync lays out only when it rebuilds, so this covers creation with an unchanged
        // generation.
        Layout(window, data);
        return 0;
    case WM_SIZE:
        Layout(window, data);
        return 0;
    case kRefreshMessage:
        Sync(window, data);
        return 0;
    case WM_CTLCOLORSTATIC:
        // The notice stands on the page's white, not on a dialog's grey.
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
        // The brush is a system brush, so it is never deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case kCloseMessage:
        // DestroyWindow works only on the owning thread, which is why other threads post this
        // message instead.
        DestroyWindow(window);
        return 0;
    case WM_COMMAND: {
        const size_t index = static_cast<size_t>(LOWORD(wparam) - kFirstLinkId);
        if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) >= kFirstLinkId && index < data.links.size()) {
            const BrowserRef browser = data.browser;
            // The address is copied now because a later Sync may replace data.links before the
            // task runs.
            const std::string request = data.links[index].address;
            // With a null result, nothing is written back and only the query_answer report
            // follows.
            EngineImpl::Instance().Post([browser, request] { browser.get()->RaiseQuery(request, false, nullptr); });
        }
        return 0;
    }
    case WM_CONTEXTMENU: {
        // The short casts keep negative screen coordinates, which occur on monitors left of or
        // above the primary one.
        POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        // An lparam of -1 means the menu key or Shift+F10 was used, so the menu is placed at the
        // client origin.
        if (lparam == -1) {
            at = {0, 0};  // from the keyboard
        } else {
            ScreenToClient(window, &at);
        }
        const BrowserRef browser = data.browser;
        EngineImpl::Instance().Post([browser, at] { browser.get()->RaiseContextMenu(at.x, at.y); });
        return 0;
    }
    case kShowMenuMessage: {
        // Takes back ownership of the request that PostOwned released, so it is freed after use.
        const std::unique_ptr<MenuRequest> request(reinterpret_cast<MenuRequest*>(lparam));
        RunMenu(window, *request);
        return 0;
    }
    case kOpenPopupMessage: {
        const std::unique_ptr<PopupRequest> request(reinterpret_cast<PopupRequest*>(lparam));
        // The popup's window is created here, on the opener's thread; a null parent makes it a
        // top-level window.
        EngineImpl::Instance().OpenBrowser(request->popup, nullptr, kPopupPlace, request->url);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT WindowData::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return HandleMessage(window, *this, message, wparam, lparam);
}

// Posts a request that the window's procedure owns once it arrives.
template <class Request>
bool PostOwned(HWND window, UINT message, std::unique_ptr<Request> request) {
    // If posting fails, the unique_ptr still owns and frees the request; on success, ownership
    // passes with the message.
    if (!window || !PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(request.get()))) return false;
    request.release();
    return true;
}

}  // namespace

HWND CreateBrowserWindow(BrowserImpl* browser, HWND parent, RECT place, const std::string& url) {
    auto data = std::make_unique<WindowData>();
    data->browser = BrowserRef(browser);
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    // Child windows get no caption; a top-level window is titled with its URL.
    const std::wstring caption = parent ? L"" : WideFromPageText(url);
    return pageload::CreateStateWindow(kWindowClass, 0, std::move(data), caption, style,
                                       {place.left, place.top, place.right, place.bottom}, parent);
}

void RefreshBrowserWindow(HWND window) {
    if (window) PostMessageW(window, kRefreshMessage, 0, 0);
}

void CloseBrowserWindow(HWND window) {
    if (!window) return;
    // On the owning thread the window is destroyed now; from any other thread, destruction is
    // posted to the owner.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(window);
    } else {
        PostMessageW(window, kCloseMessage, 0, 0);
    }
}

void ResizeBrowserWindow(HWND window, int width, int height) {
    if (!window) return;
    UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // SWP_ASYNCWINDOWPOS keeps a caller on another thread from waiting for the window's thread.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) flags |= SWP_ASYNCWINDOWPOS;
    SetWindowPos(window, nullptr, 0, 0, width, height, flags);
}

bool ShowBrowserMenu(HWND window, int x, int y, std::vector<MenuItem> items) {
    return PostOwned(window, kShowMenuMessage, std::make_unique<MenuRequest>(MenuRequest{x, y, std::move(items)}));
}

bool OpenPopupWindow(HWND opener, const BrowserRef& popup, const std::string& url) {
    return PostOwned(opener, kOpenPopupMessage, std::make_unique<PopupRequest>(PopupRequest{popup, url}));
}

}  // namespace aquarius
