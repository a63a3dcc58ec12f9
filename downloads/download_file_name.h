// The names of downloads: the page's or the user's file name kept inside the save folder
// and short enough for it, the one check every path built from a task's name passes, and
// the next free name of a taken one.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// Windows holds 255 characters in one name (Linux, under Wine, 255 bytes of UTF-8), and the
// 8-bit functions 259 in a whole path.
constexpr size_t kLongestName = 255;
constexpr size_t kLongestPath = 259;
// What the engine may add to a file's name: a number before the extension ("(999)"), and
// the ".td.cfg.new" of its temporary files.
constexpr size_t kEngineNameAddition = 16;

// Without a leading drive part (a letter and ":") and leading "\" and "/" characters;
// in each path part every character Windows refuses in a file name (':', which names a
// device or a data stream, <>"|?* and the bytes below 0x20) as "_", no trailing dots and
// spaces (a part left empty, such as "." or "..", goes with its separator), and then a
// reserved device name ("CON", "aux.txt", ...) with a leading "_"; all else stays as sent.
// The second byte of a GBK character is never taken for a character of its own.
std::string NameInsideSaveFolder(const std::string& name);
// The name short enough that the engine's additions fit one name's length in its file's
// name and each of its folders' (counted as UTF-8 bytes, which is never less than Windows'
// count of characters), and the whole path's length in a folder whose full path, with its
// last separator, is `folder_length` characters long. The file's stem loses characters at
// its end, never half a GBK character, and its extension stays; a folder of the name too
// long by itself is cut at its end. Where nothing fits (the folder alone is too long) the
// name stays as it is.
std::string FittedName(const std::string& name, size_t folder_length);
// A name the page sent or the user typed as its file gets it: both of the above.
std::string DownloadFileName(const std::string& name, size_t folder_length);
// A name that is not empty and that the cleaning above leaves as it is.
bool IsNameInsideSaveFolder(const std::string& name);
// The task's file: the folder and the name joined with one "\", or empty when the name
// fails the check above (no path is ever built from it).
std::string TaskFilePath(const std::string& folder, const std::string& name);
// The first of the name, "<stem>(1)<ext>", "<stem>(2)<ext>", ... that is not taken, as the
// engine's final rename counts, numbered in the file's own name after its folders; the name
// itself when all are.
std::string NextFreeName(const std::string& name, const std::function<bool(const std::string&)>& taken);
