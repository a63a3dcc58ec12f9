/*
 * Creates and runs the download window, a frameless form whose client area is a browser view
 * loading the base address's download_home page. Creation sets up the shadow, the task-list lock,
 * the view, the page's three native functions and the script runner. It then starts a ten-thread
 * worker pool with the task scheduler posted to it, and a one-second timer that polls the tasks.
 * Every page call and every script run passes the same gate: the view's last reported address must
 * be the download page. Closing only hides the window, and destruction stops all downloads.
 */
#include "download_window.h"

#include "application.h"
#include "download_manager.h"
#include "download_page.h"
#include "program_icon_picture.h"
#include "program_services.h"
#include "task_commands.h"
#include "task_db.h"
#include "task_list.h"
#include "wait_pumping.h"
#include "wke_text.h"
#include "wke_view.h"
#include "window_shadow.h"

forms::Form download_window;
CompletionThreadPool worker_pool;
HHOOK tab_key_hook = nullptr;
std::deque<wkeNativeFunctionEntry> native_functions;

namespace {

using forms::ControlKind;

const forms::ControlRow kDownloadWindowControls[] = {
    {"zs", ControlKind::kPictureBox, "", 0, 0, 700, 40},
    {"标签1", ControlKind::kLabel, "zs", 40, 8, 80, 24, "我的下载"},
    {"图片框1", ControlKind::kPictureBox, "zs", 5, 5, 30, 30},
    {"关闭1", ControlKind::kPictureButton, "zs", 646, 0, 45, 29, "X"},
    {"timer_xl_download", ControlKind::kTimer, "", 0, 0, 0, 0},
};

// The view's address as it last changed; empty until the first load answers.
std::string view_address;

// Converted to GBK so that it compares with the program's 8-bit base address.
void WKE_CALL OnUrlChanged(wkeWebView, const wchar_t* url) { view_address = Utf16ToGbk(url); }

bool PageMayCall() { return IsDownloadPageAddress(view_address, ProgramBaseUrl()); }

// A page the view was led to (a link, a redirect) learns nothing of the tasks: the rows
// come back when the download page is shown again.
void WKE_CALL OnDownloadPageReady(wkeWebView, uintptr_t, uintptr_t, uintptr_t) {
    if (PageMayCall()) RestoreTaskList();
}

void RunScriptInView(const std::string& script) {
    // While another page is shown, scripts meant for the download page are dropped, so that page
    // never receives task data.
    if (PageMayCall()) download_view.RunScript(script);
}

void ScaleDownloadWindowForDpi() {
    // The screen value is divided by 100: a value of 150 gives a factor of 1.5 and turns 700 by
    // 400 into 1050 by 600.
    const float factor = static_cast<float>(ProgramScreenDpi()) / 100;
    download_window.SetWidth(static_cast<int>(download_window.Width() * factor));
    download_window.SetHeight(static_cast<int>(download_window.Height() * factor));
}

LRESULT CALLBACK TabKeyHook(int code, WPARAM wparam, LPARAM lparam) {
    // Only messages taken off the queue (PM_REMOVE) are looked at. A Tab key-down is translated
    // and dispatched from a copy, and the hook chain always continues.
    if (code >= 0 && wparam == PM_REMOVE && lparam) {
        MSG message = *reinterpret_cast<const MSG*>(lparam);
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return CallNextHookEx(tab_key_hook, code, wparam, lparam);
}

void OnDownloadWindowCreated() {
    SetWindowShadow(download_window.handle(), 0xA8A8A8, 5);
    download_window["标签1"].SetFontFace(PrivateFontFace());
    download_window["图片框1"].SetPicture(ProgramIconPicture());
    // The lock is created before the worker pool and the timer start.
    task_list_lock.Create();
    ScaleDownloadWindowForDpi();
    // No task counts as running when the window is created.
    download_manager.running_count = 0;
    download_view.CreateInWindow(download_window.handle(), false);
    RECT client = {};
    GetClientRect(download_window.handle(), &client);
    download_view.MoveTo(0, 0, client.right, client.bottom);
    // The designed title bar lies under the view, so the presses reach the page's own strip.
    SetWindowPos(download_view.GetHostWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    download_view.SetUserAgent(ProgramUserAgent());
    InstallTabKeyHook();
    BindNativeFunction(download_view.GlobalExec(), "window_do", OnWindowDo);
    BindNativeFunction(download_view.GlobalExec(), "eMoveMsg", OnMoveMsg);
    BindNativeFunction(download_view.GlobalExec(), "file_menu", OnFileMenu);
    // The runner is set before the page loads, and it stays gated on the page address.
    SetDownloadPageRunner(RunScriptInView);
    // Known before the page answers, so that no call of another page is taken for its.
    download_view.OnUrlChanged(OnUrlChanged);
    download_view.LoadUrl(ProgramBaseUrl() + "download_home");
    download_view.OnDocumentReady(OnDownloadPageReady);
    // RunTaskScheduler is posted with both arguments zero.
    worker_pool.Create(10, true);
    worker_pool.Post(RunTaskScheduler, 0, 0);
    // The engine raises no callbacks, so PollTasks runs once a second on the UI thread.
    download_window["timer_xl_download"].SetInterval(1000);
}

}  // namespace

void LoadDownloadWindow() {
    download_window.on_created = OnDownloadWindowCreated;
    // Returning false refuses the close, so the window is only hidden and its tasks go on.
    download_window.on_can_close = [] {
        download_window.Hide();
        return false;
    };
    // Downloads are stopped only when the window is really destroyed.
    download_window.on_will_destroy = [] {
        download_window.Hide();
        StopAllDownloads();
    };
    // The pending messages run once the activation has finished, not inside it: run there, a
    // page call or a click lands in the middle of this window's own show or minimise (a "hide"
    // from the page during ShowDownloadWindow was undone by its restore).
    download_window.on_activated = [] { forms::PostToUiThread(ProcessPendingMessages); };
    download_window.on_deactivated = [] { forms::PostToUiThread(ProcessPendingMessages); };
    download_window.On("timer_xl_download", forms::Event::kTick, [](const forms::ControlEvent&) { PollTasks(); });
    download_window.Create({.caption = "Velmora下载器下载组件", .width = 700, .height = 400, .framed = false,
                            .centered = false, .left = 50, .top = 50},
                           kDownloadWindowControls);
}

void ShowDownloadWindow() {
    download_window.Show();
    // Show alone leaves a minimised window minimised, so the window is also restored.
    if (download_window.IsMinimised()) download_window.Restore();
    download_window.Redraw();
    download_window.Activate();
}

wkeJSValue RegisterNativeFunction(wkeJSState state, wkeJSNativeFunction routine, uintptr_t value) {
    // The view keeps the entry's address for the program's whole life. emplace_back on a deque
    // never moves the entries it already holds.
    wkeNativeFunctionEntry& entry = native_functions.emplace_back();
    entry.routine = routine;
    entry.value = value;
    return WkeJsFunction(state, &entry);
}

void BindNativeFunction(wkeJSState state, const std::string& name, wkeJSNativeFunction routine) {
    const wkeJSValue function = RegisterNativeFunction(state, routine, 0);
    // A function value of 0 is not bound to the name.
    if (function != 0) WkeJsSetGlobal(state, GbkToUtf16(name), function);
}

std::string JsArgumentText(wkeJSState state, wkeJSValue value) { return WkeJsToText(state, value); }

bool InstallTabKeyHook() {
    // A second call keeps the first hook and reports success.
    if (tab_key_hook) return true;
    // The hook watches this thread's message queue only.
    tab_key_hook = SetWindowsHookExW(WH_GETMESSAGE, TabKeyHook, nullptr, GetCurrentThreadId());
    return tab_key_hook != nullptr;
}

wkeJSValue WKE_CALL OnWindowDo(wkeJSState state) {
    const std::string action = JsArgumentText(state, WkeJsParam(state, 0));
    // The argument is read before the gate. An action other than "hide" (minimise) or "close"
    // (hide) does nothing.
    if (PageMayCall()) {
        if (action == "hide") download_window.Minimise();
        else if (action == "close") download_window.Hide();
    }
    return WkeJsUndefined(state);
}

wkeJSValue WKE_CALL OnMoveMsg(wkeJSState state) {
    if (PageMayCall()) {
        // Releasing the capture and sending a caption press makes the system drag the window from
        // the page's own strip.
        ReleaseCapture();
        SendMessageW(download_window.handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
    return WkeJsUndefined(state);
}

wkeJSValue WKE_CALL OnFileMenu(wkeJSState state) {
    const std::string command = JsArgumentText(state, WkeJsParam(state, 0));
    const std::string task_id = JsArgumentText(state, WkeJsParam(state, 1));
    // The third argument is read and dropped.
    JsArgumentText(state, WkeJsParam(state, 2));
    if (PageMayCall()) RunFileMenuCommand(command, task_id);
    return WkeJsUndefined(state);
}
