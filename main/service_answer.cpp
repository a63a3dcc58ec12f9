#include "service_answer.h"

#include "http_request.h"
#include "program_globals.h"
#include "text_convert.h"

bool AskService(const std::string& path, const std::string& body, JsonDocument& answer) {
    int status = 0;
    const Bytes reply = HttpRequest(base_url + path, {.method = 1, .text_body = body, .status_out = &status});
    // An error page is no answer, whatever its body says.
    return status >= 200 && status < 300 && answer.Parse(Utf8ToGbk(reply));
}
