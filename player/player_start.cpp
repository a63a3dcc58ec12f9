/*
 * Starts the player. RunPlayer sets up the application and the globals, loads the window and runs
 * the message loop. StartPlayerWindow creates the engine inside the window and prepares it before
 * the window is shown. The saved settings are loaded before the window is sized and the menus are
 * built, because both read them. The command line must carry a title, an address and a cookie:
 * with them the media is opened, and without them the window is destroyed.
 */
#include "player_start.h"

#include <windows.h>

#include <fstream>
#include <iterator>

#include "application.h"
#include "engine_callbacks.h"
#include "file_helpers.h"
#include "gdiplus_module.h"
#include "play_settings_file.h"
#include "playback_controls.h"
#include "player_globals.h"
#include "player_argument.h"
#include "player_menus.h"
#include "player_window.h"
#include "process_helpers.h"
#include "regex_matcher.h"
#include "run_folder.h"
#include "text_items.h"
#include "window_helpers.h"
#include "window_shadow.h"

namespace {

constexpr COLORREF kShadowColour = 0xA8A8A8;
const char kFontFace[] = "腾祥嘉丽细圆简";
const char* const kFontControls[] = {"bq_title", "bq_now_time", "bq_full_time", "bq_progress_time", "bq_speed",
                                     "btn_speed", "btn_speed_1", "btn_speed_2", "btn_speed_1_5", "btn_speed_1_25",
                                     "btn_speed_1_75", "btn_speed_0_5", "btn_speed_0_25", "btn_speed_0_75"};

// Reads the whole file; a file that cannot be opened gives no bytes.
Bytes FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

int RunPlayer() {
    forms::StartApplication();
    InitPlayerGlobals();
    // Registered before the window loads, so the menus are emptied at exit.
    forms::SetExitRoutine(FreePlayerGlobals);
    StartGdiplusModule();
    LoadPlayerWindow();
    return forms::RunMessageLoop();
}

void StartPlayerWindow() {
    HWND window = player_window.handle();
    SetWindowShadow(window, kShadowColour);
    // The engine window starts at (0, 40), 900 by 410, and reports back through the five
    // callbacks.
    player_engine.Create(window, 0, 40, 900, 410, EngineMessageCallback, EngineStateCallback, EngineOpenedCallback,
                         EngineFourthCallback, EngineBufferingCallback, 0, 0, 0);
    // The one-second tick asks the engine: it runs from the moment the engine exists.
    player_window["时钟1"].SetInterval(1000);
    player_engine.SetCustomLogo(1, "player.dat");
    const std::string command_line = GetCommandLineText();
    LoadPlayerFont();
    SetTipStyle();
    LoadPlaySettings();
    player_window.SetWidth(play_settings.window_w);
    player_window.SetHeight(play_settings.window_h);
    layout_ready = 1;
    LayoutPlayerWindow();
    player_engine.SetConfig(engine_setting_codecs_folder, RunFolder() + "\\codecs\\");
    play_cache_folder = RunFolder() + "\\play_cache\\";
    EnsureDirectory(play_cache_folder);
    player_window["bar_volume"].SetPosition(play_settings.volume);
    ApplyVolume();
    control_bar_shown = 1;
    // This needs the loaded settings: it marks the topmost menu and saves play_settings again.
    SetTopmostMode(play_settings.front);
    BuildPlayerMenus();
    // The description appears only once, because ShowPlayDescription sets showed_desp and saves
    // it.
    if (!play_settings.showed_desp) ShowPlayDescription();
    ParsePlayerCommandLine(command_line);
    // A command line that did not match has already destroyed the window; this return keeps it
    // from being shown.
    if (!player_window.handle()) return;
    // Shown once it is complete, and painted whole at once: the start keeps this thread busy
    // for a while, and a window shown earlier stood that long with empty places.
    player_window.Show();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ActivateWindowAcrossThreads(window);
}

void LoadPlayerFont() {
    private_font = {RunFolder() + "\\font.dat", kFontFace};
    AddFontResourceExA(private_font.path.c_str(), FR_PRIVATE, nullptr);
    for (const char* control : kFontControls) player_window[control].SetFontFace(private_font.face);
}

void SetTipStyle() {
    std::vector<std::string> items = SplitText(player_engine.GetConfig(engine_setting_tip_style), ";");
    if (items.size() < 3) return;  // a style without those items stays as the engine has it
    // Only the second and third items are changed; the others stay as the engine gave them.
    items[1] = "14";
    items[2] = "65500";
    player_engine.SetConfig(engine_setting_tip_style, JoinTexts(items, ";"));
}

std::string JoinTexts(const std::vector<std::string>& items, const std::string& separator) {
    return JoinText(items, separator);
}

void ShowPlayDescription() {
    forms::Control& picture = player_window["pic_play_desp"];
    picture.SetPicture(FileBytes(RunFolder() + "\\play_desp.png"));
    // Covers the window below its top 40 pixels.
    picture.Move(0, 40, player_window.Width(), player_window.Height() - 40);
    picture.SetVisible(true);
    play_settings.showed_desp = true;
    SavePlaySettings();
}

bool MatchPlayerCommandLine(const std::string& command_line, PlayerCommand* command) {
    RegexMatcher matcher;
    matcher.Execute(kPlayerCommandLinePattern, command_line);
    // Fewer than three sub-matches counts as no match. Otherwise sub-matches 1 to 3 of the first
    // match become the title, address and cookie, and the matcher is destroyed in either case.
    const bool matched = matcher.SubMatchCount() >= 3;
    if (matched) *command = {matcher.SubMatchText(1, 1), matcher.SubMatchText(1, 2), matcher.SubMatchText(1, 3)};
    matcher.Destroy();
    return matched;
}

void ParsePlayerCommandLine(const std::string& command_line) {
    PlayerCommand command;
    if (MatchPlayerCommandLine(command_line, &command)) {
        // The main program writes each field escaped; an unescaped field reads as it is.
        media_title = UnescapePlayerField(command.title);
        media_url = UnescapePlayerField(command.url);
        media_cookie = UnescapePlayerField(command.cookie);
        OpenMedia(media_title, media_url, media_cookie);
    } else {
        player_window.Destroy();
    }
}

void OpenMedia(const std::string& title, const std::string& address, const std::string& cookie) {
    // The cookie is set before Open so that the engine has it for that address.
    player_engine.SetConfig(engine_setting_cookie, cookie);
    player_engine.Open(address);
    player_window["bq_title"].SetText(title);
    player_window["bq_speed"].SetText("正在打开");
    ShowVideoTip("正在打开视频");
    SetForegroundWindow(player_window.handle());
    if (player_window.IsMinimised()) {
        RestoreMinimisedWindow(player_window.handle());
        player_window.Redraw();
    }
    KeepDisplayOn();
}

// ES_CONTINUOUS keeps the display-required state in force for this thread until it is changed
// again.
void KeepDisplayOn() { SetThreadExecutionState(ES_DISPLAY_REQUIRED | ES_CONTINUOUS); }
