/*
 * Runs the player window's controls on the UI thread: the buttons, the progress and volume bars,
 * the speed panel, keys and mouse on the video, and the timers. AttachPlaybackHandlers ties the
 * window's events to these routines. The engine's events arrive through OnEngineMessage,
 * OnEngineStateChanged, OnMediaOpened and OnEngineBuffering. OnPlayerTick, driven by the window's
 * timer, moves the progress bar and time label, ages the video tip, and hides the control bar,
 * cursor and speed panel when idle. Progress is kept in whole seconds on bar_progress, and a
 * maximum of 0 there marks the bar as empty. Shared globals such as activity_time, tip_ticks and
 * hover_x carry state between these routines.
 */
#include "playback_controls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "config_file.h"
#include "play_settings_file.h"
#include "player_globals.h"
#include "player_menus.h"
#include "player_window.h"
#include "size_text.h"
#include "wait_pumping.h"
#include "window_helpers.h"

namespace {

struct SpeedButton {
    const char* name;
    const char* speed;
};
// Each button's name is paired with the text that is stored as play_settings.speed and shown on
// btn_speed; OpenSpeedPanel selects a button by comparing this text.
const SpeedButton kSpeedButtons[] = {
    {"btn_speed_0_25", "0.25"}, {"btn_speed_0_5", "0.5"}, {"btn_speed_0_75", "0.75"}, {"btn_speed_1", "1"},
    {"btn_speed_1_25", "1.25"}, {"btn_speed_1_5", "1.5"}, {"btn_speed_1_75", "1.75"}, {"btn_speed_2", "2"},
};

constexpr int kSeekStepSeconds = 10;
constexpr int kVolumeStep = 5;

forms::Control& C(const char* name) { return player_window[name]; }

POINT Mouse() {
    POINT at = {0, 0};
    GetCursorPos(&at);
    return at;
}

void ShowSeekTip() {
    forms::Control& bar = C("bar_progress");
    ShowVideoTip(FormatHms(player_engine.GetPosition() / 1000) + "  " + SeekPercentText(bar.Position(), bar.Maximum()) +
                 "%");
}

void SeekBy(int seconds) {
    forms::Control& bar = C("bar_progress");
    // The bar counts whole seconds: at 95, Right moves it to 105, and the engine is then sent
    // 105000 ms.
    bar.SetPosition(bar.Position() + seconds);
    SeekToProgressBar();
    ShowSeekTip();
}

void ChangeVolumeBy(int step) {
    forms::Control& bar = C("bar_volume");
    bar.SetPosition(bar.Position() + step);
    ApplyVolume();
    ShowVideoTip("音量" + std::to_string(bar.Position()) + "%");
}

void ToggleFullScreen() {
    // btn_full shows only while the window is not full screen, so its visibility tells which way
    // to switch.
    if (C("btn_full").IsVisible())
        ClickFullScreenButton();
    else
        ClickLeaveFullScreenButton();
}

void TogglePlayPause() {
    const int state = player_engine.GetState();
    // Any other state leaves the key without effect.
    if (state == engine_state_playing)
        PausePlayback();
    else if (state == engine_state_paused)
        ResumePlayback();
}

void HandleKey(WPARAM key) {
    switch (key) {
        case VK_SPACE:
            TogglePlayPause();
            break;
        case VK_ESCAPE:
            if (C("btn_cancle_full").IsVisible()) ClickLeaveFullScreenButton();
            break;
        case VK_RIGHT:
        case VK_LEFT:
            // A seek by key happens only while the engine's state is not 0.
            if (player_engine.GetState() != 0) SeekBy(key == VK_RIGHT ? kSeekStepSeconds : -kSeekStepSeconds);
            break;
        case VK_UP:
            ChangeVolumeBy(kVolumeStep);
            break;
        case VK_DOWN:
            ChangeVolumeBy(-kVolumeStep);
            break;
        case VK_RETURN:
            ToggleFullScreen();
            break;
    }
}

void HandleMouseMove() {
    const POINT mouse = Mouse();
    if (mouse.x == last_mouse_position.x || mouse.y == last_mouse_position.y) return;
    last_mouse_position = mouse;
    const int top = player_window.Top(), height = player_window.Height();
    // With a window top of 100, a height of 500 and bg_btns 60 high, the control bar appears once
    // the cursor goes below y 530, and hides once the cursor is over the window above y 380.
    if (mouse.y > top + height - C("bg_btns").Height() - 10 && control_bar_shown == 0) ShowControlBar();
    if (IsMouseOverWindow(player_window.handle()) && mouse.y < top + height / 2 + 30 && control_bar_shown == 1)
        HideControlBar();
    // Any movement counts as activity, which OnPlayerTick reads later to decide when to hide the
    // bar and the cursor.
    activity_time = NowSeconds();
    ShowMouseCursor();
}

// The bounds are strict, so a value on either edge counts as outside.
bool Inside(int value, int low, int high) { return low < value && value < high; }

}  // namespace

