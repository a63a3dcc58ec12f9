// Fuzzes what arrives from the web service: JSON replies read by path, response
// headers taken apart for cookies, texts escaped for a page script, and pages read for
// their query links.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cookie_text.h"
#include "html_links.h"
#include "js_escape.h"
#include "json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first line is a path and an old cookie text, the rest the reply.
    const size_t line_end = input.find('\n');
    const std::string first = input.substr(0, line_end);
    const std::string reply = line_end == std::string::npos ? "" : input.substr(line_end + 1);

    for (const PageLink& link : FindSchemeLinks(input, first, 64)) LinkCaption(link);

    JsonDocument doc;
    doc.Parse(reply);
    doc.GetText(first);
    doc.GetText(first, true);
    doc.ToText();
    std::vector<std::string> names;
    doc.Names(names, first);
    doc.Count(first);
    doc.Type(first);
    doc.Set(first, reply, true);
    doc.Push(reply, first, true);
    doc.SetArrayItem(static_cast<int>(size), first, reply, true);
    doc.Delete(first);

    std::string cookies = first;
    MergeCookies(cookies, ResponseCookies(reply));
    GetCookieValue(reply, first);
    EscapeJsString(input);
    EscapeJsString(input, true);
    return 0;
}
