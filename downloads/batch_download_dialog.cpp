/*
 * Builds the batch-download dialog: a borderless form with a title bar, a save-folder edit with a
 * browse button, and a start button, owned by the main window. LoadBatchDownloadDialog attaches
 * every handler and then creates the form from kBatchDownloadControls. Starting checks and makes
 * the folder, saves it to the settings and tells the page to begin. Closing, by the close button,
 * Escape or a close request, only hides the form and ends the program's batch mode.
 */
#include "batch_download_dialog.h"

#include "message_box.h"
#include "new_download_dialog.h"
#include "program_icon_picture.h"
#include "program_services.h"
#include "window_shadow.h"

forms::Form batch_download_dialog;

namespace {

using forms::ControlKind;

// Each row gives a control's name, kind, parent ("" is the form), position, size, and optional
// text and cursor; lookups such as batch_download_dialog["input_save_dir"] use these names, so a
// name changed here must be changed there too.
const forms::ControlRow kBatchDownloadControls[] = {
    {"bg_bar", ControlKind::kPictureBox, "", 0, 0, 380, 40},
    {"标签1", ControlKind::kLabel, "bg_bar", 40, 8, 150, 24, "批量下载"},
    {"图片框1", ControlKind::kPictureBox, "bg_bar", 7, 7, 25, 25},
    {"关闭1", ControlKind::kPictureButton, "bg_bar", 330, 0, 46, 29, "X"},
    {"标签3", ControlKind::kLabel, "", 24, 56, 80, 28, "保存位置："},
    {"input_save_dir", ControlKind::kEdit, "", 104, 56, 224, 28},
    {"btn_select_dir", ControlKind::kPictureButton, "", 331, 55, 30, 30, "..."},
    {"btn_start_batch_download", ControlKind::kImageButton, "", 20, 101, 340, 35, "开始下载", forms::kHandCursor},
};

void OnBatchDownloadDialogCreated() {
    // The form has no frame, so the shadow supplies its edge: a grey band 5 pixels wide.
    SetWindowShadow(batch_download_dialog.handle(), 0xA8A8A8, 5);
    batch_download_dialog["图片框1"].SetPicture(ProgramIconPicture());
    for (const char* name : {"标签1", "标签3", "btn_start_batch_download"}) {
        batch_download_dialog[name].SetFontFace(PrivateFontFace());
    }
}

// Left open, the batch would confirm every later single download unseen.
void CloseBatchDownloadDialog() {
    batch_download_dialog.Hide();
    EndProgramBatchMode();
}

}  // namespace

void ConfirmBatchDownload() {
    const std::string folder = batch_download_dialog["input_save_dir"].Text();
    if (folder.empty()) {
        forms::ShowMessage("保存路径不能为空！");
        return;
    }
    // If the folder cannot be made, this returns with no message of its own and the dialog stays
    // open for another try.
    if (!MakeSaveFolder(folder)) return;
    SaveSettingsSavePath(folder);
    RunPageScript("vedeviz.start_pc_batch_download()");
    // This only hides the form; unlike the close path it does not call EndProgramBatchMode.
    batch_download_dialog.Hide();
}

void LoadBatchDownloadDialog(HWND owner) {
    batch_download_dialog.on_created = OnBatchDownloadDialogCreated;
    // Returning false refuses the close, so the form is only hidden and can be shown again.
    batch_download_dialog.on_can_close = [] {
        CloseBatchDownloadDialog();
        return false;
    };
    batch_download_dialog.On("关闭1", forms::Event::kClicked, [](const forms::ControlEvent&) { CloseBatchDownloadDialog(); });
    batch_download_dialog.on_key_down = [](int key) {
        if (key == VK_ESCAPE) CloseBatchDownloadDialog();
    };
    batch_download_dialog.On("btn_start_batch_download", forms::Event::kClicked,
                             [](const forms::ControlEvent&) { ConfirmBatchDownload(); });
    batch_download_dialog.On("btn_select_dir", forms::Event::kClicked,
                             [](const forms::ControlEvent&) { ChooseSaveFolder(batch_download_dialog); });
    // Created only after every handler is attached; it is frameless and placed at 50,50 instead of
    // centred.
    batch_download_dialog.Create({.caption = "下载设置", .width = 380, .height = 150, .framed = false,
                                  .centered = false, .left = 50, .top = 50, .owner = owner},
                                 kBatchDownloadControls);
}
