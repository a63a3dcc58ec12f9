// UninstallerWindow: the whole uninstall runs in its created event.
#pragma once
#include <string>

#include "form.h"

extern forms::Form uninstaller_window;
extern std::string product_key;

void LoadUninstallerWindow();
void ConfirmAndUninstall();
// Removes the product's own files, folders, registry items and shortcuts; the names of what
// could not be removed (empty when nothing of the product is left).
std::string RemoveInstallation();
