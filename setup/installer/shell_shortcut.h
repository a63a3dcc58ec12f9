// The desktop shortcut through the shell object, and the path pieces it is made from.
#pragma once
#include <string>

// A link in the desktop folder named after name (its file name without extension when it is
// a path), to target, with target's folder as working folder. True when the shell gave a
// shortcut object.
bool CreateShellShortcut(const std::string& name, const std::string& target, const std::string& arguments = "",
                         const std::string& icon = "", int window_style = 0, const std::string& description = "",
                         const std::string& hotkey = "");
// The file name part of path, without its extension unless asked; empty when path ends with "\".
std::string GetPathTitle(const std::string& path, bool with_extension = false);
// The extension of the file name part, with its dot; empty when there is none.
std::string GetPathExtension(const std::string& path);
// A special folder of the window library by number (0 means the desktop, 3), with "\".
std::string LookUpSpecialFolder(int kind = 0);
