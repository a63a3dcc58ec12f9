/*
 * Builds the topmost, picture, player and audio track popup menus and carries out what they
 * choose. Items are addressed by their 1-based position, so the order of the AddItem calls decides
 * what each SetChecked number marks. Topmost items 1 to 3 are modes 1, 2 and 0, picture items 4 to
 * 8 are the ratios, and player items 2 and 3 are enhancement and hardware decoding. Choices reach
 * the engine through its numbered settings. Topmost mode, enhancement, decoding and ratio are also
 * kept in play_settings and written to the configuration.
 */
#include "player_menus.h"

#include "config_file.h"
#include "file_dialog.h"
#include "message_box.h"
#include "play_settings_file.h"
#include "playback_controls.h"
#include "player_globals.h"
#include "player_window.h"
#include "text_items.h"

namespace {

using Kind = skin::PopupMenu::ItemKind;

constexpr COLORREF kHighlight = 0xE17100;  // #0071E1
// The audio track menu lists at most this many tracks, and any further ones are left out.
constexpr int kMaxAudioTracks = 4;

struct Ratio {
    const char* text;
    const char* value;
};
// Items 4 to 8 of picture_menu, in the order of MarkRatioItem's numbers.
const Ratio kRatios[] = {{"原始比例", "native"}, {"铺满窗口", "full"}, {"4:3", "4;3"}, {"16:9", "16;9"},
                         {"21:9", "21;9"}};

// Gives the ratio's 1-based place in kRatios, which MarkRatioItem turns into a picture menu item;
// a ratio not in the list gives 0.
int RatioNumber(const std::string& ratio) {
    for (int n = 1; n <= 5; ++n)
        if (ratio == kRatios[n - 1].value) return n;
    return 0;
}

// Turns the engine's failure code into the reason shown in the tip; any code not listed gives an
// empty reason.
std::string HardwareFailure(const std::string& result) {
    if (result == "2") return "未知错误";
    if (result == "3") return "设备不支持";
    if (result == "4") return "格式不支持";
    if (result == "5") return "操作系统不支持";
    if (result == "6") return "解码器不支持";
    return "";
}

void ChooseTopmost(int mode) {
    // All three marks are cleared first, because SetTopmostMode checks only the chosen item.
    ClearTopmostMarks();
    SetTopmostMode(mode);
}

}  // namespace

void BuildPlayerMenus() {
    const uint32_t highlight = skin::ArgbColour(kHighlight);
    topmost_menu.AddItem("播放时最前", Kind::kNormal, false, [] { ChooseTopmost(1); });
    topmost_menu.AddItem("总在最前", Kind::kNormal, false, [] { ChooseTopmost(2); });
    topmost_menu.AddItem("取消最前", Kind::kNormal, false, [] { ChooseTopmost(0); });
    topmost_menu.SetHighlightColour(highlight);
    if (play_settings.front == 1) topmost_menu.SetChecked(1, true);
    if (play_settings.front == 2) topmost_menu.SetChecked(2, true);
    if (play_settings.front == 0) topmost_menu.SetChecked(3, true);

    picture_menu.SetHighlightColour(highlight);
    picture_menu.AddItem("顺时针旋转", Kind::kNormal, false, RotateClockwise);
    picture_menu.AddItem("逆时针旋转", Kind::kNormal, false, RotateCounterClockwise);
    picture_menu.AddItem("", Kind::kSeparator);
    for (const Ratio& ratio : kRatios) {
        const std::string value = ratio.value;
        picture_menu.AddItem(ratio.text, Kind::kNormal, false, [value] { ChooseVideoRatio(value); });
    }

    player_menu.AddItem("窗口最前", Kind::kSubmenu, false, {}, &topmost_menu);
    player_menu.AddItem("画质增强", Kind::kNormal, false, TogglePictureEnhancement);
    player_menu.AddItem("硬件解码", Kind::kNormal, false, ToggleHardwareDecoding);
    player_menu.AddItem("音轨选择", Kind::kSubmenu, false, {}, &audio_track_menu);
    player_menu.AddItem("画面", Kind::kSubmenu, false, {}, &picture_menu);
    player_menu.AddItem("载入本地字幕", Kind::kNormal, false, LoadSubtitleFile);
    player_menu.SetHighlightColour(highlight);
    audio_track_menu.SetHighlightColour(highlight);

    if (play_settings.normalize) player_menu.SetChecked(2, true);
    if (play_settings.hard_decode) player_menu.SetChecked(3, true);
    const std::string ratio = play_settings.video_ratio;
    // A saved ratio that is not in the list falls back to "full". Choosing the ratio here also
    // writes it back to the configuration and sends it to the engine.
    ChooseVideoRatio(RatioNumber(ratio) != 0 && ratio != "full" ? ratio : "full");
}

