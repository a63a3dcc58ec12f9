// The player's copy of section "play" of the settings file.
#pragma once

void LoadPlaySettings();
// front, normalize, hard_decode, speed and showed_desp.
void SavePlaySettings();
// The window's size into the record and the file.
void SaveWindowSize();
