#include "view_window.h"

#include <algorithm>
#include <memory>

#include "component_window.h"
#include "control_name.h"
#include "row_look.h"
#include "wide_text.h"

namespace wke {

namespace {

constexpr wchar_t kWindowClass[] = L"EweViewWindow";
constexpr int kStripId = 1, kHideId = 2, kCloseId = 3, kAddressId = 4, kLogId = 5, kFirstRowId = 100;
// A row's controls: its name at slot 0, a command's button at 1 + its place among all
// commands, the facts line last.
constexpr int kRowSlots = 16, kFactsSlot = kRowSlots - 1;
constexpr int kStripHeight = 28, kLineHeight = 22, kGap = 3, kButtonWidth = 70, kButtonPadding = 16;
constexpr int kMaxLogLines = 500;

struct RowButton {
    HWND button = nullptr;
    int width = 0;
};

struct RowControls {
    std::string id, name;
    HWND text = nullptr, facts = nullptr;
    std::vector<RowButton> buttons;
};

struct WindowData final : pageload::WindowState {
    ViewWindowEvents* events = nullptr;
    HWND strip = nullptr, hide = nullptr, close = nullptr, address = nullptr, log = nullptr;
    std::vector<RowControls> rows;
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

void Layout(HWND window, WindowData& data) {
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    MoveWindow(data.strip, 0, 0, width - 2 * kButtonWidth, kStripHeight, TRUE);
    MoveWindow(data.hide, width - 2 * kButtonWidth, 0, kButtonWidth, kStripHeight, TRUE);
    MoveWindow(data.close, width - kButtonWidth, 0, kButtonWidth, kStripHeight, TRUE);
    int top = kStripHeight + kGap;
    MoveWindow(data.address, kGap, top, width - 2 * kGap, kLineHeight - kGap, TRUE);
    top += kLineHeight;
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
    MoveWindow(data.log, kGap, top, width - 2 * kGap, height > top + kGap ? height - top - kGap : 0, TRUE);
}

void Rebuild(HWND window, WindowData& data, const std::vector<DownloadRow>& rows) {
    for (RowControls& row : data.rows) {
        DestroyControl(row.text);
        DestroyControl(row.facts);
        for (const RowButton& button : row.buttons) DestroyControl(button.button);
    }
    data.rows.clear();
    const std::vector<RowCommand>& all = AllRowCommands();
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = "row_" + std::to_string(i + 1);
        const int base = kFirstRowId + static_cast<int>(i) * kRowSlots;
        RowControls controls;
        controls.id = rows[i].id;
        controls.name = rows[i].name;
        const DWORD line = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
        controls.text = MakeControl(window, L"STATIC", line, base, name, pageload::OneLine(Wide(rows[i].name)));
        controls.facts = MakeControl(window, L"STATIC", line, base + kFactsSlot, name + "_facts",
                                     pageload::OneLine(Wide(RowFacts(rows[i]))));
        for (const RowCommand& offered : CommandsFor(rows[i])) {
            const auto slot = std::find_if(all.begin(), all.end(),
                                           [&](const RowCommand& c) { return c.command == offered.command; });
            const std::wstring caption = Wide(offered.caption);
            HWND button = MakeControl(window, L"BUTTON", BS_PUSHBUTTON, base + 1 + static_cast<int>(slot - all.begin()),
                                      name + "_" + offered.command, caption);
            controls.buttons.push_back({button, ButtonWidth(button, caption)});
        }
        data.rows.push_back(std::move(controls));
    }
    Layout(window, data);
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

void PressRowCommand(HWND window, WindowData& data, const std::string& command, const RowControls& row) {
    if (!AsksFirst(command)) {
        // Copied out: the page's call may rebuild the rows.
        const std::string id = row.id;
        data.events->OnFileMenu(command, id);
        return;
    }
    // Asked once the press is over: the question's own loop may rebuild the rows, and
    // with them the button still inside its click.
    if (data.asking) return;
    data.asking = true;
    data.asking_id = row.id;
    data.asking_name = row.name;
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
    switch (message) {
    case WM_CREATE:
        data.strip = MakeControl(window, L"STATIC", SS_NOTIFY | SS_CENTERIMAGE | SS_NOPREFIX, kStripId, "title_strip");
        data.hide = MakeControl(window, L"BUTTON", BS_PUSHBUTTON, kHideId, "btn_hide", L"hide");
        data.close = MakeControl(window, L"BUTTON", BS_PUSHBUTTON, kCloseId, "btn_close", L"close");
        data.address = MakeControl(window, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, kAddressId, "address");
        data.log = MakeControl(window, L"LISTBOX", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, kLogId, "script_log");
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
            PressRowCommand(window, data, command, *row);
        }
        return 0;
    }
    default: {
        LRESULT result = 0;
        if (data.events->OnWindowMessage(message, wparam, lparam, &result)) return result;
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

void ShowAddress(HWND window, const std::wstring& line) {
    if (WindowData* data = DataOf(window)) {
        SetWindowTextW(data->address, line.c_str());
        SetWindowTextW(data->strip, line.c_str());
    }
}

void ShowRows(HWND window, const std::vector<DownloadRow>& rows) {
    if (WindowData* data = DataOf(window)) Rebuild(window, *data, rows);
}

void AddLogLine(HWND window, const std::wstring& script) {
    WindowData* data = DataOf(window);
    if (!data) return;
    std::wstring line = pageload::OneLine(script);
    if (line.size() > 1000) line.resize(1000);
    pageload::AddCappedLine(data->log, line, kMaxLogLines);
}

void ClearLog(HWND window) {
    if (WindowData* data = DataOf(window)) SendMessageW(data->log, LB_RESETCONTENT, 0, 0);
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
