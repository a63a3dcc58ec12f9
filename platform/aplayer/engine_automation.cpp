/*
 * Connects the engine to the tests' automation channel, answers the messages that come in on it,
 * and sends reports out on it. OpenEngineAutomation opens the channel once with Handle as its
 * receiver, then waits on setup_arrived while still dispatching window messages. Handle merges an
 * "engine" message into the shared setup under the mutex, passes it to every engine listed at that
 * moment, and sets the event. A "query" message asks one engine for its state. The Report
 * functions add their own keys and send only while the channel is open, and that flag can be read
 * from any thread.
 */
#include "engine_automation.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "automation_channel.h"
#include "com_dispatch.h"
#include "engine_table.h"
#include "utf8_wide.h"

namespace {

constexpr DWORD kSetupWaitMs = 5000;

struct Automation {
    AutomationChannel channel;
    std::atomic<bool> open{false};
    std::mutex mutex;
    EngineSetup setup;
    // Manual reset: once an "engine" message has set it, it stays set, so a later
    // OpenEngineAutomation does not wait again.
    HANDLE setup_arrived = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

// Lives as long as the process: engine threads may still report while it ends.
Automation& TheAutomation() {
    static Automation* automation = new Automation;
    return *automation;
}

std::string GbkFromUtf8(const std::string& utf8) {
    const std::wstring wide = WideOfUtf8(utf8);
    return GbkFromWide(wide.c_str(), static_cast<int>(wide.size()));
}

void Done(const nlohmann::json& injection, nlohmann::json result) {
    result["type"] = "done";
    result["inject"] = injection.value("type", "");
    // The reply carries the injection's id unchanged, or null when it had none.
    result["id"] = injection.contains("id") ? injection["id"] : nlohmann::json();
    TheAutomation().channel.Send(result);
}

EngineSetup ReadSetup(const nlohmann::json& message) {
    EngineSetup setup;
    if (message.contains("settings") && message["settings"].is_object()) {
        // A key is read with atoi, so "104" names setting 104. A key that is not a number counts
        // as setting 0. Values that are not strings are skipped.
        for (const auto& [number, value] : message["settings"].items())
            if (value.is_string()) setup.settings[std::atoi(number.c_str())] = GbkFromUtf8(value.get<std::string>());
    }
    if (message.contains("duration") && message["duration"].is_number_integer())
        setup.duration_ms = message["duration"].get<int64_t>();
    return setup;
}

void Handle(const nlohmann::json& message) {
    Automation& automation = TheAutomation();
    const std::string type = message.value("type", "");
    if (type == "engine") {
        const EngineSetup setup = ReadSetup(message);
        {
            std::lock_guard<std::mutex> hold(automation.mutex);
            for (const auto& [number, value] : setup.settings) automation.setup.settings[number] = value;
            // Settings are merged one by one, and a later message overwrites only the numbers it
            // names. A negative duration keeps the stored one.
            if (setup.duration_ms >= 0) automation.setup.duration_ms = setup.duration_ms;
        }
        // Each engine gets only this message's values, not the merged setup. The call runs outside
        // the mutex on a snapshot of the table.
        for (const auto& engine : AllEngines()) engine->Configure(setup);
        SetEvent(automation.setup_arrived);
        Done(message, {});
    } else if (type == "query") {
        const auto engines = AllEngines();
        // With no handle, the first engine in handle order answers. A handle that names no live
        // engine gives null even when other engines exist, and the reply is then {"engine": null}.
        std::shared_ptr<MediaEngine> engine = engines.empty() ? nullptr : engines.front();
        if (message.contains("handle") && message["handle"].is_number_integer())
            engine = FindEngine(message["handle"].get<intptr_t>());
        Done(message, engine ? engine->Query() : nlohmann::json{{"engine", nullptr}});
    } else {
        automation.channel.Send({{"type", "error"}, {"message", "unknown injection " + type}});
    }
}

}  // namespace

void OpenEngineAutomation() {
    Automation& automation = TheAutomation();
    static std::once_flag once;
    // call_once keeps a second call from opening the channel again; it then only rereads the flag.
    std::call_once(once, [&] { automation.open = automation.channel.Open(kAutomationVariable, "APlayerCaller.dll", Handle); });
    if (!automation.open) return;
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when GetTickCount wraps past zero.
        const DWORD spent = GetTickCount() - start;
        if (spent >= kSetupWaitMs) return;
        const DWORD woke = MsgWaitForMultipleObjects(1, &automation.setup_arrived, FALSE, kSetupWaitMs - spent,
                                                     QS_ALLINPUT);
        // Only WAIT_OBJECT_0 + 1 means input is waiting. The loop pumps that input, so the
        // thread's windows keep answering, and then waits again for what is left of the 5000 ms.
        if (woke != WAIT_OBJECT_0 + 1) return;  // arrived, timed out or failed
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

bool AutomationOpen() { return TheAutomation().open; }

EngineSetup CurrentEngineSetup() {
    Automation& automation = TheAutomation();
    std::lock_guard<std::mutex> hold(automation.mutex);
    return automation.setup;
}

void ReportCall(int32_t handle, const std::string& call, nlohmann::json arguments) {
    if (!AutomationOpen()) return;
    // These keys overwrite any keys of the same name in the caller's arguments.
    arguments["type"] = "call";
    arguments["call"] = call;
    arguments["handle"] = handle;
    TheAutomation().channel.Send(arguments);
}

void ReportCallback(int32_t handle, int number, nlohmann::json arguments) {
    if (!AutomationOpen()) return;
    arguments["type"] = "callback";
    arguments["callback"] = number;
    arguments["handle"] = handle;
    TheAutomation().channel.Send(arguments);
}
