/*
 * This file joins a window to the system's clipboard viewer chain by subclassing the window. It
 * keeps three window properties: the previous procedure, the callback and the next viewer. The new
 * procedure first lets the callback see change, chain and destroy messages. It then forwards
 * change notices and chain repairs down the chain, and sends every other message to the previous
 * procedure. LeaveClipboardChain undoes what the install did.
 */
#include "clipboard_watcher.h"

namespace {

constexpr const char* kPreviousProc = "Clipboard_Monitor";
constexpr const char* kCallback = "Clipboard_Callback";
constexpr const char* kNextViewer = "Clipboard_Viewer";

HWND NextViewer(HWND window) { return static_cast<HWND>(GetPropA(window, kNextViewer)); }

}  // namespace

void InstallClipboardWatcher(HWND window, ClipboardCallback callback) {
    const LONG_PTR previous =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ClipboardWatcherProc));
    SetPropA(window, kPreviousProc, reinterpret_cast<HANDLE>(previous));
    SetPropA(window, kCallback, reinterpret_cast<HANDLE>(callback));
    // SetClipboardViewer returns the viewer that followed before this window, which becomes this
    // window's next viewer.
    SetPropA(window, kNextViewer, SetClipboardViewer(window));
}

LRESULT CALLBACK ClipboardWatcherProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, kPreviousProc));
    if (message == WM_DRAWCLIPBOARD || message == WM_CHANGECBCHAIN || message == WM_DESTROY) {
        if (auto callback = reinterpret_cast<ClipboardCallback>(GetPropA(window, kCallback)))
            callback(window, message, wparam, lparam);
    }
    if (message == WM_DRAWCLIPBOARD) {
        // The notice is forwarded so that viewers later in the chain still hear of the change.
        if (HWND next = NextViewer(window); next && IsWindow(next)) SendMessageA(next, message, wparam, lparam);
        return 0;
    }
    if (message == WM_CHANGECBCHAIN) {
        HWND next = NextViewer(window);
        // When the window leaving the chain is this window's next viewer, its own successor, given
        // in lparam, takes its place.
        if (reinterpret_cast<HWND>(wparam) == next) {
            SetPropA(window, kNextViewer, reinterpret_cast<HANDLE>(lparam));
        } else if (next && IsWindow(next)) {
            SendMessageA(next, message, wparam, lparam);
        }
        return 0;
    }
    return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                    : DefWindowProcA(window, message, wparam, lparam);
}

void LeaveClipboardChain(HWND window) {
    const HANDLE previous = GetPropA(window, kPreviousProc);
    // With no stored procedure, the watcher was never installed or has already left, so a second
    // call does nothing.
    if (!previous) return;
    ChangeClipboardChain(window, NextViewer(window));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(window, kPreviousProc);
    RemovePropA(window, kCallback);
    RemovePropA(window, kNextViewer);
}
