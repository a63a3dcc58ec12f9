// The player's popup menus (built once at start; the audio tracks at each open) and the
// video options they set: topmost mode, picture enhancement, hardware decoding, audio
// track, rotation, picture ratio and a subtitle file.
#pragma once
#include <string>

void BuildPlayerMenus();
void SetTopmostMode(int mode);
void ClearTopmostMarks();
void ClearRatioMarks();
void ClearAudioTrackMarks();
void MarkRatioItem(int n);
void ChooseVideoRatio(const std::string& ratio);
void ApplyVideoRatio(const std::string& ratio);
enum class Rotation { kClockwise, kCounterClockwise };
void RotateVideo(Rotation direction);
void RotateClockwise();
void RotateCounterClockwise();
void TogglePictureEnhancement();
void EnablePictureEnhancement();
void DisablePictureEnhancement();
void ToggleHardwareDecoding();
void EnableHardwareDecoding();
void DisableHardwareDecoding();
void BuildAudioTrackMenu();
void SelectAudioTrack(int index);
void LoadSubtitleFile();
