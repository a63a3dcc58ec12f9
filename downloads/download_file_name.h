// The page's file name for a download, kept inside the save folder.
#pragma once
#include <string>

// Without a leading drive part (a letter and ":"), leading "\" and "/" characters and
// every path part that is "." or ".."; all else stays as sent.
std::string NameInsideSaveFolder(const std::string& name);
