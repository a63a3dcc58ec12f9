/*
 * Looks processes up by executable name or by id through ForEachProcess and terminates the first
 * match by name. Each callback returns true only while nothing has been found yet.
 */
#include "process_control.h"

#include "gbk_text.h"
#include "process_helpers.h"

DWORD FindProcessIdByName(const std::string& name, bool exact) {
    // Without exact, both sides go through AsciiLower, so "APP.EXE" matches "app.exe"; only ASCII
    // letters change case.
    const std::string wanted = exact ? name : AsciiLower(name);
    DWORD id = 0;
    ForEachProcess([&](const PROCESSENTRY32& entry) {
        const std::string found = exact ? std::string(entry.szExeFile) : AsciiLower(entry.szExeFile);
        if (found == wanted) id = entry.th32ProcessID;
        return id == 0;
    });
    return id;
}

bool KillProcessByName(const std::string& name, bool exact) {
    // An empty name is replaced by this program's own executable name, so the call then ends the
    // first process running that file, which may be this one.
    const std::string wanted = name.empty() ? ProcessNameById(GetOwnProcessId()) : name;
    const DWORD id = FindProcessIdByName(wanted, exact);
    if (id == 0) return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (!process) return false;
    const bool ended = TerminateProcess(process, 0) != FALSE;
    CloseHandle(process);
    return ended;
}

DWORD GetOwnProcessId() { return GetCurrentProcessId(); }

std::string ProcessNameById(DWORD id) {
    std::string name;
    ForEachProcess([&](const PROCESSENTRY32& entry) {
        if (entry.th32ProcessID == id) name = entry.szExeFile;
        return name.empty();
    });
    return name;
}
