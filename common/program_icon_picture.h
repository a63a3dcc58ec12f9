// The programs' icon as a 48x48 RGBA PNG carried inside each program, for the title-bar
// pictures; the executables carry the same picture as their icon 1.
#pragma once
#include "bytes.h"

Bytes ProgramIconPicture();
