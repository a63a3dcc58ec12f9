// The tests' hands on the programs' windows: a console program run under Wine that acts as a
// user would. A window is found by its caption (a visible one first), a control inside it by
// the name its window file gives it (the window property of the window library and the kit),
// by "#ID" (its control id, as the OK button "#1" of a message box), by "CLASS#ID" (the first
// control of that class with that id, as "Edit#1148" in a file dialog) or "-" (the window itself).
//
//   windriver wait CAPTION [MS]            wait until a visible window with that caption exists
//   windriver gone CAPTION [MS]            wait until no window with that caption exists
//   windriver answers CAPTION MS           "1" when the window answers a message within MS, else "0"
//                                          (its thread is not held up)
//   windriver rect CAPTION [NAME]          "left top width height visible": a window on the
//                                          screen; a control in its parent's client area,
//                                          followed by its screen left and top
//   windriver close CAPTION                ask the window to close (WM_CLOSE)
//   windriver endsession CAPTION           tell the window the session ends (WM_QUERYENDSESSION,
//                                          then WM_ENDSESSION), as a log-off does
//   windriver list CAPTION                 one line per control: name, class, place, visible, text
//   windriver text CAPTION NAME            the control's text
//   windriver watch CAPTION NAME MS        each text the control shows, one line as soon as it
//                                          shows, until it is hidden (itself or a parent); exit
//                                          code 4 when MS pass first
//   windriver appears CAPTION NAME MS      "ready" once it watches the control, then the control's
//                                          text as soon as it shows (polled often, so a showing of a
//                                          moment is seen too); exit code 4 when MS pass first
//   windriver sight CAPTION NAME MS [TEXT] "ready" once it watches; as soon as a visible window with
//                                          that caption shows the control (with the text TEXT), at
//                                          once "text T", "rect L T W H" (the window on the screen)
//                                          and "picture HEX" (that rectangle's RGB bytes on the screen,
//                                          row by row), a picture again each time it changes while it
//                                          shows (for MS at most), and "hidden" once it no longer
//                                          shows; exit code 4 when MS pass before it shows
//   windriver state CAPTION NAME           "visible=V enabled=E checked=C value=N minimised=M pushed=P"
//                                          (value: a track bar's position, a list's or tab's index, a
//                                          progress; pushed: a button shown held down)
//   windriver click CAPTION NAME [right|double] [X Y]   press and release the mouse on it
//   windriver move CAPTION NAME X Y        move the mouse to (X, Y) inside the control
//   windriver drag CAPTION NAME DX DY      press on its centre, move by (DX, DY), release
//   windriver down CAPTION NAME            press the left button on its centre and hold it down
//   windriver up CAPTION NAME              let the held button go on its centre
//   windriver wheel CAPTION NAME NOTCHES   the mouse on its centre turns the wheel by NOTCHES (negative:
//                                          towards the user, as to read further down)
//   windriver hit CAPTION NAME             the name ("CLASS#ID" when it has none) of the window that a
//                                          press on the control's centre reaches: its own when it shows there
//   windriver type CAPTION NAME TEXT       type the text into it
//   windriver retype CAPTION NAME [TEXT]   select all of an edit box's text and type over it
//                                          (no text: delete it)
//   windriver settext CAPTION NAME TEXT    replace the control's whole text (WM_SETTEXT)
//   windriver key CAPTION NAME KEY         press and release a key on it (RETURN, ESCAPE, SPACE,
//                                          TAB, LEFT, RIGHT, UP, DOWN, HOME, END, or a character)
//   windriver choose CAPTION NAME ITEM     choose the list item with that text
//   windriver menu ITEM [ITEM...]          choose items of the open popup menu, submenus in turn
//   windriver shown CAPTION NAME           "1" when a visible window with that caption holds the
//                                          control NAME, else "0" (several windows may share a caption)
//   windriver tray CAPTION left|double|right [message]   the mouse on the window's tray icon:
//                                          clicked in Wine's own tray window when it shows that one
//                                          icon alone ("tray X Y"), else (or when told "message") the
//                                          shell's callback message is posted with the mouse left where
//                                          it is ("message X Y"); X Y is the mouse position at the click
//   windriver trayicon                     "left top width height" on the screen of the one icon Wine's
//                                          tray window shows (exit code 1 when it shows none or several)
//   windriver workarea                     "left top right bottom" of the primary screen's work area
//   windriver foreground                   the caption of the foreground window, the one that takes the keys
//   windriver resize CAPTION NAME W H      give the control a new size (as a layout change would)
//   windriver place CAPTION NAME X Y       put the control at (X, Y) of its parent (as the program's own
//                                          move of it would)
//   windriver copy TEXT                    put the text on the clipboard, as a copy in any program does
//   windriver mouse X Y                    move the mouse to (X, Y) of the screen
//   windriver topmost CAPTION              "1" when the window is topmost, else "0"
//   windriver above CAPTION OTHER          "1" when the window lies above the window captioned
//                                          OTHER in the stacking order of the screen, else "0"
//   windriver focus CAPTION                the name of the control inside it that has the keyboard
//                                          focus of its thread ("-" the window itself), or nothing
// For windows that are not the window library's (the browser control's child window):
//   windriver texts CAPTION                "CLASS<tab>TEXT" for each window inside it, and
//                                          "LISTBOX-ITEM<tab>TEXT" for each item of a list box
//   windriver press CAPTION TEXT           press the button inside it whose text is TEXT
//   windriver context CAPTION CLASS X Y    ask the first window of that class inside it for its
//                                          context menu at X, Y of its client area
//   windriver cancelmenu [MS]              wait until a system popup menu is open, then cancel it
//   windriver treepath CAPTION             the texts of the selected item of the first tree view
//                                          inside it and of each item above it, one a line, root first
// The caption "@menu" names the open popup menu: "windriver state @menu ITEM" reads an item.
// Output is UTF-8. Exit code 0 on success, 1 when the window is not found (in time), 2 on bad
// usage, 3 when the control or item is not found, 4 when the action could not be done.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "control_name.h"
#include "tray_message.h"
#include "utf8_text.h"

