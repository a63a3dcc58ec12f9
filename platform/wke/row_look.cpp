#include "row_look.h"

namespace wke {

namespace {

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Which commands fit a state: a waiting or paused task can be started, a running one
// paused; only one with data can be finished by force, and only a finished file located.
enum Fits : unsigned {
    kWaiting = 1,
    kStarting = 2,
    kRunning = 4,
    kPaused = 8,
    kCompleted = 16,
    kOther = 32,
    kAny = 63,
};

struct CommandEntry {
    const char* command;
    const char8_t* caption;
    unsigned fits;
};

const CommandEntry kCommands[] = {
    {"pause", u8"暂停", kRunning},
    {"start", u8"开始", kWaiting | kPaused},
    {"del_list", u8"移除", kAny},
    {"delete", u8"删除", kAny},
    {"open_file", u8"打开文件位置", kCompleted},
    {"open_dir", u8"打开文件夹", kAny},
    {"force_finish", u8"强制完成", kRunning | kPaused},
};

// The codes the program sends: no call yet or -1 waiting, 0 starting, 1 downloading,
// 2 paused or failed, 3 completed; 5 is shown as paused.
Fits StateOf(const std::string& code) {
    if (code.empty() || code == "-1") return kWaiting;
    if (code == "0") return kStarting;
    if (code == "1") return kRunning;
    if (code == "2" || code == "5") return kPaused;
    if (code == "3") return kCompleted;
    return kOther;
}

}  // namespace

const std::vector<RowCommand>& AllRowCommands() {
    static const std::vector<RowCommand> all = [] {
        std::vector<RowCommand> commands;
        for (const CommandEntry& entry : kCommands) commands.push_back({entry.command, Utf8(entry.caption)});
        return commands;
    }();
    return all;
}

std::vector<RowCommand> CommandsFor(const DownloadRow& row) {
    const Fits state = StateOf(row.status);
    std::vector<RowCommand> fitting;
    for (const CommandEntry& entry : kCommands) {
        if (entry.fits & state) fitting.push_back({entry.command, Utf8(entry.caption)});
    }
    return fitting;
}

std::string StatusWords(const DownloadRow& row) {
    if (!row.status_text.empty()) return row.status_text;
    switch (StateOf(row.status)) {
    case kWaiting: return Utf8(u8"等待中");
    case kStarting: return Utf8(u8"初始化");
    case kRunning: return Utf8(u8"下载中");
    case kPaused: return Utf8(u8"暂停中");
    case kCompleted: return Utf8(u8"已完成");
    default: return row.status;
    }
}

std::string RowFacts(const DownloadRow& row) {
    const std::string dot = Utf8(u8" · ");
    std::string facts = (row.size.empty() ? "-" : row.size) + dot + StatusWords(row) + dot +
                        (row.percent.empty() ? "0" : row.percent) + "%";
    if (StateOf(row.status) == kRunning && !row.speed.empty()) facts += dot + row.speed;
    return facts;
}

bool AsksFirst(const std::string& command) { return command == "delete"; }

std::string DeleteQuestion(const std::string& name) {
    return Utf8(u8"确定删除“") + name + Utf8(u8"”吗？\n下载的文件也会从磁盘上删除。");
}

}  // namespace wke
