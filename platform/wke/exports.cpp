// The library's exported functions: each reports its call on the automation channel and
// acts on the view it names. A handle that names no view of this library does nothing and
// gives the function's empty result.
#include <windows.h>

#include <nlohmann/json.hpp>

#include "automation.h"
#include "js_values.h"
#include "view.h"
#include "wke.h"

using nlohmann::json;
using wke::WebView;

namespace {

// Views are numbered from 1, so 0 in a report means the handle named no view.
int IdOf(const WebView* view) { return view ? view->id() : 0; }

// A null text is reported as JSON null, which keeps it apart from an empty text.
json Text(const wchar_t* text) { return text ? json(wke::Utf8(text)) : json(); }

// An 8-bit text of the program, in the system's code page.
json AnsiText(const char* text) {
    if (!text) return json();
    // Passing -1 counts the terminator, so the wide buffer holds it and c_str stops there.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // When the conversion fails, the report gets an empty text rather than null.
    if (units <= 0) return "";
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
    return wke::Utf8(wide.c_str());
}

// Pointers go into reports as plain numbers.
json Handle(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// The call is reported before anything is done and even when the handle names no view, so the
// tests see every call.
WebView* Called(const char* function, wkeWebView handle, json args = json::array()) {
    WebView* view = WebView::FromHandle(handle);
    wke::ReportCall(function, IdOf(view), std::move(args));
    return view;
}

// Same as Called, but the view is found through a script state.
WebView* CalledWithState(const char* function, wkeJSState state, json args = json::array()) {
    WebView* view = WebView::FromState(state);
    wke::ReportCall(function, IdOf(view), std::move(args));
    return view;
}

json ValueArg(wkeJSValue value) {
    // A value is reported both as its text and as the name of its kind.
    return {{"value", wke::Utf8(wke::ValueToText(value))}, {"kind", wke::KindName(wke::ReadValue(value).kind)}};
}

template <class Routine>
void SetHook(const char* function, wkeWebView handle, Routine routine, Routine wke::Hooks::*hook) {
    // The routine is reported as a number and stored in whichever Hooks member is named, so a null
    // routine is stored too. Routine is deduced from both the routine and the member, so the two
    // must have the same type.
    if (WebView* view = Called(function, handle, {Handle(reinterpret_cast<const void*>(routine))})) {
        view->hooks.*hook = routine;
    }
}

}  // namespace

// The view's window and its handles.

WKE_API HWND WKE_CALL wkeCreateWindow(HWND parent) {
    WebView* view = WebView::Create(parent);
    // The call is reported even when creation fails; the report then names view 0.
    wke::ReportCall("wkeCreateWindow", IdOf(view), {Handle(parent)});
    return view ? view->window() : nullptr;
}

WKE_API wkeWindow WKE_CALL wkeGetFromWindow(HWND window) {
    WebView* view = WebView::FromWindow(window);
    wke::ReportCall("wkeGetFromWindow", IdOf(view), {Handle(window)});
    return view ? view->window_handle() : nullptr;
}

WKE_API wkeWebView WKE_CALL wkeGetWebView(wkeWindow window) {
    WebView* view = WebView::FromHandle(window);
    // The window handle itself is not sent; the report has no arguments.
    wke::ReportCall("wkeGetWebView", IdOf(view), json::array());
    return view ? view->handle() : nullptr;
}

WKE_API HWND WKE_CALL wkeGetHostWindow(wkeWebView handle) {
    WebView* view = Called("wkeGetHostWindow", handle);
    return view ? view->window() : nullptr;
}

WKE_API void WKE_CALL wkeSetUserData(wkeWebView handle, void* data) {
    if (WebView* view = Called("wkeSetUserData", handle, {Handle(data)})) view->user_data = data;
}

WKE_API void* WKE_CALL wkeGetUserData(wkeWebView handle) {
    WebView* view = Called("wkeGetUserData", handle);
    return view ? view->user_data : nullptr;
}

WKE_API void WKE_CALL wkeSetTransparent(wkeWebView handle, int transparent) {
    // Any nonzero value counts as true.
    if (WebView* view = Called("wkeSetTransparent", handle, {transparent})) view->transparent = transparent != 0;
}

WKE_API void WKE_CALL wkeLimitPlugins(wkeWebView handle, int limit) {
    if (WebView* view = Called("wkeLimitPlugins", handle, {limit})) view->limit_plugins = limit != 0;
}

WKE_API void WKE_CALL wkeWindowOnPaint(wkeWindow window, wkeWindowPaintCallback routine) {
    WebView* view = WebView::FromHandle(window);
    wke::ReportCall("wkeWindowOnPaint", IdOf(view), {Handle(reinterpret_cast<const void*>(routine))});
    if (view) {
        view->hooks.paint = routine;
        // The repaint makes the new paint routine run at once.
        if (view->window()) InvalidateRect(view->window(), nullptr, TRUE);
    }
}

WKE_API HDC WKE_CALL wkeGetViewDC(wkeWebView handle) {
    WebView* view = Called("wkeGetViewDC", handle);
    return view ? view->ViewDC() : nullptr;
}

WKE_API void WKE_CALL wkeResize(wkeWebView handle, int width, int height) {
    if (WebView* view = Called("wkeResize", handle, {width, height})) view->Resize(width, height);
}

WKE_API void WKE_CALL wkePaint(wkeWebView handle, void* bits, int pitch) {
    if (WebView* view = Called("wkePaint", handle, {Handle(bits), pitch})) view->Paint(bits, pitch);
}

WKE_API int WKE_CALL wkeGetWidth(wkeWebView handle) {
    WebView* view = Called("wkeGetWidth", handle);
    return view ? view->width() : 0;
}

WKE_API int WKE_CALL wkeGetHeight(wkeWebView handle) {
    WebView* view = Called("wkeGetHeight", handle);
    return view ? view->height() : 0;
}

WKE_API int WKE_CALL wkeGetContentWidth(wkeWebView handle) {
    WebView* view = Called("wkeGetContentWidth", handle);
    return view ? view->content_width() : 0;
}

WKE_API int WKE_CALL wkeGetContentHeight(wkeWebView handle) {
    WebView* view = Called("wkeGetContentHeight", handle);
    return view ? view->content_height() : 0;
}

WKE_API void WKE_CALL wkeSetFocus(wkeWebView handle) {
    // Focus moves only when the view has a window.
    if (WebView* view = Called("wkeSetFocus", handle); view && view->window()) SetFocus(view->window());
}

WKE_API void WKE_CALL wkeKillFocus(wkeWebView handle) {
    WebView* view = Called("wkeKillFocus", handle);
    // Focus is cleared only when the view holds it, so focus elsewhere is left alone.
    if (view && view->window() && GetFocus() == view->window()) SetFocus(nullptr);
}

// Documents.

WKE_API void WKE_CALL wkeLoadURL(wkeWebView handle, const wchar_t* url) {
    // A null URL is still reported, as null, but nothing loads.
    if (WebView* view = Called("wkeLoadURL", handle, {Text(url)}); view && url) {
        view->Load({wke::LoadKind::kUrl, url, "", L"", 0, L""});
    }
}

WKE_API void WKE_CALL wkeLoadHTML(wkeWebView handle, const wchar_t* html) {
    if (WebView* view = Called("wkeLoadHTML", handle, {Text(html)}); view && html) {
        // The HTML is converted to UTF-8 and goes in the data slot of the load, with no URL.
        view->Load({wke::LoadKind::kHtml, L"", wke::Utf8(html), L"", 0, L""});
    }
}

WKE_API void WKE_CALL wkeLoadFile(wkeWebView handle, const wchar_t* path) {
    if (WebView* view = Called("wkeLoadFile", handle, {Text(path)}); view && path) {
        view->Load({wke::LoadKind::kFile, path, "", L"", 0, L""});
    }
}

WKE_API void WKE_CALL wkePostURL(wkeWebView handle, const wchar_t* url, const char* body, int body_length) {
    // The body is copied by its length, so it may contain zero bytes. A null body or a length of
    // zero or less gives empty data.
    const std::string data = body && body_length > 0 ? std::string(body, static_cast<size_t>(body_length)) : "";
    // The report carries the copied data together with the length as the caller gave it.
    if (WebView* view = Called("wkePostURL", handle, {Text(url), data, body_length}); view && url) {
        view->Load({wke::LoadKind::kPost, url, data, L"", 0, L""});
    }
}

WKE_API int WKE_CALL wkeGetLoadingStatus(wkeWebView handle) {
    WebView* view = Called("wkeGetLoadingStatus", handle);
    // An unknown handle reads as a failed load.
    return view ? view->loading_status() : WKE_LOADING_FAILED;
}

WKE_API void WKE_CALL wkeStopLoading(wkeWebView handle) {
    if (WebView* view = Called("wkeStopLoading", handle)) view->StopLoading();
}

WKE_API void WKE_CALL wkeReload(wkeWebView handle) {
    if (WebView* view = Called("wkeReload", handle)) view->Reload();
}

WKE_API const wchar_t* WKE_CALL wkeTitleW(wkeWebView handle) {
    WebView* view = Called("wkeTitleW", handle);
    return view ? view->title() : nullptr;
}

WKE_API bool WKE_CALL wkeCanGoBack(wkeWebView handle) {
    WebView* view = Called("wkeCanGoBack", handle);
    // An unknown handle cannot go back, so the answer is false.
    return view && view->CanGoBack();
}

WKE_API bool WKE_CALL wkeCanGoForward(wkeWebView handle) {
    WebView* view = Called("wkeCanGoForward", handle);
    return view && view->CanGoForward();
}

WKE_API bool WKE_CALL wkeGoBack(wkeWebView handle) {
    WebView* view = Called("wkeGoBack", handle);
    return view && view->GoBack();
}

WKE_API bool WKE_CALL wkeGoForward(wkeWebView handle) {
    WebView* view = Called("wkeGoForward", handle);
    return view && view->GoForward();
}

// Settings of the view.

WKE_API void WKE_CALL wkeSetUserAgent(wkeWebView handle, const wchar_t* user_agent) {
    if (WebView* view = Called("wkeSetUserAgent", handle, {Text(user_agent)})) {
        // A null agent resets it to empty.
        view->user_agent = user_agent ? user_agent : L"";
    }
}

WKE_API const wchar_t* WKE_CALL wkeGetUserAgent(wkeWebView handle) {
    WebView* view = Called("wkeGetUserAgent", handle);
    // The pointer goes into the view's own string and stays valid only until the agent is set
    // again.
    return view ? view->user_agent.c_str() : L"";
}

// The command and its value are reported, and nothing else is done.
WKE_API void WKE_CALL wkeExecCommand(wkeWebView handle, const wchar_t* command, const wchar_t* value) {
    // No editable content: the command is reported and changes nothing.
    Called("wkeExecCommand", handle, {Text(command), Text(value)});
}

WKE_API void WKE_CALL wkeSetCookieEnabled(wkeWebView handle, bool enabled) {
    if (WebView* view = Called("wkeSetCookieEnabled", handle, {enabled})) view->cookie_enabled = enabled;
}

WKE_API bool WKE_CALL wkeIsCookieEnabled(wkeWebView handle) {
    WebView* view = Called("wkeIsCookieEnabled", handle);
    return view && view->cookie_enabled;
}

WKE_API const wchar_t* WKE_CALL wkeGetCookieW(wkeWebView handle) {
    WebView* view = Called("wkeGetCookieW", handle);
    // An unknown handle gets a static empty text.
    return view ? view->cookie().c_str() : L"";
}

WKE_API void WKE_CALL wkeSetMediaVolume(wkeWebView handle, float volume) {
    // The volume is stored as given, with no range check here.
    if (WebView* view = Called("wkeSetMediaVolume", handle, {volume})) view->media_volume = volume;
}

WKE_API float WKE_CALL wkeGetMediaVolume(wkeWebView handle) {
    WebView* view = Called("wkeGetMediaVolume", handle);
    return view ? view->media_volume : 0.0f;
}

WKE_API void WKE_CALL wkeSetZoomFactor(wkeWebView handle, float factor) {
    // The zoom factor is stored as given, and only read back by wkeGetZoomFactor.
    if (WebView* view = Called("wkeSetZoomFactor", handle, {factor})) view->zoom_factor = factor;
}

WKE_API float WKE_CALL wkeGetZoomFactor(wkeWebView handle) {
    WebView* view = Called("wkeGetZoomFactor", handle);
    return view ? view->zoom_factor : 0.0f;
}

WKE_API void WKE_CALL wkeSetUserPwdForUrl(wkeWebView handle, const wchar_t* url, const char* user,
                                          const char* password) {
    // The password stays out of every report.
    const std::string name = user ? user : "";
    // An empty password counts as no password.
    const bool has_password = password && *password;
    // The user name is reported converted from the system code page; for the password only whether
    // one was given is reported.
    if (WebView* view = Called("wkeSetUserPwdForUrl", handle, {Text(url), AnsiText(user), {{"password_set", has_password}}});
        view && url) {
        // One entry per URL, so a later call for the same URL replaces it. Only whether a password
        // was given is kept, never the password itself.
        view->credentials[url] = {name, has_password};
    }
}

// Scripts and their values.

WKE_API wkeJSValue WKE_CALL wkeRunJSW(wkeWebView handle, const wchar_t* script) {
    WebView* view = Called("wkeRunJSW", handle, {Text(script)});
    // A null script or an unknown view gives undefined without running anything.
    return view && script ? view->RunScript(script) : wke::UndefinedValue();
}

WKE_API wkeJSState WKE_CALL wkeGlobalExec(wkeWebView handle) {
    WebView* view = Called("wkeGlobalExec", handle);
    return view ? view->state() : nullptr;
}

WKE_API wkeJSValue WKE_CALL wkeJSFunction(wkeJSState state, wkeNativeFunctionEntry* entry) {
    json args = {Handle(entry)};
    // The entry's fields are reported only when it is not null.
    if (entry) {
        args.push_back({{"reserved", {entry->reserved[0], entry->reserved[1], entry->reserved[2]}},
                        {"routine", Handle(reinterpret_cast<const void*>(entry->routine))},
                        {"value", entry->value}});
    }
    WebView* view = CalledWithState("wkeJSFunction", state, std::move(args));
    // 0 comes back when the view is unknown, the entry is null or it has no routine.
    return view && entry && entry->routine ? wke::FunctionValue(entry) : 0;
}

WKE_API void WKE_CALL wkeJSSetGlobal(wkeJSState state, const wchar_t* name, wkeJSValue value) {
    // A null name is reported, but no global is set.
    if (WebView* view = CalledWithState("wkeJSSetGlobal", state, {Text(name), ValueArg(value)}); view && name) {
        view->SetGlobal(name, value);
    }
}

WKE_API wkeJSValue WKE_CALL wkeJSParam(wkeJSState state, int position) {
    WebView* view = CalledWithState("wkeJSParam", state, {position});
    // The position is passed on unchecked; the view decides what an out-of-range position gives.
    return view ? view->Param(position) : wke::UndefinedValue();
}

WKE_API wkeJSValue WKE_CALL wkeJSUndefined(wkeJSState state) {
    // Undefined is returned whether or not the state names a view.
    CalledWithState("wkeJSUndefined", state);
    return wke::UndefinedValue();
}

WKE_API const wchar_t* WKE_CALL wkeJSToString(wkeJSState state, wkeJSValue value) {
    CalledWithState("wkeJSToString", state, {ValueArg(value)});
    // The conversions do not need a view; the state only names the view in the report.
    return wke::ValueToText(value);
}

WKE_API bool WKE_CALL wkeJSToBool(wkeJSState state, wkeJSValue value) {
    CalledWithState("wkeJSToBool", state, {ValueArg(value)});
    return wke::ValueToBool(value);
}

WKE_API int WKE_CALL wkeJSToInt(wkeJSState state, wkeJSValue value) {
    CalledWithState("wkeJSToInt", state, {ValueArg(value)});
    return wke::ValueToInt(value);
}

WKE_API float WKE_CALL wkeJSToFloat(wkeJSState state, wkeJSValue value) {
    CalledWithState("wkeJSToFloat", state, {ValueArg(value)});
    // The float is narrowed from the double conversion.
    return static_cast<float>(wke::ValueToDouble(value));
}

WKE_API double WKE_CALL wkeJSToDouble(wkeJSState state, wkeJSValue value) {
    CalledWithState("wkeJSToDouble", state, {ValueArg(value)});
    return wke::ValueToDouble(value);
}

WKE_API void WKE_CALL wkeSetWTFString(wkeString string, const wchar_t* text) {
    // Set runs first, so the report can carry whether the string was lent.
    const bool lent = wke::LentString::Set(string, text);
    // The string belongs to no view, so the report names view 0.
    wke::ReportCall("wkeSetWTFString", 0, {Handle(string), Text(text), {{"lent", lent}}});
}

// Event routines.

WKE_API void WKE_CALL wkeOnTitleChanged(wkeWebView view, wkeTitleChangedCallback routine) {
    // Each event setter below reports its routine and stores it through SetHook.
    SetHook("wkeOnTitleChanged", view, routine, &wke::Hooks::title_changed);
}
WKE_API void WKE_CALL wkeOnURLChanged(wkeWebView view, wkeURLChangedCallback routine) {
    SetHook("wkeOnURLChanged", view, routine, &wke::Hooks::url_changed);
}
WKE_API void WKE_CALL wkeOnAlertBox(wkeWebView view, wkeAlertBoxCallback routine) {
    SetHook("wkeOnAlertBox", view, routine, &wke::Hooks::alert_box);
}
WKE_API void WKE_CALL wkeOnConfirmBox(wkeWebView view, wkeConfirmBoxCallback routine) {
    SetHook("wkeOnConfirmBox", view, routine, &wke::Hooks::confirm_box);
}
WKE_API void WKE_CALL wkeOnPromptBox(wkeWebView view, wkePromptBoxCallback routine) {
    SetHook("wkeOnPromptBox", view, routine, &wke::Hooks::prompt_box);
}
WKE_API void WKE_CALL wkeOnConsoleMessage(wkeWebView view, wkeConsoleMessageCallback routine) {
    SetHook("wkeOnConsoleMessage", view, routine, &wke::Hooks::console_message);
}
WKE_API void WKE_CALL wkeOnNavigation(wkeWebView view, wkeNavigationCallback routine) {
    SetHook("wkeOnNavigation", view, routine, &wke::Hooks::navigation);
}
WKE_API void WKE_CALL wkeOnDownloadFile(wkeWebView view, wkeDownloadFileCallback routine) {
    SetHook("wkeOnDownloadFile", view, routine, &wke::Hooks::download_file);
}
WKE_API void WKE_CALL wkeOnDocumentReady(wkeWebView view, wkeDocumentReadyCallback routine) {
    SetHook("wkeOnDocumentReady", view, routine, &wke::Hooks::document_ready);
}
WKE_API void WKE_CALL wkeOnLoadingFinish(wkeWebView view, wkeLoadingFinishCallback routine) {
    SetHook("wkeOnLoadingFinish", view, routine, &wke::Hooks::loading_finish);
}
WKE_API void WKE_CALL wkeOnJsCall(wkeWebView view, wkeJsCallCallback routine) {
    SetHook("wkeOnJsCall", view, routine, &wke::Hooks::js_call);
}
WKE_API void WKE_CALL wkeWindowMessageFilter(wkeWebView view, wkeWindowMessageFilterCallback routine) {
    // The message filter routine is stored the same way as the event routines.
    SetHook("wkeWindowMessageFilter", view, routine, &wke::Hooks::message_filter);
}
WKE_API void WKE_CALL wkeOnResponseHttp401(wkeWebView view, wkeHttp401Callback routine) {
    // A null routine here clears the 401 routine.
    SetHook("wkeOnResponseHttp401", view, routine, &wke::Hooks::http_401);
}
