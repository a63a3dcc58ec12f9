/*
 * Builds download_home calls as script text and hands them to the single runner the window sets.
 */
#include "download_page.h"

#include "js_escape.h"

namespace {
PageScriptRunner page_runner = nullptr;
}

void SetDownloadPageRunner(PageScriptRunner runner) { page_runner = runner; }

std::string DownloadPageScript(const std::string& function, std::initializer_list<std::string> arguments) {
    std::string script = "download_home." + function + "(";
    bool first = true;
    for (const std::string& argument : arguments) {
        if (!first) script += ",";
        first = false;
        // Each argument goes in as a double-quoted, escaped JS string, so numbers reach the page
        // as text.
        script += "\"" + EscapeJsString(argument) + "\"";
    }
    return script + ")";
}

void RunDownloadPageScript(const std::string& function, std::initializer_list<std::string> arguments) {
    if (page_runner) page_runner(DownloadPageScript(function, arguments));
}

bool IsDownloadPageAddress(const std::string& address, const std::string& base_url) {
    // Without a '#', find gives npos and substr keeps the whole address.
    return address.substr(0, address.find('#')) == base_url + "download_home";
}
