// ewe.dll, the browser view of the download window: what the library and the program
// share. The program binds each function by name (decltype of the declarations below)
// and links nothing of the library. Texts pass as zero-terminated UTF-16.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#define WKE_CALL __cdecl

#ifdef WKE_BUILDING
#define WKE_API extern "C" __declspec(dllexport)
#else
#define WKE_API extern "C"
#endif

// A view and the window object it belongs to (both handles of the library).
typedef struct wkeWebViewObject* wkeWebView;
typedef struct wkeWindowObject* wkeWindow;
// A page's execution state: where native functions read their arguments.
typedef struct wkeExecStateObject* wkeJSState;
// A script value: 64 bits at both widths. 0 is no value at all (a failed call).
typedef int64_t wkeJSValue;

// A string the library lends to a callback; `text` stays valid during the callback.
struct wkeStringRecord {
    const wchar_t* text;
};
typedef wkeStringRecord* wkeString;

// A native function of the page: called with the page's execution state on the UI
// thread; it reads its arguments with wkeJSParam and returns a script value.
typedef wkeJSValue(WKE_CALL* wkeJSNativeFunction)(wkeJSState state);

// The record handed to wkeJSFunction. The library keeps its address, so it must live as
// long as the page may call the function.
struct wkeNativeFunctionEntry {
    uintptr_t reserved[3];        // 0
    wkeJSNativeFunction routine;  // the program routine that implements the function
    uintptr_t value;              // handed on with the entry (reported with each call)
};

// What a ready document reports.
struct wkeDocumentReadyRecord {
    const wchar_t* url;     // the document's address
    uintptr_t frame;        // 1: the main frame
    uintptr_t load_number;  // counts the view's ready reports from 1
};

// One console message of the page.
struct wkeConsoleMessageRecord {
    uintptr_t source;
    uintptr_t level;
    const wchar_t* message;
    const wchar_t* url;
    uintptr_t line;
    uintptr_t column;
};

static_assert(sizeof(wkeJSValue) == 8);
static_assert(sizeof(wkeNativeFunctionEntry) == 5 * sizeof(void*));
static_assert(offsetof(wkeNativeFunctionEntry, routine) == 3 * sizeof(void*));
static_assert(sizeof(wkeDocumentReadyRecord) == 3 * sizeof(void*));
static_assert(sizeof(wkeConsoleMessageRecord) == 6 * sizeof(void*));

// The view's event routines; ewe.dll calls them on the UI thread.
typedef void(WKE_CALL* wkeTitleChangedCallback)(wkeWebView view, const wchar_t* title);
typedef void(WKE_CALL* wkeURLChangedCallback)(wkeWebView view, const wchar_t* url);
typedef void(WKE_CALL* wkeAlertBoxCallback)(wkeWebView view, const wchar_t* message);
typedef bool(WKE_CALL* wkeConfirmBoxCallback)(wkeWebView view, const wchar_t* message);
// True when `result` was set (wkeSetWTFString) and the page should use it.
typedef bool(WKE_CALL* wkePromptBoxCallback)(wkeWebView view, wkeString message, wkeString default_value,
                                              wkeString result);
typedef void(WKE_CALL* wkeConsoleMessageCallback)(wkeWebView view, const wkeConsoleMessageRecord* message);
// False stops the navigation.
typedef bool(WKE_CALL* wkeNavigationCallback)(wkeWebView view, int navigation_type, const wchar_t* url);
typedef bool(WKE_CALL* wkeDownloadFileCallback)(wkeWebView view, const wchar_t* url);
typedef void(WKE_CALL* wkeDocumentReadyCallback)(wkeWebView view, const wkeDocumentReadyRecord* ready);
// result: 0 loaded, 1 failed, 2 stopped.
typedef void(WKE_CALL* wkeLoadingFinishCallback)(wkeWebView view, const wchar_t* url, int result,
                                                 const wchar_t* reason);
typedef void(WKE_CALL* wkeJsCallCallback)(wkeWebView view, const wchar_t* function_name, int argument_count);
// True when the message was handled; `result` is then the window procedure's result.
typedef bool(WKE_CALL* wkeWindowMessageFilterCallback)(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                       LRESULT* result);
typedef bool(WKE_CALL* wkeHttp401Callback)(wkeWebView view, const wchar_t* url);
// A layered view's picture is ready in `dc`: the view, the picture's device context, its
// width and height, and the area that changed. Returns non-zero when it was shown.
typedef int(WKE_CALL* wkeWindowPaintCallback)(wkeWebView view, HDC dc, int width, int height, const RECT* area);

// Loading status.
enum { WKE_LOADING = 0, WKE_LOADING_SUCCEEDED = 1, WKE_LOADING_FAILED = 2 };

// The view's window and its handles.
WKE_API HWND WKE_CALL wkeCreateWindow(HWND parent);
WKE_API wkeWindow WKE_CALL wkeGetFromWindow(HWND window);
WKE_API wkeWebView WKE_CALL wkeGetWebView(wkeWindow window);
WKE_API HWND WKE_CALL wkeGetHostWindow(wkeWebView view);
WKE_API void WKE_CALL wkeSetUserData(wkeWebView view, void* data);
WKE_API void* WKE_CALL wkeGetUserData(wkeWebView view);
WKE_API void WKE_CALL wkeSetTransparent(wkeWebView view, int transparent);
WKE_API void WKE_CALL wkeLimitPlugins(wkeWebView view, int limit);
WKE_API void WKE_CALL wkeWindowOnPaint(wkeWindow window, wkeWindowPaintCallback routine);
WKE_API HDC WKE_CALL wkeGetViewDC(wkeWebView view);
WKE_API void WKE_CALL wkeResize(wkeWebView view, int width, int height);
WKE_API void WKE_CALL wkePaint(wkeWebView view, void* bits, int pitch);
WKE_API int WKE_CALL wkeGetWidth(wkeWebView view);
WKE_API int WKE_CALL wkeGetHeight(wkeWebView view);
WKE_API int WKE_CALL wkeGetContentWidth(wkeWebView view);
WKE_API int WKE_CALL wkeGetContentHeight(wkeWebView view);
WKE_API void WKE_CALL wkeSetFocus(wkeWebView view);
WKE_API void WKE_CALL wkeKillFocus(wkeWebView view);

