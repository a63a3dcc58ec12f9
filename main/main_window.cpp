#include "main_window.h"

#include "application.h"
#include "browser_events.h"
#include "download_window.h"
#include "launch_picture.h"
#include "program_globals.h"
#include "settings_window.h"
#include "start_up.h"
#include "tray_menu_window.h"
#include "window_helpers.h"

forms::Form main_window;

namespace {

using forms::ControlKind;

const forms::ControlRow kMainWindowControls[] = {
    {"zs", ControlKind::kPictureBox, "", 0, 0, 1100, 40},
    {"bq_title", ControlKind::kLabel, "zs", 10, 8, 150, 24, "Velmora下载器"},
    {"btn_home", ControlKind::kImageButton, "zs", 165, 6, 50, 27, "首页", forms::kHandCursor},
    {"btn_refresh", ControlKind::kImageButton, "zs", 220, 6, 50, 27, "刷新", forms::kHandCursor},
    {"btn_show_config", ControlKind::kImageButton, "zs", 920, 0, 35, 27, "设置", forms::kHandCursor},
    {"btn_show_download", ControlKind::kImageButton, "zs", 960, 0, 35, 25, "下载", forms::kHandCursor},
    {"最小化1", ControlKind::kPictureButton, "zs", 1004, 0, 45, 29, "_"},
    {"关闭1", ControlKind::kPictureButton, "zs", 1050, 0, 46, 29, "X"},
    {"web1", ControlKind::kPictureBox, "", 0, 40, 1100, 560},
    {"pic_launch", ControlKind::kPictureBox, "", 0, 88, 1100, 560},
    {"bq_launch_wait", ControlKind::kTransparentLabel, "pic_launch", 976, 24, 80, 50, "", forms::kCentredText},
};

void AttachHandlers() {
    main_window.on_created = [] {
        // The launch picture covers the browser until it slides away. Its slide lifts it into
        // the title bar's place, which stays above it: a press on 最小化1 or 关闭1 there would
        // otherwise land on the picture, be lost, and open the promotion.
        forms::Control& launch = main_window["pic_launch"];
        launch.SetPicture(LaunchDesignPicture());
        launch.BringToTop();
        main_window["zs"].BringToTop();
        StartMainWindow();
    };
    main_window.on_will_destroy = ShutDownProgram;
    // Closing only hides the window: the program lives on in the notification area.
    main_window.on_can_close = [] {
        main_window.Hide();
        return false;
    };
    // A left click or a double click brings the window back as the menu's first item does:
    // a minimised window only shown would stay minimised, and nothing would seem to happen.
    main_window.on_tray = [](int kind) {
        if (kind == 1 || kind == 2) ShowMainWindow();
        if (kind == 3) ShowTrayMenu();
    };
    main_window.On("关闭1", forms::Event::kClicked, [](const forms::ControlEvent&) { main_window.Hide(); });
    main_window.On("btn_show_download", forms::Event::kClicked, [](const forms::ControlEvent&) { ShowDownloadWindow(); });
    main_window.On("最小化1", forms::Event::kClicked, [](const forms::ControlEvent&) { main_window.Minimise(); });
    main_window.On("btn_show_config", forms::Event::kClicked, [](const forms::ControlEvent&) {
        OpenSettingsWindow(main_window.handle());
    });
    main_window.On("zs", forms::Event::kMouseMoved, [](const forms::ControlEvent&) {
        main_window.drag_anywhere = true;
    });
    main_window.On("pic_launch", forms::Event::kMouseMoved, [](const forms::ControlEvent&) {
        main_window.drag_anywhere = false;
    });
    main_window.On("pic_launch", forms::Event::kLeftPressed, [](const forms::ControlEvent&) {
        OnLaunchPicturePressed();
    });
    // The browser follows its host's size; the host going away stops the browser engine.
    main_window.On("web1", forms::Event::kSizeChanged, [](const forms::ControlEvent& event) {
        web_client.OnSizeChanged(event.x, event.y);
    });
    main_window.On("web1", forms::Event::kDestroyed, [](const forms::ControlEvent&) { Power::Shutdown(); });
    main_window.On("btn_home", forms::Event::kClicked, [](const forms::ControlEvent&) {
        main_browser.GetMainFrame().LoadURL(base_url);
    });
    main_window.On("btn_refresh", forms::Event::kClicked, [](const forms::ControlEvent&) { main_browser.Reload(); });
}

}  // namespace

void ShowMainWindow() {
    if (!forms::IsUiThread()) {
        forms::PostToUiThread(ShowMainWindow);
        return;
    }
    if (!main_window.IsVisible()) main_window.Show();
    if (main_window.IsMinimised()) RestoreMinimisedWindow(main_window.handle());
    ActivateWindowAcrossThreads(main_window.handle());
    main_window.Redraw();
}

void LoadMainWindow() {
    AttachHandlers();
    main_window.Create({.caption = "Velmora下载器主程序", .width = 1100, .height = 600, .framed = false,
                        .centered = false, .left = 50, .top = 50},
                       kMainWindowControls);
}
