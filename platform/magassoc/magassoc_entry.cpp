// magassoc.exe get|set|del: the main program beside it as the handler of magnet: links.
//   get  writes is_union_magnet of section system in the config beside it: "1" when
//        magnet links open that main program, else "0"
//   set  registers the main program for the current user
//   del  removes what set registered
// Exit code 0 on success, 1 when the registry refused a change, 2 for any other argument.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "config_file.h"
#include "file_helpers.h"
#include "magnet_association.h"
#include "run_folder.h"
#include "shell_command.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc != 2) return 2;
    const std::string verb = __argv[1];
    const std::string program = RunFolder() + "\\Velmora下载器.exe";
    if (verb == "get") {
        const bool associated = FileExists(program) && CommandRunsProgram(MagnetOpenCommand(), program);
        WriteConfigValue("system", "is_union_magnet", ConfigText(associated).c_str());
        return 0;
    }
    if (verb == "set") return RegisterMagnetHandler(program) ? 0 : 1;
    if (verb == "del") return UnregisterMagnetHandler(program) ? 0 : 1;
    return 2;
}
