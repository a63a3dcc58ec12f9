#include "view_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "component_window.h"
#include "control_name.h"
#include "row_look.h"
#include "scroll_pane.h"
#include "wide_text.h"

namespace wke {

namespace {

constexpr wchar_t kWindowClass[] = L"EweViewWindow";
constexpr int kStripId = 1, kHideId = 2, kCloseId = 3, kRowsId = 4, kFirstRowId = 100;
// A row's controls: its name at slot 0, a command's button at 1 + its place among all
// commands, the facts line last.
constexpr int kRowSlots = 16, kFactsSlot = kRowSlots - 1;
// The strip lies over the host window's own title bar: its left part, where the download
// window shows its icon and name, is left out of the view so that they show.
constexpr int kStripHeight = 40, kTitleWidth = 130;
constexpr int kLineHeight = 22, kGap = 3, kButtonWidth = 70, kButtonHeight = 29, kButtonPadding = 16;
constexpr int kRowHeight = 2 * kLineHeight + 2 * kGap;

struct RowButton {
    std::string command;
    HWND button = nullptr;
    int width = 0;
};

struct RowControls {
    std::string id, name;
    HWND text = nullptr, facts = nullptr;
    std::vector<RowButton> buttons;
};

// A row button held down, and the task its row showed as it went down.
struct RowPress {
    HWND button = nullptr;
    std::string id, name;
};

struct WindowData final : pageload::WindowState {
    ViewWindowEvents* events = nullptr;
    HWND strip = nullptr, hide = nullptr, close = nullptr, rows_pane = nullptr;
    std::vector<RowControls> rows;
    // The rows are shown by place: a row removed above a button held down moves the next
    // task under it, but its click is for the task it was pressed on.
    RowPress press;
    // The row whose delete waits for the user's answer (one question at a time).
    std::string asking_id, asking_name;
    bool asking = false;

    LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void Destroyed() override {
        LRESULT result = 0;
        events->OnWindowMessage(WM_NCDESTROY, 0, 0, &result);
    }
};

WindowData* DataOf(HWND window) { return static_cast<WindowData*>(pageload::StateOf(window)); }

HWND MakeControl(HWND parent, const wchar_t* kind, DWORD style, int id, const std::string& name,
                 const std::wstring& text = L"") {
    HWND control = pageload::MakeControl(parent, kind, style, id, text);
    forms::SetControlName(control, name);
    return control;
}

void DestroyControl(HWND control) {
    forms::ClearControlName(control);
    DestroyWindow(control);
}

std::wstring Wide(const std::string& utf8) { return pageload::WideFromPageText(utf8); }

// Set only when it changed: the rows are shown again at every poll, and a text set anew
// repaints.
void SetText(HWND control, const std::wstring& text) {
    const int length = GetWindowTextLengthW(control);
    std::wstring now(static_cast<size_t>(length) + 1, L'\0');
    now.resize(static_cast<size_t>(GetWindowTextW(control, now.data(), length + 1)));
    if (now != text) SetWindowTextW(control, text.c_str());
}

// Wide enough for its caption in the button's own font.
int ButtonWidth(HWND button, const std::wstring& caption) {
    SIZE extent = {0, 0};
    HDC dc = GetDC(button);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    return extent.cx + kButtonPadding;
}

void LeaveTitleVisible(HWND window, int width, int height) {
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) return;  // a window of its own has no host beneath
    HRGN view = CreateRectRgn(0, 0, width, height);
    HRGN title = CreateRectRgn(0, 0, kTitleWidth, kStripHeight);
    CombineRgn(view, view, title, RGN_DIFF);
    DeleteObject(title);
    if (!SetWindowRgn(window, view, TRUE)) DeleteObject(view);  // the window owns it once set
}

void LayoutRows(WindowData& data) {
    SetContentHeight(data.rows_pane, static_cast<int>(data.rows.size()) * kRowHeight);
    RECT client;
    GetClientRect(data.rows_pane, &client);
    const int width = client.right;
    int top = -ScrollOffset(data.rows_pane);
    // Each row: the name across the whole width, below it the facts and the commands on the right.
    for (const RowControls& row : data.rows) {
        MoveWindow(row.text, kGap, top, width - 2 * kGap, kLineHeight, TRUE);
        top += kLineHeight;
        int left = width - kGap;
        for (auto button = row.buttons.rbegin(); button != row.buttons.rend(); ++button) {
            left -= button->width;
            MoveWindow(button->button, left, top, button->width, kLineHeight, TRUE);
            left -= kGap;
        }
        MoveWindow(row.facts, kGap, top, left > 2 * kGap ? left - 2 * kGap : 0, kLineHeight, TRUE);
        top += kLineHeight + 2 * kGap;
    }
}

void Layout(HWND window, WindowData& data) {
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    LeaveTitleVisible(window, width, height);
    const int buttons = width - 2 * kButtonWidth;
    MoveWindow(data.strip, kTitleWidth, 0, buttons > kTitleWidth ? buttons - kTitleWidth : 0, kStripHeight, TRUE);
    MoveWindow(data.hide, buttons, 0, kButtonWidth, kButtonHeight, TRUE);
    MoveWindow(data.close, width - kButtonWidth, 0, kButtonWidth, kButtonHeight, TRUE);
    MoveWindow(data.rows_pane, 0, kStripHeight, width, height > kStripHeight ? height - kStripHeight : 0, TRUE);
    LayoutRows(data);
}

void NotePress(WindowData& data, HWND button) {
    for (const RowControls& row : data.rows) {
        for (const RowButton& made : row.buttons) {
            if (made.button == button) data.press = {button, row.id, row.name};
        }
    }
}

// A row button going down, by the mouse or by the space key, takes note of its row's task.
LRESULT CALLBACK RowButtonProc(HWND button, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    const bool first_space = message == WM_KEYDOWN && wparam == VK_SPACE && !(lparam & (1 << 30));  // no repeat
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || first_space) {
        NotePress(*reinterpret_cast<WindowData*>(data), button);
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(button, RowButtonProc, 0);
    return DefSubclassProc(button, message, wparam, lparam);
}

void MakeButtons(WindowData& data, RowControls& controls, int base, const std::string& name,
                 const std::vector<RowCommand>& commands) {
    const std::vector<RowCommand>& all = AllRowCommands();
    for (const RowCommand& offered : commands) {
        const auto slot = std::find_if(all.begin(), all.end(),
                                       [&](const RowCommand& c) { return c.command == offered.command; });
        const std::wstring caption = Wide(offered.caption);
        HWND button = MakeControl(data.rows_pane, L"BUTTON", BS_PUSHBUTTON,
                                  base + 1 + static_cast<int>(slot - all.begin()), name + "_" + offered.command,
                                  caption);
        SetWindowSubclass(button, RowButtonProc, 0, reinterpret_cast<DWORD_PTR>(&data));
        controls.buttons.push_back({offered.command, button, ButtonWidth(button, caption)});
    }
}

void DestroyButtons(RowControls& controls) {
    for (const RowButton& button : controls.buttons) DestroyControl(button.button);
    controls.buttons.clear();
}

bool SameCommands(const RowControls& controls, const std::vector<RowCommand>& commands) {
    return std::equal(controls.buttons.begin(), controls.buttons.end(), commands.begin(), commands.end(),
                      [](const RowButton& b, const RowCommand& c) { return b.command == c.command; });
}

// The controls of row `index` show `row`: those it has are kept, so that a press under
// way is not lost to the poll's every-second showing.
void ShowRow(WindowData& data, size_t index, const DownloadRow& row) {
    const std::string name = "row_" + std::to_string(index + 1);
    const int base = kFirstRowId + static_cast<int>(index) * kRowSlots;
    const DWORD line = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
    if (index == data.rows.size()) {
        RowControls made;
        made.text = MakeControl(data.rows_pane, L"STATIC", line, base, name);
        made.facts = MakeControl(data.rows_pane, L"STATIC", line, base + kFactsSlot, name + "_facts");
        data.rows.push_back(std::move(made));
    }
    RowControls& controls = data.rows[index];
    controls.id = row.id;
    controls.name = row.name;
    SetText(controls.text, pageload::OneLine(Wide(row.name)));
    SetText(controls.facts, pageload::OneLine(Wide(RowFacts(row))));
    const std::vector<RowCommand> commands = CommandsFor(row);
    if (!SameCommands(controls, commands)) {
        DestroyButtons(controls);
        MakeButtons(data, controls, base, name, commands);
    }
}

void RefreshRows(WindowData& data, const std::vector<DownloadRow>& rows) {
    std::vector<std::string> shown_ids;
    for (const RowControls& row : data.rows) shown_ids.push_back(row.id);
    while (data.rows.size() > rows.size()) {
        RowControls& last = data.rows.back();
        DestroyControl(last.text);
        DestroyControl(last.facts);
        DestroyButtons(last);
        data.rows.pop_back();
    }
    size_t newest = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        ShowRow(data, i, rows[i]);
        if (std::find(shown_ids.begin(), shown_ids.end(), rows[i].id) == shown_ids.end()) newest = i;
    }
    LayoutRows(data);
    // A task just added comes into view.
    if (newest < rows.size()) {
        const int top = static_cast<int>(newest) * kRowHeight;
        ScrollIntoView(data.rows_pane, top, top + kRowHeight);
    }
}