std::string PadTwoDigits(int number) {
    std::string text = std::to_string(number);
    // 5 gives "05"; 123 stays "123".
    return text.size() < 2 ? std::string(2 - text.size(), '0') + text : text;
}

std::string FormatHms(int seconds) {
    // 3725 seconds gives "01:02:05"; hours are not wrapped at 24.
    return PadTwoDigits(seconds / 3600) + ":" + PadTwoDigits(seconds % 3600 / 60) + ":" + PadTwoDigits(seconds % 60);
}

std::string SeekPercentText(int position, int maximum) {
    // A reset bar (after a stop or the end) has maximum 0: no share to show.
    const double share = maximum == 0 ? 0.0 : static_cast<double>(position) / maximum * 100;
    char text[32];
    // A position of 30 on a bar of 120 gives "25.00".
    std::snprintf(text, sizeof text, "%.2f", share);
    return text;
}

void ShowVideoTip(const std::string& text, int lifetime) {
    // The tick count restarts at zero. OnPlayerTick adds one per timer tick and clears the tip
    // when the count reaches the lifetime. A lifetime of 0 or less leaves the tip until it is
    // replaced or cleared.
    tip_lifetime = lifetime;
    player_engine.ShowTextTip(text, 20, 20);
    tip_ticks = 0;
}

void ClearVideoTip() {
    tip_lifetime = 0;
    tip_ticks = 0;
    player_engine.ShowTextTip("", 0, 0);
}

std::string FormatDownloadSpeed() {
    const int kilobytes = std::atoi(player_engine.GetConfig(engine_setting_download_speed).c_str());
    // The engine reports kilobytes per second as text, and atoi reads an unreadable value as 0.
    // The int64_t product keeps large rates from overflowing int: "512" gives SizeText of 524288.
    return SizeText(static_cast<int64_t>(kilobytes) * 1024) + "/S";
}

void SetTimeLabels(std::optional<std::string> full_time, std::optional<std::string> current_time) {
    // An empty optional leaves that label as it is.
    if (full_time) C("bq_full_time").SetText(*full_time);
    if (current_time) C("bq_now_time").SetText(*current_time);
}

void ResumePlayback() {
    // The buttons change only when the engine accepts the call. Focus returns to the video window
    // either way, so keys keep reaching OnEngineMessage.
    if (player_engine.Play()) {
        C("btn_play").SetVisible(false);
        C("btn_pause").SetVisible(true);
    }
    FocusVideoWindow(player_engine.GetWindow());
}

void PausePlayback() {
    if (player_engine.Pause()) {
        C("btn_play").SetVisible(true);
        C("btn_pause").SetVisible(false);
    }
    FocusVideoWindow(player_engine.GetWindow());
}

