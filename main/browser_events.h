// The handlers of the main browser's own events and its local HTTP server. They run on
// the browser component's callback thread.
#pragma once
#include "aquarius.h"

class MainBrowserClient : public ProxyClient {
public:
    bool OnBeforePopup(const ProxyBrowser& browser, const ProxyFrame& frame, const char* target_url,
                       const char* target_frame_name, int target_disposition, bool user_gesture,
                       const ProxyWindowInfo& window_info, const ProxySettings& settings,
                       bool& no_javascript_access) override;
    void OnAfterCreated(const ProxyBrowser& browser) override;
    void OnLoadEnd(const ProxyBrowser& browser, const ProxyFrame& frame, int http_status_code) override;
    bool RunContextMenu(const ProxyBrowser& browser, const ProxyFrame& frame, const ProxyContextMenuParams& params,
                        const ProxyMenuModel& model, const ProxyRunContextMenuCallback& callback) override;
    void OnHttpRequest(const ProxyServer& server, int connection_id, const char* client_address,
                       const ProxyRequest& request) override;
    bool OnQuery(const ProxyBrowser& browser, const ProxyFrame& frame, int64_t query_id, const char* request,
                 bool persistent, const ProxyQueryCallback& callback) override;
};

// The client of web1's browser and of the browser engine.
extern MainBrowserClient web_client;

void OnWebBrowserCreated(const ProxyBrowser& browser);
void OnWebLoadEnd(const ProxyBrowser& browser, const ProxyFrame& frame, int status);
bool OnWebPopup();
bool StartLocalServer();
void OnLocalHttpRequest(const ProxyServer& server, int connection, const ProxyRequest& request);
