// The installer's state shared by its window and its install steps.
#pragma once
#include <string>

extern std::string install_dir;        // the chosen install folder, ending with "\"
extern std::string installer_version;  // "3.0"
extern std::string product_key;        // "devevorez"