// The row and command of a pressed row button.
bool PressedCommand(const WindowData& data, int id, std::string* command, const RowControls** row) {
    if (id < kFirstRowId) return false;
    const size_t index = static_cast<size_t>((id - kFirstRowId) / kRowSlots);
    const size_t slot = static_cast<size_t>((id - kFirstRowId) % kRowSlots);
    const std::vector<RowCommand>& all = AllRowCommands();
    if (index >= data.rows.size() || slot == 0 || slot > all.size()) return false;
    *command = all[slot - 1].command;
    *row = &data.rows[index];
    return true;
}

void PressRowCommand(HWND window, WindowData& data, HWND button, const std::string& command,
                     const RowControls& row) {
    // Copied out: the page's call may rebuild the rows. A click whose press went unseen
    // acts on the row as it is.
    const RowPress press = data.press.button == button ? data.press : RowPress{button, row.id, row.name};
    data.press = {};
    if (!AsksFirst(command)) {
        data.events->OnFileMenu(command, press.id);
        return;
    }
    // Asked once the press is over: the question's own loop may rebuild the rows, and
    // with them the button still inside its click.
    if (data.asking) return;
    data.asking = true;
    data.asking_id = press.id;
    data.asking_name = press.name;
    if (!PostMessageW(window, kAskDeleteMessage, 0, 0)) data.asking = false;
}

void AskDelete(HWND window, WindowData& data) {
    const std::string id = data.asking_id;
    const std::wstring question = Wide(DeleteQuestion(data.asking_name));
    const int answer = MessageBoxW(GetAncestor(window, GA_ROOT), question.c_str(), L"删除下载任务",
                                   MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    // The window may have ended while the question was open (the program's exit).
    WindowData* still = IsWindow(window) ? DataOf(window) : nullptr;
    if (still != &data) return;
    data.asking = false;
    if (answer == IDOK) data.events->OnFileMenu("delete", id);
}

LRESULT HandleMessage(HWND window, WindowData& data, UINT message, WPARAM wparam, LPARAM lparam) {
    // The strip is of one colour with the view, as the title bar it continues.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lparam) == data.strip) {
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    switch (message) {
    case WM_CREATE:
        data.strip = MakeControl(window, L"STATIC", SS_NOTIFY | SS_NOPREFIX, kStripId, "title_strip");
        data.hide = MakeControl(window, L"BUTTON", BS_PUSHBUTTON, kHideId, "btn_hide", L"最小化");
        data.close = MakeControl(window, L"BUTTON", BS_PUSHBUTTON, kCloseId, "btn_close", L"关闭");
        data.rows_pane = CreateScrollPane(window, kRowsId, "rows");
        Layout(window, data);
        return 0;
    case WM_SIZE:
        Layout(window, data);
        return 0;
    case kAskDeleteMessage:
        AskDelete(window, data);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        std::string command;
        const RowControls* row = nullptr;
        if (id == kStripId && code == STN_CLICKED) {
            data.events->OnStripPressed();
        } else if (code != BN_CLICKED) {
        } else if (id == kHideId) {
            data.events->OnWindowDo("hide");
        } else if (id == kCloseId) {
            data.events->OnWindowDo("close");
        } else if (PressedCommand(data, id, &command, &row)) {
            PressRowCommand(window, data, reinterpret_cast<HWND>(lparam), command, *row);
        }
        return 0;
    }
    default: {
        LRESULT result = 0;
        if (data.events->OnWindowMessage(message, wparam, lparam, &result)) return result;
        // Where the wheel goes to the focus, one of the strip's buttons may hold it.
        if (message == WM_MOUSEWHEEL) return SendMessageW(data.rows_pane, message, wparam, lparam);
        return DefWindowProcW(window, message, wparam, lparam);
    }
    }
}

LRESULT WindowData::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return HandleMessage(window, *this, message, wparam, lparam);
}

}  // namespace

HWND CreateViewWindow(HWND parent, ViewWindowEvents* events) {
    RECT area = {0, 0, 0, 0};
    if (parent) GetClientRect(parent, &area);
    const DWORD style = parent ? WS_CHILD | WS_CLIPCHILDREN : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    auto data = std::make_unique<WindowData>();
    data->events = events;
    return pageload::CreateStateWindow(kWindowClass, CS_DBLCLKS, std::move(data), L"", style,
                                       {0, 0, area.right, area.bottom}, parent);
}

void ShowRows(HWND window, const std::vector<DownloadRow>& rows) {
    if (WindowData* data = DataOf(window)) RefreshRows(*data, rows);
}

std::vector<unsigned char> CaptureWindow(HWND window, int* width, int* height) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    *width = client.right;
    *height = client.bottom;
    std::vector<unsigned char> pixels;
    if (*width <= 0 || *height <= 0) return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = *width;
    info.bmiHeader.biHeight = -*height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        FillRect(memory, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
        GdiFlush();
        const auto* first = static_cast<const unsigned char*>(bits);
        pixels.assign(first, first + static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

}  // namespace wke
