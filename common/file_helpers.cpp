#include "file_helpers.h"

#include <shlwapi.h>

#include <cstdint>
#include <string_view>

#include "com_apartment.h"
#include "com_dispatch.h"
#include "gbk_text.h"

bool FileExists(const std::string& path) { return PathFileExistsA(path.c_str()) == 1; }

bool IsDirectory(const std::string& path) { return PathIsDirectoryA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY; }

bool EnsureDirectory(const std::string& path) {
    const std::string folder = path.empty() ? std::string("\\") : WithTrailingBackslash(path);
    // Each level from the top, found character by character (the second byte of a GBK
    // character may be 0x5C); "/" separates levels as it does for the file system. A level
    // that exists, or that cannot be made (a drive root, a share), is passed over: what
    // counts is that the whole path is a folder in the end. Done here rather than through
    // the debug-help library, which is no library Windows always takes from System32.
    for (size_t i = 0; i < folder.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(folder[i]);
        if (IsGbkLeadByte(c) && i + 1 < folder.size()) {
            ++i;
        } else if ((c == '\\' || c == '/') && i > 0) {
            CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
        }
    }
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int CreateFileOfSize(const std::string& path, int length) {
    EnsureDirectory(FolderOfPath(path));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    int result = 1;
    const DWORD moved = SetFilePointer(file, length, nullptr, FILE_BEGIN);
    if (static_cast<LONG>(moved) < 0 || !SetEndOfFile(file)) result = static_cast<int>(GetLastError());
    CloseHandle(file);
    if (result != 1) DeleteFileA(path.c_str());
    return result;
}

HANDLE OpenFileReadWrite(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

namespace {

int64_t SizeThroughOpen(const std::string& path) {
    const HFILE file = _lopen(path.c_str(), OF_READ);
    if (file == HFILE_ERROR) return 0;
    LARGE_INTEGER size = {};
    GetFileSizeEx(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &size);
    _lclose(file);
    return size.QuadPart;
}

// The file-system object reads a file's size even while the file is open without sharing.
int64_t SizeThroughFileSystemObject(const std::string& path) {
    ComScope com;
    const ComObject fso = ComObject::Create("scripting.FileSystemObject");
    ComVariant file;
    if (!fso.Call("GetFile", {ComVariant(path)}, &file)) return 0;
    ComVariant size;
    if (!ComObject::FromVariant(file).Get("Size", &size)) return 0;
    return static_cast<int64_t>(size.Number());
}

std::string ReplaceAll(const std::string& text, std::string_view what, std::string_view with) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from).append(with);
        from = at + what.size();
    }
    return out.append(text, from);
}

}  // namespace

std::string FileSizeText(const std::string& path, bool formatted) {
    int64_t size = SizeThroughOpen(path);
    if (size == 0) size = SizeThroughFileSystemObject(path);
    if (!formatted) return std::to_string(size);
    char buffer[20] = {};
    StrFormatByteSize64A(size, buffer, sizeof buffer);
    const std::string text = buffer;
    if (text == "0 字节") return "0";
    return ReplaceAll(text, "字节", "B");
}

bool SeekFile(HANDLE file, int offset) {
    return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool WriteFileBytes(HANDLE file, const Bytes& bytes) {
    if (reinterpret_cast<INT_PTR>(file) <= 0) return false;
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}
