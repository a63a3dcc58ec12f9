/*
 * Keeps the live engines in one map keyed by handle, guarded by a mutex in a table that is never
 * freed. NextEngineHandle hands out the numbers, AddEngine and RemoveEngine change the map, and
 * FindEngine and AllEngines return shared pointers, so an engine outlives its removal while a
 * caller still holds it.
 */
#include "engine_table.h"

#include <map>
#include <mutex>

#include "media_engine.h"

namespace {

struct Table {
    std::mutex mutex;
    int32_t last = 0;
    std::map<int32_t, std::shared_ptr<MediaEngine>> engines;
};

// Never destroyed: engine threads may still look while the process ends.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

int32_t NextEngineHandle() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    // After INT32_MAX has been given out, every later call returns 0. FindEngine never finds
    // handle 0, so numbers are not used again.
    return table.last == INT32_MAX ? 0 : ++table.last;
}

void AddEngine(std::shared_ptr<MediaEngine> engine) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    // An engine added under a handle already present replaces the one there.
    table.engines[engine->handle()] = std::move(engine);
}

void RemoveEngine(int32_t handle) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.engines.erase(handle);
}

std::shared_ptr<MediaEngine> FindEngine(intptr_t handle) {
    // Rejects 0, negative values and any value that does not fit in 32 bits, so the cast below
    // cannot wrap onto a live handle.
    if (handle < 1 || static_cast<int32_t>(handle) != handle) return nullptr;
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.engines.find(static_cast<int32_t>(handle));
    return found != table.engines.end() ? found->second : nullptr;
}

std::vector<std::shared_ptr<MediaEngine>> AllEngines() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    std::vector<std::shared_ptr<MediaEngine>> all;
    // Copies the pointers under the lock, in ascending handle order, so callers can use the
    // engines without holding the table's mutex.
    for (const auto& [handle, engine] : table.engines) all.push_back(engine);
    return all;
}
