/*
 * Builds the installer's borderless skinned window and drives the install from its buttons.
 * LoadInstallerWindow creates the form with one hidden label that receives progress; when the form
 * is created, BuildInstallerWindow lays out the start, installing and done pages on the kit's
 * host, shows the start page and checks for an earlier install or a running main program. The
 * install button checks the folder, switches pages, disables closing and calls StartInstall; an
 * end report then calls FinishInstall and shows the done page. Every handler but on_can_close
 * reads installer_kit unchecked, so InitInstallerGlobals must run before the form is created.
 */
#include "installer_window.h"

#include <windows.h>

#include "folder_chooser.h"
#include "gbk_text.h"
#include "installer_resources.h"
#include "installer_state.h"
#include "main_program_ending.h"
#include "message_box.h"
#include "payload_install.h"
#include "process_helpers.h"
#include "product.h"
#include "product_folder.h"
#include "registry_items.h"
#include "shell_folders.h"
#include "version_number.h"
#include "window_shadow.h"

forms::Form installer_window;
// Owned here; null before InitInstallerGlobals and again after FreeInstallerGlobals.
InstallerKit* installer_kit = nullptr;

namespace {

// BuildInstallerWindow places the corner buttons from this width: close at 700 - 40 = 660,
// minimise at 700 - 75 = 625.
constexpr int kWidth = 700;
constexpr int kHeight = 470;
// The font face used by every text element of the kit.
constexpr char kFace[] = "微软雅黑";

// StartInstall finds this label by its name, so the name here, in LoadInstallerWindow and in
// StartInstall must stay the same.
const forms::ControlRow kInstallerControls[] = {
    // Only the receiver of the progress reports; everything visible is the kit's.
    {"标签1", forms::ControlKind::kLabel, "", 488, 56, 80, 24, "", forms::kHidden},
};

// Without a disabled picture of its own a button looks the same disabled.
void SetButtonPictures(skin::Element& button, const char* normal, const char* hover, const char* disabled = nullptr) {
    // The hover picture also serves as the pressed picture; a resource name that is missing gives
    // an empty picture rather than an error.
    const Bytes n = LoadInstallerResource(normal);
    const Bytes h = LoadInstallerResource(hover);
    button.SetPictures(n, h, h, disabled ? LoadInstallerResource(disabled) : n);
}

}  // namespace

// Must run before LoadInstallerWindow, since creating the form calls BuildInstallerWindow, which
// dereferences the kit.
void InitInstallerGlobals() { installer_kit = new InstallerKit(); }

// Reset to null so that on_can_close, the only check of the pointer, finds no kit rather than a
// freed one.
void FreeInstallerGlobals() {
    delete installer_kit;
    installer_kit = nullptr;
}

// The handlers are attached before Create so that they are in place when the form is created.
void LoadInstallerWindow() {
    installer_window.on_created = BuildInstallerWindow;
    // Closing is refused while the close button is disabled: an install is running.
    installer_window.on_can_close = [] { return installer_kit && installer_kit->close_button.IsEnabled(); };
    // PostReport sends state as a and percent as b.
    installer_window.On("标签1", forms::Event::kFeedback,
                        [](const forms::ControlEvent& event) { OnInstallProgress(event.a, event.b); });
    // Unframed: the skin draws the title and the close and minimise buttons itself, and the window
    // opens at 50, 50 rather than centred.
    installer_window.Create({.caption = "Velmora下载器安装程序", .width = kWidth, .height = kHeight, .framed = false,
                             .centered = false, .left = 50, .top = 50},
                            kInstallerControls);
}

