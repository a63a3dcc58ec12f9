// The media engine's flat functions and callbacks, as the player binds them by name and as
// APlayerCaller.dll exports them. Values are 32-bit; what holds an address or a handle
// (callbacks, windows, texts, the logo, a message's WPARAM and LPARAM) is pointer-sized so
// both widths build. The engine handle is pointer-sized at the call and always a 32-bit value.
#pragma once
#include <windows.h>

#include <cstdint>

namespace aplayer {

using EngineHandle = intptr_t;

// 1: a mouse or key message of the video window.
using MessageCallback = void(WINAPI*)(UINT message, WPARAM wparam, LPARAM lparam);
// 2: the play state changed.
using StateCallback = void(WINAPI*)(int32_t previous_state, int32_t new_state);
// 3: a media has been opened.
using OpenedCallback = void(WINAPI*)();
// 4: one value; the engine raises it when a stream's body has arrived whole.
using FourthCallback = void(WINAPI*)(int32_t value);
// 5: buffering percent 0 to 100.
using BufferingCallback = void(WINAPI*)(int32_t percent);

using CreateFn = EngineHandle(WINAPI*)(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                       MessageCallback on_message, StateCallback on_state, OpenedCallback on_opened,
                                       FourthCallback on_fourth, BufferingCallback on_buffering, int32_t reserved1,
                                       int32_t reserved2, int32_t reserved3);
using HandleFn = int32_t(WINAPI*)(EngineHandle engine);
using TextFn = const char*(WINAPI*)(EngineHandle engine);
using GetWindowFn = HWND(WINAPI*)(EngineHandle engine);
using OpenFn = int32_t(WINAPI*)(EngineHandle engine, const char* address);
using SetValueFn = int32_t(WINAPI*)(EngineHandle engine, int32_t value);
using GetConfigFn = const char*(WINAPI*)(EngineHandle engine, int32_t setting);
using SetConfigFn = int32_t(WINAPI*)(EngineHandle engine, int32_t setting, const char* value);
using SetLogoFn = int32_t(WINAPI*)(EngineHandle engine, HBITMAP logo);

// Play states.
inline constexpr int32_t kStateNothing = 0;
inline constexpr int32_t kStateOpening = 1;
inline constexpr int32_t kStatePaused = 3;
inline constexpr int32_t kStatePlaying = 5;
inline constexpr int32_t kStateEnded = 6;

// The logo value that asks for no custom logo.
inline HBITMAP NoCustomLogo() { return reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(-1)); }

}  // namespace aplayer
