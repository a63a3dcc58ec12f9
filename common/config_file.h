// Single values of the INI file "config" in the run folder. No state: every call
// goes through the platform's private-profile functions, so a value written by
// another program is seen by the next read.
#pragma once
#include <string>

// The stored value, or the default when the file, section or key is missing.
// An empty section or key (after leading blanks) gives the empty text, default or not.
std::string ReadConfigValue(const char* section, const char* key, const char* default_value);
// Stores the value, creating file and section as needed; failures are silent.
void WriteConfigValue(const char* section, const char* key, const char* value);

// The conventions every key follows: numbers are decimal texts read from their leading
// number, booleans are exactly "1" for true.
int ConfigNumber(const std::string& text);
bool ConfigBool(const std::string& text);
std::string ConfigText(int number);
std::string ConfigText(bool flag);
