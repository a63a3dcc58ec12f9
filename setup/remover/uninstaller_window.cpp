/*
 * Builds the uninstaller window and runs the whole uninstall from its created handler. The handler
 * asks for confirmation, ends the running main program if there is one, removes the installation
 * and reports what is left. Every path through ConfirmAndUninstall ends by destroying the window.
 */
#include "uninstaller_window.h"

#include "main_program_ending.h"
#include "message_box.h"
#include "process_helpers.h"
#include "product.h"

forms::Form uninstaller_window;

namespace {

const forms::ControlRow kUninstallerControls[] = {
    {"分组框1", forms::ControlKind::kGroupBox, "", 0, 0, 416, 256},
    {"标签1", forms::ControlKind::kLabel, "分组框1", 152, 88, 128, 24, "正在卸载，请稍等"},
    {"按钮1", forms::ControlKind::kButton, "分组框1", 176, 208, 80, 32, "完成"},
};

}  // namespace

void LoadUninstallerWindow() {
    // Set before Create so that the uninstall starts once the window exists.
    uninstaller_window.on_created = ConfirmAndUninstall;
    uninstaller_window.Create({.caption = "Velmora下载器卸载程序", .width = 424, .height = 285, .framed = true,
                               .centered = false, .left = 50, .top = 50},
                              kUninstallerControls);
    uninstaller_window.Show();
}

void ConfirmAndUninstall() {
    if (!forms::AskOkCancel("您确定卸载Velmora下载器及所有的组件吗？")) {
        uninstaller_window.Destroy();
        return;
    }
    if (IsProcessRunning(kMainProgramFile)) {
        // Declining, or failing to end the program, closes the window before anything has been
        // removed.
        if (!forms::AskOkCancel("安装需要先结束Velmora下载器，是否立即结束？") || !EndRunningMainProgram()) {
            uninstaller_window.Destroy();
            return;
        }
        uninstaller_window.Activate();
    }
    const std::string left = RemoveInstallation();
    // An empty result means nothing of the product is left; otherwise the names RemoveInstallation
    // returned are shown as the message.
    if (left.empty()) {
        forms::ShowMessage("卸载成功！");
    } else {
        forms::ShowMessage(left);
    }
    uninstaller_window.Destroy();
}
