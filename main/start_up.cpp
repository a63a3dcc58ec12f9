/*
 * Holds the main window's start-up and shutdown. StartMainWindow first hands a second start's
 * command line to the running instance and ends. Otherwise it checks the helper programs, scales
 * the window, loads the settings and locks, and sets the version, user agent and base address. It
 * then starts the browser engine, the mailbox poller, the other windows, the clipboard watcher and
 * the tray icon, and creates the browser last. ShutDownProgram hides and removes the visible
 * parts, closes the browser and ends the process inside its handler.
 */
#include "start_up.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "aes_cipher.h"
#include "application.h"
#include "association_prompt.h"
#include "batch_download_dialog.h"
#include "browser_events.h"
#include "clipboard_link_dialog.h"
#include "clipboard_watcher.h"
#include "config_file.h"
#include "download_engine.h"
#include "download_manager.h"
#include "download_window.h"
#include "file_helpers.h"
#include "float_window.h"
#include "instance_mailbox.h"
#include "launch_picture.h"
#include "main_window.h"
#include "message_box.h"
#include "new_download_dialog.h"
#include "page_bridge.h"
#include "process_helpers.h"
#include "program_globals.h"
#include "run_folder.h"
#include "settings_record.h"
#include "toast_window.h"
#include "tray_menu_window.h"
#include "update_window.h"
#include "window_shadow.h"

namespace {

constexpr const char* kInstanceMutex = "Local\\velmora_main_instance";

// Two starts at the same moment both count two processes; the named mutex, taken before
// counting, lets exactly one of them go on as the first instance.
bool IsSecondInstance() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);  // held until the process ends
    // Both conditions must hold: a lone start creates the mutex itself, so taken_before is false
    // and it goes on; a failed create also counts as not taken.
    const bool taken_before = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    return CountProcessesByName(kProgramFileName) > 1 && taken_before;
}

void HandOffAndExit(const std::string& command_line) {
    // The first instance empties the mailbox at start and polls it on a thread started there.
    WriteMailbox(MailboxText(command_line));
    forms::EndProgram(0);
}

// None of them modal; the dialogs and the toast are owned by the main window.
void LoadOtherWindows() {
    LoadTrayMenuWindow();
    LoadFloatBackWindow();
    LoadDownloadWindow();
    // The main window exists by now, so its handle can own the dialogs and the toast.
    HWND owner = main_window.handle();
    LoadUpdateWindow(owner);
    LoadNewDownloadDialog(owner);
    LoadBatchDownloadDialog(owner);
    LoadClipboardLinkDialog(owner);
    LoadToastWindow(owner);
}

void EndWithMessage(const std::string& text) {
    forms::ShowMessage(text);
    forms::EndProgram(0);
}

// Cache and user data sit under the run folder, and the user agent doubles as the product version
// given to the engine.
void StartBrowserEngine() {
    const ProxySettings settings = ProxyBase::CreateSetting();
    settings.SetCachePath(RunFolder() + "\\Cache");
    settings.SetUserDataPath(RunFolder() + "\\UserData");
    settings.SetLocale("zh-CN");
    settings.SetAcceptLanguageList("zh-CN");
    settings.SetUserAgent(user_agent);
    settings.SetProductVersion(user_agent);
    ProxyBase::Initialize(settings, &web_client);
}

void CreateMainBrowser() {
    forms::Control& web1 = main_window["web1"];
    // The browser takes the window's full width and web1's height, both as ScaleMainWindowForDpi
    // left them, since StartMainWindow creates the browser last.
    const ProxyWindowInfo info = ProxyBase::CreateAsChildWindow(web1.handle(), 0, 0, main_window.Width(), web1.Height());
    web_client.CreateBrowser(info, base_url);
}

}  // namespace

