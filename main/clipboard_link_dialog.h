// ClipboardLinkDialog: offers a magnet link or an info hash copied anywhere to the page.
// It is the window that watches the clipboard.
#pragma once
#include <windows.h>

#include "form.h"

extern forms::Form clipboard_link_dialog;
// The window's own caption, never shown (the window has no title bar).
constexpr const char* kClipboardLinkCaption = "Velmora下载器剪贴板链接";

void LoadClipboardLinkDialog(HWND owner);
// The watcher's callback: acts on clipboard changes only.
void OnClipboardChanged(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