namespace {

constexpr int kFound = 0, kNoWindow = 1, kUsage = 2, kNoControl = 3, kFailed = 4;
constexpr DWORD kActionWaitMs = 5000;
// An item to choose is there once its menu opens, which a busy machine may take long to do.
constexpr DWORD kChooseWaitMs = 30000;
const std::wstring kOpenMenu = L"@menu";  // the caption that names the open popup menu

void Print(const std::wstring& text) {
    std::string bytes = Utf8(text) + '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::wstring WindowText(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring ControlName(HWND window) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(window, forms::kControlNamePropertyW)));
    wchar_t name[256] = L"";
    if (atom) GlobalGetAtomNameW(atom, name, 256);
    return name;
}

// Top-level windows with the caption, visible ones first.
struct CaptionSearch {
    const std::wstring* caption;
    HWND visible = nullptr, hidden = nullptr;
};

// A window's caption as the system keeps it: for another program's window this asks that
// program nothing, so a search never waits on a busy or hung program.
std::wstring Caption(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

BOOL CALLBACK MatchCaption(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<CaptionSearch*>(data);
    if (Caption(window) != *search->caption) return TRUE;
    if (IsWindowVisible(window)) {
        search->visible = window;
        return FALSE;
    }
    if (!search->hidden) search->hidden = window;
    return TRUE;
}

HWND FindTopLevel(const std::wstring& caption) {
    CaptionSearch search{&caption};
    EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
    return search.visible ? search.visible : search.hidden;
}

HWND WaitForTopLevel(const std::wstring& caption, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindTopLevel(caption)) return window;
        if (GetTickCount() - start >= ms) return nullptr;
        Sleep(50);
    }
}

BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> all;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&all));
    return all;
}

// NAME, "#ID" or "CLASS#ID" (a system dialog may give one id to several nested controls).
HWND FindControl(HWND window, const std::wstring& name) {
    if (name == L"-") return window;
    const size_t hash = name.find(L'#');
    const bool by_id = hash != std::wstring::npos && hash + 1 < name.size();
    const int id = by_id ? _wtoi(name.c_str() + hash + 1) : 0;
    const std::wstring type = by_id ? name.substr(0, hash) : L"";
    for (HWND child : Descendants(window)) {
        if (!by_id && ControlName(child) == name) return child;
        if (by_id && GetDlgCtrlID(child) == id && (type.empty() || _wcsicmp(ClassOf(child).c_str(), type.c_str()) == 0))
            return child;
    }
    return nullptr;
}

RECT PlaceInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring PlaceText(HWND window) {
    const RECT r = PlaceInParent(window);
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) +
           L" " + std::to_wstring(r.bottom - r.top);
}

// ---- input as a user gives it ----

