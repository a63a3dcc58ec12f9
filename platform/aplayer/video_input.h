// The video window's mouse and key input, handed to the player through the message
// callback (1). Nothing goes on to the parent, whose thread the engine's never waits for.
#pragma once
#include <windows.h>

#include <cstdint>

#include "aplayer_api.h"

// True when the message was input and has been forwarded.
bool ForwardVideoInput(int32_t engine, aplayer::MessageCallback callback, UINT message, WPARAM wparam, LPARAM lparam);
