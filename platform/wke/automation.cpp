#include "automation.h"

#include <mutex>

#include "automation_channel.h"

namespace wke {

namespace {

// Lives as long as the process: loader threads may still report while it ends.
AutomationChannel& Channel() {
    static AutomationChannel* channel = new AutomationChannel;
    return *channel;
}

}  // namespace

void OpenAutomation(InjectionHandler handler) {
    static std::once_flag once;
    std::call_once(once, [handler] { Channel().Open(kAutomationVariable, "ewe.dll", handler); });
}

void Report(const nlohmann::json& message) { Channel().Send(message); }

void ReportCall(const char* function, int view_id, nlohmann::json args) {
    Channel().Send({{"type", "call"}, {"function", function}, {"view", view_id}, {"args", std::move(args)}});
}

void ReportDone(const nlohmann::json& injection, nlohmann::json result) {
    Channel().Send(DoneReport(injection, std::move(result)));
}

}  // namespace wke
