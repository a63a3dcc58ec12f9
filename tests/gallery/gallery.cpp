// A gallery of the window library's controls and the skinned-UI kit's elements, one of each,
// for the system tests to drive with the window-driving helper. Every event is written as a
// line of gallery_events.log in the working folder (UTF-8): the event, the control's name, x, y,
// value, a, b, and 1 when the handler ran on the UI thread.
#include <windows.h>
#include <gdiplus.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "application.h"
#include "file_dialog.h"
#include "form.h"
#include "gbk_codec.h"
#include "gdiplus_module.h"
#include "message_box.h"
#include "skin_element.h"
#include "skin_host.h"
#include "skin_menu.h"

namespace {

using forms::ControlKind;
using forms::Event;

// Holds the standard controls of kGalleryControls; all its handlers are attached in WinMain before
// it is created.
forms::Form gallery;
forms::Form skin_window;
// Attached to skin_window's handle in OnSkinWindowCreated; every kit element is created on it.
skin::Host skin_host;
skin::Element title_label, start_page, second_page, path_edit, path_underline, agreement_check, install_button,
    slogan_picture, progress_bar, status_label, page_button, menu_button, mark_button, disable_button;
// topmost_menu opens as the submenu of player_menu's first item.
skin::PopupMenu player_menu, topmost_menu;

// Lines are built in GBK and converted here, so the file itself is UTF-8. The mutex serialises
// writers because btn_feedback's worker thread logs too. The file is reopened in binary append
// mode for each line, so each line is on disk once Log returns and no newline translation happens.
void Log(const std::string& gbk_line) {
    static std::mutex mutex;
    const std::string utf8 = GbkToUtf8(gbk_line + "\n");
    std::lock_guard<std::mutex> lock(mutex);
    if (FILE* log = std::fopen("gallery_events.log", "ab")) {
        std::fwrite(utf8.data(), 1, utf8.size(), log);
        std::fclose(log);
    }
}

// The " ui=0" or " ui=1" that ends a line tells the tests which thread wrote it.
std::string Ui() { return forms::IsUiThread() ? " ui=1" : " ui=0"; }

// A picture of one colour, encoded as PNG or JPEG, as the programs receive pictures.
Bytes EncodedPicture(int width, int height, Gdiplus::ARGB colour, bool jpeg = false) {
    // GDI+ has to be running before the Bitmap is constructed.
    StartGdiplus();
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        // The Graphics is scoped so that it is gone before the bitmap is saved.
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(colour));
    }
    // Encoder IDs passed to Bitmap::Save; the jpeg flag picks the second one.
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const CLSID jpg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    IStream* stream = nullptr;
    // TRUE lets the stream free its memory on Release. If creation fails, the stream stays null
    // and an empty Bytes is returned.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    Bytes bytes;
    // A failed Save also leaves the result empty.
    if (stream && bitmap.Save(stream, jpeg ? &jpg : &png, nullptr) == Gdiplus::Ok) {
        STATSTG stat = {};
        // STATFLAG_NONAME skips filling in a name that would otherwise have to be freed.
        stream->Stat(&stat, STATFLAG_NONAME);
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        LARGE_INTEGER start = {};
        // Save leaves the position at the end of the stream, so it is rewound before reading.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    }
    if (stream) stream->Release();
    return bytes;
}

