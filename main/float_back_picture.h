// The floating ball's back picture, a 60x60 RGBA PNG carried inside the program.
#pragma once
#include "bytes.h"

Bytes FloatBackPicture();
