/*
 * Turns browser events into one-line JSON reports on a single process-wide AutomationChannel. The
 * channel is opened with the engine's injection handler and closed at shutdown. Each Report
 * function builds an object whose "type" names the event and passes it to Send. ReportDone instead
 * shapes its message through DoneReport from the injection that asked for it.
 */
#include "automation.h"

#include "automation_channel.h"
#include "hex_text.h"

namespace aquarius {

namespace {

// Lives as long as the process: threads may still report while it ends.
AutomationChannel& Channel() {
    // The local static is initialised once, by whichever caller comes first, even when several
    // threads reach it together.
    static AutomationChannel* channel = new AutomationChannel;
    return *channel;
}

}  // namespace

void OpenAutomation(InjectionHandler handler) { Channel().Open(kAutomationVariable, "aquarius2.dll", handler); }

void CloseAutomation() { Channel().Close(); }

void ReportLoad(int browser_id, const std::string& url, int status) {
    Channel().Send({{"type", "load"}, {"browser", browser_id}, {"url", url}, {"status", status}});
}

void ReportScript(int browser_id, const std::string& frame_url, const std::string& code,
                  const std::string& script_url, int start_line) {
    Channel().Send({{"type", "script"},
                    {"browser", browser_id},
                    {"frame_url", frame_url},
                    {"code", code},
                    {"code_hex", BytesToHexText(BytesOf(code))},
                    {"script_url", script_url},
                    {"start_line", start_line}});
}

void ReportZoom(int browser_id, double level) {
    Channel().Send({{"type", "zoom"}, {"browser", browser_id}, {"level", level}});
}

void ReportQueryAnswer(int browser_id, int64_t query_id, bool success, const std::string& text) {
    Channel().Send({{"type", "query_answer"},
                    {"browser", browser_id},
                    {"query_id", query_id},
                    {"success", success},
                    {"text", text}});
}

void ReportContextMenu(int browser_id, bool shown) {
    Channel().Send({{"type", "context_menu"}, {"browser", browser_id}, {"shown", shown}});
}

void ReportResize(int browser_id, int width, int height) {
    Channel().Send({{"type", "resize"}, {"browser", browser_id}, {"width", width}, {"height", height}});
}

void ReportShutdown() { Channel().Send({{"type", "shutdown"}}); }

void ReportDone(const nlohmann::json& injection, nlohmann::json result) {
    // The result is moved on to DoneReport, so it is not copied again here.
    Channel().Send(DoneReport(injection, std::move(result)));
}

}  // namespace aquarius
