/*
 * Registers and unregisters a program as the current user's handler of magnet: links under
 * HKEY_CURRENT_USER's Software\Classes, and reports which command magnet links currently open.
 * Registration writes the open command and leaves notes in the magnet key: the keys and values it
 * had to create, and any foreign command it overwrote. It then tells the shell. Unregistration
 * reads those notes back to restore the old command and remove only what registration added. Both
 * check first whether the registered command already runs the given program, so a repeated call
 * changes nothing.
 */
#include "magnet_association.h"

#include <windows.h>
#include <shlobj.h>

#include "shell_command.h"

namespace {

constexpr char kMagnetKey[] = "Software\\Classes\\magnet";
constexpr char kShellKey[] = "Software\\Classes\\magnet\\shell";
constexpr char kOpenKey[] = "Software\\Classes\\magnet\\shell\\open";
constexpr char kCommandKey[] = "Software\\Classes\\magnet\\shell\\open\\command";
// The shell keeps the user's chosen handler of magnet links in this key, as a ProgId.
constexpr char kUserChoiceKey[] =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\magnet\\UserChoice";
// Notes kept in the magnet key: the items registration added (a list of the marks
// below), and the foreign command it replaced.
constexpr char kAddedValue[] = "velmora_added";
constexpr char kReplacedValue[] = "velmora_replaced_command";
// This value marks a class key as a URL protocol, and its data is empty.
constexpr char kProtocolValue[] = "URL Protocol";

// The keys registration may create, innermost first (the order they are removed in).
struct AddedKey {
    const char* mark;
    const char* key;
};
constexpr AddedKey kAddedKeys[] = {
    {"command", kCommandKey}, {"open", kOpenKey}, {"shell", kShellKey}, {"key", kMagnetKey}};

// `name` null: the key's default value. False when the key or value is missing.
bool ReadText(HKEY root, const std::string& key, const char* name, std::string* value) {
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool found = RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                 (type == REG_SZ || type == REG_EXPAND_SZ);
    if (found) {
        // One extra byte keeps the text terminated even when the stored data lacks its zero.
        std::string buffer(size + 1, '\0');
        found = RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
                ERROR_SUCCESS;
        // size is now the number of bytes read. Trailing zeros are trimmed so the text carries no
        // terminator.
        buffer.resize(size);
        while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
        *value = buffer;
    }
    RegCloseKey(handle);
    return found;
}

bool WriteText(const char* key, const char* name, const std::string& value) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const bool written = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

bool KeyExists(const char* key) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

bool HasValue(const char* key, const char* name) {
    std::string unused;
    return ReadText(HKEY_CURRENT_USER, key, name, &unused);
}

void DeleteValue(const char* key, const char* name) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueA(handle, name);
    RegCloseKey(handle);
}

// Only a key left with no value and no subkey: anything another program put there stays.
void DeleteKeyIfEmpty(const char* key) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return;
    DWORD subkeys = 0, values = 0;
    const bool empty = RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    RegCloseKey(handle);
    // RegDeleteKeyA removes this one key, which by now holds nothing.
    if (empty) RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

bool Marked(const std::string& marks, const std::string& mark) {
    // Commas on both sides match whole marks only. For example, shell is found in command,shell,
    // but open is not found in opener.
    return ("," + marks + ",").find("," + mark + ",") != std::string::npos;
}

void AddMark(std::string* marks, const std::string& mark) {
    if (Marked(*marks, mark)) return;
    // Marks are comma-separated and each appears once. Adding open to command gives command,open.
    if (!marks->empty()) *marks += ",";
    *marks += mark;
}

// A class's open command, the user's registration over the machine's.
std::string ClassOpenCommand(const std::string& class_name) {
    const std::string key = "Software\\Classes\\" + class_name + "\\shell\\open\\command";
    std::string command;
    // The user's own command wins over the machine's. The result is empty when neither has one.
    if (ReadText(HKEY_CURRENT_USER, key, nullptr, &command)) return command;
    if (ReadText(HKEY_LOCAL_MACHINE, key, nullptr, &command)) return command;
    return "";
}

