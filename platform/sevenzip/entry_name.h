// Names of archive entries as files below a destination folder. Portable.
#pragma once
#include <string>
#include <vector>

// The parts of a stored name ("/" and "\" both separate), or false when the name would leave
// the destination or cannot be a Windows name: empty, a root or drive, "." or "..", characters
// Windows rejects (< > : " | ? * and control characters), parts ending in a blank or a dot.
bool SplitEntryName(const std::u16string& name, std::vector<std::u16string>* parts);
