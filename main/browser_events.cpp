#include "browser_events.h"

#include <string>

#include "application.h"
#include "page_bridge.h"
#include "program_globals.h"
#include "regex_matcher.h"

MainBrowserClient web_client;

namespace {

// True when the address ends in two path segments of letters, digits and "_".
bool EndsInTwoPathSegments(const std::string& url) {
    RegexMatcher matcher;
    matcher.Execute("\\/([a-z0-9_]+)\\/([a-z0-9_]+)$", url);
    return matcher.SubMatchCount() == 2 && !matcher.SubMatchText(1, 1).empty() &&
           !matcher.SubMatchText(1, 2).empty();
}

}  // namespace

bool MainBrowserClient::OnBeforePopup(const ProxyBrowser&, const ProxyFrame&, const char*, const char*, int, bool,
                                      const ProxyWindowInfo&, const ProxySettings&, bool&) {
    return OnWebPopup();
}

void MainBrowserClient::OnAfterCreated(const ProxyBrowser& browser) { OnWebBrowserCreated(browser); }

void MainBrowserClient::OnLoadEnd(const ProxyBrowser& browser, const ProxyFrame& frame, int http_status_code) {
    OnWebLoadEnd(browser, frame, http_status_code);
}

// The page offers no context menu: the menu is taken over and never run.
bool MainBrowserClient::RunContextMenu(const ProxyBrowser&, const ProxyFrame&, const ProxyContextMenuParams&,
                                       const ProxyMenuModel&, const ProxyRunContextMenuCallback&) {
    return true;
}

void MainBrowserClient::OnHttpRequest(const ProxyServer& server, int connection_id, const char*,
                                      const ProxyRequest& request) {
    OnLocalHttpRequest(server, connection_id, request);
}

bool MainBrowserClient::OnQuery(const ProxyBrowser&, const ProxyFrame& frame, int64_t, const char* request, bool,
                                const ProxyQueryCallback& callback) {
    return OnWebQuery(frame, request ? request : "", callback);
}

// The holder is written on the UI thread only, where the title-bar buttons read it.
void OnWebBrowserCreated(const ProxyBrowser& browser) {
    forms::RunOnUiThread([&browser] { main_browser = browser; });
}

// The browser whose load ended is the main browser (popups never open); its own holder
// is used so this thread never reads the global while the UI thread may change it. The
// page state itself changes on the UI thread.
void OnWebLoadEnd(const ProxyBrowser& browser, const ProxyFrame& frame, int status) {
    if (status != 200) return;
    UpdatePageState(frame.GetURL());
    if (screen_dpi != 100) browser.SetZoomLevel(0.0 - 100.0 / screen_dpi);
}

// The page cannot open a window of its own.
bool OnWebPopup() { return true; }

bool StartLocalServer() { return ProxyBase::CreateServer("127.0.0.1", 50000, 20); }

void OnLocalHttpRequest(const ProxyServer& server, int connection, const ProxyRequest& request) {
    // The two-segment addresses name nothing the program serves, and a connection must not
    // stay open for ever: they get an empty 404 and are closed as well.
    if (EndsInTwoPathSegments(request.GetURL())) {
        server.SendHttp404Response(connection);
    } else {
        server.SendHttp500Response(connection, "system error");
    }
    server.CloseConnection(connection);
}