void StopPlayback() {
    if (player_engine.Close()) {
        C("btn_play").SetVisible(true);
        C("btn_pause").SetVisible(false);
        // A range of 0 to 0 marks the bar as empty. SeekPercentText shows 0 for such a bar, and
        // OnPlayerTick sets the range again once playing.
        C("bar_progress").SetRange(0, 0);
        C("bar_progress").SetPosition(0);
        SetTimeLabels("00:00:00", "00:00:00");
    }
    FocusVideoWindow(player_engine.GetWindow());
}

void SeekToProgressBar() {
    const int position = C("bar_progress").Position();
    // The engine's position is in milliseconds; an event for the second that is already playing
    // causes no new seek.
    if (player_engine.GetPosition() / 1000 == position) return;
    player_engine.SetPosition(position * 1000);
    // The label follows at once: while paused, no tick would move it.
    SetTimeLabels(std::nullopt, FormatHms(position));
}

void ApplyVolume() {
    const int volume = C("bar_volume").Position();
    player_engine.SetVolume(volume);
    play_settings.volume = volume;
    // The volume is written at once here, which is why SavePlaySettings leaves it out.
    WriteConfigValue("play", "volume", ConfigText(volume).c_str());
}

void MuteVolume() {
    C("bar_volume").SetPosition(0);
    ApplyVolume();
}

void SetPlaySpeed(const std::string& speed) {
    play_settings.speed = speed;
    const float value = std::strtof(speed.c_str(), nullptr);
    // The engine takes the speed as a percentage in text: "1.25" gives "125", and "0.75" gives
    // "75".
    player_engine.SetConfig(engine_setting_play_speed, std::to_string(std::lround(value * 100)));
    ShowVideoTip("正在以" + speed + "倍速播放");
    C("btn_speed").SetText(speed + "x");
    SavePlaySettings();
    if (C("bg_speed").IsVisible()) C("bg_speed").SetVisible(false);
}

void OpenSpeedPanel() {
    C("bg_speed").SetVisible(true);
    for (const SpeedButton& button : kSpeedButtons) C(button.name).SetSelected(false);
    // A stored speed that is not among the buttons leaves none selected.
    for (const SpeedButton& button : kSpeedButtons)
        if (play_settings.speed == button.speed) C(button.name).SetSelected(true);
}

void ReapplyVideoRatioLater() {
    // The wait runs off the UI thread. The result is posted back, and it is dropped if the window
    // has closed by then.
    forms::StartThread([] {
        WaitPumping(1000);
        forms::PostToUiThread([] {
            if (player_window.handle()) ApplyVideoRatio(play_settings.video_ratio);
        });
    });
}

void OnEngineMessage(UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_MOUSEMOVE:
            HandleMouseMove();
            break;
        case WM_KEYDOWN:
            HandleKey(wparam);
            break;
        case WM_LBUTTONDBLCLK:
            // A double click stops the pending single-click timer, so it switches full screen
            // without also toggling play.
            if (C("timer_click").Interval() > 0) C("timer_click").SetInterval(0);
            ToggleFullScreen();
            break;
        case WM_LBUTTONDOWN:
            // A single click acts only after 500 ms, through OnClickTimer, unless a double click
            // cancels it first.
            C("timer_click").SetInterval(500);
            break;
        case WM_RBUTTONDOWN: {
            const POINT mouse = Mouse();
            // The menu opens 10 pixels up and to the left of the cursor.
            player_menu.PopUp(mouse.x - 10, mouse.y - 10);
            break;
        }
    }
}

void OnClickTimer() {
    TogglePlayPause();
    // The timer is stopped after one tick, so one click toggles only once.
    C("timer_click").SetInterval(0);
}

