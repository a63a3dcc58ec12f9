// A browser's window, owned by the thread that makes it (the program's UI thread): the
// page's "velmora://" links as buttons, or in place of a page that could not be loaded a
// notice of why. A pressed link, a right click and a chosen menu item are handed to the
// callback thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "browser.h"
#include "objects.h"

namespace aquarius {

// A child of `parent` at place (left, top, width, height), or a top-level window titled
// with the address when there is no parent. The window holds a reference to the browser
// until it is destroyed.
HWND CreateBrowserWindow(BrowserImpl* browser, HWND parent, RECT place, const std::string& url);
// From any thread; none of these waits for the window's thread.
void RefreshBrowserWindow(HWND window);
void CloseBrowserWindow(HWND window);
void ResizeBrowserWindow(HWND window, int width, int height);
bool ShowBrowserMenu(HWND window, int x, int y, std::vector<MenuItem> items);
// The popup's window is made on the opener window's thread.
bool OpenPopupWindow(HWND opener, const BrowserRef& popup, const std::string& url);

}  // namespace aquarius
