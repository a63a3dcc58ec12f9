// The system's open-file dialog; it leaves the program's working folder as it was.
#pragma once
#include <windows.h>

#include <string>

namespace forms {

// filter: pairs of description and patterns joined by "|", as
// "字幕文件(*.srt;*.ass)|*.srt;*.ass". The chosen path, or the empty text when cancelled.
std::string ChooseOpenFile(HWND owner, const std::string& title, const std::string& filter);

}  // namespace forms
