/*
 * Each callback copies its arguments by value into a closure and posts it to the UI thread, where
 * the closure calls the matching handler in playback_controls.
 */
#include "engine_callbacks.h"

#include <functional>

#include "application.h"
#include "playback_controls.h"
#include "player_globals.h"

namespace {

void HandOver(std::function<void()> handler) {
    forms::PostToUiThread([handler = std::move(handler)] {
        // The window is tested when the closure runs, not when it is posted, so work queued before
        // the window closed is dropped.
        if (player_window.handle()) handler();
    });
}

}  // namespace

void WINAPI EngineMessageCallback(UINT message, WPARAM wparam, LPARAM lparam) {
    HandOver([=] { OnEngineMessage(message, wparam, lparam); });
}

void WINAPI EngineStateCallback(int32_t previous_state, int32_t new_state) {
    HandOver([=] { OnEngineStateChanged(previous_state, new_state); });
}

void WINAPI EngineOpenedCallback() { HandOver(OnMediaOpened); }

void WINAPI EngineFourthCallback(int32_t) {}

void WINAPI EngineBufferingCallback(int32_t percent) {
    HandOver([=] { OnEngineBuffering(percent); });
}
