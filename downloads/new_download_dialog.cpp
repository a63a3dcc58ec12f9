#include "new_download_dialog.h"

forms::Form new_download_dialog;

namespace {

using forms::ControlKind;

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

}  // namespace

void LoadNewDownloadDialog(HWND owner) {
    new_download_dialog.Create({.caption = "下载设置", .width = 380, .height = 187, .framed = false,
                                .centered = false, .left = 50, .top = 50, .owner = owner},
                               kNewDownloadControls);
}
