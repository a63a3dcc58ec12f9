// The component's small objects: settings, window info, request, query callback and the
// context-menu objects.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ref_counted.h"

namespace aquarius {

class BrowserImpl;

// A plain copy of every setting; SettingsImpl hands it out whole under its lock, so a reader never
// sees a half-updated set.
struct EngineSettings {
    std::string cache_path, user_data_path, locale, accept_languages, user_agent, product_version;
};

// Collects the engine settings from the setters; each setter takes the mutex, and values() returns
// a copy.
class SettingsImpl final : public RefCounted<Settings> {
public:
    void SetCachePath(const char* path) override { Set(&EngineSettings::cache_path, path); }
    void SetUserDataPath(const char* path) override { Set(&EngineSettings::user_data_path, path); }
    void SetLocale(const char* locale) override { Set(&EngineSettings::locale, locale); }
    void SetAcceptLanguageList(const char* list) override { Set(&EngineSettings::accept_languages, list); }
    void SetUserAgent(const char* agent) override { Set(&EngineSettings::user_agent, agent); }
    void SetProductVersion(const char* version) override { Set(&EngineSettings::product_version, version); }
    EngineSettings values() const;

private:
    // Sets the one field chosen by the member pointer; a null text stores an empty string.
    void Set(std::string EngineSettings::*field, const char* text);
    mutable std::mutex mutex_;
    EngineSettings values_;
};

// Where a browser window goes: its parent and its placement, both fixed at construction.
class WindowInfoImpl final : public RefCounted<WindowInfo> {
public:
    WindowInfoImpl(HWND parent, RECT place) : parent_(parent), place_(place) {}
    HWND parent() const { return parent_; }
    RECT place() const { return place_; }

private:
    const HWND parent_;
    const RECT place_;  // left, top, width, height
};

class RequestImpl final : public RefCounted<Request> {
public:
    explicit RequestImpl(std::string url) : url_(std::move(url)) {}
    // Hands the URL's bytes and length to the caller's sink with its target; no terminator is
    // counted, so the sink must go by the length.
    void GetURL(TextSink sink, void* target) override { sink(target, url_.data(), url_.size()); }

private:
    const std::string url_;
};

// Answers one query once. A query the client leaves unhandled, or whose callback goes
// away unanswered, is reported as failed.
class QueryCallbackImpl final : public RefCounted<QueryCallback> {
public:
    QueryCallbackImpl(int browser_id, int64_t query_id) : browser_id_(browser_id), query_id_(query_id) {}
    ~QueryCallbackImpl() override;
    // A null response is sent as an empty success text.
    void Success(const char* response) override { Answer(true, response ? response : ""); }
    void Fail(const std::string& reason) { Answer(false, reason); }

private:
    void Answer(bool success, const std::string& text);
    const int browser_id_;
    const int64_t query_id_;
    // Set by the first Success, Fail or destructor call; every later one is ignored.
    std::atomic<bool> answered_{false};
};

class ContextMenuParamsImpl final : public RefCounted<ContextMenuParams> {
public:
    ContextMenuParamsImpl(int x, int y) : x_(x), y_(y) {}
    int GetXCoord() override { return x_; }
    int GetYCoord() override { return y_; }

private:
    const int x_, y_;
};

struct MenuItem {
    int command;
    std::wstring label;
};

// The component's own menu: one item, reload.
class MenuModelImpl final : public RefCounted<MenuModel> {
public:
    int GetCount() override;
    void Clear() override;
    std::vector<MenuItem> items() const;

private:
    mutable std::mutex mutex_;
    // Starts with the one reload item, so GetCount is 1 until Clear, then 0.
    std::vector<MenuItem> items_{{kProxyMenuReload, L"重新加载"}};
};

class RunContextMenuCallbackImpl final : public RefCounted<RunContextMenuCallback> {
public:
    // Takes a reference on the browser so it lives as long as the callback; the destructor gives
    // it back.
    explicit RunContextMenuCallbackImpl(BrowserImpl* browser);
    ~RunContextMenuCallbackImpl() override;
    void Continue(int command_id) override;
    // Marks the callback done without running a command, so a later Continue does nothing.
    void Cancel() override { done_ = true; }

private:
    BrowserImpl* const browser_;  // one reference held
    std::atomic<bool> done_{false};
};

}  // namespace aquarius
