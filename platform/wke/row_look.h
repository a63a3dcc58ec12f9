// How a download row reads and what it offers, as the download page shows a task: its
// facts in words, and only the file commands that fit its state, each with the page's
// caption. Portable; texts are UTF-8.
#pragma once
#include <string>
#include <vector>

#include "download_script.h"

namespace wke {

struct RowCommand {
    std::string command;  // as file_menu receives it
    std::string caption;  // what the row's button says
};

// Every file command, in the order a row shows them.
const std::vector<RowCommand>& AllRowCommands();
// The commands that fit the row's status code, in that order.
std::vector<RowCommand> CommandsFor(const DownloadRow& row);

// The status in words: the page's text, else what the code means to the page.
std::string StatusWords(const DownloadRow& row);
// Size, status, percent and, while it downloads, the speed: "2.0MB · 下载中 · 40% · 1.0M/S".
std::string RowFacts(const DownloadRow& row);

// Commands that remove the user's file: the row asks before it calls the page.
bool AsksFirst(const std::string& command);
std::string DeleteQuestion(const std::string& name);

}  // namespace wke