// Each row gives name, kind, parent name, x, y, width, height, then optional text and a flag. An
// empty parent puts the control on the form. bq_on_pic sits on pic_box, and the two tab pages
// belong to 选择夹1. The text column also carries the drop-down list's items, separated by "|".
const forms::ControlRow kGalleryControls[] = {
    {"bq_title", ControlKind::kLabel, "", 0, 0, 700, 30, "控件画廊标题栏"},
    {"pic_box", ControlKind::kPictureBox, "", 10, 40, 120, 80},
    {"bq_on_pic", ControlKind::kTransparentLabel, "pic_box", 10, 10, 100, 20, "透明标签"},
    {"btn_pic", ControlKind::kPictureButton, "", 140, 40, 60, 40},
    {"btn_image", ControlKind::kImageButton, "", 210, 40, 100, 40, "图片按钮", forms::kHandCursor},
    {"btn_plain", ControlKind::kButton, "", 320, 40, 100, 30, "普通按钮"},
    {"分组框1", ControlKind::kGroupBox, "", 10, 130, 200, 100, "分组框"},
    {"标签1", ControlKind::kLabel, "分组框1", 10, 20, 150, 24, "组内标签"},
    {"input_text", ControlKind::kEdit, "", 220, 130, 200, 24},
    {"select_num", ControlKind::kDropDownList, "", 220, 160, 100, 22, "1|2|3"},
    {"radio_switch", ControlKind::kCheckButton, "", 220, 195, 20, 20},
    {"radio_refuse", ControlKind::kCheckButton, "", 250, 195, 150, 20, "拒绝关闭"},
    {"选择夹1", ControlKind::kTabControl, "", 430, 40, 250, 150},
    {"system", ControlKind::kTabPage, "选择夹1", 0, 0, 0, 0, "system"},
    {"bq_system", ControlKind::kLabel, "system", 10, 10, 100, 24, "系统页"},
    {"down", ControlKind::kTabPage, "选择夹1", 0, 0, 0, 0, "down"},
    {"bq_down", ControlKind::kLabel, "down", 10, 10, 100, 24, "下载页"},
    {"bar_volume", ControlKind::kTrackBar, "", 10, 240, 200, 30},
    {"时钟1", ControlKind::kTimer},
    {"下载菜单", ControlKind::kPopupMenu},
    {"显示主界面", ControlKind::kMenuItem, "下载菜单", 0, 0, 0, 0, "显示主界面"},
    {"隐藏浮窗", ControlKind::kMenuItem, "下载菜单", 0, 0, 0, 0, "隐藏浮窗"},
    {"bq_face", ControlKind::kLabel, "", 10, 290, 200, 40, "下载Ab"},
    {"bq_face_default", ControlKind::kLabel, "", 220, 290, 200, 40, "下载Ab"},
    {"bq_face_other", ControlKind::kLabel, "", 430, 290, 200, 40, "上传Ab"},
    {"bq_feedback", ControlKind::kLabel, "", 10, 340, 200, 24, "反馈与菜单"},
    {"btn_feedback", ControlKind::kButton, "", 220, 340, 100, 30, "线程反馈"},
    {"btn_timer", ControlKind::kButton, "", 330, 340, 100, 30, "启动时钟"},
    {"btn_timer_stop", ControlKind::kButton, "", 440, 340, 100, 30, "停止时钟"},
    {"btn_page_down", ControlKind::kButton, "", 10, 380, 100, 30, "下载页"},
    {"btn_page_system", ControlKind::kButton, "", 120, 380, 100, 30, "系统页"},
    {"btn_clamp", ControlKind::kButton, "", 230, 380, 100, 30, "越界位置"},
    {"btn_message", ControlKind::kButton, "", 340, 380, 100, 30, "消息框"},
    {"btn_ask", ControlKind::kButton, "", 450, 380, 100, 30, "询问框"},
    {"btn_open_file", ControlKind::kButton, "", 560, 380, 100, 30, "打开文件"},
    {"btn_hidden", ControlKind::kButton, "", 10, 420, 100, 30, "隐藏按钮", forms::kHidden},
    {"btn_disabled", ControlKind::kButton, "", 120, 420, 100, 30, "禁用按钮", forms::kDisabled},
};

// kEventNames is indexed by each Event's integer value in Attach, so both arrays hold eleven
// entries in the order of those values.
constexpr Event kAllEvents[] = {Event::kClicked,     Event::kDoubleClicked,   Event::kMouseMoved,
                                Event::kLeftPressed, Event::kLeftReleased,    Event::kRightPressed,
                                Event::kGotFocus,    Event::kPositionChanged, Event::kItemSelected,
                                Event::kFeedback,    Event::kTick};
constexpr const char* kEventNames[] = {"clicked", "double", "moved",    "pressed",  "released", "right",
                                       "focus",   "position", "selected", "feedback", "tick"};

// Every event of the control is logged; the action, when given, runs after the line is written.
void Attach(const char* name, Event event, std::function<void(const forms::ControlEvent&)> action = {}) {
    gallery.On(name, event, [event, action](const forms::ControlEvent& e) {
        // A line reads: event name, control name, x, y, value, a, b, then the thread marker, for
        // example "clicked btn_plain 12 8 0 0 0 ui=1".
        Log(std::string(kEventNames[static_cast<int>(event)]) + " " + e.control.name() + " " + std::to_string(e.x) +
            " " + std::to_string(e.y) + " " + std::to_string(e.value) + " " + std::to_string(e.a) + " " +
            std::to_string(e.b) + Ui());
        if (action) action(e);
    });
}

