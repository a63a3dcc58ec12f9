// The shell's side of the window library: special folders by number, shortcut files,
// opening a file with the "open" verb, INI values of any file, and deleting a folder with
// everything in it.
#pragma once
#include <string>

namespace forms {

// 1 documents, 2 favourites, 3 desktop, 4 fonts, 5 Start menu, 6 Start-menu programs,
// 7 startup, 8 application data, 9 Windows, 10 system, 11 temporary, 12 internet cache:
// the current user's where there is one per user, with a trailing "\"; any other number,
// or a folder the system lacks, gives the empty text.
std::string SpecialFolder(int kind);

// A shortcut file at link to target; empty texts are left unset. True when saved.
bool CreateShortcutFile(const std::string& link, const std::string& target, const std::string& arguments = "",
                        const std::string& working_folder = "", const std::string& description = "",
                        const std::string& icon = "", int icon_index = 0);

// The shell's "open" verb, shown normally. True when the shell accepted it.
bool OpenWithShell(const std::string& file, const std::string& parameters = "");

// INI values of the named file; section and file are created as needed.
bool WriteIniText(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value);
std::string ReadIniText(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& default_value = "");

// Deletes the folder and everything in it. Refuses an empty path and a drive root; a link
// (junction or symbolic link) inside is removed itself, never followed. True when the
// folder is gone afterwards (also when it was missing).
bool DeleteFolderTree(const std::string& folder);

}  // namespace forms
