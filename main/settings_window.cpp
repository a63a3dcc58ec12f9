/*
 * Builds the borderless settings window from a control table and wires its handlers: two side
 * buttons switch between a system page and a download page, moving a blue marker bar beside the
 * chosen one. The controls take their values from app_settings when the window is created. Each
 * change writes the record, saves the file through SaveSettings and shows a saved notice. While
 * the window exists, opening it again only brings it forward; its close button destroys it, and
 * AttachHandlers runs again before the next creation.
 */
#include "settings_window.h"

#include "download_manager.h"
#include "float_window.h"
#include "magnet_association.h"
#include "message_box.h"
#include "program_globals.h"
#include "program_icon_picture.h"
#include "program_services.h"
#include "settings_record.h"
#include "window_shadow.h"

// OpenSettingsWindow tests its handle so that an open window is reused instead of a second one
// being created.
forms::Form settings_window;

// The installer's close cross, carried inside the program.
Bytes CloseNormalPicture();
Bytes CloseHoverPicture();

namespace {

using forms::ControlKind;

// Rows give name, kind, parent, left, top, width and height, then text and style; a page's
// controls name that page as their parent. A drop-down's text lists its items between bars, so
// item index i shows the number i + 1.
const forms::ControlRow kSettingsControls[] = {
    {"bg_bar", ControlKind::kPictureBox, "", 0, 0, 400, 40},
    {"图片框1", ControlKind::kPictureBox, "bg_bar", 5, 5, 30, 30},
    {"标签1", ControlKind::kTransparentLabel, "bg_bar", 40, 8, 150, 24, "设置"},
    {"btn_close_setting", ControlKind::kPictureButton, "bg_bar", 350, 0, 46, 29, "", forms::kHandCursor},
    {"btn_set_system", ControlKind::kImageButton, "", 0, 40, 70, 35, "系统设置", forms::kHandCursor},
    {"btn_set_down", ControlKind::kImageButton, "", 0, 75, 70, 35, "下载设置", forms::kHandCursor},
    {"bq_btn_sel_bg", ControlKind::kLabel, "", 0, 40, 5, 35},
    {"bq_border", ControlKind::kLabel, "", 70, 40, 1, 210},
    // The side buttons alone switch the pages.
    {"选择夹1", ControlKind::kTabControl, "", 70, 40, 330, 210, "", forms::kNoTabStrip},
    {"system", ControlKind::kTabPage, "选择夹1", 0, 0, 0, 0, "system"},
    {"radio_show_float", ControlKind::kCheckButton, "system", 10, 8, 20, 20},
    {"标签2", ControlKind::kLabel, "system", 37, 6, 100, 24, "显示悬浮窗"},
    {"radio_magnet_scheme", ControlKind::kCheckButton, "system", 152, 10, 20, 20},
    {"标签3", ControlKind::kLabel, "system", 179, 8, 100, 24, "接管磁力链接"},
    {"down", ControlKind::kTabPage, "选择夹1", 0, 0, 0, 0, "down"},
    {"标签4", ControlKind::kLabel, "down", 8, 8, 110, 24, "同时下载任务数："},
    {"select_max_down_num", ControlKind::kDropDownList, "down", 123, 10, 80, 22, "1|2|3|4|5|6|7|8|9|10"},
    {"标签5", ControlKind::kLabel, "down", 8, 40, 95, 24, "出错重试次数："},
    {"select_retry_num", ControlKind::kDropDownList, "down", 123, 42, 80, 22, "1|2|3"},
};

constexpr COLORREF kBarColour = RGB(0x00, 0x71, 0xE1);
constexpr COLORREF kSelectionColour = RGB(0x00, 0x71, 0xE1);
constexpr COLORREF kBorderColour = RGB(0xE5, 0xE5, 0xE5);
// Behind the side buttons: the one not chosen has no ground of its own and shows it.
constexpr COLORREF kSideColour = RGB(0xF0, 0xF2, 0xF5);
constexpr COLORREF kPageColour = RGB(0xFF, 0xFF, 0xFF);
// These are the tops of btn_set_system and btn_set_down in the table; the marker bar is moved to
// one of them, and SelectPage compares against that top.
constexpr int kSystemTop = 40;
constexpr int kDownTop = 75;

// A value outside the list selects nothing.
void SelectNumber(forms::Control& list, int number) {
    // Example: retry_num 3 gives index 2, the item "3"; a max_down_num of 0 or 11 falls outside
    // the ten items and gives -1.
    const int index = number - 1;
    list.SelectItem(index >= 0 && index < list.ItemCount() ? index : -1);
}

void OnSettingsWindowCreated() {
    SetWindowShadow(settings_window.handle(), 0xA8A8A8);
    for (const char* name : {"标签1", "btn_set_down", "btn_set_system", "标签2", "标签3"})
        settings_window[name].SetFontFace(private_font.face);
    settings_window["bg_bar"].SetBackground(kBarColour);
    settings_window["图片框1"].SetPicture(ProgramIconPicture());
    forms::Control& close = settings_window["btn_close_setting"];
    close.SetPicture(CloseNormalPicture());
    close.SetStatePicture(forms::ButtonState::kHover, CloseHoverPicture());
    settings_window["标签1"].SetTextColour(RGB(255, 255, 255));
    settings_window["bq_btn_sel_bg"].SetBackground(kSelectionColour);
    settings_window["bq_btn_sel_bg"].BringToTop();  // beside the button it lies over
    settings_window["选择夹1"].SetBackground(kPageColour);
    settings_window["bq_border"].SetBackground(kBorderColour);
    // The system page starts as the chosen one: its button is white and the other has no ground,
    // matching the marker bar's table top of 40.
    settings_window["btn_set_system"].SetBackground(RGB(255, 255, 255));
    settings_window["btn_set_down"].SetBackground(forms::kNoFill);

    const Settings& settings = app_settings;
    settings_window["radio_show_float"].SetChecked(settings.system.show_float);
    settings_window["radio_magnet_scheme"].SetChecked(settings.system.is_union_magnet);
    SelectNumber(settings_window["select_max_down_num"], settings.down.max_down_num);
    SelectNumber(settings_window["select_retry_num"], settings.down.retry_num);
}

// SaveSettings writes all five of its keys whichever one changed, then the notice shows.
void SaveAndConfirm() {
    SaveSettings();
    ShowSettingsSavedToast();
}

void OnMaxDownNumSelected(int index) {
    // Index 0 holds "1", so the value is index + 1; selecting the fourth item, for example, gives
    // 4.
    app_settings.down.max_down_num = index + 1;
    download_manager.max_running = index + 1;  // the scheduler's next round applies it
    SaveAndConfirm();
}

void OnRetryNumSelected(int index) {
    app_settings.down.retry_num = index + 1;
    SaveAndConfirm();
}

// The click has already changed the box, so its new state decides both whether the ball windows
// show and what is saved.
void OnShowFloatClicked() {
    const bool checked = settings_window["radio_show_float"].IsChecked();
    if (checked)
        ShowFloatWindows();
    else
        HideFloatWindows();
    app_settings.system.show_float = checked;
    SaveAndConfirm();
}

// Runs before each Create in OpenSettingsWindow, so the created handler and the event handlers are
// set by the time the window and its controls come up.
void AttachHandlers() {
    settings_window.on_created = OnSettingsWindowCreated;
    settings_window.On("btn_set_system", forms::Event::kClicked, [](const forms::ControlEvent&) {
        ShowSystemSettingsPage();
    });
    settings_window.On("btn_set_down", forms::Event::kClicked, [](const forms::ControlEvent&) {
        ShowDownSettingsPage();
    });
    settings_window.On("radio_show_float", forms::Event::kClicked, [](const forms::ControlEvent&) {
        OnShowFloatClicked();
    });
    settings_window.On("radio_magnet_scheme", forms::Event::kClicked, [](const forms::ControlEvent&) {
        OnMagnetSchemeClicked();
    });
    settings_window.On("select_max_down_num", forms::Event::kItemSelected, [](const forms::ControlEvent& event) {
        OnMaxDownNumSelected(event.value);
    });
    settings_window.On("select_retry_num", forms::Event::kItemSelected, [](const forms::ControlEvent& event) {
        OnRetryNumSelected(event.value);
    });
    settings_window.On("btn_close_setting", forms::Event::kClicked, [](const forms::ControlEvent&) {
        settings_window.Destroy();
    });
}

// The side buttons and the bar show which page is up.
void SelectPage(const char* chosen, const char* other, int bar_top, int page) {
    // The bar's top tells which page is up; clicking the button of the page already shown changes
    // nothing.
    if (settings_window["bq_btn_sel_bg"].Top() == bar_top) return;
    settings_window[chosen].SetBackground(RGB(255, 255, 255));
    settings_window[other].SetBackground(forms::kNoFill);
    settings_window["bq_btn_sel_bg"].SetTop(bar_top);
    settings_window["选择夹1"].ShowPage(page);
}

}  // namespace