int ReadScreenDpi() {
    HDC screen = GetDC(nullptr);
    // This is the smaller of the horizontal and vertical logical DPI, which is 96 on an unscaled
    // screen.
    screen_dpi = std::min(GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return 0;
}

bool InitOpenSsl() { return LoadOpenSslCiphers(); }

void CheckHelperPrograms() {
    if (!FileExists(RunFolder() + "/magassoc.exe")) EndWithMessage("magassoc.exe丢失，请重装进行修复！");
    if (!FileExists(RunFolder() + "/player.exe")) EndWithMessage("player.exe丢失，请重装进行修复！");
}

void ScaleMainWindowForDpi() {
    // The DPI is used as a percentage: 96 is taken as 100 so the window keeps its size, while 120
    // gives a factor of 1.2 and a 900-wide window becomes 1080. screen_dpi keeps the changed
    // value.
    if (screen_dpi == 96) screen_dpi = 100;
    const float factor = static_cast<float>(screen_dpi) / 100;
    main_window.SetWidth(static_cast<int>(main_window.Width() * factor));
    main_window.SetHeight(static_cast<int>(main_window.Height() * factor));
    const int width = main_window.Width();
    const int height = main_window.Height();

    forms::Control& title_bar = main_window["zs"];
    forms::Control& close = main_window["关闭1"];
    forms::Control& minimise = main_window["最小化1"];
    forms::Control& show_download = main_window["btn_show_download"];
    forms::Control& show_config = main_window["btn_show_config"];
    title_bar.SetWidth(width);
    // The title buttons are laid from the right edge leftwards, each against the one before, so
    // only their widths and the window's width place them.
    close.SetLeft(width - close.Width());
    minimise.SetLeft(close.Left() - minimise.Width());
    show_download.SetLeft(minimise.Left() - show_download.Width());
    show_config.SetLeft(show_download.Left() - show_config.Width());

    forms::Control& title = main_window["bq_title"];
    forms::Control& home = main_window["btn_home"];
    // Only the title label grows with the factor; home and refresh follow it, 5 pixels apart.
    title.SetWidth(static_cast<int>(title.Width() * factor));
    home.SetLeft(title.Left() + title.Width() + 5);
    main_window["btn_refresh"].SetLeft(home.Left() + home.Width() + 5);

    forms::Control& launch = main_window["pic_launch"];
    forms::Control& web1 = main_window["web1"];
    launch.SetWidth(width);
    // The launch picture and web1 fill the window below the title bar.
    launch.SetHeight(height - title_bar.Height());
    web1.SetLeft(0);
    web1.SetWidth(width);
    web1.SetHeight(height - title_bar.Height());
    launch.SetTop(title_bar.Height());
}

void LoadPrivateFont() {
    private_font.path = RunFolder() + "\\font.dat";
    private_font.face = "腾祥嘉丽细圆简";
    // FR_PRIVATE keeps the font to this process; ShutDownProgram removes it with the same path and
    // flag.
    AddFontResourceExA(private_font.path.c_str(), FR_PRIVATE, nullptr);
    main_window["bq_title"].SetFontFace(private_font.face);
}

std::string ReadBaseUrl() {
    const char* value = std::getenv(kBaseUrlVariable);
    // An unset or empty variable falls back to kBaseUrl.
    return value && *value ? value : kBaseUrl;
}

void StartMainWindow() {
    const std::string command_line = GetCommandLineText();
    if (IsSecondInstance()) HandOffAndExit(command_line);
    InitOpenSsl();
    CheckHelperPrograms();
    // Emptied before the mailbox poller starts below.
    WriteMailbox("");
    ScaleMainWindowForDpi();
    SetWindowShadow(main_window.handle(), 0xA8A8A8, 5);
    db_lock.Create();
    LoadSettings();
    XL_Init();
    ajax_lock.Create();
    app_version = "3.0";
    user_agent = "velmora_win_" + app_version;
    base_url = ReadBaseUrl();
    StartBrowserEngine();
    forms::StartThread(PollInstanceMailbox);
    LoadPrivateFont();
    LoadOtherWindows();
    InstallClipboardWatcher(clipboard_link_dialog.handle(), OnClipboardChanged);
    main_window.AddTrayIcon(forms::ProgramIcon(GetSystemMetrics(SM_CXSMICON)), "Velmora下载器");
    forms::StartThread(ShowLaunchPicture);
    // The page does not exist yet: the text waits for it.
    if (command_line.find("magnet") != std::string::npos) OpenMagnetInPage(command_line);
    ShowMainWindow();
    forms::StartThread(PromptMagnetAssociation);
    // Created last, once the engine is started and the window scaled.
    CreateMainBrowser();
}

void ShutDownProgram() {
    main_window.Hide();
    main_window.RemoveTrayIcon();
    download_window.Hide();
    RemoveFontResourceExA(private_font.path.c_str(), FR_PRIVATE, nullptr);
    main_browser.CloseBrowser(false);
    download_window.Destroy();
    DestroyFloatBackWindow();
    // The process ends inside this handler, before the window's children would go: the
    // browser's host goes now, and with it the browser engine.
    main_window["web1"].Destroy();
    forms::EndProgram(0);
}
