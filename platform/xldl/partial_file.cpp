#include "partial_file.h"

#include <shlobj.h>

#include <cwctype>

#include <vector>

#include "comparable_path.h"
#include "utf8_wide.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool Gone(const std::wstring& path) {
    return DeleteFileW(path.c_str()) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The length of a plain file, -1 when there is none.
int64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Windows opens the device, not a file, for these names with any extension.
bool IsDeviceName(const std::wstring& name) {
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(towlower(c));
    if (base == L"con" || base == L"prn" || base == L"aux" || base == L"nul" || base == L"conin$" ||
        base == L"conout$") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, L"com") == 0 || base.compare(0, 3, L"lpt") == 0) &&
           base[3] >= L'0' && base[3] <= L'9';
}

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name.back() == L'.' || name.back() == L' ' || IsDeviceName(name)) return false;
    for (wchar_t c : name) {
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) return false;
    }
    return true;
}

namespace {

// The name's parts between its separators, empty ones too.
std::vector<std::wstring> PartsOf(const std::wstring& name) {
    std::vector<std::wstring> parts(1);
    for (wchar_t c : name) {
        if (IsSeparator(c)) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Where the file's own name begins (after the last separator) and where its extension
// does (its last dot, unless that begins the name; else the end).
size_t FileNameStart(const std::wstring& name) {
    const size_t separator = name.find_last_of(L"\\/");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

size_t ExtensionStart(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && dot > FileNameStart(name) ? dot : name.size();
}

}  // namespace

bool IsNameInsideFolder(const std::wstring& folder, const std::wstring& name) {
    for (const std::wstring& part : PartsOf(name)) {
        if (!IsPlainFileName(part)) return false;
    }
    // Plain parts stay inside; the resolved paths say so all the same.
    const std::wstring inside = ComparablePath(folder) + L"\\";
    return ComparablePath(PathInFolder(folder, name)).compare(0, inside.size(), inside) == 0;
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder.empty() || IsSeparator(folder.back()) ? folder + name : folder + L"\\" + name;
    // Folders are made from "\"-separated paths only.
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

std::wstring NumberedName(const std::wstring& name, int n) {
    if (n == 0) return name;
    const size_t extension = ExtensionStart(name);
    return name.substr(0, extension) + L"(" + std::to_wstring(n) + L")" + name.substr(extension);
}

std::wstring FittedName(const std::wstring& folder, const std::wstring& name) {
    const size_t file = FileNameStart(name);
    // The longest of this engine's files of the name: numbered, then its record's fresh copy.
    const auto fits = [&](const std::wstring& candidate) {
        const std::wstring longest = NumberedName(candidate, 999) + L".td.cfg.new";
        return IsPlainFileName(candidate.substr(file)) && Utf8Of(longest.substr(file)).size() <= kLongestName &&
               FullPathOf(PathInFolder(folder, longest)).size() <= kLongestPath;
    };
    if (fits(name)) return name;
    // The stem loses characters at its end, never half of a surrogate pair; the extension
    // stays while a stem of one character fits beside it, else the name's end goes.
    for (const size_t end : {ExtensionStart(name), name.size()}) {
        for (size_t cut = end; cut > file + 1; --cut) {
            if (IS_LOW_SURROGATE(name[cut - 1])) continue;
            const std::wstring candidate = name.substr(0, cut - 1) + name.substr(end);
            if (fits(candidate)) return candidate;
        }
    }
    return name;  // nothing fits: the folder alone is too long
}

PartialFile::PartialFile(std::wstring folder, std::wstring file_name)
    : folder_(std::move(folder)),
      file_name_(std::move(file_name)),
      data_path_(PathInFolder(folder_, file_name_ + L".td")),
      record_path_(data_path_ + L".cfg") {}

bool PartialFile::IsFreeFor(const std::string& url) const {
    // A record without its ".td" (a finished download's) still speaks for its download.
    if (const auto record = ReadRecord()) return record->url == url;
    if (Exists(record_path_)) return false;  // a record that reads as no record of ours
    // Nothing there, or an empty file begun before any byte came: nothing to lose.
    return !Exists(data_path_) || SizeOf(data_path_) == 0;
}

bool PartialFile::Open() {
    Close();
    // The save folder, with the folders of the name inside it.
    const std::wstring folder = data_path_.substr(0, data_path_.rfind(L'\\'));
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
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

bool PartialFile::HoldsNothing() const { return file_ != INVALID_HANDLE_VALUE && Size() == 0 && !Exists(record_path_); }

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

bool PartialFile::ReadEnd(int64_t size, std::string& bytes) {
    LARGE_INTEGER from = {};
    from.QuadPart = Size() - size;
    if (size < 0 || from.QuadPart < 0 || !SetFilePointerEx(file_, from, nullptr, FILE_BEGIN)) return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    // Only a small end is asked for (the kept bytes an answer brings again): one read brings it.
    DWORD read = 0;
    return ReadFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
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
    // Written beside and moved over the old one: a kill leaves either record whole.
    const std::wstring fresh = record_path_ + L".new";
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::string text = FormatResumeRecord(record);
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    CloseHandle(file);
    if (ok && MoveFileExW(fresh.c_str(), record_path_.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    Gone(fresh);
    return false;
}

std::wstring PartialFile::Finish(bool auto_rename, ResumeRecord finished) {
    Close();
    const int tries = auto_rename ? 1000 : 1;
    for (int n = 0; n < tries; ++n) {
        const std::wstring name = NumberedName(file_name_, n);
        const std::wstring path = PathInFolder(folder_, name);
        if (Exists(path)) continue;
        // The record names the file before the move: a kill right after it leaves the
        // finished file found, not a whole file fetched again. (A record that cannot be
        // written only costs that.)
        finished.finished = Utf8Of(name);
        WriteRecord(finished);
        // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, never replaces.
        if (MoveFileExW(data_path_.c_str(), path.c_str(), 0)) return name;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    return L"";
}

std::optional<FinishedFile> PartialFile::FinishedBefore(const std::string& url, bool auto_rename) {
    const auto record = ReadRecord();
    if (!record || record->finished.empty() || record->url != url || record->total < 0) return std::nullopt;
    // Whole, but killed before it took its name.
    if (SizeOf(data_path_) == record->total) return FinishedFile{Finish(auto_rename, *record), record->total};
    // Moved: the name was free just before, so a file of it is this download's.
    const std::wstring name = WideOfUtf8(record->finished);
    if (Exists(data_path_) || !IsNameInsideFolder(folder_, name) || SizeOf(PathInFolder(folder_, name)) != record->total) {
        return std::nullopt;
    }
    return FinishedFile{name, record->total};
}

void PartialFile::ForgetFinished() const {
    const auto record = ReadRecord();
    if (record && !record->finished.empty() && !Exists(data_path_)) Gone(record_path_);
}

bool PartialFile::Remove() const {
    const bool data_gone = Gone(data_path_);
    Gone(record_path_ + L".new");  // left by a kill inside a record's write
    return Gone(record_path_) && data_gone;
}
