/*
 * Unpacks the payload carried in the installer's own executable into install_dir through SZ.DLL
 * and relays the archiver's progress to the window's hidden label. StartInstall writes the
 * library, remembers the label and passes the running executable's own path to the archiver as the
 * archive. The archiver calls OnExtractProgress, which posts (state, percent) pairs, with state 2
 * for the end. The window's handler for that end calls FinishInstall, which unloads the library
 * and writes remover.dat, the shortcuts and the registry values.
 */
#include "payload_install.h"

#include "archiver_library.h"
#include "com_dispatch.h"
#include "file_helpers.h"
#include "installer_state.h"
#include "installer_window.h"
#include "link_free_path.h"
#include "process_control.h"
#include "product.h"
#include "registry_items.h"
#include "run_folder.h"
#include "shell_folders.h"
#include "shell_shortcut.h"

namespace {

HWND progress_window = nullptr;
// The label's handle is kept beside the control so PostReport can check with IsWindow that it
// still exists; reports made after the window is gone are dropped.
HWND progress_label = nullptr;
forms::Control* progress_control = nullptr;

void PostReport(int state, int percent) {
    if (progress_control && progress_label && IsWindow(progress_label)) progress_control->PostFeedback(state, percent);
}

}  // namespace

// A null label clears both the control and its handle, so every later report is dropped.
void RememberProgressTarget(HWND window, forms::Control* label) {
    progress_window = window;
    progress_control = label;
    progress_label = label ? label->handle() : nullptr;
}

// For example ("x", "a.exe", "out", "*") gives: x "a.exe" -hide -y "out" *.
std::string BuildExtractCommand(const std::string& command, const std::string& archive_path,
                                const std::string& folder, const std::string& mask) {
    return command + " \"" + archive_path + "\" -hide -y \"" + folder + "\" " + mask;
}

// The callback is registered with no owner window before the command runs; the zero-sized output
// buffer takes no text back. The archiver's result is returned as it is, and StartInstall treats
// only 0 as success.
int32_t ExtractPayload(const std::string& archive_path, const std::string& mask, const std::string& folder) {
    using SetOwnerFn = BOOL(WINAPI*)(HWND, LPVOID);
    using SevenZipFn = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
    // Bound afresh for each install: the library is unloaded when the install ends.
    auto set_owner = ArchiverLibrary().Get<SetOwnerFn>("SevenZipSetOwnerWindowEx");
    set_owner(nullptr, reinterpret_cast<LPVOID>(&OnExtractProgress));
    const std::string command = BuildExtractCommand("x", archive_path, folder, mask);
    auto seven_zip = ArchiverLibrary().Get<SevenZipFn>("SevenZip");
    char output[1] = {};
    return seven_zip(nullptr, command.c_str(), output, 0);
}

// Example: 512 of 2048 bytes written gives 25; 99.9 percent truncates to 99, and values past
// either end are clamped to 0 or 100.
int ProgressPercent(const ExtractProgressRecord& record) {
    // A file without bytes is written whole at once.
    if (record.file_size <= 0) return 100;
    const double percent = static_cast<double>(record.write_size) / record.file_size * 100;
    if (percent <= 0) return 0;
    if (percent >= 100) return 100;
    return static_cast<int>(percent);
}

// Any state other than the end that comes without a record is not reported.
BOOL WINAPI OnExtractProgress(HWND, UINT, UINT state, LPVOID record) {
    if (state == kExtractFinished) {
        PostReport(2, 100);
    } else if (record) {
        PostReport(static_cast<int>(state), ProgressPercent(*static_cast<const ExtractProgressRecord*>(record)));
    }
    return TRUE;
}

// The library is written after the folder is made and the progress target is set before
// extraction, since the callback posts reports while it runs. On failure the library is removed
// here; on success it stays until FinishInstall.
bool StartInstall() {
    EnsureDirectory(install_dir);
    if (!WriteArchiverLibrary()) return false;
    RememberProgressTarget(installer_window.handle(), &installer_window["标签1"]);
    // For example run folder C:\Downloads and process name setup.exe give C:\Downloads\setup.exe.
    const std::string archive = RunFolder() + "\\" + ProcessNameById(GetOwnProcessId());
    if (ExtractPayload(archive, "*", install_dir) != 0) {
        RemoveArchiverLibrary();
        return false;
    }
    return true;
}

// The library goes first, as extraction has ended. remover.dat keeps install_dir under the section
// and key "path".
void FinishInstall() {
    RemoveArchiverLibrary();
    // The record is written only where it lies: a link planted in its place points elsewhere.
    if (WalkWithoutLinks(WideFromGbk(install_dir), {L"remover.dat"}).reach != PathReach::kLink)
        forms::WriteIniText(install_dir + "remover.dat", "path", "path", install_dir);
    const std::string main_program = install_dir + kMainProgramFile;
    // The desktop link, named after the product.
    CreateShellShortcut(kProductName, main_program, "", "", 0, kShortcutDescription, "");
    // A second link goes into a product folder below special folder 6, created first if missing.
    const std::string programs = forms::SpecialFolder(6);
    const std::string menu_folder = programs + kProductName + "\\";
    EnsureDirectory(menu_folder);
    forms::CreateShortcutFile(menu_folder + kProductName + ".lnk", main_program, "", "", kShortcutDescription);

    // Two values go under the product key and seven under the uninstall key, the install folder
    // among them.
    const std::string product = kProductKeyPath;
    const std::string uninstall = kUninstallKeyPath;
    forms::WriteRegistryText(product + "DisplayVersion", installer_version);
    forms::WriteRegistryText(product + "InstallPath", install_dir);
    forms::WriteRegistryText(uninstall + "DisplayIcon", main_program);
    forms::WriteRegistryText(uninstall + "DisplayName", kProductName);
    forms::WriteRegistryText(uninstall + "DisplayVersion", installer_version);
    forms::WriteRegistryText(uninstall + "InstallPath", install_dir);
    forms::WriteRegistryText(uninstall + "Publisher", kProductName);
    // Quoted: the install folder may hold blanks.
    forms::WriteRegistryText(uninstall + "UninstallString", "\"" + install_dir + kRemoverFile + "\"");
    forms::WriteRegistryText(uninstall + "URLInfoAbout", kProductWebSite);
}
