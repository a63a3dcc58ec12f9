/*
 * Builds and drives the new-download dialog. Its controls come from a row table, and loading wires
 * the events before creating the form. Filling puts the saved folder and a fitted form of the
 * pending file name into the inputs. Confirming checks both inputs, fits the name again, makes the
 * folder, saves it as the default and adds the task.
 */
#include "new_download_dialog.h"

#include "com_dispatch.h"
#include "comparable_path.h"
#include "download_file_name.h"
#include "download_window.h"
#include "file_helpers.h"
#include "folder_chooser.h"
#include "message_box.h"
#include "program_icon_picture.h"
#include "program_services.h"
#include "task_list.h"
#include "window_shadow.h"

forms::Form new_download_dialog;

namespace {

using forms::ControlKind;

// The names in the first column are the keys the handlers below index new_download_dialog with, so
// renaming a row means renaming its uses.
const forms::ControlRow kNewDownloadControls[] = {
    {"bg_bar", ControlKind::kPictureBox, "", 0, 0, 380, 40},
    {"标签1", ControlKind::kLabel, "bg_bar", 40, 8, 150, 24, "新建下载"},
    {"图片框1", ControlKind::kPictureBox, "bg_bar", 7, 7, 25, 25},
    {"关闭1", ControlKind::kPictureButton, "bg_bar", 330, 0, 46, 29, "X"},
    {"标签2", ControlKind::kLabel, "", 24, 56, 80, 28, "文件名："},
    {"input_filename", ControlKind::kEdit, "", 104, 56, 224, 28},
    {"标签3", ControlKind::kLabel, "", 24, 104, 80, 28, "保存位置："},
    {"input_save_dir", ControlKind::kEdit, "", 104, 104, 224, 28},
    {"btn_select_dir", ControlKind::kPictureButton, "", 331, 103, 30, 30, "..."},
    {"btn_download", ControlKind::kImageButton, "", 20, 144, 340, 35, "立即下载", forms::kHandCursor},
};

void OnNewDownloadDialogCreated() {
    SetWindowShadow(new_download_dialog.handle(), 0xA8A8A8, 5);
    new_download_dialog["图片框1"].SetPicture(ProgramIconPicture());
    for (const char* name : {"标签1", "标签2", "标签3", "btn_download"}) {
        new_download_dialog[name].SetFontFace(PrivateFontFace());
    }
}

// The name the file gets in the folder: kept inside it, and short enough for its full path.
std::string NameInFolder(const std::string& name, const std::string& folder) {
    std::wstring full = FullPathOf(WideFromGbk(folder));
    // FullPathOf can yield nothing; the typed folder is then measured as it stands.
    if (full.empty()) full = WideFromGbk(folder);
    const bool closed = !full.empty() && (full.back() == L'\\' || full.back() == L'/');
    return DownloadFileName(name, full.size() + (closed ? 0 : 1));
}

}  // namespace

void FillNewDownloadDialog() {
    const std::string folder = SettingsSavePath();
    new_download_dialog["input_save_dir"].SetText(folder);
    new_download_dialog["input_filename"].SetText(NameInFolder(ProgramPendingDownload().file_name, folder));
    // In batch mode no one clicks, so the dialog confirms as soon as it is filled.
    if (ProgramBatchMode()) ConfirmNewDownload();
}

void ConfirmNewDownload() {
    const std::string typed = new_download_dialog["input_filename"].Text();
    const std::string folder = new_download_dialog["input_save_dir"].Text();
    if (typed.empty()) {
        forms::ShowMessage("文件名不能为空！");
        return;
    }
    if (folder.empty()) {
        forms::ShowMessage("保存路径不能为空！");
        return;
    }
    // The dialog shows the name the file gets; nothing of a name may be left.
    const std::string file_name = NameInFolder(typed, folder);
    if (file_name.empty()) {
        forms::ShowMessage("文件名不能为空！");
        return;
    }
    new_download_dialog["input_filename"].SetText(file_name);
    // Returning here skips both SaveSettingsSavePath and AddTask.
    if (!MakeSaveFolder(folder)) return;
    SaveSettingsSavePath(folder);
    const PendingDownload pending = ProgramPendingDownload();
    const std::string task_id = AddTask("", -1, folder, file_name, pending.size, pending.url, 0, pending.cookie, true);
    new_download_dialog.Hide();
    // A task the list could not keep was not added; its toast says so.
    if (!task_id.empty()) ShowDownloadWindow();
}

bool MakeSaveFolder(const std::string& folder) {
    // An existing folder is accepted without trying to create it.
    if (IsDirectory(folder) || EnsureDirectory(folder)) return true;
    forms::ShowMessage("保存目录创建失败，请重新选择！");
    return false;
}

void ChooseSaveFolder(forms::Form& dialog) {
    const std::string folder = ChooseFolder("选择保存目录", true, SettingsSavePath(), false, true, dialog.handle());
    // An empty result leaves the typed folder in place.
    if (!folder.empty()) dialog["input_save_dir"].SetText(folder);
}

void LoadNewDownloadDialog(HWND owner) {
    new_download_dialog.on_created = OnNewDownloadDialogCreated;
    // Returning false keeps the window alive: closing only hides it, so the same form serves every
    // later download.
    new_download_dialog.on_can_close = [] {
        new_download_dialog.Hide();
        return false;
    };
    // The feedback event on 标签2 runs the fill.
    new_download_dialog.On("标签2", forms::Event::kFeedback, [](const forms::ControlEvent&) { FillNewDownloadDialog(); });
    new_download_dialog.On("btn_download", forms::Event::kClicked, [](const forms::ControlEvent&) { ConfirmNewDownload(); });
    new_download_dialog.On("btn_select_dir", forms::Event::kClicked,
                           [](const forms::ControlEvent&) { ChooseSaveFolder(new_download_dialog); });
    new_download_dialog.On("关闭1", forms::Event::kClicked, [](const forms::ControlEvent&) { new_download_dialog.Hide(); });
    // The two keys are checked independently: Enter confirms and Escape hides.
    new_download_dialog.on_key_down = [](int key) {
        if (key == VK_RETURN) ConfirmNewDownload();
        if (key == VK_ESCAPE) new_download_dialog.Hide();
    };
    // The form is created unframed at 380 by 187 and placed at 50,50 rather than centred, with
    // owner as its owner window.
    new_download_dialog.Create({.caption = "下载设置", .width = 380, .height = 187, .framed = false,
                                .centered = false, .left = 50, .top = 50, .owner = owner},
                               kNewDownloadControls);
}
