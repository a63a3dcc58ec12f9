// Fuzzes the download view's reading of the scripts it is given: any bytes as a script,
// and any bytes as the text of a call the program writes, which must read back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "download_script.h"
#include "js_escape.h"

namespace {

// The text as the view reads it from a call the program writes with it.
bool ReadBack(const std::string& text, std::string* read) {
    const std::string script = "download_home.set_speed(\"t\",'" + EscapeJsString(text, true) + "')";
    for (const char c : script) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    std::vector<wke::DownloadCall> calls;
    if (!wke::ParseDownloadCalls(script, &calls) || calls.size() != 1 || calls[0].args.size() != 2) return false;
    *read = calls[0].args[1];
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<wke::DownloadCall> calls;
    wke::DownloadRows rows;
    if (wke::ParseDownloadCalls(input, &calls)) {
        for (const auto& call : calls) rows.Apply(call);
    }
    // The text goes out in ASCII and reads back as itself, but for bytes that start no
    // UTF-8 character, which read as U+FFFD; what is read back then reads back unchanged.
    std::string read;
    if (!ReadBack(input, &read) || (read != input && read.find("\xEF\xBF\xBD") == std::string::npos)) std::abort();
    std::string again;
    if (!ReadBack(read, &again) || again != read) std::abort();
    return 0;
}
