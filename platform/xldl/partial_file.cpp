#include "partial_file.h"

#include <shlobj.h>

#include <vector>

namespace {

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L"\\" + name;
}

bool Gone(const std::wstring& path) {
    return DeleteFileW(path.c_str()) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) return false;
    }
    return true;
}

PartialFile::PartialFile(std::wstring folder, std::wstring file_name)
    : folder_(std::move(folder)),
      file_name_(std::move(file_name)),
      data_path_(Joined(folder_, file_name_ + L".td")),
      record_path_(data_path_ + L".cfg") {}

bool PartialFile::Open() {
    Close();
    const int made = SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return false;
    file_ = CreateFileW(data_path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

void PartialFile::Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

int64_t PartialFile::Size() const {
    LARGE_INTEGER size = {};
    return file_ != INVALID_HANDLE_VALUE && GetFileSizeEx(file_, &size) ? size.QuadPart : 0;
}

bool PartialFile::SeekToEnd() {
    LARGE_INTEGER zero = {};
    return SetFilePointerEx(file_, zero, nullptr, FILE_END);
}

bool PartialFile::Truncate() {
    LARGE_INTEGER zero = {};
    // An empty file has nothing to cut.
    return SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN) && (Size() == 0 || SetEndOfFile(file_));
}

bool PartialFile::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file_, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

std::optional<ResumeRecord> PartialFile::ReadRecord() const {
    HANDLE file = CreateFileW(record_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<char> text(16384);  // a record is a few lines; a larger file is not ours
    DWORD read = 0;
    const bool ok = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok || read == text.size()) return std::nullopt;
    return ParseResumeRecord(std::string_view(text.data(), read));
}

bool PartialFile::WriteRecord(const ResumeRecord& record) const {
    HANDLE file = CreateFileW(record_path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::string text = FormatResumeRecord(record);
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    CloseHandle(file);
    return ok;
}

std::wstring PartialFile::Finish(bool auto_rename) {
    Close();
    const size_t dot = file_name_.rfind(L'.');
    const bool has_extension = dot != std::wstring::npos && dot > 0;
    const std::wstring stem = has_extension ? file_name_.substr(0, dot) : file_name_;
    const std::wstring extension = has_extension ? file_name_.substr(dot) : L"";
    const int tries = auto_rename ? 1000 : 1;
    for (int n = 0; n < tries; ++n) {
        const std::wstring name = n == 0 ? file_name_ : stem + L"(" + std::to_wstring(n) + L")" + extension;
        // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, never replaces.
        if (MoveFileExW(data_path_.c_str(), Joined(folder_, name).c_str(), 0)) {
            Gone(record_path_);
            return name;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    return L"";
}

bool PartialFile::Remove() const {
    const bool data_gone = Gone(data_path_);
    return Gone(record_path_) && data_gone;
}
