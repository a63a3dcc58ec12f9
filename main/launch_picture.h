// The launch picture: MainWindow's pic_launch covers the browser at start, shows the picture
// the web service promotes with a countdown, then slides away; a press opens what it promotes.
#pragma once
#include "bytes.h"

// The design picture pic_launch shows until the service gives another (1100x560 PNG).
Bytes LaunchDesignPicture();

// Thread body, one-shot: asks the service, counts down, slides the picture away and hides it.
void ShowLaunchPicture();
// pic_launch's left-button press (UI thread).
void OnLaunchPicturePressed();