void AttachGalleryHandlers() {
    // Every row gets a logging handler for all eleven event kinds, even kinds it never raises, the
    // timer and menu items included.
    for (const forms::ControlRow& row : kGalleryControls)
        for (Event event : kAllEvents) Attach(row.name, event);
    // The title bar switches dragging on, the picture switches it off again.
    Attach("bq_title", Event::kMouseMoved, [](auto&) { gallery.drag_anywhere = true; });
    Attach("pic_box", Event::kMouseMoved, [](auto&) { gallery.drag_anywhere = false; });
    // Each click flips btn_image's selected state, so its pressed picture can be seen to stay.
    Attach("btn_image", Event::kClicked, [](auto&) { gallery["btn_image"].SetSelected(!gallery["btn_image"].IsSelected()); });
    Attach("radio_switch", Event::kClicked, [](auto&) { Log("checked radio_switch " + std::to_string(gallery["radio_switch"].IsChecked())); });
    // "menu closed" is logged when PopUp returns, so the log shows where the menu items' events
    // fall relative to it.
    Attach("bq_feedback", Event::kRightPressed, [](auto&) {
        POINT mouse;
        GetCursorPos(&mouse);
        gallery["下载菜单"].PopUp(mouse.x, mouse.y);
        Log("menu closed");
    });
    Attach("btn_feedback", Event::kClicked, [](auto&) {
        // The worker thread raises, then posts, a feedback event on bq_feedback and runs two
        // closures through the UI thread. It logs after each step, so the ui flags and the order
        // of the lines show which thread ran what.
        forms::StartThread([] {
            gallery["bq_feedback"].RaiseFeedback(1, 2);
            Log("raised 1 2" + Ui());
            gallery["bq_feedback"].PostFeedback(3, 4);
            Log("posted 3 4" + Ui());
            forms::RunOnUiThread([] { Log("run on ui" + Ui()); });
            forms::PostToUiThread([] { Log("posted to ui" + Ui()); });
        });
    });
    // An interval of 100 starts the timer's tick events, which the generic handler logs; 0 stops
    // them.
    Attach("btn_timer", Event::kClicked, [](auto&) { gallery["时钟1"].SetInterval(100); });
    Attach("btn_timer_stop", Event::kClicked, [](auto&) {
        gallery["时钟1"].SetInterval(0);
        Log("timer stopped");
    });
    // Page indices follow the tab page rows: 0 is "system", 1 is "down".
    Attach("btn_page_down", Event::kClicked, [](auto&) { gallery["选择夹1"].ShowPage(1); });
    Attach("btn_page_system", Event::kClicked, [](auto&) { gallery["选择夹1"].ShowPage(0); });
    // With the range 0 to 50, the positions read back after setting 80 and then -5 are logged, for
    // the tests to check the out-of-range handling.
    Attach("btn_clamp", Event::kClicked, [](auto&) {
        forms::Control& bar = gallery["bar_volume"];
        bar.SetRange(0, 50);
        bar.SetPosition(80);
        Log("clamped " + std::to_string(bar.Position()));
        bar.SetPosition(-5);
        Log("clamped " + std::to_string(bar.Position()));
    });
    Attach("btn_message", Event::kClicked, [](auto&) {
        forms::ShowMessage("消息内容");
        Log("message closed");
    });
    // std::to_string of the bool answer logs 1 for OK and 0 for Cancel.
    Attach("btn_ask", Event::kClicked, [](auto&) { Log("ask " + std::to_string(forms::AskOkCancel("继续吗？"))); });
    Attach("btn_open_file", Event::kClicked, [](auto&) {
        Log("file " + forms::ChooseOpenFile(gallery.handle(), "请选择字幕文件", "字幕文件(*.srt)|*.srt"));
    });
}

// Runs once the form exists, so the controls can be given pictures, colours and fonts.
void OnGalleryCreated() {
    Log("created" + Ui());
    // Each picture has the same size as the control it fills.
    gallery["pic_box"].SetPicture(EncodedPicture(120, 80, 0xFF2060C0));
    gallery["btn_pic"].SetPicture(EncodedPicture(60, 40, 0xFF40A040, true));
    // btn_image gets one picture for its normal state and another for its pressed state.
    gallery["btn_image"].SetStatePicture(forms::ButtonState::kNormal, EncodedPicture(100, 40, 0xFFE0E0E0));
    gallery["btn_image"].SetStatePicture(forms::ButtonState::kPressed, EncodedPicture(100, 40, 0xFF0071E1));
    gallery["bq_on_pic"].SetTextColour(RGB(255, 255, 255));
    // bq_face and bq_face_default show the same text, and only the first gets the face, so the two
    // can be compared.
    gallery["bq_face"].SetFontFace("WenQuanYi Micro Hei Mono");
    gallery["bq_face_other"].SetFontFace("WenQuanYi Micro Hei Mono");
    // Events from the tray icon reach on_tray and are logged there.
    gallery.AddTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), "画廊托盘");
}