void SetTopmostMode(int mode) {
    HWND window = player_window.handle();
    if (mode == 0) {
        topmost_menu.SetChecked(3, true);
        SetTopmost(window, false);
    } else if (mode == 2) {
        SetTopmost(window, true);
        topmost_menu.SetChecked(2, true);
    } else if (mode == 1) {
        topmost_menu.SetChecked(1, true);
        // In mode 1 the window is made topmost now only if the media is already playing; otherwise
        // it is left as it is here.
        if (player_engine.GetState() == engine_state_playing) SetTopmost(window, true);
    }
    play_settings.front = mode;
    SavePlaySettings();
}

void ClearTopmostMarks() {
    for (int item = 1; item <= 3; ++item) topmost_menu.SetChecked(item, false);
}

void ClearRatioMarks() {
    for (int item = 4; item <= 8; ++item) picture_menu.SetChecked(item, false);
}

void ClearAudioTrackMarks() {
    for (int item = 1; item <= audio_track_menu.ItemCount(); ++item) audio_track_menu.SetChecked(item, false);
}

void MarkRatioItem(int n) { picture_menu.SetChecked(n + 3, true); }

void ChooseVideoRatio(const std::string& ratio) {
    ClearRatioMarks();
    MarkRatioItem(RatioNumber(ratio));
    ApplyVideoRatio(ratio);
}

void ApplyVideoRatio(const std::string& ratio) {
    play_settings.video_ratio = ratio;
    WriteConfigValue("play", "video_ratio", ratio.c_str());
    std::string value = ratio;
    if (ratio == "full") {
        int height = player_window.Height();
        // "full" sends the space the video can use. Outside full screen the control bar's height
        // is taken off, so a 900 by 450 window with a 40-high bar gives "900;410".
        if (!IsFullScreenMode()) height -= player_window["bg_bar"].Height();
        value = std::to_string(player_window.Width()) + ";" + std::to_string(height);
    } else if (ratio == "native") {
        // "native" sends the aspect held in native_aspect; other ratios, such as "4;3", go to the
        // engine as they are.
        value = native_aspect;
    }
    player_engine.SetConfig(engine_setting_aspect, value);
}

void RotateVideo(Rotation direction) {
    rotation_angle += direction == Rotation::kClockwise ? 90 : -90;
    // Keeps the angle between 0 and 270: 270 turned clockwise gives 360 and becomes 0, and 0
    // turned back gives -90 and becomes 270.
    if (rotation_angle >= 360) rotation_angle %= 360;
    if (rotation_angle < 0) rotation_angle += 360;
    player_engine.SetConfig(engine_setting_rotation, std::to_string(rotation_angle));
}

void RotateClockwise() { RotateVideo(Rotation::kClockwise); }
void RotateCounterClockwise() { RotateVideo(Rotation::kCounterClockwise); }

void DisablePictureEnhancement() {
    play_settings.normalize = false;
    player_engine.SetConfig(engine_setting_enhance, "0");
    ShowVideoTip("画质增强关闭");
}

