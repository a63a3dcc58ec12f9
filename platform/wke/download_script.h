// The download page's own calls, as the program writes them: statements of the form
// download_home.NAME("text", 'text', ...), each argument a string literal. Portable: the
// view reads the scripts it is given with it, and the tests and the fuzzer run it natively.
#pragma once
#include <string>
#include <vector>

namespace wke {

struct DownloadCall {
    std::string function;           // NAME
    std::vector<std::string> args;  // the literals' texts, UTF-8
};

// The calls of a UTF-8 script, in order. False, with `calls` empty, when the script is
// anything else: another statement, an argument that is no string literal, a bad escape.
bool ParseDownloadCalls(const std::string& script, std::vector<DownloadCall>* calls);

// One line of the download list, as the calls describe it.
struct DownloadRow {
    std::string id;
    std::string name;
    std::string size;
    std::string status;       // the status code
    std::string status_text;
    std::string percent;
    std::string speed;
};

// The list the calls build: add_list (id, name, size), set_status (id, code, text),
// set_progress (id, percent), set_speed (id, speed), remove_item (id). A call with fewer
// arguments than it needs, an unknown function or an id that is not listed changes nothing;
// add_list of a listed id updates that row.
class DownloadRows {
public:
    // True when the list changed.
    bool Apply(const DownloadCall& call);
    void Clear() { rows_.clear(); }
    const std::vector<DownloadRow>& rows() const { return rows_; }

private:
    DownloadRow* Find(const std::string& id);

    std::vector<DownloadRow> rows_;
};

}  // namespace wke
