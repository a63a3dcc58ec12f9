// Folders the product must never be installed into or removed from: a drive root, the
// Windows folder and what lies in it, Program Files itself, and the profile folders.
#pragma once
#include <string>

bool IsRefusedProductFolder(const std::string& folder);
// A folder typed or chosen for the install: absolute, free of " < > | ? * (and of ":" but
// after the drive), and not refused.
bool IsAcceptableInstallFolder(const std::string& folder);
