// The shell's folder dialog, opened at a start folder.
#pragma once
#include <windows.h>

#include <string>

// The chosen folder, blanks trimmed; the empty text when cancelled. One dialog at a time.
std::string ChooseFolder(const std::string& title = "请选择一个文件夹", bool include_files = false,
                         const std::string& start_folder = "", bool edit_box = false, bool new_style = true,
                         HWND owner = nullptr);
