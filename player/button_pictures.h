// The pictures of the player's buttons (drawn by scripts/make-player-buttons.sh), carried
// inside the player so that the buttons show them from the window's first paint.
#pragma once
#include "bytes.h"

Bytes PlayButtonPicture();
Bytes PauseButtonPicture();
Bytes StopButtonPicture();
Bytes VolumeButtonPicture();
Bytes FullScreenButtonPicture();
Bytes LeaveFullScreenButtonPicture();
Bytes MinimiseButtonPicture();
Bytes CloseButtonPicture();
