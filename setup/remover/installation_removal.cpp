// What the uninstaller removes: only the product's own. The payload's list names every file
// and folder the installer unpacked; the programs' data files and folders are known by name.
// The default download folder and anything the product did not put there stay, and so does
// everything reached through a link or junction: the folder is one users may write into.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "com_dispatch.h"
#include "entry_name.h"
#include "gbk_text.h"
#include "link_free_path.h"
#include "link_free_removal.h"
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
constexpr wchar_t kDownloadFolder[] = L"down";
constexpr size_t kNamesShown = 8;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Contains(const TextList& list, const std::string& name) {
    for (const std::string& entry : list)
        if (AsciiLower(entry) == AsciiLower(name)) return true;
    return false;
}

// One entry of the payload's list: its text as listed, and its parts below the folder.
struct PayloadEntry {
    std::string text;
    std::vector<std::wstring> parts;
    bool folder = false;
};

std::vector<std::wstring> PartsOf(const std::string& name) {
    std::vector<std::wstring> parts;
    std::vector<std::u16string> split;
    const std::wstring wide = WideFromGbk(name);
    if (SplitEntryName(std::u16string(wide.begin(), wide.end()), &split))
        for (const auto& part : split) parts.emplace_back(part.begin(), part.end());
    return parts;
}

// The payload's entries, relative to the install folder; folders end with "\\". Only names
// that the archiver itself would have written count, and nothing in the download folder:
// the list lies in a folder others may have written to.
std::vector<PayloadEntry> ReadPayloadList(const std::string& list_file, const std::string& own) {
    std::vector<PayloadEntry> entries;
    std::ifstream in(list_file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        PayloadEntry entry;
        entry.text = line;
        entry.folder = !line.empty() && line.back() == '\\';
        if (entry.folder) line.pop_back();
        entry.parts = PartsOf(line);
        if (entry.parts.empty() || SamePath(entry.parts[0], kDownloadFolder)) continue;
        if (!entry.folder && entry.parts.size() == 1 &&
            (SamePath(entry.parts[0], WideFromGbk(own)) || SamePath(entry.parts[0], WideFromGbk(kPayloadListFile))))
            continue;
        entries.push_back(entry);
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
    const std::wstring wide_folder = WideFromGbk(folder);
    // A run folder that is itself a link is somebody else's folder.
    if (IsRefusedProductFolder(folder) || WalkWithoutLinks(wide_folder).reach != PathReach::kDirect)
        return "卸载程序不能在此文件夹中运行：" + folder;
    const std::string own = OwnExecutableName();

    // What is there, and what of it is the product's, known before anything is deleted.
    TextList subfolders, files;
    ListSubfolders(folder, subfolders);
    ListFiles(folder, "*.*", files);
    std::vector<PayloadEntry> payload_folders, payload_files;
    for (PayloadEntry& entry : ReadPayloadList(folder + kPayloadListFile, own))
        (entry.folder ? payload_folders : payload_files).push_back(entry);

    TextList left;
    for (const char* name : kDataFolders)
        if (Contains(subfolders, name) && RemoveTreeBelow(wide_folder, {WideFromGbk(name)}) != Removal::kGone)
            left.push_back(name);
    for (const char* name : kDataFiles)
        if (Contains(files, name) && RemoveBelow(wide_folder, {WideFromGbk(name)}) != Removal::kGone)
            left.push_back(name);
    for (const PayloadEntry& entry : payload_files)
        if (RemoveBelow(wide_folder, entry.parts) != Removal::kGone) left.push_back(entry.text);
    // Deepest folders first; each goes only when nothing else is left in it.
    std::sort(payload_folders.begin(), payload_folders.end(),
              [](const PayloadEntry& a, const PayloadEntry& b) { return a.parts.size() > b.parts.size(); });
    for (const PayloadEntry& entry : payload_folders)
        if (RemoveBelow(wide_folder, entry.parts) == Removal::kLink) left.push_back(entry.text);

    RemoveRegistryItems();
    DeleteFileA(DesktopLink().c_str());
    forms::DeleteFolderTree(MenuFolder());

    if (forms::RegistryValueExists(std::string(kUninstallKeyPath) + "UninstallString") ||
        forms::RegistryValueExists(std::string(kProductKeyPath) + "DisplayVersion"))
        left.push_back("注册表项");
    if (Exists(DesktopLink())) left.push_back(DesktopLink());
    if (Exists(MenuFolder())) left.push_back(MenuFolder());
    if (left.empty()) {
        // The list goes last, so an unfinished uninstall can be run again.
        RemoveBelow(wide_folder, {WideFromGbk(kPayloadListFile)});
        return "";
    }
    std::string text = "卸载未完成，以下项目未能删除（可能正在使用中）：";
    for (size_t i = 0; i < left.size() && i < kNamesShown; ++i) text += "\r\n" + left[i];
    if (left.size() > kNamesShown) text += "\r\n……";
    return text;
}