void SendMouseTo(POINT at) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((at.x * 65536LL + 32768) / GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((at.y * 65536LL + 32768) / GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
    SetCursorPos(at.x, at.y);
    Sleep(30);
}

// A window that appeared under a resting pointer does not see it until it moves (a click
// there went to the window that was under it before), so the pointer always arrives.
void MoveMouse(POINT at) {
    POINT now = {};
    if (GetCursorPos(&now) && now.x == at.x && now.y == at.y) SendMouseTo({at.x > 0 ? at.x - 1 : at.x + 1, at.y});
    SendMouseTo(at);
}

void MouseButton(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    Sleep(30);
}

POINT PointIn(HWND control, const std::vector<std::wstring>& args, size_t first) {
    RECT rect;
    GetWindowRect(control, &rect);
    POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (args.size() > first + 1) at = {rect.left + _wtoi(args[first].c_str()), rect.top + _wtoi(args[first + 1].c_str())};
    return at;
}

// A window just shown, or just raised, may not yet lie on top where the press lands: on a
// busy machine the press then went to whatever was under it before. Waits (a bounded
// while) until the point reaches the control's own window; a control that stays covered is
// pressed all the same, as a user would press there.
void AwaitOnTop(HWND control, POINT at) {
    const HWND root = GetAncestor(control, GA_ROOT);
    for (int i = 0; i < 250; ++i) {
        const HWND hit = WindowFromPoint(at);
        if (hit && GetAncestor(hit, GA_ROOT) == root) return;
        Sleep(20);
    }
}

int Click(HWND control, std::vector<std::wstring> args) {
    bool right = false, twice = false;
    std::vector<std::wstring> place;
    for (const std::wstring& arg : args) {
        if (arg == L"right") right = true;
        else if (arg == L"double") twice = true;
        else place.push_back(arg);
    }
    const POINT at = PointIn(control, place, 0);
    AwaitOnTop(control, at);
    MoveMouse(at);
    const DWORD down = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    const DWORD up = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    // A window that mapped under the display's pointer reports it there late, when its
    // program next reads the display: that move could fall between a press and its release.
    // The pointer is brought back before each, as a hand holds the mouse on its target.
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        SendMouseTo(at);
        MouseButton(down);
        SendMouseTo(at);
        MouseButton(up);
    }
    return kFound;
}

// One half of a click, so that a test can act while the button is held down.
int PressOrRelease(HWND control, bool press) {
    const POINT at = PointIn(control, {}, 0);
    if (press) {
        AwaitOnTop(control, at);
        MoveMouse(at);
    }
    SendMouseTo(at);
    MouseButton(press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    return kFound;
}

int Drag(HWND control, int dx, int dy) {
    POINT at = PointIn(control, {}, 0);
    MoveMouse(at);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) MoveMouse({at.x + dx * i / kSteps, at.y + dy * i / kSteps});
    MouseButton(MOUSEEVENTF_LEFTUP);
    return kFound;
}

int Wheel(HWND control, int notches) {
    const POINT at = PointIn(control, {}, 0);
    AwaitOnTop(control, at);
    MoveMouse(at);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
    SendInput(1, &input, sizeof input);
    Sleep(30);
    return kFound;
}

// What a press there would reach: the deepest visible child under the point.
std::wstring HitName(HWND control) {
    const POINT at = PointIn(control, {}, 0);
    HWND hit = WindowFromPoint(at);
    if (!hit) return L"";
    const std::wstring name = ControlName(hit);
    return name.empty() ? ClassOf(hit) + L"#" + std::to_wstring(GetDlgCtrlID(hit)) : name;
}

UINT KeyCode(const std::wstring& key) {
    static const struct { const wchar_t* name; UINT code; } kKeys[] = {
        {L"RETURN", VK_RETURN}, {L"ESCAPE", VK_ESCAPE}, {L"SPACE", VK_SPACE}, {L"TAB", VK_TAB},
        {L"LEFT", VK_LEFT},     {L"RIGHT", VK_RIGHT},   {L"UP", VK_UP},       {L"DOWN", VK_DOWN},
        {L"HOME", VK_HOME},     {L"END", VK_END},       {L"DELETE", VK_DELETE}, {L"BACK", VK_BACK},
        {L"PRIOR", VK_PRIOR},   {L"NEXT", VK_NEXT},
    };
    for (const auto& entry : kKeys)
        if (key == entry.name) return entry.code;
    if (key.size() == 1) return LOBYTE(VkKeyScanW(key[0]));
    return 0;
}

