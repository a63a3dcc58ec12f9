// The task list file down_list.dat of the run folder, under db_lock, and the restore of
// the stored tasks. The file stays open between operations (others may read it) and is
// indexed in memory; cookies are stored protected for the current user.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "task_list_file.h"
#include "task_record.h"

void InsertTaskRecord(const TaskRecord& record);
// Whether the file can keep the record (its cookie as it is stored); one that cannot is
// never inserted.
bool TaskRecordStorable(const TaskRecord& record);
void UpdateTaskRecord(const std::string& task_id, std::optional<int32_t> status,
                      std::optional<int32_t> progress = std::nullopt);
// A completed download under the name the engine gave it.
void RenameTaskRecord(const std::string& task_id, const std::string& filename, std::optional<int32_t> status);
void DeleteTaskRecord(const std::string& task_id);
std::vector<TaskRecord> ReadTaskRecords();
// Opens and indexes the file, a few tries without dispatching messages; false when it
// can be neither opened nor created, and then it stays as it is.
bool OpenTaskDb();
// The file made anew with no records.
bool CreateTaskDb();
// Closes the file; the next operation opens it again.
void CloseTaskDb();

// The first call puts the stored tasks into the task list; a later one sends the rows
// to the page again.
void RestoreTaskList();

std::string TaskListPath();
// The file on the disk in the run folder.
TaskFileStorage& TaskFileOnDisk();
// Where the list file's bytes go; null restores the file on the disk. Set before the
// first operation.
void SetTaskFileStorage(TaskFileStorage* storage);
