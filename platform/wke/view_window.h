// The view's child window, owned by the thread that makes it (the program's UI thread):
// a title strip (a press on it drags, its buttons hide and close), the address line, one
// line per download row with the page's seven file commands, and the log of the scripts
// the program ran. Every control carries its name for the tests' window driver.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "download_script.h"

namespace wke {

// The commands a download row offers, as the page's file_menu receives them.
inline const std::vector<std::string> kFileMenuCommands = {"pause",     "start",    "del_list",    "delete",
                                                           "open_file", "open_dir", "force_finish"};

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

HWND CreateViewWindow(HWND parent, ViewWindowEvents* events);
void ShowAddress(HWND window, const std::wstring& line);
void ShowRows(HWND window, const std::vector<DownloadRow>& rows);
void AddLogLine(HWND window, const std::wstring& script);
void ClearLog(HWND window);
// The window's picture as 32-bit top-down pixels of its current size.
std::vector<unsigned char> CaptureWindow(HWND window, int* width, int* height);

}  // namespace wke