int Key(HWND control, const std::wstring& key) {
    const UINT code = KeyCode(key);
    if (!code) return kUsage;
    const UINT scan = MapVirtualKeyW(code, MAPVK_VK_TO_VSC);
    PostMessageW(control, WM_KEYDOWN, code, 1 | scan << 16);
    PostMessageW(control, WM_KEYUP, code, 1 | scan << 16 | 0xC0000000u);
    return kFound;
}

int Type(HWND control, const std::wstring& text) {
    // An ANSI window takes a character beyond ASCII as an input-method character, as one
    // double-byte character instead of two broken halves.
    const bool unicode = IsWindowUnicode(control);
    for (wchar_t c : text)
        if (!PostMessageW(control, unicode || c < 0x80 ? WM_CHAR : WM_IME_CHAR, c, 1)) return kFailed;
    return kFound;
}

int Retype(HWND control, const std::wstring& text) {
    SendMessageW(control, EM_SETSEL, 0, -1);
    if (text.empty()) return PostMessageW(control, WM_CHAR, VK_BACK, 1) ? kFound : kFailed;
    return Type(control, text);
}

int Choose(HWND list, const std::wstring& item) {
    const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        text.resize(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        if (text != item) continue;
        // What the list tells its parent when the user picks an item.
        SendMessageW(list, CB_SETCURSEL, i, 0);
        SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        return kFound;
    }
    return kNoControl;
}

std::wstring State(HWND control) {
    const std::wstring type = ClassOf(control);
    const bool checkable = _wcsicmp(type.c_str(), L"Button") == 0 || type == L"VelmoraSkinElement" ||
                           type == L"VelmoraMenuItem";
    LRESULT value = 0;
    if (type == TRACKBAR_CLASSW) value = SendMessageW(control, TBM_GETPOS, 0, 0);
    else if (_wcsicmp(type.c_str(), L"ComboBox") == 0) value = SendMessageW(control, CB_GETCURSEL, 0, 0);
    else if (type == WC_TABCONTROLW) value = SendMessageW(control, TCM_GETCURSEL, 0, 0);
    else if (type == L"VelmoraSkinElement") value = SendMessageW(control, PBM_GETPOS, 0, 0);
    const bool checked = checkable && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool pushed =
        _wcsicmp(type.c_str(), L"Button") == 0 && (SendMessageW(control, BM_GETSTATE, 0, 0) & BST_PUSHED);
    return L"visible=" + std::to_wstring(IsWindowVisible(control) ? 1 : 0) + L" enabled=" +
           std::to_wstring(IsWindowEnabled(control) ? 1 : 0) + L" checked=" + std::to_wstring(checked ? 1 : 0) +
           L" value=" + std::to_wstring(static_cast<long long>(value)) + L" minimised=" +
           std::to_wstring(IsIconic(control) ? 1 : 0) + L" pushed=" + std::to_wstring(pushed ? 1 : 0);
}

void List(HWND window) {
    for (HWND child : Descendants(window)) {
        std::wstring name = ControlName(child);
        if (name.empty()) name = L"#" + std::to_wstring(GetDlgCtrlID(child));
        Print(name + L"\t" + ClassOf(child) + L"\t" + PlaceText(child) + L"\t" +
              (IsWindowVisible(child) ? L"1" : L"0") + L"\t" + WindowText(child));
    }
}

// The item of an open popup menu, waited for.
struct MenuItemSearch {
    const std::wstring* item;
    HWND found = nullptr;
};

BOOL CALLBACK MatchMenuItem(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<MenuItemSearch*>(data);
    if (ClassOf(window) != L"VelmoraPopupMenu" || !IsWindowVisible(window)) return TRUE;
    search->found = FindControl(window, *search->item);
    return search->found ? FALSE : TRUE;
}

HWND FindMenuItem(const std::wstring& item, DWORD ms = kActionWaitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MenuItemSearch search{&item};
        EnumWindows(MatchMenuItem, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (GetTickCount() - start >= ms) return nullptr;
        Sleep(50);
    }
}

