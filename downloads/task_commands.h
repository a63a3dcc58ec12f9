// The download page's task commands (its file_menu function) and the stop of every
// download when the download window goes.
#pragma once
#include <string>

void PauseTask(const std::string& task_id);
// The task leaves the list, the file and the page; a started one is stopped in the
// engine first. Its files stay.
void RemoveTaskFromList(const std::string& task_id);
void DeleteTaskWithFile(const std::string& task_id);
// Shows the downloaded file selected in its folder; never runs it.
void OpenTaskFile(const std::string& task_id);
void OpenTaskFolder(const std::string& task_id);
void ForceFinishTask(const std::string& task_id);

// "pause", "start", "del_list", "delete", "open_file", "open_dir", "force_finish",
// compared exactly; any other command does nothing.
void RunFileMenuCommand(const std::string& command, const std::string& task_id);

// Before the download window goes: the scheduler starts nothing more, every started task
// is stopped and given 3000 ms, then the engine shuts down.
void StopAllDownloads();