void OnEngineStateChanged(int, int new_state) {
    if (new_state == engine_state_playing) {
        C("btn_play").SetVisible(false);
        C("btn_pause").SetVisible(true);
    } else if (new_state == engine_state_paused) {
        C("btn_play").SetVisible(true);
        C("btn_pause").SetVisible(false);
        ShowMouseCursor();
    } else if (new_state == engine_state_reset) {
        ShowMouseCursor();
        // On a reset the player pauses and empties the time labels and the bar, as StopPlayback
        // does.
        PausePlayback();
        SetTimeLabels("00:00:00", "00:00:00");
        C("bar_progress").SetRange(0, 0);
        C("bar_progress").SetPosition(0);
    }
    FollowPlayStateWithTopmost(new_state);
}

void FollowPlayStateWithTopmost(int state) {
    // With front set to 1, the window stays on top only while playing; with any other value, its
    // topmost state is not touched.
    if (play_settings.front == 1) SetTopmost(player_window.handle(), state == engine_state_playing);
}

void OnMediaOpened() {
    rotation_angle = 0;
    // The duration comes in milliseconds and the bar's maximum becomes whole seconds: 5400500 ms
    // gives 5400.
    total_seconds = player_engine.GetDuration() / 1000;
    C("bar_progress").SetRange(0, total_seconds);
    SetTimeLabels(FormatHms(total_seconds), std::nullopt);
    player_engine.SetConfig(engine_setting_after_open, "1");
    // A stored speed other than "1" is applied again, which also saves the settings and shows the
    // speed tip.
    if (play_settings.speed != "1") SetPlaySpeed(play_settings.speed);
    if (play_settings.normalize) EnablePictureEnhancement();
    if (play_settings.hard_decode) EnableHardwareDecoding();
    BuildAudioTrackMenu();
    native_aspect = player_engine.GetConfig(engine_setting_native_aspect);
    // The ratio is applied about a second later, after native_aspect has been read.
    ReapplyVideoRatioLater();
}

void OnEngineBuffering(int percent) {
    buffer_percent = percent;
    // A buffering tip lasts three ticks unless the next report replaces it; at 100 percent it goes
    // at once.
    ShowVideoTip("正在缓冲" + std::to_string(percent) + "%," + FormatDownloadSpeed(), 3);
    if (percent == 100) ClearVideoTip();
}

void OnPlayerTick() {
    const POINT mouse = Mouse();
    const int now = NowSeconds();
    const int state = player_engine.GetState();
    const int left = player_window.Left(), top = player_window.Top();
    const int width = player_window.Width(), height = player_window.Height();
    if (tip_lifetime > 0) ++tip_ticks;
    // A cursor over the control bar's band counts as activity, so the bar stays while the cursor
    // points at it.
    if (window_active == 1 && control_bar_shown == 1 && Inside(mouse.x, left, left + width) &&
        Inside(mouse.y, top + C("bg_btns").Top(), top + height))
        activity_time = now;
    // After one second or more without activity while playing, the bar hides. In full screen,
    // where btn_cancle_full is shown, the cursor also hides when it is over the window.
    if (state == engine_state_playing && now - activity_time >= 1) {
        if (control_bar_shown == 1) HideControlBar();
        if (C("btn_cancle_full").IsVisible() && window_active == 1 && Inside(mouse.x, left, left + width) &&
            Inside(mouse.y, top, top + height)) {
            activity_time = now;
            HideMouseCursor();
        }
    }
    if (tip_lifetime > 0 && tip_ticks >= tip_lifetime) ClearVideoTip();
    if (state == engine_state_playing) {
        position_seconds = player_engine.GetPosition() / 1000;
        forms::Control& bar = C("bar_progress");
        // A bar emptied by a stop or a reset gets its range back from the engine's duration.
        if (bar.Maximum() == 0) bar.SetRange(0, player_engine.GetDuration() / 1000);
        bar.SetPosition(position_seconds);
        SetTimeLabels(std::nullopt, FormatHms(position_seconds));
        C("bq_speed").SetText(FormatDownloadSpeed());
    }
    // The hover time stays only while hover_x keeps changing between ticks; a tick with no new
    // hover position hides it.
    if (hover_x != last_hover_x)
        last_hover_x = hover_x;
    else
        C("bq_progress_time").SetVisible(false);
    forms::Control& panel = C("bg_speed");
    if (panel.IsVisible()) {
        const int panel_left = left + panel.Left(), panel_top = top + panel.Top();
        // The panel's area extends downward by btn_speed's height, so a cursor that far below the
        // panel keeps it open.
        if (mouse.x < panel_left || mouse.x > panel_left + panel.Width() || mouse.y < panel_top ||
            mouse.y > panel_top + panel.Height() + C("btn_speed").Height())
            panel.SetVisible(false);
    }
}