void AttachWindowHandlers() {
    gallery.on_created = OnGalleryCreated;
    // Closing is refused while radio_refuse is checked, and the decision is logged as 1 or 0.
    gallery.on_can_close = [] {
        const bool allow = !gallery["radio_refuse"].IsChecked();
        Log(std::string("can_close ") + (allow ? "1" : "0"));
        return allow;
    };
    gallery.on_will_destroy = [] { Log("will_destroy"); };
    gallery.on_moved = [] { Log("window_moved " + std::to_string(gallery.Left()) + " " + std::to_string(gallery.Top())); };
    gallery.on_resized = [] { Log("window_resized " + std::to_string(gallery.Width())); };
    gallery.on_activated = [] { Log("activated"); };
    gallery.on_deactivated = [] { Log("deactivated"); };
    gallery.on_char = [](int code) { Log("char " + std::to_string(code)); };
    gallery.on_tray = [](int kind) { Log("tray " + std::to_string(kind)); };
}

// ---- the kit ----

void BuildSkinMenus() {
    // The boolean is set only on the first item; mark_button later changes the items of this menu
    // by index.
    topmost_menu.AddItem("播放时最前", skin::PopupMenu::ItemKind::kNormal, true, [] { Log("menu 播放时最前"); });
    topmost_menu.AddItem("总在最前", skin::PopupMenu::ItemKind::kNormal, false, [] { Log("menu 总在最前"); });
    topmost_menu.AddItem("取消最前", skin::PopupMenu::ItemKind::kNormal, false, [] { Log("menu 取消最前"); });
    topmost_menu.SetHighlightColour(skin::ArgbColour(0xE17100));
    // The submenu item has no action of its own; it opens topmost_menu.
    player_menu.AddItem("窗口最前", skin::PopupMenu::ItemKind::kSubmenu, false, {}, &topmost_menu);
    player_menu.AddItem("", skin::PopupMenu::ItemKind::kSeparator);
    player_menu.AddItem("画质增强", skin::PopupMenu::ItemKind::kNormal, false, [] {
        // Clicking the item flips its own check mark and logs the state read back.
        player_menu.SetChecked(3, !player_menu.IsChecked(3));
        Log("menu 画质增强 " + std::to_string(player_menu.IsChecked(3)));
    });
    player_menu.SetHighlightColour(skin::ArgbColour(0xE17100));
}

// The log line ends with the element's checked state, which only the checkbox changes.
void SkinClick(skin::Element& element) {
    Log("skin_click " + element.name() + " " + std::to_string(element.IsChecked()));
}

