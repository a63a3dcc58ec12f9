#include "folder_chooser.h"

#include <shlobj.h>

namespace {

std::string folder_picker_start;

int OnBrowseFolderEvent(HWND dialog, UINT message) {
    if (message == BFFM_INITIALIZED) {
        SendMessageA(dialog, BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>(folder_picker_start.c_str()));
    }
    return 1;
}

int CALLBACK BrowseFolderCallback(HWND dialog, UINT message, LPARAM, LPARAM) {
    return OnBrowseFolderEvent(dialog, message);
}

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ChooseFolder(const std::string& title, bool include_files, const std::string& start_folder,
                         bool edit_box, bool new_style, HWND owner) {
    folder_picker_start = start_folder;
    // Under Wine the dialog walks its tree to the start folder comparing each folder as parsed with
    // the folder as listed, time stamps included. The first parse in a process is slow enough for
    // a busy parent folder to change in between, and the walk then stops at the drive: parsing the
    // folder once beforehand keeps the dialog's own parse and listing close together.
    if (PIDLIST_ABSOLUTE parsed = ILCreateFromPathA(start_folder.c_str())) ILFree(parsed);
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.lpfn = BrowseFolderCallback;
    if (edit_box) info.ulFlags |= BIF_EDITBOX;
    if (new_style) info.ulFlags |= BIF_NEWDIALOGSTYLE;
    if (include_files) info.ulFlags |= BIF_BROWSEINCLUDEFILES;
    char buffer[512] = {};
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info)) {
        SHGetPathFromIDListA(list, buffer);
        CoTaskMemFree(list);
    }
    return TrimBlanks(buffer);
}
