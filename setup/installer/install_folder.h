// The install folder as the installer makes it. A folder typed in the installer (such as
// D:\velmora) would inherit the rights of its parent, which users may write into; every
// folder the installer creates gets the rights of a Program Files folder instead.
#pragma once
#include <string>

// Creates every missing folder of the path; true when the whole path is a folder. Folders
// that exist keep their rights.
bool MakeInstallFolder(const std::string& folder);