void EnablePictureEnhancement() {
    // When the engine reports no enhancement, normalize stays false, so the toggle leaves the menu
    // item unchecked.
    if (player_engine.GetConfig(engine_setting_enhance_available) == "1") {
        player_engine.SetConfig(engine_setting_enhance, "1");
        ShowVideoTip("画质增强开启");
        play_settings.normalize = true;
    } else {
        ShowVideoTip("画质增强在您的机器不可用");
    }
    SavePlaySettings();
}

void TogglePictureEnhancement() {
    if (play_settings.normalize)
        DisablePictureEnhancement();
    else
        EnablePictureEnhancement();
    player_menu.SetChecked(2, play_settings.normalize);
    SavePlaySettings();
}

void DisableHardwareDecoding() {
    player_engine.SetConfig(engine_setting_hw_decode, "0");
    play_settings.hard_decode = false;
    ShowVideoTip("硬件解码已关闭");
}

void EnableHardwareDecoding() {
    player_engine.SetConfig(engine_setting_hw_decode, "1");
    // Only a result of "1" counts as success; any other result leaves hard_decode false and takes
    // its reason from HardwareFailure.
    const std::string result = player_engine.GetConfig(engine_setting_hw_decode_result);
    if (result == "1") {
        play_settings.hard_decode = true;
        ShowVideoTip("硬件加速已开启,类型:" + player_engine.GetConfig(engine_setting_hw_decode_type));
    } else {
        ShowVideoTip("硬件加速开启失败:" + HardwareFailure(result));
    }
}

void ToggleHardwareDecoding() {
    if (play_settings.hard_decode)
        DisableHardwareDecoding();
    else
        EnableHardwareDecoding();
    player_menu.SetChecked(3, play_settings.hard_decode);
    SavePlaySettings();
}

void BuildAudioTrackMenu() {
    const std::string tracks = player_engine.GetConfig(engine_setting_audio_tracks);
    // An empty list names no track (splitting it would give one blank name).
    const std::vector<std::string> names = tracks.empty() ? std::vector<std::string>{} : SplitText(tracks, ";");
    audio_track_menu.RemoveAllItems();
    // Item k selects engine track k - 1, and the first item starts checked: "a;b;c;d;e" gives four
    // items and leaves out the fifth name.
    for (int k = 1; k <= kMaxAudioTracks && k <= static_cast<int>(names.size()); ++k)
        audio_track_menu.AddItem(names[k - 1], Kind::kNormal, k == 1, [k] { SelectAudioTrack(k - 1); });
}

void SelectAudioTrack(int index) {
    ClearAudioTrackMarks();
    // Engine tracks count from 0 and menu items count from 1.
    player_engine.SetConfig(engine_setting_audio_track, std::to_string(index));
    audio_track_menu.SetChecked(index + 1, true);
}

void LoadSubtitleFile() {
    if (player_engine.GetConfig(engine_setting_subtitle_available) != "1") {
        forms::ShowMessage("字幕功能在您的电脑不可用");
        return;
    }
    const std::string path = forms::ChooseOpenFile(
        player_window.handle(), "请选择字幕文件", "字幕文件(*.srt;*.ssa;*.ass;*.idx)|*.srt;*.ssa;*.ass;*.idx");
    FollowPlayStateWithTopmost(player_engine.GetState());  // the play may have ended under the chooser
    // An empty path leaves every subtitle setting untouched. Otherwise the file gets a fixed
    // layout and font and is switched on.
    if (path.empty()) return;
    player_engine.SetConfig(engine_setting_subtitle_file, path);
    player_engine.SetConfig(engine_setting_subtitle_layout, "1;50;92");
    player_engine.SetConfig(engine_setting_subtitle_font, "微软雅黑;16;16777215;1");
    player_engine.SetConfig(engine_setting_subtitle_on, "1");
}
