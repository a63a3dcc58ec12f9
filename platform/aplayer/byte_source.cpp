/*
 * Serves a local file as a ByteSource whose length is fixed at open, so bytes the file gains later
 * are never read. ReadAt answers cancel and interrupt before it takes the lock, and a mutex pairs
 * each seek with its reads on the one shared handle.
 */
#include "byte_source.h"

#include <atomic>
#include <mutex>

namespace {

class FileSource : public ByteSource {
public:
    FileSource(HANDLE file, int64_t length) : file_(file), length_(length) {}
    ~FileSource() override { CloseHandle(file_); }

    int64_t Length() override { return length_; }

    int64_t ReadAt(int64_t offset, void* into, int64_t size) override {
        // Cancel wins over Interrupt when both are set.
        if (cancelled_) return kFailed;
        if (interrupted_) return kInterrupted;
        if (offset >= length_ || size <= 0) return 0;
        size = std::min(size, length_ - offset);
        std::lock_guard<std::mutex> hold(mutex_);
        LARGE_INTEGER at;
        at.QuadPart = offset;
        if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return kFailed;
        int64_t done = 0;
        while (done < size) {
            DWORD read = 0;
            // ReadFile takes a DWORD count, so the read goes in pieces of at most 1 MiB.
            const DWORD want = static_cast<DWORD>(std::min<int64_t>(size - done, 1 << 20));
            if (!ReadFile(file_, static_cast<char*>(into) + done, want, &read, nullptr)) return kFailed;
            // If the file ends before size bytes are read, the shorter count is returned.
            if (read == 0) break;
            done += read;
        }
        return done;
    }

    void Cancel() override { cancelled_ = true; }
    void Interrupt(bool on) override { interrupted_ = on; }

private:
    HANDLE file_;
    const int64_t length_;
    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> interrupted_{false};
};

}  // namespace

std::shared_ptr<ByteSource> OpenFileSource(const std::string& path) {
    // Because the sharing flags include write and delete, other programs can go on writing,
    // renaming or removing the file while it is open here.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return nullptr;
    }
    return std::make_shared<FileSource>(file, size.QuadPart);
}
