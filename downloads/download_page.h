// The one path of every call of the download page's download_home functions.
#pragma once
#include <initializer_list>
#include <string>

// What runs a script in the download page; the download window sets its view's.
using PageScriptRunner = void (*)(const std::string& script);
void SetDownloadPageRunner(PageScriptRunner runner);

// The script download_home.<function>("a","b",...), each argument escaped once. Portable
// in what it builds; nothing runs until a runner is set. UI thread only.
std::string DownloadPageScript(const std::string& function, std::initializer_list<std::string> arguments);
void RunDownloadPageScript(const std::string& function, std::initializer_list<std::string> arguments);

// Whether the view shows the download page itself (its address without the fragment is
// the base address followed by "download_home"): only that page may drive the window.
bool IsDownloadPageAddress(const std::string& address, const std::string& base_url);
