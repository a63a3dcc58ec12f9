/*
 * Reads, writes and deletes values under HKEY_LOCAL_MACHINE in the 32-bit registry view. Each call
 * splits the full path into a key and a value name, then opens the key through a scoped handle
 * that closes itself. Writing creates missing keys, and every failure becomes false or the given
 * default.
 */
#include "registry_items.h"

#include <windows.h>

namespace forms {

namespace {

constexpr char kRootName[] = "HKEY_LOCAL_MACHINE\\";

// The path below HKEY_LOCAL_MACHINE, split into key and value name.
bool SplitPath(const std::string& path, std::string* key, std::string* value) {
    std::string rest = path;
    // The root prefix is optional. SOFTWARE\A\B gives key SOFTWARE\A and value B whether or not
    // the root prefix comes before it.
    if (rest.compare(0, sizeof kRootName - 1, kRootName) == 0) rest.erase(0, sizeof kRootName - 1);
    const size_t at = rest.rfind('\\');
    if (rest.empty() || at == std::string::npos) return false;
    *key = rest.substr(0, at);
    *value = rest.substr(at + 1);
    // A path with no backslash, or one that starts with a backslash (an empty key), is refused. A
    // trailing backslash gives an empty value name, which means the key's default value.
    return !key->empty();
}

class OpenKey {
public:
    OpenKey(const std::string& key, REGSAM rights, bool create) {
        const REGSAM access = rights | KEY_WOW64_32KEY;
        const LONG status = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, access, nullptr,
                                                     &key_, nullptr)
                                   : RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, access, &key_);
        // On failure the handle is null. get() reports that, and the destructor skips closing it.
        if (status != ERROR_SUCCESS) key_ = nullptr;
    }
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool WriteRegistryText(const std::string& path, const std::string& text) {
    std::string key, value;
    if (!SplitPath(path, &key, &value)) return false;
    OpenKey open(key, KEY_SET_VALUE, true);
    return open.get() && RegSetValueExA(open.get(), value.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

std::string ReadRegistryText(const std::string& path, const std::string& default_value) {
    std::string key, value;
    if (!SplitPath(path, &key, &value)) return default_value;
    OpenKey open(key, KEY_QUERY_VALUE, false);
    if (!open.get()) return default_value;
    DWORD type = 0, size = 0;
    // The first query only asks for the size and type. Values that are not text count as missing.
    if (RegQueryValueExA(open.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return default_value;
    std::string text(size, '\0');
    if (RegQueryValueExA(open.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return default_value;
    // size now holds the number of bytes actually read. Trailing zeros, meaning the terminator and
    // any padding, are trimmed off.
    text.resize(size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

bool RegistryValueExists(const std::string& path) {
    std::string key, value;
    if (!SplitPath(path, &key, &value)) return false;
    OpenKey open(key, KEY_QUERY_VALUE, false);
    return open.get() && RegQueryValueExA(open.get(), value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool DeleteRegistryItem(const std::string& path) {
    std::string key, value;
    if (!SplitPath(path, &key, &value)) return false;
    // When a value exists under the last name, that value is deleted. Otherwise the whole path is
    // taken as the key to delete.
    if (RegistryValueExists(path)) {
        OpenKey open(key, KEY_SET_VALUE, false);
        return open.get() && RegDeleteValueA(open.get(), value.c_str()) == ERROR_SUCCESS;
    }
    std::string whole = path;
    if (whole.compare(0, sizeof kRootName - 1, kRootName) == 0) whole.erase(0, sizeof kRootName - 1);
    // The key is deleted in the same 32-bit view that the reads and writes use.
    return RegDeleteKeyExA(HKEY_LOCAL_MACHINE, whole.c_str(), KEY_WOW64_32KEY, 0) == ERROR_SUCCESS;
}

}  // namespace forms
