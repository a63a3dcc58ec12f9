// The five routines handed to the engine. The engine calls them on its own thread; each
// only hands its arguments to the UI thread, where the handler runs in arrival order. Work
// that arrives once the window is gone, or at exit, does nothing.
#pragma once
#include <windows.h>

#include <cstdint>

void WINAPI EngineMessageCallback(UINT message, WPARAM wparam, LPARAM lparam);
void WINAPI EngineStateCallback(int32_t previous_state, int32_t new_state);
void WINAPI EngineOpenedCallback();
void WINAPI EngineFourthCallback(int32_t value);
void WINAPI EngineBufferingCallback(int32_t percent);