// An open window keeps the owner it was created with; only a new one takes owner. Reopening skips
// AttachHandlers, and the created handler does not run again.
void OpenSettingsWindow(HWND owner) {
    if (settings_window.handle()) {
        settings_window.Show();
        settings_window.Activate();
        return;
    }
    AttachHandlers();
    // Above everything, as its owner may be: a notice shown over the owner lifts the owner with it.
    settings_window.Create({.caption = kSettingsCaption, .width = 400, .height = 250, .framed = false, .owner = owner,
                            .topmost = true, .background = kSideColour},
                           kSettingsControls);
    settings_window.Show();
}

void ShowSystemSettingsPage() { SelectPage("btn_set_system", "btn_set_down", kSystemTop, 0); }

void ShowDownSettingsPage() { SelectPage("btn_set_down", "btn_set_system", kDownTop, 1); }

void ShowSettingsSavedToast() { ShowToast("设置已保存", false); }

void OnMagnetSchemeClicked() {
    forms::Control& scheme = settings_window["radio_magnet_scheme"];
    // When checked, the helper sets the association. When unchecked, the user must confirm first;
    // on cancel the box is checked again and the function returns before anything is saved.
    if (scheme.IsChecked()) {
        RunAssociationHelper("set");
    } else {
        if (!forms::AskOkCancel("取消关联之后您将无法从浏览器直接点击磁力调起Velmora下载器！确认取消吗？")) {
            scheme.SetChecked(true);
            return;
        }
        RunAssociationHelper("del");
        app_settings.system.alerted_union_magnet = true;
    }
    // Read back from the box: it is checked after "set" and unchecked after a confirmed "del".
    // SaveSettings then writes it together with alerted_union_magnet.
    app_settings.system.is_union_magnet = scheme.IsChecked();
    SaveAndConfirm();
}