void PrintTexts(HWND window) {
    for (HWND child : Descendants(window)) {
        const std::wstring kind = ClassOf(child);
        Print(kind + L"\t" + WindowText(child));
        if (_wcsicmp(kind.c_str(), L"ListBox") != 0) continue;
        const LRESULT count = SendMessageW(child, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item(static_cast<size_t>(SendMessageW(child, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            item.resize(static_cast<size_t>(SendMessageW(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            Print(L"LISTBOX-ITEM\t" + item);
        }
    }
}

// A tree item's text, read through a buffer in the tree's own process: the system passes a
// tree view's item records between processes as raw addresses.
std::wstring TreeItemText(HWND tree, HANDLE process, HTREEITEM item) {
    constexpr size_t kChars = 512;
    const size_t size = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return L"";
    TVITEMW record = {};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    record.cchTextMax = kChars;
    std::wstring text(kChars, L'\0');
    if (WriteProcessMemory(process, remote, &record, sizeof record, nullptr) &&
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) &&
        ReadProcessMemory(process, remote + sizeof(TVITEMW), text.data(), kChars * sizeof(wchar_t), nullptr)) {
        text.resize(wcsnlen(text.c_str(), kChars));
    } else {
        text.clear();
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return text;
}

int PrintTreePath(HWND window) {
    const std::vector<HWND> all = Descendants(window);
    const auto tree = std::find_if(all.begin(), all.end(), [](HWND child) {
        return _wcsicmp(ClassOf(child).c_str(), WC_TREEVIEWW) == 0;
    });
    if (tree == all.end()) return kNoControl;
    DWORD pid = 0;
    GetWindowThreadProcessId(*tree, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return kFailed;
    std::vector<std::wstring> path;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(*tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(*tree, TVM_GETNEXTITEM, TVGN_PARENT,
                                                         reinterpret_cast<LPARAM>(item)))) {
        path.insert(path.begin(), TreeItemText(*tree, process, item));
    }
    CloseHandle(process);
    for (const std::wstring& text : path) Print(text);
    return kFound;
}

HWND FindInside(HWND window, const std::wstring& kind, const std::wstring* text = nullptr) {
    for (HWND child : Descendants(window)) {
        if (_wcsicmp(ClassOf(child).c_str(), kind.c_str()) == 0 && (!text || WindowText(child) == *text)) return child;
    }
    return nullptr;
}

int AskForContextMenu(HWND window, const std::wstring& kind, int x, int y) {
    HWND target = FindInside(window, kind);
    POINT at = {x, y};
    if (!target) return kNoControl;
    if (!ClientToScreen(target, &at)) return kFailed;
    return PostMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(at.x, at.y)) ? kFound
                                                                                                         : kFailed;
}

// System popup menus are top-level windows of class "#32768" while they are open.
int CancelSystemMenu(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
            return PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0) ? kFound : kFailed;
        }
        if (GetTickCount() - start >= ms) return kNoWindow;
        Sleep(50);
    }
}

// ---- tray icon and clipboard ----

// Wine without a system tray shows the icons as child windows of a small window of its own.
struct TraySearch {
    HWND icon = nullptr;
    int icons = 0;
};

BOOL CALLBACK CountTrayIcons(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TraySearch*>(data);
    if (ClassOf(window) == L"__winex11_tray_icon" && IsWindowVisible(window)) {
        search->icon = window;
        ++search->icons;
    }
    return TRUE;
}

BOOL CALLBACK MatchTrayWindow(HWND window, LPARAM data) {
    if (ClassOf(window) == L"__winex11_standalone_tray" && IsWindowVisible(window))
        EnumChildWindows(window, CountTrayIcons, data);
    return TRUE;
}

// The one icon Wine's tray window shows, or null when it shows none or several.
HWND WineTrayIconAlone() {
    TraySearch search;
    EnumWindows(MatchTrayWindow, reinterpret_cast<LPARAM>(&search));
    return search.icons == 1 ? search.icon : nullptr;
}

int ClickTrayIcon(HWND owner, const std::wstring& how, bool by_message) {
    if (how != L"left" && how != L"double" && how != L"right") return kUsage;
    POINT at = {};
    if (HWND icon = by_message ? nullptr : WineTrayIconAlone()) {
        MoveMouse(PointIn(icon, {}, 0));
        GetCursorPos(&at);
        const DWORD down = how == L"right" ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
        const DWORD up = how == L"right" ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
        for (int i = 0; i < (how == L"double" ? 2 : 1); ++i) {
            MouseButton(down);
            MouseButton(up);
        }
        Print(L"tray " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y));
        return kFound;
    }
    GetCursorPos(&at);
    const UINT message = forms::kTrayCallbackMessage;
    bool posted = true;
    if (how == L"left") {
        posted = PostMessageW(owner, message, 1, WM_LBUTTONDOWN) && PostMessageW(owner, message, 1, WM_LBUTTONUP);
    } else if (how == L"double") {
        posted = PostMessageW(owner, message, 1, WM_LBUTTONDOWN) && PostMessageW(owner, message, 1, WM_LBUTTONUP) &&
                 PostMessageW(owner, message, 1, WM_LBUTTONDBLCLK) && PostMessageW(owner, message, 1, WM_LBUTTONUP);
    } else {
        posted = PostMessageW(owner, message, 1, WM_RBUTTONDOWN) && PostMessageW(owner, message, 1, WM_RBUTTONUP);
    }
    if (!posted) return kFailed;
    Print(L"message " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y));
    return kFound;
}