void ShowHoverTime(int x) {
    activity_time = NowSeconds();
    // While the label is hidden, the timer delays showing it by 800 ms; RevealHoverTime then shows
    // it if the cursor is still on the bar.
    if (!C("bq_progress_time").IsVisible()) C("timer_show_progress_time").SetInterval(800);
    // Moves of under 3 pixels leave the label where it is.
    if (x - hover_x > 2 || hover_x - x > 2) {
        hover_x = x;
        C("bq_progress_time").SetLeft(x - 40);
        // With a bar 800 wide, x at 200 and 3600 seconds in total, the label reads 900 seconds,
        // "00:15:00"; it sits 40 pixels to the left of the cursor.
        const double share = static_cast<double>(x) / C("bar_progress").Width();
        C("bq_progress_time").SetText(FormatHms(static_cast<int>(std::floor(share * total_seconds))));
    }
}

void RevealHoverTime() {
    const int y = Mouse().y;
    const int bar_top = player_window.Top() + C("bg_btns").Top();
    // The label shows only for a cursor within the bar's height below the control bar's top;
    // otherwise the timer keeps running and tests again on its next tick.
    if (y >= bar_top && y <= bar_top + C("bar_progress").Height()) {
        if (!C("bq_progress_time").IsVisible()) C("bq_progress_time").SetVisible(true);
        C("timer_show_progress_time").SetInterval(0);
    }
}

void AttachPlaybackHandlers() {
    using forms::Event;
    auto on_click = [](const char* control, void (*routine)()) {
        player_window.On(control, Event::kClicked, [routine](const forms::ControlEvent&) { routine(); });
    };
    on_click("btn_play", ResumePlayback);
    on_click("btn_pause", PausePlayback);
    on_click("btn_stop", StopPlayback);
    on_click("btn_volume", MuteVolume);
    on_click("btn_speed", OpenSpeedPanel);
    player_window.On("bar_volume", Event::kPositionChanged, [](const forms::ControlEvent&) { ApplyVolume(); });
    player_window.On("bar_progress", Event::kPositionChanged, [](const forms::ControlEvent&) { SeekToProgressBar(); });
    player_window.On("bar_progress", Event::kMouseMoved, [](const forms::ControlEvent& event) { ShowHoverTime(event.x); });
    // The bars hand the keyboard back to the video at once, so that Space and the arrows
    // keep their meaning after a click on either.
    for (const char* bar : {"bar_progress", "bar_volume"})
        player_window.On(bar, Event::kGotFocus,
                         [](const forms::ControlEvent&) { FocusVideoWindow(player_engine.GetWindow()); });
    for (const SpeedButton& button : kSpeedButtons) {
        // The speed is copied into a std::string, so each handler keeps its own speed after the
        // loop ends.
        const std::string speed = button.speed;
        player_window.On(button.name, Event::kClicked, [speed](const forms::ControlEvent&) { SetPlaySpeed(speed); });
    }
    // The window's tick timer drives OnPlayerTick.
    player_window.On("时钟1", Event::kTick, [](const forms::ControlEvent&) { OnPlayerTick(); });
    player_window.On("timer_click", Event::kTick, [](const forms::ControlEvent&) { OnClickTimer(); });
    player_window.On("timer_show_progress_time", Event::kTick, [](const forms::ControlEvent&) { RevealHoverTime(); });
}
