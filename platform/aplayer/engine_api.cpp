// The engine's exported functions, with the Windows API calling convention and, through
// APlayerCaller.def, undecorated names at both widths. Each is checked against the type the
// player binds it with. An unknown handle does nothing and gives 0 (or null).
#include <windows.h>

#include <type_traits>

#include "aplayer_api.h"
#include "engine_automation.h"
#include "engine_table.h"
#include "media_engine.h"

namespace {

const char kVersion[] = "3.0.0";

// Looks up the handle and runs action on its engine, or returns none when the handle is unknown.
// The local shared_ptr keeps the engine alive until action returns, even if another thread removes
// it from the table meanwhile.
template <class Result, class Action>
Result WithEngine(intptr_t handle, Result none, Action action) {
    const std::shared_ptr<MediaEngine> engine = FindEngine(handle);
    return engine ? action(*engine) : none;
}

}  // namespace

extern "C" {

intptr_t WINAPI APlayer_Create(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height,
                               aplayer::MessageCallback on_message, aplayer::StateCallback on_state,
                               aplayer::OpenedCallback on_opened, aplayer::FourthCallback on_fourth,
                               aplayer::BufferingCallback on_buffering, int32_t reserved1, int32_t reserved2,
                               int32_t reserved3) {
    // The automation is opened first, then the next handle is taken; when that handle is 0, no
    // engine is made and Create gives 0.
    OpenEngineAutomation();
    const int32_t handle = NextEngineHandle();
    ReportCall(handle, "Create", {{"x", x}, {"y", y}, {"width", width}, {"height", height},
                                  {"reserved", {reserved1, reserved2, reserved3}}});
    if (!handle) return 0;
    // The window's place as a RECT: for example, x 10 with width 640 gives left 10 and right 650.
    const RECT place = {x, y, x + width, y + height};
    auto engine = std::make_shared<MediaEngine>(handle, parent, place,
                                                EngineCallbacks{on_message, on_state, on_opened, on_fourth, on_buffering},
                                                CurrentEngineSetup());
    // An engine that fails to start is never added, so FindEngine only hands out started engines,
    // and this one's last reference goes at return.
    if (!engine->Start()) return 0;
    AddEngine(engine);
    return handle;
}

int32_t WINAPI APlayer_Destroy(intptr_t handle) {
    return WithEngine(handle, 0, [handle](MediaEngine& engine) {
        // The order is Close, then Stop, then the report, with RemoveEngine last; the engine
        // object lives on until WithEngine's reference drops after the lambda returns.
        engine.Close();
        engine.Stop();
        ReportCall(engine.handle(), "Destroy");
        // The handle is narrowed to 32 bits, the width every engine handle has.
        RemoveEngine(static_cast<int32_t>(handle));
        return 1;
    });
}

const char* WINAPI APlayer_GetVersion(intptr_t handle) {
    // The version text is a static array, so the pointer stays valid after the call; an unknown
    // handle still gives null.
    return WithEngine(handle, static_cast<const char*>(nullptr), [](MediaEngine&) { return kVersion; });
}

HWND WINAPI APlayer_GetWindow(intptr_t handle) {
    return WithEngine(handle, static_cast<HWND>(nullptr), [](MediaEngine& engine) { return engine.window(); });
}

int32_t WINAPI APlayer_OpenA(intptr_t handle, const char* address) {
    // A null address gives 0 without calling Open.
    return WithEngine(handle, 0, [address](MediaEngine& engine) { return address ? engine.Open(address) : 0; });
}

// Defines one export for each engine method that takes nothing and returns a 32-bit value; the
// #undef keeps the macro from reaching past these exports.
#define VELMORA_ENGINE_CALL(name, method) \
    int32_t WINAPI name(intptr_t handle) { \
        return WithEngine(handle, 0, [](MediaEngine& engine) { return engine.method(); }); \
    }

VELMORA_ENGINE_CALL(APlayer_Close, Close)
VELMORA_ENGINE_CALL(APlayer_GetDuration, Duration)
VELMORA_ENGINE_CALL(APlayer_GetPosition, Position)
VELMORA_ENGINE_CALL(APlayer_GetBufferProgress, BufferProgress)
VELMORA_ENGINE_CALL(APlayer_GetState, State)
VELMORA_ENGINE_CALL(APlayer_GetVideoWidth, VideoWidth)
VELMORA_ENGINE_CALL(APlayer_GetVideoHeight, VideoHeight)
VELMORA_ENGINE_CALL(APlayer_GetVolume, Volume)
VELMORA_ENGINE_CALL(APlayer_Pause, Pause)
VELMORA_ENGINE_CALL(APlayer_Play, Play)
#undef VELMORA_ENGINE_CALL

int32_t WINAPI APlayer_IsSeeking(intptr_t handle) {
    return WithEngine(handle, 0, [](MediaEngine&) { return 0; });  // a seek takes no time here
}

int32_t WINAPI APlayer_SetPosition(intptr_t handle, int32_t milliseconds) {
    return WithEngine(handle, 0, [milliseconds](MediaEngine& engine) { return engine.SetPosition(milliseconds); });
}

// The volume is passed to the engine as given; nothing here clamps it.
int32_t WINAPI APlayer_SetVolume(intptr_t handle, int32_t volume) {
    return WithEngine(handle, 0, [volume](MediaEngine& engine) { return engine.SetVolume(volume); });
}

const char* WINAPI APlayer_GetConfigA(intptr_t handle, int32_t setting) {
    return WithEngine(handle, static_cast<const char*>(nullptr),
                      [setting](MediaEngine& engine) { return engine.GetConfig(setting); });
}

int32_t WINAPI APlayer_SetConfigA(intptr_t handle, int32_t setting, const char* value) {
    return WithEngine(handle, 0, [setting, value](MediaEngine& engine) { return engine.SetConfig(setting, value); });
}

// The logo goes through unchanged, including the NoCustomLogo value of -1.
int32_t WINAPI APlayer_SetCustomLogo(intptr_t handle, HBITMAP logo) {
    return WithEngine(handle, 0, [logo](MediaEngine& engine) { return engine.SetLogo(logo); });
}

}  // extern "C"

// The exports are exactly the types the player binds them with.
static_assert(std::is_same_v<decltype(&APlayer_Create), aplayer::CreateFn>);
// With WINAPI, the callee removes its own arguments on 32-bit builds, so a wrong parameter list
// would leave the stack unbalanced at run time; these checks turn such a mismatch into a build
// error.
static_assert(std::is_same_v<decltype(&APlayer_Destroy), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetVersion), aplayer::TextFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetWindow), aplayer::GetWindowFn>);
static_assert(std::is_same_v<decltype(&APlayer_OpenA), aplayer::OpenFn>);
static_assert(std::is_same_v<decltype(&APlayer_Close), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetDuration), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetPosition), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_SetPosition), aplayer::SetValueFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetBufferProgress), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetConfigA), aplayer::GetConfigFn>);
static_assert(std::is_same_v<decltype(&APlayer_SetConfigA), aplayer::SetConfigFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetState), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetVideoWidth), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetVideoHeight), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_GetVolume), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_SetVolume), aplayer::SetValueFn>);
static_assert(std::is_same_v<decltype(&APlayer_IsSeeking), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_Pause), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_Play), aplayer::HandleFn>);
static_assert(std::is_same_v<decltype(&APlayer_SetCustomLogo), aplayer::SetLogoFn>);
