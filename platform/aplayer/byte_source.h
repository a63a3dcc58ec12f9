// Where a media's bytes come from: a file, or an http(s) address fetched with byte ranges.
// The reader asks for bytes at an offset and waits until they are there.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class ByteSource {
public:
    // What ReadAt returns besides a count of bytes.
    static constexpr int64_t kFailed = -1;       // the source failed for good, or was cancelled
    static constexpr int64_t kInterrupted = -2;  // Interrupt is on

    virtual ~ByteSource() = default;
    // The media's length in bytes; -1 while not known.
    virtual int64_t Length() = 0;
    // Copies up to size bytes from offset, waiting for them to arrive. Fewer only at the
    // media's end (0 at or past it); else kFailed or kInterrupted.
    virtual int64_t ReadAt(int64_t offset, void* into, int64_t size) = 0;
    // Wakes every waiting read, which then fails; later reads fail at once.
    virtual void Cancel() = 0;
    // While on, every waiting read and every new read returns kInterrupted at once, so a
    // seek need not wait for bytes the play no longer wants. The reader turns it off when
    // it takes the seek; what has arrived and the fetch under way are kept.
    virtual void Interrupt(bool on) = 0;
};

// A local file, read where asked. Null when it cannot be opened or is a folder.
std::shared_ptr<ByteSource> OpenFileSource(const std::string& path);
