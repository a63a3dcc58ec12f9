// What the uninstaller removes: only the product's own. The payload's list names every file
// and folder the installer unpacked; the programs' data files and folders are known by name.
// The default download folder and anything the product did not put there stay.
#include <windows.h>

#include <fstream>
#include <string>

#include "gbk_text.h"
#include "name_lists.h"
#include "product.h"
#include "product_folder.h"
#include "registry_items.h"
#include "run_folder.h"
#include "shell_folders.h"
#include "uninstaller_window.h"

std::string product_key;

namespace {

const char* const kDataFiles[] = {"config", "down_list.dat", "down_err.dat", "remover.dat"};
const char* const kDataFolders[] = {"Cache", "UserData", "play_cache"};
constexpr char kDownloadFolder[] = "down";
constexpr size_t kNamesShown = 8;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Contains(const TextList& list, const std::string& name) {
    for (const std::string& entry : list)
        if (AsciiLower(entry) == AsciiLower(name)) return true;
    return false;
}

void DeleteProductFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileA(path.c_str());
}

// The payload's entries, relative to the install folder; folders end with "\".
TextList ReadPayloadList(const std::string& list_file) {
    TextList entries;
    std::ifstream in(list_file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only plain relative names: the list lies in a folder others may have written to.
        if (line.empty() || line.find("..") != std::string::npos || line.find(':') != std::string::npos ||
            line[0] == '\\' || line[0] == '/')
            continue;
        entries.push_back(line);
    }
    return entries;
}

void RemoveRegistryItems() {
    const std::string product = kProductKeyPath;
    forms::DeleteRegistryItem(product + "DisplayVersion");
    forms::DeleteRegistryItem(product + "InstallPath");
    forms::DeleteRegistryItem(product.substr(0, product.size() - 1));
    const std::string uninstall = kUninstallKeyPath;
    for (const char* value : {"DisplayIcon", "DisplayName", "DisplayVersion", "InstallPath", "Publisher",
                              "UninstallString", "URLInfoAbout"})
        forms::DeleteRegistryItem(uninstall + value);
    forms::DeleteRegistryItem(uninstall.substr(0, uninstall.size() - 1));
}

std::string DesktopLink() { return forms::SpecialFolder(3) + kProductName + ".lnk"; }
std::string MenuFolder() { return forms::SpecialFolder(6) + kProductName; }

}  // namespace

std::string RemoveInstallation() {
    product_key = kProductKey;
    const std::string folder = RunFolder() + "\\";
    if (IsRefusedProductFolder(folder)) return "卸载程序不能在此文件夹中运行：" + folder;
    const std::string own = OwnExecutableName();
    const std::string list_file = folder + kPayloadListFile;

    // What is there, and what of it is the product's, known before anything is deleted.
    TextList subfolders, files;
    ListSubfolders(folder, subfolders);
    ListFiles(folder, "*.*", files);
    const TextList payload = ReadPayloadList(list_file);
    TextList payload_folders, payload_files;
    for (const std::string& entry : payload) {
        if (entry.back() == '\\') {
            if (AsciiLower(entry) != std::string(kDownloadFolder) + "\\") payload_folders.push_back(entry);
        } else if (AsciiLower(entry) != AsciiLower(own) && AsciiLower(entry) != AsciiLower(kPayloadListFile)) {
            payload_files.push_back(entry);
        }
    }

    for (const char* name : kDataFolders)
        if (Contains(subfolders, name)) forms::DeleteFolderTree(folder + name);
    for (const char* name : kDataFiles)
        if (Contains(files, name)) DeleteProductFile(folder + name);
    for (const std::string& entry : payload_files) DeleteProductFile(folder + entry);
    // Deepest folders first; each goes only when nothing else is left in it.
    SortTexts(payload_folders, true);
    for (const std::string& entry : payload_folders) RemoveDirectoryA((folder + entry).c_str());

    RemoveRegistryItems();
    DeleteFileA(DesktopLink().c_str());
    forms::DeleteFolderTree(MenuFolder());

    TextList left;
    for (const char* name : kDataFolders)
        if (Exists(folder + name)) left.push_back(name);
    for (const char* name : kDataFiles)
        if (Exists(folder + name)) left.push_back(name);
    for (const std::string& entry : payload_files)
        if (Exists(folder + entry)) left.push_back(entry);
    if (forms::RegistryValueExists(std::string(kUninstallKeyPath) + "UninstallString") ||
        forms::RegistryValueExists(std::string(kProductKeyPath) + "DisplayVersion"))
        left.push_back("注册表项");
    if (Exists(DesktopLink())) left.push_back(DesktopLink());
    if (Exists(MenuFolder())) left.push_back(MenuFolder());
    if (left.empty()) {
        // The list goes last, so an unfinished uninstall can be run again.
        DeleteProductFile(list_file);
        return "";
    }
    std::string text = "卸载未完成，以下项目未能删除（可能正在使用中）：";
    for (size_t i = 0; i < left.size() && i < kNamesShown; ++i) text += "\r\n" + left[i];
    if (left.size() > kNamesShown) text += "\r\n……";
    return text;
}
