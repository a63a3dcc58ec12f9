/*
 * Appends one failure block, stamped with the local time, to down_err.dat in the run folder, and
 * makes the file when it is absent.
 */
#include "failure_log.h"

#include <windows.h>

#include "failure_log_text.h"
#include "file_helpers.h"
#include "run_folder.h"

std::string FailureLogPath() { return RunFolder() + "\\down_err.dat"; }

void LogTaskFailure(const std::string& filename, const std::string& size_text, int32_t progress, int32_t fail_code) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const LocalTimeFields time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                               now.wMilliseconds};
    const std::string block = FailureBlock(fail_code, time, filename, size_text, progress);
    const std::string path = FailureLogPath();
    // The file is made empty first, so the read-write open below finds it.
    if (!FileExists(path)) CreateFileOfSize(path, 0);
    HANDLE file = OpenFileReadWrite(path);
    if (file == INVALID_HANDLE_VALUE) return;
    // The end is found at its full width, so a log past 2 GiB grows at its end too.
    LARGE_INTEGER end{};
    // The block is written only after a successful seek to the end, so earlier blocks stay.
    if (SetFilePointerEx(file, end, nullptr, FILE_END)) WriteFileBytes(file, BytesOf(block));
    CloseHandle(file);
}
