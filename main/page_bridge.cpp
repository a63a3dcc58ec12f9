#include "page_bridge.h"

#include "ajax_relay.h"
#include "application.h"
#include "batch_download_dialog.h"
#include "browser_events.h"
#include "gbk_text.h"
#include "hex_text.h"
#include "js_escape.h"
#include "main_window.h"
#include "new_download_dialog.h"
#include "page_query_fields.h"
#include "player_argument.h"
#include "process_helpers.h"
#include "program_globals.h"
#include "regex_matcher.h"
#include "run_folder.h"
#include "text_convert.h"
#include "text_items.h"
#include "toast_window.h"
#include "url_origin.h"

namespace {

constexpr const char* kScheme = "velmora://";

struct PageQuery {
    std::string command;
    std::string payload;
};

// The command and payload of the first line that is a query. The regular expression finds
// and checks it; the payload is then taken from the page's own bytes (up to the line break
// where the match ends), so a UTF-8 payload is not passed through the GBK code page.
PageQuery ReadPageQuery(const std::string& text) {
    RegexMatcher matcher;
    matcher.Execute("^(velmora://)([a-zA-Z0-9_]+)/(.+)$", text);
    if (matcher.SubMatchCount() < 3) return {};
    int position = 0;
    matcher.MatchText(1, &position);
    const std::string command = matcher.SubMatchText(1, 2);
    const std::string head = std::string(kScheme) + command + "/";
    if (position < 0 || static_cast<size_t>(position) > text.size() ||
        AsciiLower(text.substr(static_cast<size_t>(position), head.size())) != AsciiLower(head))
        return {};
    const size_t start = static_cast<size_t>(position) + head.size();
    const size_t end = text.find_first_of("\r\n", start);
    std::string payload = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (payload.empty()) return {};
    return {command, payload};
}

// The four "||"-joined fields of a hex payload; fewer than four give none. The UTF-8 text is
// split before it becomes GBK: no byte of a UTF-8 character reads as "|", while the GBK
// form of 東 or 觸 ends in one and would end its field a byte early.
std::vector<std::string> DecodeFields(const std::string& payload) {
    const Bytes utf8 = DecodeHexText(payload);
    std::vector<std::string> fields = SplitText(std::string(utf8.begin(), utf8.end()), "||");
    if (fields.size() < 4) fields.clear();
    for (std::string& field : fields) field = Utf8ToGbk(field);
    return fields;
}

}  // namespace

bool OnWebQuery(const ProxyFrame& frame, const std::string& request, const ProxyQueryCallback& callback) {
    callback.Success("");
    // A page of another site in the frame must not start downloads or the player.
    if (IsSameOrigin(frame.GetURL(), base_url)) DispatchPageQuery(request);
    return true;
}

void DispatchPageQuery(const std::string& text) {
    const PageQuery query = ReadPageQuery(text);
    if (query.command == "download") {
        const std::vector<std::string> fields = DecodeFields(query.payload);
        if (!fields.empty()) HandleDownloadCommand(fields[0], ReadSizeField(fields[1]), fields[2], fields[3]);
    } else if (query.command == "play") {
        const std::vector<std::string> fields = DecodeFields(query.payload);
        if (!fields.empty()) HandlePlayCommand(fields[0], fields[2], fields[3]);
    } else if (query.command == "batch_download") {
        if (query.payload == "start") BeginBatchDownload();
        if (query.payload == "end") EndBatchDownload();
    } else if (query.command == "ajax") {
        HandleAjaxCommand(query.payload);
    }
}

// The dialog reads pending_download on the UI thread while this thread waits, so a later
// query cannot change the texts under it.
void HandleDownloadCommand(const std::string& file_name, int64_t size, const std::string& url,
                           const std::string& cookie) {
    forms::RunOnUiThread([&] {
        pending_download = PendingDownload{file_name, size, url, cookie};
        new_download_dialog["标签2"].RaiseFeedback(0, 0);
        if (batch_mode == 0) new_download_dialog.Show();
    });
}

// The player takes one argument and splits it at "||": its fields go escaped, so blanks,
// quotes and bars in a title or cookie arrive whole. Only web addresses are played.
void HandlePlayCommand(const std::string& title, const std::string& url, const std::string& cookie) {
    if (!IsWebAddress(url)) return;
    // The player opens its logo picture by bare name, so it starts in the run folder.
    ShellRunElevated(RunFolder() + "\\player.exe", PlayerArgument(title, url, cookie), RunFolder());
}

void BeginBatchDownload() {
    forms::RunOnUiThread([] {
        batch_mode = 1;
        batch_download_dialog["input_save_dir"].SetText(app_settings.down.save_path);
        batch_download_dialog.Show();
    });
}

void EndBatchDownload() {
    forms::RunOnUiThread([] { batch_mode = 0; });
}

void HandleAjaxCommand(const std::string& payload) { RelayAjaxRequest(payload); }

void UpdatePageState(const std::string& url) {
    if (!forms::IsUiThread()) {
        forms::PostToUiThread([url] { UpdatePageState(url); });
        return;
    }
    current_page_url = url;
    if (page_ready == 0 && current_page_url == base_url) {
        page_ready = 1;
        StartLocalServer();
        if (!pending_magnet.empty()) {
            const std::string text = pending_magnet;
            pending_magnet.clear();
            OpenMagnetInPage(text);
        }
    }
}

bool IsApplicationPage(const std::string& url) {
    const std::string fragment = base_url + "#";
    return url == base_url || url.compare(0, fragment.size(), fragment) == 0;
}

void OpenMagnetInPage(const std::string& text) {
    if (!forms::IsUiThread()) {
        forms::PostToUiThread([text] { OpenMagnetInPage(text); });
        return;
    }
    if (page_ready == 1) {
        if (IsApplicationPage(current_page_url)) {
            RunPageScript("vedeviz.client_open_magnet('" + EscapeJsString(text) + "')");
        } else {
            pending_magnet = text;
            page_ready = 0;
            main_browser.GetMainFrame().LoadURL(base_url);
        }
    } else {
        pending_magnet = text;
        if (!current_page_url.empty()) ShowToast("请先登录！", true);
    }
    ShowMainWindow();
}

void RunPageScript(const std::string& code) {
    if (!forms::IsUiThread()) {
        forms::PostToUiThread([code] { RunPageScript(code); });
        return;
    }
    const ProxyFrame frame = main_browser.GetMainFrame();
    // The user's links and relayed replies are for the web application only.
    if (!frame || !IsSameOrigin(frame.GetURL(), base_url)) return;
    frame.ExecuteJavaScriptEx(code, "native", 1);
}