int CopyText(const std::wstring& text) {
    bool opened = false;
    for (int attempt = 0; attempt < 100 && !(opened = OpenClipboard(nullptr)); ++attempt) Sleep(20);
    if (!opened) return kFailed;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool set = false;
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!set) GlobalFree(memory);
    }
    CloseClipboard();
    return set ? kFound : kFailed;
}

// A visible top-level window with the caption that holds the control.
struct ShownSearch {
    const std::wstring* caption;
    const std::wstring* name;
    bool found = false;
};

BOOL CALLBACK MatchShown(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ShownSearch*>(data);
    if (IsWindowVisible(window) && Caption(window) == *search->caption && FindControl(window, *search->name)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// The keyboard focus is kept per thread: a child of another thread (a media engine's video
// window) holds it in its own thread's state.
// Top-level windows run from the top of the stacking order down.
bool LiesAbove(HWND window, HWND other) {
    for (HWND at = GetTopWindow(nullptr); at; at = GetWindow(at, GW_HWNDNEXT)) {
        if (at == window) return true;
        if (at == other) return false;
    }
    return false;
}

std::wstring FocusedControl(HWND window) {
    std::vector<HWND> windows = Descendants(window);
    windows.insert(windows.begin(), window);
    std::vector<DWORD> threads;
    for (HWND each : windows) {
        const DWORD thread = GetWindowThreadProcessId(each, nullptr);
        if (std::find(threads.begin(), threads.end(), thread) == threads.end()) threads.push_back(thread);
    }
    for (DWORD thread : threads) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) continue;
        if (info.hwndFocus == window) return L"-";
        if (!IsChild(window, info.hwndFocus)) continue;
        const std::wstring name = ControlName(info.hwndFocus);
        return name.empty() ? L"#" + std::to_wstring(GetDlgCtrlID(info.hwndFocus)) : name;
    }
    return L"";
}

// Polled often, so a text shown for a moment is seen too.
int Watch(HWND control, DWORD ms) {
    const DWORD start = GetTickCount();
    std::wstring last;
    bool first = true;
    while (IsWindowVisible(control)) {
        const std::wstring text = WindowText(control);
        if (first || text != last) {
            Print(text);
            std::fflush(stdout);
            last = text;
            first = false;
        }
        if (GetTickCount() - start >= ms) return kFailed;
        Sleep(5);
    }
    return kFound;
}

int WaitUntilShown(HWND control, DWORD ms) {
    Print(L"ready");
    std::fflush(stdout);
    const DWORD start = GetTickCount();
    while (!IsWindowVisible(control)) {
        if (GetTickCount() - start >= ms) return kFailed;
        Sleep(5);
    }
    Print(WindowText(control));
    return kFound;
}

// ---- one look at a window that shows for a moment only ----

// What the screen shows in the rectangle: RGB bytes, row by row from the top; empty when it
// could not be read.
std::string ScreenPicture(const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return "";
    std::string rgb;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
        const HGDIOBJ before = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT)) {
            const auto* pixel = static_cast<const unsigned char*>(bits);
            rgb.reserve(static_cast<size_t>(width) * height * 3);
            for (int i = 0; i < width * height; ++i, pixel += 4) {
                rgb += static_cast<char>(pixel[2]);
                rgb += static_cast<char>(pixel[1]);
                rgb += static_cast<char>(pixel[0]);
            }
        }
        SelectObject(memory, before);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return rgb;
}

void PrintPicture(const std::string& rgb) {
    static const char kDigits[] = "0123456789abcdef";
    std::string line = "picture ";
    for (unsigned char byte : rgb) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 15];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The control when a visible window with the caption shows it (with the text, when given).
HWND ShownControl(const std::wstring& caption, const std::wstring& name, const std::wstring* text) {
    HWND window = FindTopLevel(caption);
    HWND control = window && IsWindowVisible(window) ? FindControl(window, name) : nullptr;
    if (!control || !IsWindowVisible(control)) return nullptr;
    return !text || WindowText(control) == *text ? control : nullptr;
}

