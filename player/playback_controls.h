// Everything that happens while a media plays: the control bar's buttons and track bars,
// the speed panel, the keys and mouse actions on the video window, the engine's events,
// the one-second tick, the hover time over the progress bar and the text tips.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Hours, minutes and seconds, each at least two digits, joined by ":" ("00:00:00").
std::string FormatHms(int seconds);
std::string PadTwoDigits(int number);
// The seek tip's percentage: position / maximum x 100 with two decimals; "0.00" for maximum 0.
std::string SeekPercentText(int position, int maximum);

void ShowVideoTip(const std::string& text, int lifetime = 3);
void ClearVideoTip();
std::string FormatDownloadSpeed();
void SetTimeLabels(std::optional<std::string> full_time, std::optional<std::string> current_time);
void ResumePlayback();
void PausePlayback();
void StopPlayback();
void SeekToProgressBar();
void ApplyVolume();
void MuteVolume();
void SetPlaySpeed(const std::string& speed);
void OpenSpeedPanel();
// Starts the one-shot thread that re-applies the picture ratio a second after an open.
void ReapplyVideoRatioLater();

// The engine's events, run on the UI thread in the order the engine raised them.
void OnEngineMessage(UINT message, WPARAM wparam, LPARAM lparam);
void OnEngineStateChanged(int previous_state, int new_state);
// The "topmost while playing" mode: the window is topmost exactly while the media plays.
void FollowPlayStateWithTopmost(int state);
void OnMediaOpened();
void OnEngineBuffering(int percent);
void OnPlayerTick();
void OnClickTimer();
void ShowHoverTime(int x);
void RevealHoverTime();

// The events of the control bar, the speed panel and the timers.
void AttachPlaybackHandlers();
