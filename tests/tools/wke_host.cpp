// A host for ewe.dll in the tests: a window with one WkeView brought to life as the
// download window does it (CreateInWindow, SetUserAgent, a bound native function, the
// ready routine, LoadUrl), logging every routine call as one JSON line.
//   wke_host URL LOG_FILE [--transparent]
// The tests command it through the view's console routine: an injected console message
// whose text is {"op":NAME,"args":[...],"seq":N} runs that operation of WkeView on the UI thread
// and logs {"event":"result","op":NAME,"seq":SEQ,"result":...} (SEQ from the command). Texts are UTF-8 in the log and GBK
// inside the host.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "gbk_codec.h"
#include "hex_text.h"
#include "js_escape.h"
#include "library_binding.h"
#include "wke_text.h"
#include "wke_view.h"

namespace {

using nlohmann::json;

// Set once from the command line before anything is logged; Log reopens this path for each line it
// writes.
std::string log_path;
// The one view that every operation, callback and native function works on; StartView creates it
// in the main window.
WkeView host_view;
std::string prompt_answer;  // "nothing": no text; else "text:" and the text
// Fixed places for the run: ewe.dll keeps their addresses.
wkeNativeFunctionEntry native_entries[4] = {};

// The ewe.dll functions the download window calls itself (WkeView does not wrap them).
OutsideLibrary ewe("ewe.dll");
// Looks a routine up in ewe.dll by the text of its name and types the pointer by decltype of the
// declared routine, so each call through it is checked against that declaration.
#define EWE(name) (ewe.Get<decltype(&name)>(#name))

std::string Utf8(const std::string& gbk) { return GbkToUtf8(gbk); }
// Arguments come as JSON; a non-string one is dumped first, so the number 5 reaches the view as
// the text "5" and null as "null".
std::string Gbk(const json& value) { return Utf8ToGbkReplacing(value.is_string() ? value.get<std::string>() : value.dump()); }

// Byte-exact arguments for the routines taking wide or raw bytes come as hex text; a value that is
// not a string makes get throw nlohmann's type_error.
Bytes BytesOfHex(const json& value) { return HexTextToBytes(value.get<std::string>()); }

void Log(json line) {
    // Compact, one record per line; ensure_ascii off keeps UTF-8 as it is, and
    // error_handler_t::replace puts U+FFFD for invalid UTF-8 instead of making dump throw.
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    // Opened in append mode and closed for every line, so each line is on disk once written;
    // binary mode keeps the newline a single LF. If the file cannot be opened, the line is
    // dropped.
    if (FILE* file = std::fopen(log_path.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// Callbacks hand text as an address held in an integer; 0 gives an empty string, otherwise the
// UTF-16 goes through GBK to UTF-8 like every other host text.
std::string WideUtf8(uintptr_t text) {
    return text ? Utf8(Utf16ToGbk(reinterpret_cast<const wchar_t*>(text))) : std::string();
}

// The extended style of the window that holds the view's host window; with no host window the
// handle passed is null and GetWindowLongW yields 0.
LONG ExStyle() { return GetWindowLongW(host_view.GetHostWindow() ? GetParent(host_view.GetHostWindow()) : nullptr, GWL_EXSTYLE); }

// The page's native functions: each logs its name and first three arguments as
// JsArgumentText reads them. A "delete" of file_menu removes the row as the program does,
// from inside the call.
void LogNativeCall(const char* name, wkeJSState state) {
    json args = json::array();
    // Three parameters are read whatever the page passed, each turned into UTF-16 text by ewe.dll
    // and then into UTF-8.
    for (int i = 0; i < 3; ++i) args.push_back(Utf8(Utf16ToGbk(EWE(wkeJSToString)(state, EWE(wkeJSParam)(state, i)))));
    Log({{"event", "native"}, {"name", name}, {"args", args}});
    // args holds UTF-8 strings, so the id goes back to GBK before it is put into a script; it is
    // escaped once and quoted, as PageCall does.
    if (std::string(name) == "file_menu" && args[0] == "delete") {
        const std::string id = Gbk(args[1]);
        host_view.RunScript("download_home.remove_item(\"" + EscapeJsString(id) + "\")");
    }
}

// The four natives differ only in the name they log; StartView registers them under those same
// names.
wkeJSValue WKE_CALL HostCall(wkeJSState state) {
    LogNativeCall("host_call", state);
    return EWE(wkeJSUndefined)(state);
}

wkeJSValue WKE_CALL WindowDo(wkeJSState state) {
    LogNativeCall("window_do", state);
    return EWE(wkeJSUndefined)(state);
}

wkeJSValue WKE_CALL MoveMsg(wkeJSState state) {
    LogNativeCall("eMoveMsg", state);
    return EWE(wkeJSUndefined)(state);
}

wkeJSValue WKE_CALL FileMenu(wkeJSState state) {
    LogNativeCall("file_menu", state);
    return EWE(wkeJSUndefined)(state);
}

// frame and load_number are logged as raw integers; the title is read from the view at the moment
// the ready routine runs.
void ReadyHandler(wkeWebView view, uintptr_t url, uintptr_t frame, uintptr_t load_number) {
    Log({{"event", "ready"},
         {"view_matches", view == host_view.GetViewHandle()},
         {"url", WideUtf8(url)},
         {"frame", frame},
         {"load_number", load_number},
         {"title", Utf8(host_view.GetTitle())}});
}

// The answer comes from prompt_answer: "text:abc" answers abc, "text:" answers an empty text, and
// anything else returns nullopt for no text.
std::optional<std::string> PromptHandler(wkeWebView, wkeString message, wkeString default_value) {
    Log({{"event", "prompt"},
         {"message", message && message->text ? WideUtf8(reinterpret_cast<uintptr_t>(message->text)) : ""},
         {"default", default_value && default_value->text ? WideUtf8(reinterpret_cast<uintptr_t>(default_value->text)) : ""}});
    if (prompt_answer.rfind("text:", 0) == 0) return prompt_answer.substr(5);
    return std::nullopt;
}

void WKE_CALL UrlChanged(wkeWebView, const wchar_t* url) {
    Log({{"event", "url_changed"}, {"url", WideUtf8(reinterpret_cast<uintptr_t>(url))}});
}

void RunOperation(const json& command);

// Each console message is either a command or a plain message. Parsing with exceptions off turns
// text that is not JSON into a discarded value, which is no object, so that text is logged as a
// console event. A command is only run and is never logged as console.
void ConsoleHandler(wkeWebView, uintptr_t source, uintptr_t level, uintptr_t message, uintptr_t url, uintptr_t line,
                    uintptr_t column) {
    const std::string text = WideUtf8(message);
    const json command = json::parse(text, nullptr, false);
    if (command.is_object() && command.contains("op")) {
        RunOperation(command);
        return;
    }
    Log({{"event", "console"}, {"source", source}, {"level", level}, {"message", text}, {"url", WideUtf8(url)},
         {"line", line}, {"column", column}});
}

using Operation = std::function<json(const json& args)>;

// Built once, on the first command. Each entry takes the args array and returns the result to log,
// which is null for routines that return nothing.
const std::map<std::string, Operation>& Operations() {
    static const std::map<std::string, Operation> operations = {
        {"CreateInWindow", [](const json&) {
             // Creates the view again in the parent of the current host window and reports whether
             // the view handle and the host window stayed as they were.
             const HWND before = host_view.GetHostWindow();
             const wkeWebView view = host_view.GetViewHandle();
             const bool created = host_view.CreateInWindow(GetParent(before), false);
             return json{{"created", created}, {"same_view", view == host_view.GetViewHandle()},
                         {"same_window", before == host_view.GetHostWindow()}};
         }},
        {"Handles", [](const json&) {
             // entries_set needs all three of prompt_box, console_message and document_ready to be
             // set.
             const WkeView::EntryPoints& entries = host_view.entry_points();
             return json{{"host_is_wke_window", host_view.GetHostWindow() == host_view.GetWindowHandle()},
                         {"view", host_view.GetViewHandle() != nullptr},
                         {"entries_set", entries.prompt_box && entries.console_message && entries.document_ready},
                         {"ex_style", ExStyle()}};
         }},
        {"Copy", [](const json&) {
             // A copy made on the stack and destroyed at return. own_entries tells whether it
             // holds its own entry points object, and same_entries whether the ready routine was
             // carried over.
             WkeView copy(host_view);
             return json{{"same_view", copy.GetViewHandle() == host_view.GetViewHandle()},
                         {"same_window", copy.GetWindowHandle() == host_view.GetWindowHandle()},
                         {"own_entries", &copy.entry_points() != &host_view.entry_points()},
                         {"same_entries", copy.entry_points().document_ready == host_view.entry_points().document_ready}};
         }},
        {"MoveTo", [](const json& a) { host_view.MoveTo(a[0], a[1], a[2], a[3]); return json(); }},
        {"LoadUrl", [](const json& a) { host_view.LoadUrl(Gbk(a[0])); return json(); }},
        {"LoadUrlW", [](const json& a) { host_view.LoadUrlW(BytesOfHex(a[0])); return json(); }},
        {"LoadHtml", [](const json& a) { host_view.LoadHtml(Gbk(a[0])); return json(); }},
        {"LoadHtmlW", [](const json& a) { host_view.LoadHtmlW(BytesOfHex(a[0])); return json(); }},
        {"LoadFile", [](const json& a) { host_view.LoadFile(Gbk(a[0])); return json(); }},
        {"LoadFileW", [](const json& a) { host_view.LoadFileW(BytesOfHex(a[0])); return json(); }},
        {"PostUrl", [](const json& a) { host_view.PostUrl(Gbk(a[0]), BytesOfHex(a[1])); return json(); }},
        {"PostUrlW", [](const json& a) { host_view.PostUrlW(BytesOfHex(a[0]), BytesOfHex(a[1])); return json(); }},
        {"LimitPlugins", [](const json& a) { host_view.LimitPlugins(a[0]); return json(); }},
        {"GetLoadingStatus", [](const json&) { return json(host_view.GetLoadingStatus()); }},
        {"StopLoading", [](const json&) { host_view.StopLoading(); return json(); }},
        {"Reload", [](const json&) { host_view.Reload(); return json(); }},
        {"SetFocus", [](const json&) { host_view.SetFocus(); return json(GetFocus() == host_view.GetHostWindow()); }},
        {"KillFocus", [](const json&) { host_view.KillFocus(); return json(GetFocus() == host_view.GetHostWindow()); }},
        {"GetTitle", [](const json&) { return json(Utf8(host_view.GetTitle())); }},
        {"GetTitleW", [](const json&) { return json(BytesToHexText(host_view.GetTitleW())); }},
        {"CallElementMethod", [](const json& a) { host_view.CallElementMethod(Gbk(a[0]), Gbk(a[1])); return json(); }},
        {"GetElementHtml", [](const json& a) { return json(Utf8(host_view.GetElementHtml(Gbk(a[0])))); }},
        {"GetElementAtPoint", [](const json& a) { return json(Utf8(host_view.GetElementAtPoint(a[0], a[1], Gbk(a[2])))); }},
        {"SetElementProperty", [](const json& a) {
             host_view.SetElementProperty(Gbk(a[0]), Gbk(a[1]), Gbk(a[2]));
             return json();
         }},
        {"GetElementProperty", [](const json& a) { return json(Utf8(host_view.GetElementProperty(Gbk(a[0]), Gbk(a[1])))); }},
        {"GetElementValue", [](const json& a) { return json(Utf8(host_view.GetElementValue(Gbk(a[0])))); }},
        {"SetElementValue", [](const json& a) { host_view.SetElementValue(Gbk(a[0]), Gbk(a[1])); return json(); }},
        {"EnsureJQuery", [](const json&) { return json(host_view.EnsureJQuery()); }},
        {"PressKey", [](const json& a) { host_view.PressKey(a[0], a.size() > 1 ? a[1].get<int>() : 0); return json(); }},
        {"ClickMouse", [](const json& a) {
             // The fourth argument is optional and defaults to 0, as PressKey's second does.
             host_view.ClickMouse(a[0], a[1], a[2], a.size() > 3 ? a[3].get<int>() : 0);
             return json();
         }},
        {"TypeText", [](const json& a) { host_view.TypeText(Gbk(a[0])); return json(); }},
        {"GetWidth", [](const json&) { return json(host_view.GetWidth()); }},
        {"GetHeight", [](const json&) { return json(host_view.GetHeight()); }},
        {"GetContentWidth", [](const json&) { return json(host_view.GetContentWidth()); }},
        {"GetContentHeight", [](const json&) { return json(host_view.GetContentHeight()); }},
        {"CanGoForward", [](const json&) { return json(host_view.CanGoForward()); }},
        {"CanGoBack", [](const json&) { return json(host_view.CanGoBack()); }},
        {"GoBack", [](const json&) { return json(host_view.GoBack()); }},
        {"GoForward", [](const json&) { return json(host_view.GoForward()); }},
        {"SetUserAgent", [](const json& a) { host_view.SetUserAgent(Gbk(a[0])); return json(); }},
        {"GetUserAgent", [](const json&) { return json(Utf8(host_view.GetUserAgent())); }},
        {"EditSelectAll", [](const json&) { host_view.EditSelectAll(); return json(); }},
        {"EditCopy", [](const json&) { host_view.EditCopy(); return json(); }},
        {"EditCut", [](const json&) { host_view.EditCut(); return json(); }},
        {"EditPaste", [](const json&) { host_view.EditPaste(); return json(); }},
        {"EditDelete", [](const json&) { host_view.EditDelete(); return json(); }},
        {"ExecCommand", [](const json& a) {
             // One argument picks the one-text overload, two pick the other.
             if (a.size() > 1) host_view.ExecCommand(Gbk(a[0]), Gbk(a[1]));
             else host_view.ExecCommand(Gbk(a[0]));
             return json();
         }},
        {"ExecCommandW", [](const json& a) { host_view.ExecCommandW(BytesOfHex(a[0]), BytesOfHex(a[1])); return json(); }},
        {"SetCookieEnabled", [](const json& a) { host_view.SetCookieEnabled(a[0]); return json(); }},
        {"IsCookieEnabled", [](const json&) { return json(host_view.IsCookieEnabled()); }},
        {"GetCookie", [](const json&) { return json(Utf8(host_view.GetCookie())); }},
        {"GetCookieW", [](const json&) { return json(BytesToHexText(host_view.GetCookieW())); }},
        {"SetMediaVolume", [](const json& a) { host_view.SetMediaVolume(a[0]); return json(); }},
        {"GetMediaVolume", [](const json&) { return json(host_view.GetMediaVolume()); }},
        {"SetZoomFactor", [](const json& a) { host_view.SetZoomFactor(a[0]); return json(); }},
        {"GetZoomFactor", [](const json&) { return json(host_view.GetZoomFactor()); }},
        {"RunScript", [](const json& a) { return json(host_view.RunScript(Gbk(a[0])) != 0); }},
        {"RunScriptBool", [](const json& a) { return json(host_view.RunScriptBool(Gbk(a[0]))); }},
        {"RunScriptDouble", [](const json& a) { return json(host_view.RunScriptDouble(Gbk(a[0]))); }},
        {"RunScriptFloat", [](const json& a) { return json(host_view.RunScriptFloat(Gbk(a[0]))); }},
        {"RunScriptInt", [](const json& a) { return json(host_view.RunScriptInt(Gbk(a[0]))); }},
        {"RunScriptText", [](const json& a) { return json(Utf8(host_view.RunScriptText(Gbk(a[0])))); }},
        {"RunScriptW", [](const json& a) { return json(host_view.RunScriptW(BytesOfHex(a[0])) != 0); }},
        {"GlobalExec", [](const json&) { return json(host_view.GlobalExec() != nullptr); }},
        {"Snapshot", [](const json&) {
             // Reads the first 54 bytes of the snapshot as the BMP file and info headers, taking
             // little-endian 32-bit words at the offsets each key names.
             const Bytes file = host_view.Snapshot();
             const auto word = [&](size_t at) {
                 int32_t value = 0;
                 // Builds the word from its highest byte down, so the bytes 20 03 00 00 at width's
                 // offset give 0x320, which is 800.
                 for (int i = 3; i >= 0; --i) value = (value << 8) | file[at + static_cast<size_t>(i)];
                 return value;
             };
             // A file smaller than the header logs only its size, so word never reads past the
             // end.
             if (file.size() < 54) return json{{"size", file.size()}};
             // view_width and view_height let the test compare the image's own size with the
             // view's.
             return json{{"size", file.size()}, {"head", BytesToHexText(Bytes(file.begin(), file.begin() + 54))},
                         {"file_size", word(2)}, {"offset", word(10)}, {"width", word(18)}, {"height", word(22)},
                         {"image_size", word(34)}, {"view_width", host_view.GetWidth()},
                         {"view_height", host_view.GetHeight()}};
         }},
        {"SetUserPwdForUrl", [](const json& a) { host_view.SetUserPwdForUrl(Gbk(a[0]), Gbk(a[1]), Gbk(a[2])); return json(); }},
        {"SetUserPwdForUrlW", [](const json& a) {
             // Only the URL comes as hex bytes; the user and the password are GBK texts.
             host_view.SetUserPwdForUrlW(BytesOfHex(a[0]), Gbk(a[1]), Gbk(a[2]));
             return json();
         }},
        {"OnPromptBox", [](const json& a) {
             // Gbk dumps a JSON null to "null", so either null or the text "null" removes the
             // prompt routine. Any other value installs PromptHandler and becomes its answer.
             prompt_answer = Gbk(a[0]);
             host_view.OnPromptBox(prompt_answer == "null" ? nullptr : PromptHandler);
             return json();
         }},
        // A download_home call as the download window writes it: each text escaped once.
        {"PageCall", [](const json& a) {
             // The routine name goes in as it is, and each following argument becomes an escaped,
             // quoted string, so ["start","a","b"] gives download_home.start("a","b").
             std::string script = "download_home." + Gbk(a[0]) + "(";
             for (size_t i = 1; i < a.size(); ++i) script += (i > 1 ? ",\"" : "\"") + EscapeJsString(Gbk(a[i])) + "\"";
             host_view.RunScript(script + ")");
             // Returns the script that was run, as UTF-8, so the test can see the escaping.
             return json(Utf8(script + ")"));
         }},
        {"OnUrlChanged", [](const json&) { host_view.OnUrlChanged(UrlChanged); return json(); }},
        {"GbkToUtf16", [](const json& a) { return json(BytesToHexText(GbkToUtf16(Gbk(a[0])))); }},
        {"Close", [](const json&) {
             // Taken before Close so that IsWindow can tell afterwards whether the window was
             // destroyed.
             HWND window = host_view.GetHostWindow();
             host_view.Close();
             return json{{"view", host_view.GetViewHandle() != nullptr}, {"window_gone", !IsWindow(window)}};
         }},
    };
    return operations;
}

void RunOperation(const json& command) {
    // A missing args becomes an empty array and a missing seq becomes 0, in the error line as in
    // the result line.
    const std::string op = command.value("op", "");
    const json args = command.value("args", json::array());
    const auto found = Operations().find(op);
    // An unknown name is logged as an error line with the command's seq, so a test waiting on that
    // seq still gets an answer.
    if (found == Operations().end()) {
        Log({{"event", "result"}, {"op", op}, {"seq", command.value("seq", 0)}, {"error", "unknown operation"}});
        return;
    }
    // The result is logged after the routine returns, so any events the routine caused to be
    // logged while it ran come first in the file.
    const json result = found->second(args);
    Log({{"event", "result"}, {"op", op}, {"seq", command.value("seq", 0)}, {"result", result}});
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Destroying the main window logs shutdown and posts WM_QUIT, which makes GetMessageW return 0
    // and ends WinMain's loop.
    if (message == WM_DESTROY) {
        Log({{"event", "shutdown"}});
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void StartView(HWND window, const std::string& url, bool transparent) {
    // Taken before CreateInWindow so that the created line shows whether creating the view changed
    // the window's extended style.
    const LONG style_before = GetWindowLongW(window, GWL_EXSTYLE);
    const bool created = host_view.CreateInWindow(window, transparent);
    RECT client, view_place;
    GetClientRect(window, &client);
    // view_size is the host window's outer size, which the log sets beside the parent's client
    // size.
    GetWindowRect(host_view.GetHostWindow(), &view_place);
    Log({{"event", "created"},
         {"ok", created},
         {"ex_style_before", style_before},
         {"ex_style_after", GetWindowLongW(window, GWL_EXSTYLE)},
         {"client", {client.right, client.bottom}},
         {"view_size", {view_place.right - view_place.left, view_place.bottom - view_place.top}},
         {"view_visible", IsWindowVisible(host_view.GetHostWindow()) != 0}});
    host_view.SetUserAgent("velmora_host_test");
    const struct {
        const char* name;
        wkeJSNativeFunction routine;
    } natives[] = {{"host_call", HostCall}, {"window_do", WindowDo}, {"eMoveMsg", MoveMsg}, {"file_menu", FileMenu}};
    // The natives are registered as globals before LoadUrl. Each entry's value is its index, and
    // its routine is the one named beside it.
    for (size_t i = 0; i < 4; ++i) {
        native_entries[i].routine = natives[i].routine;
        native_entries[i].value = i;
        const wkeJSValue function = EWE(wkeJSFunction)(host_view.GlobalExec(), &native_entries[i]);
        // wkeJSSetGlobal takes the name as UTF-16; name lives to the end of the iteration, past
        // the call.
        const Bytes name = GbkToUtf16(natives[i].name);
        EWE(wkeJSSetGlobal)(host_view.GlobalExec(), WidePointer(name), function);
    }
    // Hooked before LoadUrl so the ready and console events of that first load are caught.
    host_view.OnDocumentReady(ReadyHandler);
    host_view.OnConsoleMessage(ConsoleHandler);
    host_view.LoadUrl(url);
    Log({{"event", "loading"}, {"url", url}});
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Needs the URL and the log path; without them it exits with 2 and logs nothing, as there is
    // no log path yet.
    if (__argc < 3) return 2;
    log_path = __argv[2];
    const bool transparent = __argc > 3 && std::string(__argv[3]) == "--transparent";
    WNDCLASSW kind = {};
    kind.lpfnWndProc = HostWindowProc;
    kind.hInstance = instance;
    kind.lpszClassName = L"WkeHost";
    // COLOR_WINDOW + 1 is how Win32 names a system colour as a class brush.
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&kind);
    RECT frame = {0, 0, 800, 500};
    // Grows the 800x500 rectangle by the frame and caption so that the client area itself is
    // 800x500.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW(L"WkeHost", L"wke host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        Log({{"event", "no_window"}, {"error", GetLastError()}});
        return 1;
    }
    StartView(window, __argv[1], transparent);
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