// A notice shown for three seconds may be gone before a second helper has started: its text,
// its place and its pictures are all read here, from the moment it shows until it goes.
int Sight(const std::wstring& caption, const std::wstring& name, DWORD ms, const std::wstring* text) {
    Print(L"ready");
    std::fflush(stdout);
    DWORD start = GetTickCount();
    HWND control = nullptr;
    while (!(control = ShownControl(caption, name, text))) {
        if (GetTickCount() - start >= ms) return kFailed;
        Sleep(5);
    }
    RECT rect;
    GetWindowRect(GetAncestor(control, GA_ROOT), &rect);
    Print(L"text " + WindowText(control));
    Print(L"rect " + std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
          std::to_wstring(rect.right - rect.left) + L" " + std::to_wstring(rect.bottom - rect.top));
    std::fflush(stdout);
    // The window may still be painting when it first shows: each new picture is told.
    std::string last;
    start = GetTickCount();
    while (IsWindowVisible(control)) {
        const std::string picture = ScreenPicture(rect);
        // One taken as the window went may show what lay under it.
        if (!IsWindowVisible(control)) break;
        if (!picture.empty() && picture != last) {
            PrintPicture(picture);
            last = picture;
        }
        if (GetTickCount() - start >= ms) return kFound;
        Sleep(10);
    }
    Print(L"hidden");
    return kFound;
}

int WaitFor(const std::wstring& caption, DWORD ms, bool present) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindTopLevel(caption);
        const bool found = window && (!present || IsWindowVisible(window));
        if (found == present) return kFound;
        if (GetTickCount() - start >= ms) return kNoWindow;
        Sleep(50);
    }
}

