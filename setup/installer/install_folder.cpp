#include "install_folder.h"

#include <windows.h>
#include <sddl.h>

#include "com_dispatch.h"

namespace {

// Administrators and SYSTEM full control, Users read and execute, protected from what the
// parent would hand down; what the archiver writes inside inherits it.
constexpr wchar_t kProgramFilesRights[] = L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

}  // namespace

bool MakeInstallFolder(const std::string& folder) {
    std::wstring path = WideFromGbk(folder);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProgramFilesRights, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    for (size_t at = path.find(L'\\', 3);; at = path.find(L'\\', at + 1)) {
        CreateDirectoryW(path.substr(0, at).c_str(), &attributes);
        if (at == std::wstring::npos) break;
    }
    LocalFree(descriptor);
    const DWORD found = GetFileAttributesW(path.c_str());
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}
