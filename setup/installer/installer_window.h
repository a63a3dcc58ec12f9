// InstallerWindow: the skinned start, installing and done pages and the install flow.
#pragma once
#include <string>

#include "form.h"
#include "skin_element.h"
#include "skin_host.h"

// The kit's objects of the window, constructed by InitInstallerGlobals.
struct InstallerKit {
    skin::Host window_host;
    skin::Element start_page, installing_page, done_page;
    skin::Element title_label, minimise_button, close_button, slogan_picture, install_button;
    skin::Element path_edit, path_underline, browse_button, agreement_check;
    skin::Element progress_bar, status_label, launch_button;
};

extern forms::Form installer_window;
extern InstallerKit* installer_kit;

void InitInstallerGlobals();
void FreeInstallerGlobals();
void LoadInstallerWindow();

void BuildInstallerWindow();
void ShowStartPage();
void CheckPreviousInstall();
void OnInstallerButtonClick(const std::string& control);
void OnBrowseInstallFolder();
void LaunchAndClose();
void OnInstallProgress(int state, int percent);
