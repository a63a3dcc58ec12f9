/*
 * Takes the archiver library out of the installer's resources, writes it into a newly made temp
 * folder open only to administrators and SYSTEM, checks it, and points the shared OutsideLibrary
 * at that exact path. WriteArchiverLibrary must run before the library is used, and
 * RemoveArchiverLibrary undoes it; both share folder_path and library_path, which are empty while
 * nothing is in place.
 */
#include "archiver_library.h"

#include <windows.h>
#include <sddl.h>

#include "installer_resources.h"
#include "system_random.h"

namespace {

// Set by WriteArchiverLibrary, read through ArchiverLibraryPath, and cleared by
// RemoveArchiverLibrary.
std::string folder_path;
std::string library_path;

// Full control for administrators and SYSTEM, nothing inherited, nobody else.
constexpr char kProtectedFolder[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

// Builds the security descriptor from kProtectedFolder and tries up to 8 random names under the
// temp path. made holds the last name tried, even on failure, and the descriptor is freed once the
// attempts end.
bool MakeProtectedFolder(std::string* made) {
    char temp[MAX_PATH] = {};
    if (!GetTempPathA(sizeof temp, temp)) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolder, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    bool created = false;
    for (int attempt = 0; attempt < 8 && !created; ++attempt) {
        unsigned char random[8] = {};
        FillSystemRandom(random, sizeof random);
        char name[32];
        // The 14 prefix characters plus 16 hex digits and the terminator fill 31 of the 32 bytes.
        wsprintfA(name, "velmora-setup-%02x%02x%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2], random[3],
                  random[4], random[5], random[6], random[7]);
        *made = std::string(temp) + name;
        // Fails when the name exists: the folder is always new and always ours.
        created = CreateDirectoryA(made->c_str(), &attributes) != FALSE;
    }
    LocalFree(descriptor);
    return created;
}

// CREATE_NEW refuses an existing file, and share mode 0 keeps others out while writing. A short
// write or a failed close both count as failure.
bool WriteNew(const std::string& path, const Bytes& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    return CloseHandle(file) && ok;
}

bool HoldsExactly(const std::string& path, const Bytes& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // One byte more than expected is requested, so a file longer than the image reads back longer
    // and fails the comparison.
    Bytes read(bytes.size() + 1);
    DWORD got = 0;
    const bool ok = ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr);
    CloseHandle(file);
    read.resize(got);
    return ok && read == bytes;
}

}  // namespace

OutsideLibrary& ArchiverLibrary() {
    static OutsideLibrary library("SZ.DLL");
    return library;
}

bool WriteArchiverLibrary() {
    const Bytes image = LoadInstallerResource("SZ_DLL");
    if (image.empty() || !MakeProtectedFolder(&folder_path)) return false;
    library_path = folder_path + "\\SZ.DLL";
    // Any failure after the folder exists removes what was made and clears both paths.
    if (!WriteNew(library_path, image) || !HoldsExactly(library_path, image)) {
        RemoveArchiverLibrary();
        return false;
    }
    ArchiverLibrary().UseExactPath(library_path);
    return true;
}

// Calls Release on the library before deleting its file and then the folder. Clearing the paths
// makes a second call delete nothing.
void RemoveArchiverLibrary() {
    ArchiverLibrary().Release();
    if (!library_path.empty()) DeleteFileA(library_path.c_str());
    if (!folder_path.empty()) RemoveDirectoryA(folder_path.c_str());
    library_path.clear();
    folder_path.clear();
}

const std::string& ArchiverLibraryPath() { return library_path; }
