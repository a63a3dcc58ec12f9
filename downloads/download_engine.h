// The download engine xldl.dll. Each function is bound by name at its first call; a
// missing library or function ends the program with the binding error box. The engine
// raises no callbacks and is polled. Records are the blocks of engine_records.h.
#pragma once
#include <windows.h>

#include <cstdint>

// A task of the engine; 0 is no task.
using EngineTaskHandle = int32_t;

BOOL XL_Init();
BOOL XL_UnInit();
EngineTaskHandle XL_CreateTask(const unsigned char* param);
BOOL XL_StartTask(EngineTaskHandle task);
BOOL XL_QueryTaskInfoEx(EngineTaskHandle task, unsigned char* info);
BOOL XL_ForceStopTask(EngineTaskHandle task);
BOOL XL_DeleteTask(EngineTaskHandle task);
BOOL XL_DelTempFile(const unsigned char* param);