int Run(const std::vector<std::wstring>& args) {
    if (!args.empty() && args[0] == L"cancelmenu") {
        return CancelSystemMenu(args.size() > 1 ? static_cast<DWORD>(_wtoi(args[1].c_str())) : 10000);
    }
    if (args.size() == 1 && args[0] == L"trayicon") {
        HWND icon = WineTrayIconAlone();
        if (!icon) return kNoWindow;
        RECT rect;
        GetWindowRect(icon, &rect);
        Print(std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
              std::to_wstring(rect.right - rect.left) + L" " + std::to_wstring(rect.bottom - rect.top));
        return kFound;
    }
    if (args.size() == 1 && args[0] == L"foreground") {
        HWND window = GetForegroundWindow();
        if (!window) return kNoWindow;
        Print(Caption(window));
        return kFound;
    }
    if (args.size() == 1 && args[0] == L"workarea") {
        RECT area;
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return kFailed;
        Print(std::to_wstring(area.left) + L" " + std::to_wstring(area.top) + L" " + std::to_wstring(area.right) +
              L" " + std::to_wstring(area.bottom));
        return kFound;
    }
    if (args.size() < 2) return kUsage;
    const std::wstring& command = args[0];
    if (command == L"copy") return CopyText(args[1]);
    if (command == L"mouse") {
        if (args.size() < 3) return kUsage;
        MoveMouse({_wtoi(args[1].c_str()), _wtoi(args[2].c_str())});
        return kFound;
    }
    if (command == L"shown") {
        if (args.size() < 3) return kUsage;
        ShownSearch search{&args[1], &args[2]};
        EnumWindows(MatchShown, reinterpret_cast<LPARAM>(&search));
        Print(search.found ? L"1" : L"0");
        return kFound;
    }
    if (command == L"menu") {
        for (size_t i = 1; i < args.size(); ++i) {
            HWND item = FindMenuItem(args[i], kChooseWaitMs);
            if (!item) return kNoControl;
            Click(item, {});
        }
        return kFound;
    }
    const std::wstring& caption = args[1];
    const DWORD ms = args.size() > 2 ? static_cast<DWORD>(_wtoi(args[2].c_str())) : 10000;
    if (command == L"sight") {
        if (args.size() < 4) return kUsage;
        return Sight(caption, args[2], static_cast<DWORD>(_wtoi(args[3].c_str())), args.size() > 4 ? &args[4] : nullptr);
    }
    if (command == L"wait") return WaitFor(caption, ms, true);
    if (command == L"gone") return WaitFor(caption, ms, false);
    HWND window = caption == kOpenMenu ? nullptr : WaitForTopLevel(caption, kActionWaitMs);
    if (!window && caption != kOpenMenu) return kNoWindow;
    const bool whole_window = command == L"topmost" || command == L"above" || command == L"focus" || command == L"close" || command == L"endsession" || command == L"list" || command == L"texts" ||
                              command == L"press" || command == L"context" || command == L"treepath" || command == L"answers" ||
                              (command == L"rect" && args.size() == 2);
    if (!window && whole_window) return kUsage;  // the open menu is read and clicked item by item
    if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? kFound : kFailed;
    if (command == L"answers") {
        DWORD_PTR result = 0;
        Print(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) ? L"1" : L"0");
        return kFound;
    }
    if (command == L"tray") {
        return args.size() < 3 ? kUsage : ClickTrayIcon(window, args[2], args.size() > 3 && args[3] == L"message");
    }
    if (command == L"above") {
        if (args.size() < 3) return kUsage;
        HWND other = WaitForTopLevel(args[2], kActionWaitMs);
        if (!other) return kNoWindow;
        Print(LiesAbove(window, other) ? L"1" : L"0");
        return kFound;
    }
    if (command == L"topmost") {
        Print((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? L"1" : L"0");
        return kFound;
    }
    if (command == L"focus") {
        Print(FocusedControl(window));
        return kFound;
    }
    if (command == L"endsession") {
        DWORD_PTR agreed = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kActionWaitMs, &agreed) ||
            !agreed)
            return kFailed;
        // The program may end inside this message, so its result is not awaited.
        return PostMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF) ? kFound : kFailed;
    }
    if (command == L"list") {
        List(window);
        return kFound;
    }
    if (command == L"texts") {
        PrintTexts(window);
        return kFound;
    }
    if (command == L"treepath") return PrintTreePath(window);
    if (command == L"press") {
        if (args.size() < 3) return kUsage;
        HWND button = FindInside(window, L"Button", &args[2]);
        if (!button) return kNoControl;
        SendMessageW(button, BM_CLICK, 0, 0);
        return kFound;
    }
    if (command == L"context") {
        if (args.size() < 5) return kUsage;
        return AskForContextMenu(window, args[2], _wtoi(args[3].c_str()), _wtoi(args[4].c_str()));
    }
    if (command == L"rect" && args.size() == 2) {
        Print(PlaceText(window) + L" " + (IsWindowVisible(window) ? L"1" : L"0"));
        return kFound;
    }
    if (args.size() < 3) return kUsage;
    HWND control = window ? FindControl(window, args[2]) : FindMenuItem(args[2]);
    if (!control) return kNoControl;
    const std::vector<std::wstring> rest(args.begin() + 3, args.end());
    if (command == L"rect") {
        RECT screen;
        GetWindowRect(control, &screen);
        Print(PlaceText(control) + L" " + (IsWindowVisible(control) ? L"1" : L"0") + L" " +
              std::to_wstring(screen.left) + L" " + std::to_wstring(screen.top));
        return kFound;
    }
    if (command == L"text") {
        Print(WindowText(control));
        return kFound;
    }
    const DWORD watch_ms = rest.empty() ? 10000 : static_cast<DWORD>(_wtoi(rest[0].c_str()));
    if (command == L"watch") return Watch(control, watch_ms);
    if (command == L"appears") return WaitUntilShown(control, watch_ms);
    if (command == L"state") {
        Print(State(control));
        return kFound;
    }
    if (command == L"click") return Click(control, rest);
    if (command == L"down" || command == L"up") return PressOrRelease(control, command == L"down");
    if (command == L"hit") {
        Print(HitName(control));
        return kFound;
    }
    if (command == L"retype") return Retype(control, rest.empty() ? L"" : rest[0]);
    if (rest.empty()) return kUsage;
    if (command == L"type") return Type(control, rest[0]);
    if (command == L"settext") {
        return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rest[0].c_str())) ? kFound : kFailed;
    }
    if (command == L"key") return Key(control, rest[0]);
    if (command == L"choose") return Choose(control, rest[0]);
    if (command == L"wheel") return Wheel(control, _wtoi(rest[0].c_str()));
    if (rest.size() < 2) return kUsage;
    if (command == L"move") {
        MoveMouse(PointIn(control, rest, 0));
        return kFound;
    }
    if (command == L"drag") return Drag(control, _wtoi(rest[0].c_str()), _wtoi(rest[1].c_str()));
    if (command == L"resize") {
        return SetWindowPos(control, nullptr, 0, 0, _wtoi(rest[0].c_str()), _wtoi(rest[1].c_str()),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? kFound
                   : kFailed;
    }
    if (command == L"place") {
        return SetWindowPos(control, nullptr, _wtoi(rest[0].c_str()), _wtoi(rest[1].c_str()), 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? kFound
                   : kFailed;
    }
    return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int code = Run(std::vector<std::wstring>(argv + 1, argv + argc));
    std::fflush(stdout);
    return code;
}
