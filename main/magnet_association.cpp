/*
 * magassoc.exe is run elevated and waited for, and it reports through the settings file, which a
 * "get" then reads. RunAssociationHelper records the outcome in app_settings and saves it.
 */
#include "magnet_association.h"

#include <windows.h>

#include "config_file.h"
#include "process_helpers.h"
#include "run_folder.h"
#include "settings_record.h"
#include "wait_pumping.h"

void RunAssociationProgram(const std::string& verb) {
    ShellRunElevated(RunFolder() + "\\magassoc.exe", verb);
    // Bounded: a hung association program must not hold the start-up for ever.
    const ULONGLONG deadline = GetTickCount64() + kAssociationWaitMs;
    while (IsProcessRunning("magassoc.exe") && GetTickCount64() < deadline) WaitPumping(50);
}

bool QueryMagnetAssociation() {
    RunAssociationProgram("get");
    return ConfigBool(ReadConfigValue("system", "is_union_magnet", "0"));
}

void RunAssociationHelper(const std::string& verb) {
    RunAssociationProgram(verb);
    // After "set", the real state is read back. Any other verb only marks the user as already
    // asked.
    if (verb == "set") {
        app_settings.system.alerted_union_magnet = false;
        app_settings.system.is_union_magnet = QueryMagnetAssociation();
    } else {
        app_settings.system.alerted_union_magnet = true;
    }
    SaveSettings();
}