void OnSkinWindowCreated() {
    // The background picture is 500 by 400, the same size as skin_window.
    skin_host.Attach(skin_window.handle(), EncodedPicture(500, 400, 0xFF1E50A0));
    title_label.Create(skin_host, skin::Kind::kLabel, "title_label", 5, 5, 200, 30, "皮肤标签3.0");
    title_label.SetFont("微软雅黑", 15);
    slogan_picture.Create(skin_host, skin::Kind::kPicture, "slogan_picture", 250, 5, 100, 40);
    slogan_picture.SetPicture(EncodedPicture(100, 40, 0xFFFFFFFF));
    // The two panels share one rectangle, and only one of them shows at a time: second_page starts
    // hidden.
    start_page.Create(skin_host, skin::Kind::kPanel, "start_page", 0, 100, 500, 200);
    second_page.Create(skin_host, skin::Kind::kPanel, "second_page", 0, 100, 500, 200);
    second_page.SetVisible(false);
    path_edit.Create(skin_host, skin::Kind::kEditBox, "path_edit", 50, 120, 300, 30, "C:\\Program Files\\velmora\\");
    // A one-pixel panel at y 149, the bottom row of path_edit, which spans y 120 to 149.
    path_underline.Create(skin_host, skin::Kind::kPanel, "path_underline", 50, 149, 300, 1);
    path_underline.SetFill(0xFFFFFFFF);
    agreement_check.Create(skin_host, skin::Kind::kCheckBox, "agreement_check", 50, 160, 260, 20, "我同意服务协议");
    agreement_check.SetChecked(true);
    agreement_check.on_click = SkinClick;
    install_button.Create(skin_host, skin::Kind::kImageButton, "install_button", 50, 200, 120, 40);
    install_button.SetPictures(EncodedPicture(120, 40, 0xFFFFFFFF), EncodedPicture(120, 40, 0xFFC0C0C0),
                               EncodedPicture(120, 40, 0xFF808080), {});
    install_button.SetHandCursor(true);
    install_button.on_click = SkinClick;
    // These four go on start_page, and the progress bar and status label on second_page, the two
    // panels page_button swaps.
    for (skin::Element* element : {&path_edit, &path_underline, &agreement_check, &install_button})
        element->PutOn(start_page);
    progress_bar.Create(skin_host, skin::Kind::kProgressBar, "progress_bar", 50, 150, 400, 30);
    progress_bar.SetRange(0, 100);
    progress_bar.SetValue(50);
    status_label.Create(skin_host, skin::Kind::kLabel, "status_label", 150, 200, 200, 30, "正在安装中，请稍后");
    status_label.SetAlignment(skin::Align::kCentre);
    progress_bar.PutOn(second_page);
    status_label.PutOn(second_page);
    // One picture is shared by the four buttons below.
    const Bytes small = EncodedPicture(90, 30, 0xFF30B030);
    page_button.Create(skin_host, skin::Kind::kImageButton, "page_button", 10, 320, 90, 30, "换页");
    // When start_page was visible, the pages swap and the bar is set to 130, above its range of 0
    // to 100; swapping back sets it to 50.
    page_button.on_click = [](skin::Element& e) {
        const bool first = start_page.IsVisible();
        start_page.SetVisible(!first);
        second_page.SetVisible(first);
        progress_bar.SetValue(first ? 130 : 50);  // beyond the range: kept at its top
        SkinClick(e);
    };
    menu_button.Create(skin_host, skin::Kind::kImageButton, "menu_button", 110, 320, 90, 30, "菜单");
    menu_button.on_click = [](skin::Element& e) {
        SkinClick(e);
        RECT rect;
        // GetWindowRect gives screen coordinates, so the menu opens at the button's lower left
        // corner.
        GetWindowRect(e.handle(), &rect);
        player_menu.PopUp(rect.left, rect.bottom);
        Log("skin menu closed");
    };
    mark_button.Create(skin_host, skin::Kind::kImageButton, "mark_button", 210, 320, 90, 30, "标记");
    mark_button.on_click = [](skin::Element& e) {
        // Index 9 names no item; the first two calls change items of topmost_menu.
        topmost_menu.SetChecked(1, false);
        topmost_menu.SetChecked(2, true);
        topmost_menu.SetChecked(9, true);  // no such item: nothing happens
        SkinClick(e);
    };
    disable_button.Create(skin_host, skin::Kind::kImageButton, "disable_button", 310, 320, 90, 30, "禁用");
    disable_button.on_click = [](skin::Element& e) {
        // Each click flips install_button between enabled and disabled.
        install_button.SetEnabled(!install_button.IsEnabled());
        SkinClick(e);
    };
    // Each of the four gets only a first picture; the other three slots are empty.
    for (skin::Element* button : {&page_button, &menu_button, &mark_button, &disable_button}) {
        button->SetPictures(small, {}, {}, {});
        button->SetHandCursor(true);
    }
    BuildSkinMenus();
}

}  // namespace

// Both libraries start before any form is made, and every handler is set before its form's Create,
// so the created handlers run with all the others in place.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    forms::StartApplication();
    skin::StartSkinKit();
    AttachWindowHandlers();
    AttachGalleryHandlers();
    gallery.Create({.caption = "控件画廊", .width = 700, .height = 470, .framed = false, .centered = false,
                    .left = 100, .top = 100, .background = RGB(240, 240, 240)},
                   kGalleryControls);
    gallery.Show();
    skin_window.on_created = OnSkinWindowCreated;
    skin_window.on_will_destroy = [] { Log("skin will_destroy"); };
    // skin_window has no control rows; everything in it comes from the kit elements built in
    // OnSkinWindowCreated.
    skin_window.Create({.caption = "皮肤画廊", .width = 500, .height = 400, .framed = false, .centered = false,
                        .left = 900, .top = 100});
    skin_window.Show();
    // The return value of the message loop is the program's exit code.
    return forms::RunMessageLoop();
}
