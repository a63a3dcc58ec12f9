// The engines by handle. Handles are numbered from 1 and never used again.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class MediaEngine;

int32_t NextEngineHandle();
void AddEngine(std::shared_ptr<MediaEngine> engine);
void RemoveEngine(int32_t handle);
// Null for a handle that is not a live engine (also one beyond 32 bits).
std::shared_ptr<MediaEngine> FindEngine(intptr_t handle);
std::vector<std::shared_ptr<MediaEngine>> AllEngines();
