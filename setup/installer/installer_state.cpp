/*
 * Defines the three shared strings, all empty until the window sets them.
 */
#include "installer_state.h"

std::string install_dir;
std::string installer_version;
std::string product_key;
