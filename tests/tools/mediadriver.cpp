// Drives the media engine through the player's own binding, for the engine's memory test:
//   mediadriver ADDRESS CYCLES OUTPUT
// makes a window, creates the engine in it as the player does, and then, CYCLES times, opens
// the address, waits until it plays, seeks to the middle, waits until the play goes on
// from there, closes it and waits until every thread the engine started for that media has
// ended. After each cycle it writes a line to OUTPUT:
//   cycle N working_set=BYTES heap_free=BYTES
// and "failed cycle N: WHAT" (exit code 1) when a step does not come within its time.
// heap_free: what the process's heaps keep committed in blocks that were freed. Windows'
// heap decommits large free blocks; Wine's keeps them, so they stay in the working set after
// a media closed although nothing holds them.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "player_engine.h"
#include "wait_pumping.h"

namespace {

constexpr DWORD kStepMs = 60000;  // a start under Wine on a busy machine may take long

// Waits with the window's messages flowing (the engine's window is its child) until the
// test holds or the time is up.
bool PumpUntil(const std::function<bool()>& test, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!test()) {
        if (GetTickCount64() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        ProcessPendingMessages();
    }
    return true;
}

// The threads of this process that began in the engine's library.
std::set<DWORD> EngineThreads() {
    using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    constexpr int kStartAddress = 9;  // ThreadQuerySetWin32StartAddress
    MODULEINFO engine = {};
    GetModuleInformation(GetCurrentProcess(), GetModuleHandleA("APlayerCaller.dll"), &engine, sizeof engine);
    const auto* base = static_cast<const char*>(engine.lpBaseOfDll);
    std::set<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        const char* start = nullptr;
        if (thread && query(thread, kStartAddress, &start, sizeof start, nullptr) == 0 && start >= base &&
            start < base + engine.SizeOfImage)
            found.insert(entry.th32ThreadID);
        if (thread) CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return found;
}

size_t HeapFreeBytes() {
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t free = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            const WORD kinds = PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE | PROCESS_HEAP_ENTRY_BUSY;
            if (!(entry.wFlags & kinds)) free += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return free;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string address = argv[1];
    const int cycles = std::atoi(argv[2]);
    FILE* output = fopen(argv[3], "wb");
    if (!output) return 2;
    HWND window = CreateWindowExA(0, "STATIC", "mediadriver", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 400,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    PlayerEngine engine;
    if (!window || !engine.Create(window, 0, 0, 640, 360, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0)) {
        fprintf(output, "failed: no engine\n");
        return 1;
    }
    const std::set<DWORD> before = EngineThreads();  // the engine's own, which stays
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        auto fail = [&](const char* what) {
            fprintf(output, "failed cycle %d: %s (state %d)\n", cycle, what, engine.GetState());
            fclose(output);
            return 1;
        };
        engine.Open(address);
        if (!PumpUntil([&] { return engine.GetState() == engine_state_playing; }, kStepMs)) return fail("never played");
        const int32_t middle = engine.GetDuration() / 2;
        engine.SetPosition(middle);
        // The clock stands at the point until its picture has come.
        if (!PumpUntil([&] { return engine.GetPosition() > middle; }, kStepMs))
            return fail("did not play on after the seek");
        engine.Close();
        if (!PumpUntil([&] { return EngineThreads() == before; }, kStepMs)) return fail("its threads did not end");
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        fprintf(output, "cycle %d working_set=%llu heap_free=%llu\n", cycle,
                static_cast<unsigned long long>(counters.WorkingSetSize),
                static_cast<unsigned long long>(HeapFreeBytes()));
        fflush(output);
    }
    engine.Destroy();
    fclose(output);
    return 0;
}
