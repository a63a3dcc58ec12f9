/*
 * Reads and writes single values of the INI file "config" in the run folder through the
 * private-profile functions, building the path anew on each call. It also turns numbers and
 * booleans into the texts stored there and back.
 */
#include "config_file.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "run_folder.h"

namespace {

const char* SkipControlAndBlanks(const char* text) {
    // A null text becomes the empty text, so a null section or key is refused by the emptiness
    // test in ReadConfigValue.
    if (!text) return "";
    while (*text && static_cast<unsigned char>(*text) <= 32) ++text;
    return text;
}

std::string ConfigPath() { return RunFolder() + "\\config"; }

}  // namespace

std::string ReadConfigValue(const char* section, const char* key, const char* default_value) {
    const std::string path = ConfigPath();
    section = SkipControlAndBlanks(section);
    key = SkipControlAndBlanks(key);
    // Leading control characters and blanks are skipped before the test, so a section of only
    // blanks is refused without reading the file.
    if (!*section || !*key || !*SkipControlAndBlanks(path.c_str())) return "";
    std::vector<char> buffer(10240);
    // A value longer than the 10240-byte buffer (terminator included) is cut short by the platform
    // call, and the buffer is then read as a C string.
    GetPrivateProfileStringA(section, key, default_value ? default_value : "", buffer.data(), 10240, path.c_str());
    return buffer.data();
}

void WriteConfigValue(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section ? section : "", key ? key : "", value ? value : "", ConfigPath().c_str());
}

int ConfigNumber(const std::string& text) {
    // strtoll saturates where atoi would overflow; the result is kept within int32.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Example: "3000000000" parses to 3000000000 and is clamped to 2147483647; "12abc" gives 12,
    // since parsing stops at the first non-digit.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

bool ConfigBool(const std::string& text) { return text == "1"; }

std::string ConfigText(int number) { return std::to_string(number); }

std::string ConfigText(bool flag) { return flag ? "1" : "0"; }
