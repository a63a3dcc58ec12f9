// Adding, starting and removing tasks, the scheduler and the one-second engine poll.
// Every change reaches the download page (download_page.h), the task list file
// (task_db.h) and the floating ball.
#pragma once
#include <cstdint>
#include <string>

#include "download_manager.h"

// An empty id makes a new one. save: also store the task in the task list file. The
// task's id comes back; empty, with the failure toast, when the list file could not keep
// the task (it is then not added). A new task (save on) whose name another file,
// temporary file or task of the folder holds takes the next free one.
std::string AddTask(const std::string& task_id, int32_t status, const std::string& save_path,
                    const std::string& filename, int64_t filesize, const std::string& url, int32_t progress = 0,
                    const std::string& cookie = "", bool save = true);
// The error toast: the start of the file name (cut between characters) and the text.
void ShowTaskToast(const std::string& filename, const char* text);
// Nothing for a task that is started already, completed, or without engine task.
void StartTask(const std::string& task_id);
void SetTaskStatus(const std::string& task_id, int32_t status);
void PushTaskStatus(const std::string& task_id, const std::string& status);
void SetTaskProgress(const std::string& task_id, int32_t percent);
void PushTaskSpeed(const std::string& task_id, const std::string& speed_text);
void AddTaskRow(const std::string& task_id, const std::string& filename, const std::string& size_text);
void RemoveTaskRow(const std::string& task_id);
void RemoveTask(const std::string& task_id, bool delete_file, bool take_lock = true);
void DecreaseRunningCount(bool take_lock = true);
std::string PickNextWaitingTask();
// The scheduler job: one waiting task started per second while fewer than the limit run.
// It ends once StopTaskScheduler was called.
void RunTaskScheduler(uint32_t value = 0, uint32_t key = 0);
// Read under task_list_lock by the scheduler: once set, nothing starts any more.
void StopTaskScheduler();
void RecreateEngineTask(size_t position);
// A new engine task from the task's record; the caller holds task_list_lock and the old
// handle is gone.
void RecreateEngineTask(DownloadTask& task);
// At exit: every task's engine records go back; the tasks stay in the list.
void FreeTaskEngineRecords();
void PollTasks();

// The first task with the id, or null; the caller holds task_list_lock.
DownloadTask* FindTask(const std::string& task_id);
