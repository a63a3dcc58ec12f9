/*
 * Makes a .lnk file through the WScript.Shell COM object, together with the path helpers it needs.
 * CreateShellShortcut takes the link's name from name, puts it in the folder LookUpSpecialFolder
 * gives for 3, deletes any older link there, takes target's folder as working folder, then sets
 * the shortcut's properties and saves it. GetPathTitle and GetPathExtension both work only on what
 * follows FolderOfPath's part of the path.
 */
#include "shell_shortcut.h"

#include <windows.h>

#include <vector>

#include "com_apartment.h"
#include "com_dispatch.h"
#include "gbk_text.h"
#include "shell_folders.h"

// If FolderOfPath gives "C:\a\" for "C:\a\b.tar.gz", the title is "b.tar.gz", or "b.tar" without
// the extension, since only the last dot counts.
std::string GetPathTitle(const std::string& path, bool with_extension) {
    const std::string name = path.substr(FolderOfPath(path).size());
    if (with_extension) return name;
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Only the file name is searched, so for "C:\v1.2\app" the result is empty, not ".2\app".
std::string GetPathExtension(const std::string& path) {
    const std::string name = GetPathTitle(path, true);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

std::string LookUpSpecialFolder(int kind) { return forms::SpecialFolder(kind == 0 ? 3 : kind); }

bool CreateShellShortcut(const std::string& name, const std::string& target, const std::string& arguments,
                         const std::string& icon, int window_style, const std::string& description,
                         const std::string& hotkey) {
    // ".lnk" is looked for anywhere in the title, ignoring case: "App.LNK" is used as it is, "App"
    // becomes "App.lnk".
    std::string title = name.find('\\') != std::string::npos ? GetPathTitle(name) : name;
    const bool has_lnk = AsciiLower(title).find(".lnk") != std::string::npos;
    const std::string link = LookUpSpecialFolder() + title + (has_lnk ? "" : ".lnk");
    DeleteFileA(link.c_str());

    // "D:\p\app.exe" splits into D:, p and app.exe, giving the working folder "D:\p\"; a target
    // without any backslash returns false before COM is touched.
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t at = target.find('\\', start);
        parts.push_back(target.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (parts.size() < 2) return false;
    std::string working_folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) working_folder += parts[i] + "\\";

    ComScope com;
    ComObject shell = ComObject::Create("WScript.Shell");
    if (!shell) return false;
    ComVariant made;
    const bool called = shell.Call("CreateShortcut", {ComVariant(link)}, &made);
    ComObject shortcut = called ? ComObject::FromVariant(made) : ComObject();
    // The shell object is released once the shortcut object has been taken from it.
    shell = ComObject();
    if (!shortcut) return false;
    // The other properties are set and the link saved only when TargetPath is accepted; the result
    // is true either way.
    if (shortcut.Put("TargetPath", ComVariant(target))) {
        shortcut.Put("WorkingDirectory", ComVariant(working_folder));
        // An explicit icon wins; otherwise a target with an extension gives its own first icon,
        // and one without gives SHELL32.dll,4.
        const std::string icon_location =
            !icon.empty() ? icon : !GetPathExtension(target).empty() ? target + ",0" : "SHELL32.dll,4";
        shortcut.Put("IconLocation", ComVariant(icon_location));
        shortcut.Put("WindowStyle", ComVariant(static_cast<long>(window_style)));
        shortcut.Put("Description", ComVariant(description));
        shortcut.Put("Arguments", ComVariant(arguments));
        // Wine's shortcut object refuses a hot key; the link is saved all the same.
        shortcut.Put("Hotkey", ComVariant(hotkey));
        shortcut.Call("Save", {});
    }
    return true;
}
