// A file the archiver writes under a temporary name and then moves into place, never through
// a link: it is created new (a name that exists, link or not, is never opened), written only
// when what was created has the final path expected, and moved by its handle, so that what
// lands at the target is the very file written. Until it is in place it is deleted when
// dropped.
#pragma once
#include <windows.h>

#include <string>

class PartFile {
public:
    PartFile() = default;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    // kExtractOk; kExtractLinkInPath when the name is taken or what was created lies elsewhere
    // than expected; kExtractWriteFailed.
    int Create(const std::wstring& path, const std::wstring& expected);
    bool Write(const void* data, DWORD size);
    // Moves the written file to target, replacing what stands there (a link there is replaced,
    // never followed); kExtractOk only when target then leads to this very file at the final
    // path expected.
    int MoveInto(const std::wstring& target, const std::wstring& expected);

private:
    bool IsAt(const std::wstring& path, const std::wstring& expected) const;

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool placed_ = false;
};
