// Fuzzes the download view's reading of the scripts it is given: any bytes as a script,
// and any bytes as the text of a call the program writes, which must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "download_script.h"
#include "js_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<wke::DownloadCall> calls;
    wke::DownloadRows rows;
    if (wke::ParseDownloadCalls(input, &calls)) {
        for (const auto& call : calls) rows.Apply(call);
    }
    const std::string script = "download_home.set_speed(\"t\",'" + EscapeJsString(input, true) + "')";
    if (!wke::ParseDownloadCalls(script, &calls) || calls.size() != 1 || calls[0].args.size() != 2 ||
        calls[0].args[1] != input) {
        std::abort();
    }
    return 0;
}
