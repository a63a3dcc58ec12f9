/*
 * Derives the run folder and the executable name from the module path of the running executable,
 * both split at the length FolderOfPath gives.
 */
#include "run_folder.h"

#include <windows.h>

#include "gbk_text.h"

namespace {

std::string OwnPath() {
    char buffer[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, n);
}

}  // namespace

std::string RunFolder() {
    std::string folder = FolderOfPath(OwnPath());
    // The name starts right after FolderOfPath's result, so its last character is the separator;
    // pop_back removes it.
    if (!folder.empty()) folder.pop_back();
    return folder;
}

std::string OwnExecutableName() {
    const std::string path = OwnPath();
    return path.substr(FolderOfPath(path).size());
}
