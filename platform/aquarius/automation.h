// The browser control's messages on the automation channel (see automation_channel.h):
// VELMORA_AUTOMATION=127.0.0.1:port. Every message is one JSON object on one line.
//
// Reports (component to tests):
//   {"type":"hello","component":"aquarius2.dll","pid":N}
//   {"type":"load","browser":B,"url":U,"status":S}            a URL load ended (after OnLoadEnd)
//   {"type":"script","browser":B,"frame_url":U,"code":C,"code_hex":H,"script_url":SU,"start_line":L}
//                                                               ExecuteJavaScriptEx ran; code_hex holds the
//                                                               code's exact bytes, code them as UTF-8
//   {"type":"zoom","browser":B,"level":Z}                     SetZoomLevel
//   {"type":"query_answer","browser":B,"query_id":Q,"success":true,"text":T}
//                                                               a query was answered; success false with
//                                                               text "unhandled" (OnQuery returned false) or
//                                                               "not answered" (its callback went away)
//   {"type":"context_menu","browser":B,"shown":bool}          after a right click's callbacks
//   {"type":"resize","browser":B,"width":W,"height":H}        a child browser took its host's new size
//   {"type":"shutdown"}                                       Power::Shutdown stopped the engine (the
//                                                               channel closes after it)
//   {"type":"done","inject":KIND,"id":ID,...}                 an injection was handled (see below);
//                                                               "error":TEXT when it could not be
//   {"type":"error","message":TEXT}                           a line that was not a JSON object
//
// Injections (tests to component); "browser" is optional (default: the first open
// browser), "id" any value that comes back in the "done" report:
//   {"type":"query","request":R,"persistent":false}  raises OnQuery as a pressed link does;
//                                                    done carries "query_id" and "handled"
//   {"type":"load_end","status":S,"url":U}           the frame shows U (when given), then OnLoadEnd(S)
//   {"type":"popup","url":U,"frame_name":F,"disposition":D,"user_gesture":G}
//                                                    raises OnBeforePopup; done carries "cancelled"
//                                                    and, for an opened popup, "popup_browser"
// Browsers are numbered from 1 in creation order.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace aquarius {

constexpr const char* kAutomationVariable = "VELMORA_AUTOMATION";

using InjectionHandler = void (*)(const nlohmann::json& message);

void OpenAutomation(InjectionHandler handler);
void CloseAutomation();

void ReportLoad(int browser_id, const std::string& url, int status);
void ReportScript(int browser_id, const std::string& frame_url, const std::string& code,
                  const std::string& script_url, int start_line);
void ReportZoom(int browser_id, double level);
void ReportQueryAnswer(int browser_id, int64_t query_id, bool success, const std::string& text);
void ReportContextMenu(int browser_id, bool shown);
void ReportResize(int browser_id, int width, int height);
void ReportShutdown();
// The injection's kind and id, with the result's fields.
void ReportDone(const nlohmann::json& injection, nlohmann::json result);

}  // namespace aquarius