// Documents.
WKE_API void WKE_CALL wkeLoadURL(wkeWebView view, const wchar_t* url);
WKE_API void WKE_CALL wkeLoadHTML(wkeWebView view, const wchar_t* html);
WKE_API void WKE_CALL wkeLoadFile(wkeWebView view, const wchar_t* path);
WKE_API void WKE_CALL wkePostURL(wkeWebView view, const wchar_t* url, const char* body, int body_length);
WKE_API int WKE_CALL wkeGetLoadingStatus(wkeWebView view);
WKE_API void WKE_CALL wkeStopLoading(wkeWebView view);
WKE_API void WKE_CALL wkeReload(wkeWebView view);
WKE_API const wchar_t* WKE_CALL wkeTitleW(wkeWebView view);
WKE_API bool WKE_CALL wkeCanGoBack(wkeWebView view);
WKE_API bool WKE_CALL wkeCanGoForward(wkeWebView view);
WKE_API bool WKE_CALL wkeGoBack(wkeWebView view);
WKE_API bool WKE_CALL wkeGoForward(wkeWebView view);

// Settings of the view.
WKE_API void WKE_CALL wkeSetUserAgent(wkeWebView view, const wchar_t* user_agent);
WKE_API const wchar_t* WKE_CALL wkeGetUserAgent(wkeWebView view);
WKE_API void WKE_CALL wkeExecCommand(wkeWebView view, const wchar_t* command, const wchar_t* value);
WKE_API void WKE_CALL wkeSetCookieEnabled(wkeWebView view, bool enabled);
WKE_API bool WKE_CALL wkeIsCookieEnabled(wkeWebView view);
WKE_API const wchar_t* WKE_CALL wkeGetCookieW(wkeWebView view);
WKE_API void WKE_CALL wkeSetMediaVolume(wkeWebView view, float volume);
WKE_API float WKE_CALL wkeGetMediaVolume(wkeWebView view);
WKE_API void WKE_CALL wkeSetZoomFactor(wkeWebView view, float factor);
WKE_API float WKE_CALL wkeGetZoomFactor(wkeWebView view);
WKE_API void WKE_CALL wkeSetUserPwdForUrl(wkeWebView view, const wchar_t* url, const char* user, const char* password);

// Scripts and their values.
WKE_API wkeJSValue WKE_CALL wkeRunJSW(wkeWebView view, const wchar_t* script);
WKE_API wkeJSState WKE_CALL wkeGlobalExec(wkeWebView view);
WKE_API wkeJSValue WKE_CALL wkeJSFunction(wkeJSState state, wkeNativeFunctionEntry* entry);
WKE_API void WKE_CALL wkeJSSetGlobal(wkeJSState state, const wchar_t* name, wkeJSValue value);
WKE_API wkeJSValue WKE_CALL wkeJSParam(wkeJSState state, int position);
WKE_API wkeJSValue WKE_CALL wkeJSUndefined(wkeJSState state);
WKE_API const wchar_t* WKE_CALL wkeJSToString(wkeJSState state, wkeJSValue value);
WKE_API bool WKE_CALL wkeJSToBool(wkeJSState state, wkeJSValue value);
WKE_API int WKE_CALL wkeJSToInt(wkeJSState state, wkeJSValue value);
WKE_API float WKE_CALL wkeJSToFloat(wkeJSState state, wkeJSValue value);
WKE_API double WKE_CALL wkeJSToDouble(wkeJSState state, wkeJSValue value);
WKE_API void WKE_CALL wkeSetWTFString(wkeString string, const wchar_t* text);

// Event routines.
WKE_API void WKE_CALL wkeOnTitleChanged(wkeWebView view, wkeTitleChangedCallback routine);
WKE_API void WKE_CALL wkeOnURLChanged(wkeWebView view, wkeURLChangedCallback routine);
WKE_API void WKE_CALL wkeOnAlertBox(wkeWebView view, wkeAlertBoxCallback routine);
WKE_API void WKE_CALL wkeOnConfirmBox(wkeWebView view, wkeConfirmBoxCallback routine);
WKE_API void WKE_CALL wkeOnPromptBox(wkeWebView view, wkePromptBoxCallback routine);
WKE_API void WKE_CALL wkeOnConsoleMessage(wkeWebView view, wkeConsoleMessageCallback routine);
WKE_API void WKE_CALL wkeOnNavigation(wkeWebView view, wkeNavigationCallback routine);
WKE_API void WKE_CALL wkeOnDownloadFile(wkeWebView view, wkeDownloadFileCallback routine);
WKE_API void WKE_CALL wkeOnDocumentReady(wkeWebView view, wkeDocumentReadyCallback routine);
WKE_API void WKE_CALL wkeOnLoadingFinish(wkeWebView view, wkeLoadingFinishCallback routine);
WKE_API void WKE_CALL wkeOnJsCall(wkeWebView view, wkeJsCallCallback routine);
WKE_API void WKE_CALL wkeWindowMessageFilter(wkeWebView view, wkeWindowMessageFilterCallback routine);
WKE_API void WKE_CALL wkeOnResponseHttp401(wkeWebView view, wkeHttp401Callback routine);