// Tells the shell that associations changed, so it reads them again.
void TellShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace

std::string MagnetOpenCommand() {
    std::string prog_id;
    // A ProgId the user has chosen takes precedence over the magnet class's own command.
    if (ReadText(HKEY_CURRENT_USER, kUserChoiceKey, "ProgId", &prog_id) && !prog_id.empty()) {
        return ClassOpenCommand(prog_id);
    }
    return ClassOpenCommand("magnet");
}

bool RegisterMagnetHandler(const std::string& program_path) {
    std::string command;
    const bool has_command = ReadText(HKEY_CURRENT_USER, kCommandKey, nullptr, &command);
    // Already registered for this program: nothing is written and the notes stay as they are.
    if (has_command && CommandRunsProgram(command, program_path)) return true;
    std::string marks;
    // Marks from an earlier registration are kept, so a later unregistration still removes what
    // that first registration created.
    ReadText(HKEY_CURRENT_USER, kMagnetKey, kAddedValue, &marks);  // left by an earlier registration
    for (const AddedKey& added : kAddedKeys) {
        // Each key missing now will be created by the final write of the command, so it is marked
        // for removal.
        if (!KeyExists(added.key)) AddMark(&marks, added.mark);
    }
    bool ok = true;
    // The description and URL Protocol values are written, and marked, only when missing. Values
    // that another program set stay untouched.
    if (!HasValue(kMagnetKey, nullptr)) {
        AddMark(&marks, "name");
        ok = WriteText(kMagnetKey, nullptr, "URL:Magnet Protocol") && ok;
    }
    if (!HasValue(kMagnetKey, kProtocolValue)) {
        AddMark(&marks, "protocol");
        ok = WriteText(kMagnetKey, kProtocolValue, "") && ok;
    }
    // The command about to be overwritten is kept so it can be restored. When there is none, an
    // older note is removed so it cannot be restored by mistake.
    if (has_command) {
        ok = WriteText(kMagnetKey, kReplacedValue, command) && ok;
    } else {
        DeleteValue(kMagnetKey, kReplacedValue);
    }
    // ok collects every write's result, and later writes still run after an earlier one fails.
    ok = WriteText(kMagnetKey, kAddedValue, marks) && ok;
    // Writing the command last creates any missing key along its chain.
    ok = WriteText(kCommandKey, nullptr, CommandForProgram(program_path)) && ok;
    TellShell();
    return ok;
}

bool UnregisterMagnetHandler(const std::string& program_path) {
    std::string command;
    // When the command is missing or runs another program there is nothing to undo, and that
    // counts as success.
    if (!ReadText(HKEY_CURRENT_USER, kCommandKey, nullptr, &command) || !CommandRunsProgram(command, program_path)) {
        return true;
    }
    std::string marks, replaced;
    ReadText(HKEY_CURRENT_USER, kMagnetKey, kAddedValue, &marks);
    bool ok = true;
    // The replaced command is restored. If registration found no command, the default value is
    // deleted instead.
    if (ReadText(HKEY_CURRENT_USER, kMagnetKey, kReplacedValue, &replaced)) {
        ok = WriteText(kCommandKey, nullptr, replaced);
    } else {
        DeleteValue(kCommandKey, nullptr);
    }
    if (Marked(marks, "protocol")) DeleteValue(kMagnetKey, kProtocolValue);
    if (Marked(marks, "name")) DeleteValue(kMagnetKey, nullptr);
    DeleteValue(kMagnetKey, kAddedValue);
    DeleteValue(kMagnetKey, kReplacedValue);
    // Keys go innermost first, so each parent is already empty when it is checked. A key still
    // holding anything else stays.
    for (const AddedKey& added : kAddedKeys) {
        if (Marked(marks, added.mark)) DeleteKeyIfEmpty(added.key);
    }
    TellShell();
    return ok;
}
