// Registry items under HKEY_LOCAL_MACHINE addressed by a full path, such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\devevorez\InstallPath": every part but the last names the key,
// the last the value. Always the 32-bit view, where the shipped 32-bit programs land on
// 64-bit Windows, so the 64-bit build run in tests reads and writes the same keys.
#pragma once
#include <string>

namespace forms {

// Writes a text value (REG_SZ), creating missing keys.
bool WriteRegistryText(const std::string& path, const std::string& text);
// The text value, or the default when it is missing or no text.
std::string ReadRegistryText(const std::string& path, const std::string& default_value = "");
bool RegistryValueExists(const std::string& path);
// Deletes the value named after the last "\" when it exists, else the key of the whole path
// (a key without subkeys). True when something was deleted.
bool DeleteRegistryItem(const std::string& path);

}  // namespace forms
