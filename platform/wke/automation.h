// ewe.dll's messages on the automation channel (see automation_channel.h):
// VELMORA_AUTOMATION=127.0.0.1:port. Every message is one JSON object on one line;
// texts are UTF-8. Views are numbered from 1 in creation order.
//
// Reports (component to tests):
//   {"type":"hello","component":"ewe.dll","pid":N}
//   {"type":"call","function":F,"view":V,"args":[...]}   every export, with its arguments
//                                                          converted (texts as UTF-8, handles as
//                                                          numbers); a password is never sent
//   {"type":"load","view":V,"url":U,"status":S,"kind":"url"|"post"|"html"|"file"}
//                                                          a load ended (status 0: no response)
//   {"type":"ready","view":V,"url":U,"load_number":N}    the ready routine was raised
//   {"type":"script","view":V,"url":U,"code":C,"code_hex":H,"download_calls":bool}
//                                                          wkeRunJSW; code_hex holds the UTF-8 bytes
//   {"type":"rows","view":V,"rows":[{"id","name","size","status","status_text","percent","speed"}]}
//                                                          the download list changed
//   {"type":"native","view":V,"name":N,"args":[...],"value":T,"kind":K,"entry_value":E}
//                                                          a bound native function returned
//   {"type":"input","view":V,"message":M,"wparam":W,"lparam":L}
//                                                          a key or mouse message reached the view
//   {"type":"done","inject":KIND,"id":ID,...}            an injection was handled; "error":TEXT
//                                                          when it could not be
//
// Injections (tests to component); "view" is optional (default: the first view):
//   {"type":"native_call","name":N,"args":[texts]}      calls the page's global N; fewer
//                                                          arguments than it reads are allowed;
//                                                          done carries "value" and "kind"
//   {"type":"ready"}                                     raises the ready routine again
//   {"type":"follow_link","url":U}                       the page follows a link to U: the
//                                                          navigation routine is asked, then U loads
//                                                          as a new document (load, ready follow)
//   {"type":"go_back"}                                   the page goes back in its history; done
//                                                          carries "went" (false: nothing before)
//   {"type":"prompt","message":M,"default":D}           done carries "returned" and "result"
//                                                          (null when the result was not set)
//   {"type":"console","message":M,"level":L,"source":S,"url":U,"line":N,"column":C}
//   {"type":"script_result","script":S,"value":V}       scripts whose text is exactly S (every
//                                                          other script when S is absent) return V
//                                                          (text, number or boolean; null: undefined)
//   {"type":"content_size","width":W,"height":H}        the page's content size
#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace wke {

constexpr const char* kAutomationVariable = "VELMORA_AUTOMATION";

using InjectionHandler = void (*)(const nlohmann::json& message);

// Connects once, at the first view.
void OpenAutomation(InjectionHandler handler);
void Report(const nlohmann::json& message);
void ReportCall(const char* function, int view_id, nlohmann::json args);
void ReportDone(const nlohmann::json& injection, nlohmann::json result);

}  // namespace wke
