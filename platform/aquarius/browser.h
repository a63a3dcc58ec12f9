// One browser and its main frame: the state its window shows, the operations the
// program calls from any thread, and the callbacks raised on the callback thread.
#pragma once
#include <windows.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

#include "html_links.h"
#include "ref_counted.h"

namespace aquarius {

class BrowserImpl;

class FrameImpl final : public Frame {
public:
    explicit FrameImpl(BrowserImpl& browser) : browser_(browser) {}
    // The frame lives inside its browser and shares its count.
    void AddRef() override;
    void Release() override;
    void LoadURL(const char* url) override;
    void GetURL(TextSink sink, void* target) override;
    void ExecuteJavaScriptEx(const char* code, const char* script_url, int start_line, TextSink sink, void* value,
                             void* exception) override;

private:
    BrowserImpl& browser_;
};

// What the window shows: the page's links, or the notice of a page that could not be
// loaded, with their generation.
struct BrowserView {
    std::vector<PageLink> links;
    std::wstring notice;
    int links_generation = 0;
};

class BrowserImpl final : public RefCounted<Browser> {
public:
    BrowserImpl(int id, ProxyClient* client, bool child) : id_(id), client_(client), child_(child), frame_(*this) {}

    Frame* GetMainFrame() override;
    void Reload() override;
    void SetZoomLevel(double level) override;
    void CloseBrowser(bool force) override;

    void LoadURL(const std::string& url);
    std::string url() const;
    void RunScript(const std::string& code, const std::string& script_url, int start_line);

    int id() const { return id_; }
    ProxyClient* client() const { return client_; }
    bool child() const { return child_; }
    HWND window() const;
    void AttachWindow(HWND window);
    // The window is gone (closed by the program, the user or the engine's end).
    void WindowDestroyed();
    // No callback after this; the window is destroyed on its own thread.
    void Close();
    // The links and the notice only when their generation is not the one shown.
    BrowserView View(int links_generation_shown) const;

    // On the callback thread.
    void RaiseCreated();
    void Navigate(const std::string& url);
    void RaiseQuery(const std::string& request, bool persistent, nlohmann::json* result);
    void RaiseLoadEnd(int status, const std::string& url, nlohmann::json* result);
    void RaisePopup(const nlohmann::json& injection, nlohmann::json* result);
    void RaiseContextMenu(int x, int y);
    void RunMenuCommand(int command);

private:
    bool closed() const;
    void Refresh() const;

    const int id_;
    ProxyClient* const client_;
    const bool child_;
    FrameImpl frame_;

    mutable std::mutex mutex_;
    HWND window_ = nullptr;
    bool closed_ = false;
    std::string url_;
    std::vector<PageLink> links_;
    std::wstring notice_;
    int links_generation_ = 0;
};

using BrowserRef = Holder<BrowserImpl>;

}  // namespace aquarius