// The version and key are copied here, so installer_version and product_key stay empty until the
// form exists; the window stays hidden until every element and picture is in place.
void BuildInstallerWindow() {
    InstallerKit& k = *installer_kit;
    installer_version = kProductVersion;
    product_key = kProductKey;
    installer_window.Hide();
    k.window_host.Attach(installer_window.handle(), LoadInstallerResource("BACKGROUND"));
    SetWindowShadow(installer_window.handle(), 0x808080, 5);
    const int w = kWidth;

    // The three pages share one rectangle, the lower 250 pixels of the 470-pixel window, so
    // exactly one of them must be visible at a time.
    k.start_page.Create(k.window_host, skin::Kind::kPanel, "start_page", 0, 220, 700, 250);
    k.installing_page.Create(k.window_host, skin::Kind::kPanel, "installing_page", 0, 220, 700, 250);
    k.done_page.Create(k.window_host, skin::Kind::kPanel, "done_page", 0, 220, 700, 250);
    k.installing_page.SetVisible(false);
    k.done_page.SetVisible(false);

    k.close_button.Create(k.window_host, skin::Kind::kImageButton, "close_button", w - 40, 5, 30, 30);
    k.minimise_button.Create(k.window_host, skin::Kind::kImageButton, "minimise_button", w - 75, 5, 30, 30);
    // Created on the host rather than put on the start page, so the click handler hides it
    // separately when it leaves the start page.
    k.install_button.Create(k.window_host, skin::Kind::kImageButton, "install_button", 250, 230, 200, 60);
    // The default folder may be replaced by CheckPreviousInstall with the folder of an earlier
    // install.
    k.path_edit.Create(k.window_host, skin::Kind::kEditBox, "path_edit", 200, 350, 300, 30, kDefaultInstallDir);
    k.path_edit.SetFont(kFace, 15);
    k.path_edit.SetTextColour(0xFFFFFFFF);
    // Drawn on the last row of the 30-pixel edit box: 350 + 30 - 1 = 379.
    k.path_underline.Create(k.window_host, skin::Kind::kPanel, "path_underline", 200, 379, 300, 1);
    k.path_underline.SetFill(0xFFFFFFFF);
    k.browse_button.Create(k.window_host, skin::Kind::kImageButton, "browse_button", 503, 354, 30, 26);
    k.agreement_check.Create(k.window_host, skin::Kind::kCheckBox, "agreement_check", 5, 440, 260, 20,
                             "我同意《Velmora下载器服务协议》");
    k.agreement_check.SetFont(kFace, 13);
    k.agreement_check.SetTextColour(0xFFFFFFFF);
    // These four hide and show with the start page.
    for (skin::Element* element : {&k.path_edit, &k.path_underline, &k.browse_button, &k.agreement_check})
        element->PutOn(k.start_page);
    k.progress_bar.Create(k.window_host, skin::Kind::kProgressBar, "progress_bar", 50, 300, 600, 30);
    k.progress_bar.SetRange(0, 100);
    // The bar shows 50 until the first progress report replaces the value.
    k.progress_bar.SetValue(50);
    k.progress_bar.SetTrackColour(0x96FFFFFF);
    k.progress_bar.SetFillColours(0xE6FF8800, 0xE680E000);
    k.status_label.Create(k.window_host, skin::Kind::kLabel, "status_label", 250, 380, 200, 30, "正在安装中，请稍后");
    k.status_label.SetFont(kFace, 14);
    k.status_label.SetTextColour(0xFFFFFFFF);
    k.status_label.SetAlignment(skin::Align::kCentre);
    k.progress_bar.PutOn(k.installing_page);
    k.status_label.PutOn(k.installing_page);
    k.launch_button.Create(k.window_host, skin::Kind::kImageButton, "launch_button", 250, 350, 200, 60);
    k.launch_button.PutOn(k.done_page);
    // The install button lies over the start page's panel: keep it above it.
    SetWindowPos(k.install_button.handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    SetButtonPictures(k.close_button, "CLOSE_NORMAL", "CLOSE_HOVER");
    SetButtonPictures(k.minimise_button, "MINIMISE_NORMAL", "MINIMISE_HOVER");
    SetButtonPictures(k.install_button, "INSTALL_NORMAL", "INSTALL_HOVER", "INSTALL_DISABLED");
    SetButtonPictures(k.browse_button, "FOLDER", "FOLDER");
    SetButtonPictures(k.launch_button, "LAUNCH_NORMAL", "LAUNCH_HOVER");
    // Ticked from the start, so the install button begins enabled.
    k.agreement_check.SetChecked(true);
    for (skin::Element* button : {&k.close_button, &k.minimise_button, &k.install_button, &k.browse_button,
                                  &k.launch_button})
        button->SetHandCursor(true);

    // One handler for three buttons, told apart by element name; the names given to Create must
    // match those compared in OnInstallerButtonClick.
    for (skin::Element* button : {&k.install_button, &k.minimise_button, &k.close_button})
        button->on_click = [](skin::Element& clicked) { OnInstallerButtonClick(clicked.name()); };
    k.browse_button.on_click = [](skin::Element&) { OnBrowseInstallFolder(); };
    // Nothing is installed without the user's agreement: unticked, the install button is disabled.
    k.agreement_check.on_click = [](skin::Element& box) { installer_kit->install_button.SetEnabled(box.IsChecked()); };
    k.launch_button.on_click = [](skin::Element&) { LaunchAndClose(); };

    // The product name directly followed by the version, with no blank between them.
    k.title_label.Create(k.window_host, skin::Kind::kLabel, "title_label", 5, 5, 150, 30,
                         std::string(kProductName) + installer_version);
    k.title_label.SetFont(kFace, 15);
    k.title_label.SetTextColour(0xFFFFFFFF);
    k.title_label.SetAlignment(skin::Align::kLeft);
    k.slogan_picture.Create(k.window_host, skin::Kind::kPicture, "slogan_picture", 150, 120, 400, 100);
    k.slogan_picture.SetPicture(LoadInstallerResource("SLOGAN"));

    // Shown before the checks so their questions appear over a visible window; either check may
    // destroy it.
    installer_window.Show();
    ShowStartPage();
    CheckPreviousInstall();
}

void ShowStartPage() {
    installer_kit->start_page.SetVisible(true);
    installer_kit->installing_page.SetVisible(false);
    installer_kit->done_page.SetVisible(false);
}

// Asks before installing over an earlier install or while the main program runs; a refusal at
// either step destroys the window. Versions are compared as leading numbers: an installed number
// above ours warns of a downgrade, an equal one asks about a repeat install, a lower one goes on
// without a question.
void CheckPreviousInstall() {
    const std::string version_path = std::string(kProductKeyPath) + "DisplayVersion";
    if (forms::RegistryValueExists(version_path)) {
        const float installed = LeadingVersionNumber(forms::ReadRegistryText(version_path));
        const float ours = LeadingVersionNumber(installer_version);
        bool go_on = true;
        if (installed > ours) {
            go_on = forms::AskOkCancel("您已安装较新的版本，确定要用旧版覆盖吗？");
        } else if (installed == ours) {
            go_on = forms::AskOkCancel("您已安装" + installer_version + "版本，无需重复安装，是否继续？");
        }
        if (!go_on) {
            installer_window.Destroy();
            return;
        }
        // Brings the window back to the front after the message box.
        installer_window.Activate();
        // A missing InstallPath keeps the default folder, never the Windows folder.
        installer_kit->path_edit.SetText(
            forms::ReadRegistryText(std::string(kProductKeyPath) + "InstallPath", kDefaultInstallDir));
    }
    // Checked whether or not an earlier install was found.
    if (IsProcessRunning(kMainProgramFile)) {
        if (!forms::AskOkCancel("安装需要先结束Velmora下载器，是否立即结束？") || !EndRunningMainProgram()) {
            installer_window.Destroy();
            return;
        }
        installer_window.Activate();
    }
}

// The folder is read from the edit box, not from install_dir, so typed text wins over the browse
// result. install_dir is set and closing disabled before StartInstall, which reads install_dir and
// runs until the archiver is done. On failure closing is allowed again, but the installing page
// stays and the install button stays hidden, so the install cannot be started again in this
// window.
void OnInstallerButtonClick(const std::string& control) {
    InstallerKit& k = *installer_kit;
    if (control == "install_button") {
        const std::string folder = WithTrailingBackslash(k.path_edit.Text());
        if (!IsAcceptableInstallFolder(folder)) {
            forms::ShowMessage("安装路径无效，请选择其他文件夹！");
            return;
        }
        k.install_button.SetVisible(false);
        k.start_page.SetVisible(false);
        k.installing_page.SetVisible(true);
        install_dir = folder;
        k.close_button.SetEnabled(false);
        k.status_label.SetText("正在释放文件...");
        // On success nothing more happens here: the end report through the label's feedback event
        // finishes the install.
        if (!StartInstall()) {
            k.close_button.SetEnabled(true);
            k.status_label.SetText("安装失败");
            forms::ShowMessage("安装失败：安装包已损坏或无法写入安装文件夹，请重新下载后再试！");
        }
    } else if (control == "minimise_button") {
        installer_window.Minimise();
    } else if (control == "close_button") {
        installer_window.Destroy();
    }
}

// Every report moves the bar; state 2 is what OnExtractProgress posts when the archiver reports
// kExtractFinished, and only then is the product registered and the done page shown.
void OnInstallProgress(int state, int percent) {
    InstallerKit& k = *installer_kit;
    k.progress_bar.SetValue(percent);
    if (state != 2) return;
    FinishInstall();
    k.close_button.SetEnabled(true);
    k.installing_page.SetVisible(false);
    k.done_page.SetVisible(true);
    k.slogan_picture.SetPicture(LoadInstallerResource("SLOGAN_DONE"));
}

void OnBrowseInstallFolder() {
    std::string chosen = ChooseFolder("选择安装文件夹", false, "", false, true, installer_window.handle());
    if (chosen.empty()) return;
    install_dir = WithTrailingBackslash(chosen) + "velmora\\";
    installer_kit->path_edit.SetText(install_dir);
}

// Starts the installed main program through the shell, then closes the installer.
void LaunchAndClose() {
    forms::OpenWithShell(install_dir + kMainProgramFile);
    installer_window.Destroy();
}
