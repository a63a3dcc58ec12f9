// Entry of the video player.
#include <windows.h>

#include "player_start.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunPlayer(); }
