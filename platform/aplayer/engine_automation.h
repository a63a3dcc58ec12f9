// The engine's side of the tests' automation channel (component "APlayerCaller.dll").
// Reports each call that changes something and each callback; answers the injections
// "engine" (settings, and a fixed duration for a media whose length no test file has, for
// engines now and later) and
// "query" (an engine's state, position, settings table, tip, the subtitle last drawn, call
// counts and frame counts).
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "media_engine.h"

inline constexpr char kAutomationVariable[] = "VELMORA_AUTOMATION";

// Connects once; when connected, waits up to 5 s (messages flowing) for the "engine" message.
void OpenEngineAutomation();
bool AutomationOpen();
// What the "engine" message set so far.
EngineSetup CurrentEngineSetup();

void ReportCall(int32_t handle, const std::string& call, nlohmann::json arguments = nlohmann::json::object());
void ReportCallback(int32_t handle, int number, nlohmann::json arguments = nlohmann::json::object());
