/*
 * Wraps the shell's elevated run and a Toolhelp process snapshot. ForEachProcess walks one
 * snapshot of the processes and hands each entry to a visitor that can end the walk;
 * IsProcessRunning stops at the first match, while CountProcessesByName visits every entry.
 * ShellRunElevated falls back to the program's own executable, built from RunFolder and
 * OwnExecutableName.
 */
#include "process_helpers.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <functional>

#include "gbk_text.h"
#include "run_folder.h"

std::string GetCommandLineText() {
    const char* line = GetCommandLineA();
    return line ? line : "";
}

bool ShellRunElevated(const std::string& file, const std::string& parameters, const std::string& folder) {
    std::string target = file;
    if (target.empty()) {
        target = RunFolder();
        // RunFolder gives no trailing "\", so one is added before the name; an empty folder yields
        // "\" followed by the name.
        if (target.empty() || target.back() != '\\') target += '\\';
        target += OwnExecutableName();
    }
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC makes ShellExecuteExA finish its work before returning, so the local
    // strings it points at are still alive for it.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = "runas";
    info.lpFile = target.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWDEFAULT;
    return ShellExecuteExA(&info) != FALSE;
}

namespace {

// Walks every process; the visitor returns false to stop.
void ForEachProcess(const std::function<bool(const PROCESSENTRY32&)>& visit) {
    // TH32CS_SNAPALL also captures threads, heaps and modules; only the process list is walked.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (!visit(entry)) break;
    }
    CloseHandle(snapshot);
}

}  // namespace

bool IsProcessRunning(const std::string& executable_name, bool exact) {
    const std::string wanted = exact ? executable_name : AsciiLower(executable_name);
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32& entry) {
        const std::string name = exact ? std::string(entry.szExeFile) : AsciiLower(entry.szExeFile);
        // found is overwritten for each entry and the visitor stops once it is true, so it ends
        // true only when some entry matched.
        found = name == wanted;
        return !found;
    });
    return found;
}

int CountProcessesByName(const std::string& executable_name, std::vector<DWORD>* process_ids) {
    const std::string wanted = AsciiLower(executable_name);
    int count = 0;
    ForEachProcess([&](const PROCESSENTRY32& entry) {
        // Names are always lowered here; there is no exact mode as in IsProcessRunning.
        if (AsciiLower(entry.szExeFile) == wanted) {
            ++count;
            // IDs are appended; the vector is not cleared first.
            if (process_ids) process_ids->push_back(entry.th32ProcessID);
        }
        return true;
    });
    return count;
}
