// The names of downloads: the page's file name kept inside the save folder, a typed name
// as Windows can take it, the one check every path built from a task's name passes, and
// the next free name of a taken one.
#pragma once
#include <functional>
#include <string>

// Without a leading drive part (a letter and ":") and leading "\" and "/" characters;
// in each path part every character Windows refuses in a file name (':', which names a
// device or a data stream, <>"|?* and the bytes below 0x20) as "_", no trailing dots and
// spaces (a part left empty, such as "." or "..", goes with its separator), and then a
// reserved device name ("CON", "aux.txt", ...) with a leading "_"; all else stays as sent.
// The second byte of a GBK character is never taken for a character of its own.
std::string NameInsideSaveFolder(const std::string& name);
// A name the user typed: the refused characters and device names of each part dealt with
// as above; all else stays as typed.
std::string TypedFileName(const std::string& name);
// A name that is not empty and that the cleaning above leaves as it is.
bool IsNameInsideSaveFolder(const std::string& name);
// The task's file: the folder and the name joined with one "\", or empty when the name
// fails the check above (no path is ever built from it).
std::string TaskFilePath(const std::string& folder, const std::string& name);
// The first of the name, "<stem>(1)<ext>", "<stem>(2)<ext>", ... that is not taken, as the
// engine's final rename counts; the name itself when all are.
std::string NextFreeName(const std::string& name, const std::function<bool(const std::string&)>& taken);
