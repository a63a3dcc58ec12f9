#include "update_window.h"

#include <string>

#include "application.h"
#include "page_query_fields.h"
#include "program_globals.h"
#include "service_answer.h"
#include "shell_folders.h"
#include "window_shadow.h"

forms::Form update_window;

Bytes UpdateIconPicture();  // the title icon, carried inside the program

namespace {

using forms::ControlKind;

const forms::ControlRow kUpdateControls[] = {
    {"bg_bar", ControlKind::kPictureBox, "", 0, 0, 400, 40},
    {"标签1", ControlKind::kLabel, "bg_bar", 40, 8, 200, 24, "Velmora下载器更新"},
    {"图片框1", ControlKind::kPictureBox, "bg_bar", 5, 5, 30, 30},
    {"关闭1", ControlKind::kPictureButton, "bg_bar", 350, 0, 46, 29, "X"},
    {"标签2", ControlKind::kLabel, "", 15, 50, 75, 24, "新版特性:"},
    {"bq_notice", ControlKind::kLabel, "", 90, 50, 296, 152},
    {"btn_update", ControlKind::kImageButton, "", 150, 208, 100, 32, "立即更新", forms::kHandCursor},
};

void OnUpdateWindowCreated() {
    SetWindowShadow(update_window.handle(), 0xA8A8A8);
    update_window["图片框1"].SetPicture(UpdateIconPicture());
    for (const char* name : {"标签1", "标签2", "btn_update"}) update_window[name].SetFontFace(private_font.face);
    CheckForUpdate();
}

// The address comes from the service: only a web address goes to the shell, so a reply
// cannot make it run a program, open a file or add arguments to the browser's command line.
void OnUpdateClicked() {
    if (IsBrowserAddress(update_url)) forms::OpenWithShell(update_url);
    forms::EndProgram(0);
}

void AttachHandlers() {
    update_window.on_created = OnUpdateWindowCreated;
    update_window.On("btn_update", forms::Event::kClicked, [](const forms::ControlEvent&) { OnUpdateClicked(); });
    update_window.On("关闭1", forms::Event::kClicked, [](const forms::ControlEvent&) { update_window.Destroy(); });
}

}  // namespace

void LoadUpdateWindow(HWND owner) {
    AttachHandlers();
    update_window.Create({.caption = kUpdateCaption, .width = 400, .height = 250, .framed = false, .owner = owner},
                         kUpdateControls);
}

void CheckForUpdate() {
    JsonDocument document;
    if (!AskService("client/check_update", "type=win&ver=" + app_version, document) ||
        document.GetText("code") != "1") {
        update_window.Destroy();
        return;
    }
    update_url = document.GetText("data.go_url");
    update_window["bq_notice"].SetText(document.GetText("data.notice"));
    // The start-up shows the main window after this; shown once the start-up is over, the
    // notice lands above its owner also on a display without a window manager, which stacks
    // windows in the order they appear.
    forms::PostToUiThread([] { update_window.Show(); });
}
