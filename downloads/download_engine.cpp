/*
 * Makes the download engine's exported functions callable as ordinary C++ functions. Engine()
 * loads the library once, on first use, through a function-local static. Each wrapper looks up its
 * export once, on its own first call, and keeps the pointer in its own static, so later calls go
 * straight through to the engine.
 */
#include "download_engine.h"

#include "library_binding.h"

namespace {

OutsideLibrary& Engine() {
    // Loaded by file name, so the usual DLL search order applies; a function-local static is set
    // up only once, even if two threads make the first call together.
    static OutsideLibrary xldl("xldl.dll");
    return xldl;
}

// At the call a task handle is pointer-sized, as a Windows handle is; its value fits 32 bits.
using Init = BOOL(WINAPI*)();
using CreateTask = intptr_t(WINAPI*)(const void*);
using TaskCall = BOOL(WINAPI*)(intptr_t);
using QueryTask = BOOL(WINAPI*)(intptr_t, void*);
using RecordCall = BOOL(WINAPI*)(const void*);

}  // namespace

BOOL XL_Init() {
    static const auto fn = Engine().Get<Init>("XL_Init");
    return fn();
}

BOOL XL_UnInit() {
    static const auto fn = Engine().Get<Init>("XL_UnInit");
    return fn();
}

EngineTaskHandle XL_CreateTask(const unsigned char* param) {
    static const auto fn = Engine().Get<CreateTask>("XL_CreateTask");
    // The engine's pointer-sized result is narrowed to EngineTaskHandle; the comment above the
    // type aliases says why the value fits.
    return static_cast<EngineTaskHandle>(fn(param));
}

BOOL XL_StartTask(EngineTaskHandle task) {
    static const auto fn = Engine().Get<TaskCall>("XL_StartTask");
    // The handle is widened back to intptr_t when it is passed, matching the engine's
    // pointer-sized parameter.
    return fn(task);
}

BOOL XL_QueryTaskInfoEx(EngineTaskHandle task, unsigned char* info) {
    static const auto fn = Engine().Get<QueryTask>("XL_QueryTaskInfoEx");
    return fn(task, info);
}

BOOL XL_ForceStopTask(EngineTaskHandle task) {
    static const auto fn = Engine().Get<TaskCall>("XL_ForceStopTask");
    return fn(task);
}

BOOL XL_DeleteTask(EngineTaskHandle task) {
    static const auto fn = Engine().Get<TaskCall>("XL_DeleteTask");
    return fn(task);
}

BOOL XL_DelTempFile(const unsigned char* param) {
    static const auto fn = Engine().Get<RecordCall>("XL_DelTempFile");
    return fn(param);
}
