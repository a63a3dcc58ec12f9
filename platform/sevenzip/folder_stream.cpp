/*
 * Decodes one folder of a 7z archive into a byte stream that is read in pieces. Supports tells
 * whether the folder has one packed stream through a copy, LZMA or LZMA2 coder, optionally
 * followed by the x86 branch filter. Open must run once and succeed before Read or ReadExactly.
 * From there, Refill loads packed bytes into input_, ReadMain decodes them, and Read passes the
 * result through the filter when there is one.
 */
#include "folder_stream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include "Bra.h"
}

namespace {

constexpr UInt32 kCopy = 0;
constexpr UInt32 kLzma2 = 0x21;
constexpr UInt32 kLzma = 0x30101;
constexpr UInt32 kX86 = 0x3030103;
constexpr size_t kInputBuffer = 1 << 16;
constexpr size_t kFilterBuffer = 1 << 18;

// A folder's coder description runs from its own offset in CodersData up to the next folder's
// offset.
bool ReadFolder(const CSzArEx& db, UInt32 folder, CSzFolder* out) {
    CSzData data;
    data.Data = db.db.CodersData + db.db.FoCodersOffsets[folder];
    data.Size = db.db.FoCodersOffsets[folder + 1] - db.db.FoCodersOffsets[folder];
    return SzGetNextFolderItem(out, &data) == SZ_OK;
}

bool IsMainMethod(const CSzCoderInfo& coder) {
    return coder.NumStreams == 1 && (coder.MethodID == kCopy || coder.MethodID == kLzma || coder.MethodID == kLzma2);
}

}  // namespace

bool FolderStream::Supports(const CSzArEx& db, UInt32 folder) {
    CSzFolder f;
    if (!ReadFolder(db, folder, &f) || f.NumPackStreams != 1 || f.PackStreams[0] != 0 || !IsMainMethod(f.Coders[0]))
        return false;
    if (f.NumCoders == 1) return f.NumBonds == 0;
    // The single bond feeds coder 0's output into coder 1, the x86 filter, which must have no
    // properties.
    return f.NumCoders == 2 && f.NumBonds == 1 && f.Bonds[0].InIndex == 1 && f.Bonds[0].OutIndex == 0 &&
           f.Coders[1].MethodID == kX86 && f.Coders[1].NumStreams == 1 && f.Coders[1].PropsSize == 0;
}

FolderStream::FolderStream(ILookInStream* in, const CSzArEx& db, UInt32 folder, ISzAllocPtr alloc)
    : in_(in), db_(db), folder_(folder), alloc_(alloc) {
    // Both decoders are constructed here so the destructor may free either one; the ready flags
    // record which was allocated.
    LzmaDec_Construct(&lzma_);
    Lzma2Dec_Construct(&lzma2_);
}

FolderStream::~FolderStream() {
    if (lzma_ready_) LzmaDec_Free(&lzma_, alloc_);
    if (lzma2_ready_) Lzma2Dec_Free(&lzma2_, alloc_);
}

SRes FolderStream::Open() {
    CSzFolder f;
    if (!ReadFolder(db_, folder_, &f)) return SZ_ERROR_ARCHIVE;
    const CSzCoderInfo& main = f.Coders[0];
    method_ = main.MethodID;
    filtered_ = f.NumCoders == 2;
    // The main coder's unpacked size bounds all ReadMain output. pack_position_ is an absolute
    // file offset, dataPos plus the stream's offset.
    main_left_ = db_.db.CoderUnpackSizes[db_.db.FoToCoderUnpackSizes[folder_]];
    const UInt32 pack = db_.db.FoStartPackStreamIndex[folder_];
    pack_position_ = db_.dataPos + db_.db.PackPositions[pack];
    pack_left_ = db_.db.PackPositions[pack + 1] - db_.db.PackPositions[pack];
    const Byte* props = db_.db.CodersData + db_.db.FoCodersOffsets[folder_] + main.PropsOffset;
    if (method_ == kLzma) {
        if (SRes res = LzmaDec_Allocate(&lzma_, props, main.PropsSize, alloc_); res != SZ_OK) return res;
        lzma_ready_ = true;
        LzmaDec_Init(&lzma_);
    } else if (method_ == kLzma2) {
        if (main.PropsSize != 1) return SZ_ERROR_UNSUPPORTED;
        if (SRes res = Lzma2Dec_Allocate(&lzma2_, props[0], alloc_); res != SZ_OK) return res;
        lzma2_ready_ = true;
        Lzma2Dec_Init(&lzma2_);
    }
    input_.resize(kInputBuffer);
    if (filtered_) filter_.resize(kFilterBuffer);
    return SZ_OK;
}

