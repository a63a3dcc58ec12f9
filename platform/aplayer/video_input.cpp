/*
 * Reports each mouse or key message of the video window with its wparam and lparam, then hands it
 * to the player's callback when one is set.
 */
#include "video_input.h"

#include "engine_automation.h"

bool ForwardVideoInput(int32_t engine, aplayer::MessageCallback callback, UINT message, WPARAM wparam, LPARAM lparam) {
    const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
    // Any other message returns false, so the caller handles it itself.
    if (!mouse && !key) return false;
    ReportCallback(engine, 1,
                   {{"message", message}, {"wparam", static_cast<int64_t>(wparam)}, {"lparam", static_cast<int64_t>(lparam)}});
    if (callback) callback(message, wparam, lparam);
    return true;
}
