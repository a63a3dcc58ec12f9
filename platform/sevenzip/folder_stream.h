// One folder (solid block) of a 7z archive as a stream of its unpacked bytes, decoded as they
// are read: only the decoder's dictionary and small buffers are held, however large the
// block. For the main methods Copy, LZMA and LZMA2, alone or behind the x86 branch filter,
// which is how installer payloads are packed; other folders are decoded whole.
#pragma once
#include <vector>

extern "C" {
#include "7z.h"
#include "LzmaDec.h"
#include "Lzma2Dec.h"
}

class FolderStream {
public:
    static bool Supports(const CSzArEx& db, UInt32 folder);

    FolderStream(ILookInStream* in, const CSzArEx& db, UInt32 folder, ISzAllocPtr alloc);
    ~FolderStream();
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    SRes Open();
    // Fills out with exactly size bytes of the folder's output, or fails.
    SRes ReadExactly(Byte* out, size_t size);

private:
    SRes Read(Byte* out, size_t size, size_t* got);
    SRes ReadMain(Byte* out, size_t size, size_t* got);
    SRes Refill();

    ILookInStream* in_;
    const CSzArEx& db_;
    UInt32 folder_;
    ISzAllocPtr alloc_;
    UInt32 method_ = 0;
    bool filtered_ = false;
    bool lzma_ready_ = false;
    bool lzma2_ready_ = false;
    CLzmaDec lzma_;
    CLzma2Dec lzma2_;
    UInt64 pack_position_ = 0;
    UInt64 pack_left_ = 0;
    UInt64 main_left_ = 0;
    std::vector<Byte> input_;
    size_t input_position_ = 0;
    size_t input_size_ = 0;
    // The filter's buffer: [0, given_) handed out, [given_, converted_) converted and
    // waiting, [converted_, filled_) decoded but not yet converted.
    std::vector<Byte> filter_;
    size_t given_ = 0;
    size_t converted_ = 0;
    size_t filled_ = 0;
    UInt32 filter_pc_ = 0;
    UInt32 filter_state_ = 0;
};