SRes FolderStream::Refill() {
    const size_t want = static_cast<size_t>(std::min<UInt64>(pack_left_, input_.size()));
    // Seeking before each read makes the refill independent of where the look stream was left.
    if (SRes res = LookInStream_SeekTo(in_, pack_position_); res != SZ_OK) return res;
    if (SRes res = LookInStream_Read(in_, input_.data(), want); res != SZ_OK) return res;
    pack_position_ += want;
    pack_left_ -= want;
    input_position_ = 0;
    input_size_ = want;
    return SZ_OK;
}

SRes FolderStream::ReadMain(Byte* out, size_t size, size_t* got) {
    *got = 0;
    // Once main_left_ is 0, size is 0 and the call returns SZ_OK with *got 0, which marks the end
    // of the stream.
    size = static_cast<size_t>(std::min<UInt64>(size, main_left_));
    while (size > 0) {
        if (input_position_ == input_size_) {
            if (pack_left_ == 0) return SZ_ERROR_INPUT_EOF;  // the packed data ends too early
            if (SRes res = Refill(); res != SZ_OK) return res;
        }
        SizeT out_size = size;
        SizeT in_size = input_size_ - input_position_;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        SRes res = SZ_OK;
        if (method_ == kCopy) {
            out_size = std::min(out_size, in_size);
            std::memcpy(out, input_.data() + input_position_, out_size);
            in_size = out_size;
        } else if (method_ == kLzma) {
            res = LzmaDec_DecodeToBuf(&lzma_, out, &out_size, input_.data() + input_position_, &in_size,
                                      LZMA_FINISH_ANY, &status);
        } else {
            res = Lzma2Dec_DecodeToBuf(&lzma2_, out, &out_size, input_.data() + input_position_, &in_size,
                                       LZMA_FINISH_ANY, &status);
        }
        if (res != SZ_OK) return res;
        input_position_ += in_size;
        // The method returns as soon as any output exists, so one call may yield fewer bytes than
        // were asked for.
        if (out_size > 0) {
            *got = out_size;
            main_left_ -= out_size;
            return SZ_OK;
        }
        // No output although input was offered: the stream says it ended before its size.
        if (in_size == 0 && input_position_ < input_size_) return SZ_ERROR_DATA;
        // An end mark while main_left_ is still above zero means the stream holds fewer bytes than
        // its stated size.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) return SZ_ERROR_DATA;
    }
    return SZ_OK;
}

SRes FolderStream::Read(Byte* out, size_t size, size_t* got) {
    if (!filtered_) return ReadMain(out, size, got);
    *got = 0;
    // The counters keep given_ ≤ converted_ ≤ filled_. Bytes up to given_ went to the caller,
    // bytes up to converted_ are filtered, and bytes up to filled_ are decoded. The loop runs only
    // once every filtered byte has been handed out.
    while (given_ == converted_) {
        // Keep the bytes the filter could not yet convert, and decode more behind them.
        std::memmove(filter_.data(), filter_.data() + converted_, filled_ - converted_);
        filled_ -= converted_;
        given_ = converted_ = 0;
        size_t decoded = 0;
        if (main_left_ > 0) {
            if (SRes res = ReadMain(filter_.data() + filled_, filter_.size() - filled_, &decoded); res != SZ_OK)
                return res;
        }
        filled_ += decoded;
        if (decoded == 0) {
            converted_ = filled_;  // the last few bytes of the stream pass as they are
            // With nothing left at all, *got stays 0, which marks the end of the stream.
            if (filled_ == 0) return SZ_OK;
            break;
        }
        // The converter may stop short of filled_. The unconverted tail is moved to the front on
        // the next pass and waits for more decoded bytes. filter_pc_ counts every converted byte,
        // so the filter works on positions in the whole stream.
        const Byte* end = z7_BranchConvSt_X86_Dec(filter_.data(), filled_, filter_pc_, &filter_state_);
        converted_ = static_cast<size_t>(end - filter_.data());
        filter_pc_ += static_cast<UInt32>(converted_);
    }
    const size_t n = std::min(size, converted_ - given_);
    std::memcpy(out, filter_.data() + given_, n);
    given_ += n;
    *got = n;
    return SZ_OK;
}

SRes FolderStream::ReadExactly(Byte* out, size_t size) {
    while (size > 0) {
        size_t got = 0;
        if (SRes res = Read(out, size, &got); res != SZ_OK) return res;
        // A zero-byte read means the stream ended before size bytes arrived.
        if (got == 0) return SZ_ERROR_INPUT_EOF;
        out += got;
        size -= got;
    }
    return SZ_OK;
}
