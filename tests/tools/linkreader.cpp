// Reads a shortcut file back through the shell's link object, for the setup tests:
//   linkreader LINK     prints target=, workdir=, description=, arguments=, icon=PATH,INDEX
// (UTF-8, one a line). Exit code 1 when the link cannot be loaded.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

void Print(const char* key, const wchar_t* value) {
    char bytes[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, value, -1, bytes, sizeof bytes, nullptr, nullptr);
    std::printf("%s=%s\n", key, bytes);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    int code = 1;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(argv[1], STGM_READ))) {
        wchar_t text[MAX_PATH * 2] = {};
        link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
        Print("target", text);
        text[0] = 0;
        link->GetWorkingDirectory(text, MAX_PATH * 2);
        Print("workdir", text);
        text[0] = 0;
        link->GetDescription(text, MAX_PATH * 2);
        Print("description", text);
        text[0] = 0;
        link->GetArguments(text, MAX_PATH * 2);
        Print("arguments", text);
        text[0] = 0;
        int index = 0;
        link->GetIconLocation(text, MAX_PATH * 2, &index);
        Print("icon", (std::wstring(text) + L"," + std::to_wstring(index)).c_str());
        code = 0;
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    std::fflush(stdout);
    return code;
}
