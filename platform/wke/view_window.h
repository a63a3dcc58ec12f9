// The view's child window, owned by the thread that makes it (the program's UI thread):
// a title strip (a press on it drags, its buttons minimise and close) that leaves the host
// window's own title showing, and below it the download rows as the page shows them (a
// row's name, then its size, status, percent and speed with the file commands that fit
// it), which scroll when they do not fit. Every control carries its name for the tests'
// window driver.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "download_script.h"

namespace wke {

// What the window hands back to its view; all on the window's thread.
class ViewWindowEvents {
public:
    virtual void OnStripPressed() = 0;
    virtual void OnWindowDo(const std::string& action) = 0;
    virtual void OnFileMenu(const std::string& command, const std::string& id) = 0;
    // Any other message of the window itself; true when handled, with its result.
    virtual bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;

protected:
    ~ViewWindowEvents() = default;
};

// Messages the view posts to its own window.
constexpr UINT kLoadedMessage = WM_APP + 1;     // a load ended: wparam generation, lparam its result
constexpr UINT kInjectionMessage = WM_APP + 2;  // lparam: an injection (nlohmann::json*)
constexpr UINT kShowMessage = WM_APP + 3;       // raise the events of the document now shown
constexpr UINT kRowsMessage = WM_APP + 4;       // the rows changed: show them
constexpr UINT kAskDeleteMessage = WM_APP + 5;  // ask whether the pressed row's file goes

HWND CreateViewWindow(HWND parent, ViewWindowEvents* events);
// A row whose task was not shown before comes into view.
void ShowRows(HWND window, const std::vector<DownloadRow>& rows);
// The window's picture as 32-bit top-down pixels of its current size.
std::vector<unsigned char> CaptureWindow(HWND window, int* width, int* height);

}  // namespace wke
