// The page bridge: the web application's "velmora://" queries and the scripts the program
// runs in its page. Queries arrive on the browser's callback thread; the page state, the
// pending download, the batch flag and every window are touched on the UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "aquarius.h"

// Answers the query at once with an empty success, then acts on it when its frame shows
// the web application's origin. Returns true.
bool OnWebQuery(const ProxyFrame& frame, const std::string& request, const ProxyQueryCallback& callback);
void DispatchPageQuery(const std::string& text);
void HandleDownloadCommand(const std::string& file_name, int64_t size, const std::string& url,
                           const std::string& cookie);
void HandlePlayCommand(const std::string& title, const std::string& url, const std::string& cookie);
void BeginBatchDownload();
void EndBatchDownload();
// The "ajax" query's payload, unchanged.
void HandleAjaxCommand(const std::string& payload);

// A load of the main frame ended with status 200 at this address.
void UpdatePageState(const std::string& url);
// Hands the text to the page's vedeviz.client_open_magnet, or keeps it until the web
// application has loaded. From any thread.
void OpenMagnetInPage(const std::string& text);
// Runs the script in the main frame while it shows the web application. From any thread.
void RunPageScript(const std::string& code);
// The address is the web application's page itself: base_url, or base_url + "#...".
bool IsApplicationPage(const std::string& url);
