/*
 * Extracts a 7z archive in one pass. Run opens the file, finds the archive start, wraps the file
 * in a look-ahead stream, opens the database, and then validates every name and path before
 * writing anything. It then creates the destination, removes leftover part files, and extracts the
 * entries in index order. A file whose folder FolderStream supports is read from one shared stream
 * that only moves forward. Any other folder is decoded whole into block_, which stays cached
 * across entries from the same folder. Each file goes through a PartFile, and its CRC is checked
 * before the move. Progress is reported on each percent change, with the pause callback between
 * chunks.
 */
#include "payload_extractor.h"

#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "archive_file.h"
#include "entry_name.h"
#include "folder_stream.h"
#include "link_free_path.h"
#include "part_file.h"

extern "C" {
#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
}

namespace {

// Write chunks are 1 MiB, and each chunk ends with one pause callback. The look-ahead buffer is 64
// KiB.
constexpr size_t kWriteChunk = 1 << 20;
constexpr size_t kLookBuffer = 1 << 16;
constexpr wchar_t kTemporarySuffix[] = L".~velmora-part";
const ISzAlloc kAllocMain = {SzAlloc, SzFree};
const ISzAlloc kAllocTemp = {SzAllocTemp, SzFreeTemp};

// Maps LZMA SDK result codes to extraction results. Any code not listed here, such as a CRC, data
// or memory error, becomes kExtractDataError.
int ResultOfDecoder(SRes res) {
    switch (res) {
        case SZ_ERROR_UNSUPPORTED: return kExtractUnsupported;
        case SZ_ERROR_NO_ARCHIVE: return kExtractNoArchive;
        case SZ_ERROR_ARCHIVE:
        case SZ_ERROR_INPUT_EOF: return kExtractBadArchive;
        default: return kExtractDataError;
    }
}

// Each UTF-16 unit is copied into one wchar_t. Surrogate pairs pass through unchanged because
// wchar_t is 16 bits on Windows.
std::wstring WideOf(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Converts to code page 936 (GBK) for the fixed-size fields of the progress record. One byte is
// kept back for the terminator, and a failed conversion leaves an empty string.
void CopyGbk(const std::wstring& text, char* out, size_t capacity) {
    const int n = WideCharToMultiByte(936, 0, text.c_str(), static_cast<int>(text.size()), out,
                                      static_cast<int>(capacity - 1), nullptr, nullptr);
    out[n > 0 ? n : 0] = '\0';
}

// Treats an existing directory as success. An existing file with the same name counts as a
// failure.
bool MakeFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a part file that an interrupted extraction left, when the handle opened on it has
// the final path its check found: a link planted there since is left alone.
bool RemoveLeftover(const std::wstring& path, const std::wstring& final_path) {
    const HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it points to. The
    // final-path comparison then rejects anything other than the file found during the check.
    // After the handle closes, success also requires that IsListed no longer reports the path.
    const bool marked = SamePath(FinalPathOf(handle), final_path) && MarkForDeletion(handle);
    CloseHandle(handle);
    return marked && !IsListed(path);
}

// Joins the entry's stored parts below base with backslashes. For example C:\out with parts {a,
// b.txt} gives C:\out\a\b.txt.
std::wstring TargetPath(std::wstring base, const std::vector<std::u16string>& parts) {
    for (const auto& part : parts) base += L'\\' + WideOf(part);
    return base;
}

// A part file an earlier extraction left behind, where the check before extracting found it.
struct Leftover {
    std::wstring path;
    std::wstring final_path;
};

class Extraction {
public:
    Extraction(const ExtractProgress& progress, const ExtractPause& pause) : progress_(progress), pause_(pause) {
        SzArEx_Init(&db_);
    }
    // Frees the whole-folder decode buffer, the database and the look-ahead buffer. These are
    // allocated during Run, so a Run that returns early still releases them.
    ~Extraction() {
        ISzAlloc_Free(&kAllocMain, block_);
        SzArEx_Free(&db_, &kAllocMain);
        ISzAlloc_Free(&kAllocMain, look_.buf);
    }

    int Run(const std::wstring& archive, std::wstring folder) {
        while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
        if (!file_.Open(archive)) return kExtractNoArchive;
        const auto start = file_.FindArchiveStart();
        if (!start) return kExtractNoArchive;
        look_.buf = static_cast<Byte*>(ISzAlloc_Alloc(&kAllocMain, kLookBuffer));
        if (!look_.buf) return kExtractDataError;
        look_.bufSize = kLookBuffer;
        look_.realStream = file_.stream();
        // The look-ahead stream reads the archive through file_'s stream in kLookBuffer-sized
        // lookups. It is then moved to the archive start, which may lie after other data in the
        // file.
        LookToRead2_CreateVTable(&look_, False);
        LookToRead2_INIT(&look_);
        if (LookInStream_SeekTo(&look_.vt, *start) != SZ_OK) return kExtractBadArchive;
        if (SRes res = SzArEx_Open(&db_, &look_.vt, &kAllocMain, &kAllocTemp); res != SZ_OK)
            return ResultOfDecoder(res);
        // Every name is checked before anything is written.
        names_.resize(db_.NumFiles);
        parts_.resize(db_.NumFiles);
        for (UInt32 i = 0; i < db_.NumFiles; ++i) {
            // Called with a null buffer, the function returns the name length including its
            // terminating zero. The assign on the next line drops that final unit.
            std::vector<UInt16> name(SzArEx_GetFileNameUtf16(&db_, i, nullptr));
            SzArEx_GetFileNameUtf16(&db_, i, name.data());
            names_[i].assign(name.begin(), name.end() - 1);
            if (!SplitEntryName(names_[i], &parts_[i])) return kExtractUnsafeName;
        }
        std::vector<Leftover> leftovers;
        // The order matters: check every path, create the destination, take its final path, then
        // remove leftovers. A leftover is deleted only after the destination is confirmed to be
        // reached directly.
        if (!ReachedWithoutLinks(folder, &leftovers)) return kExtractLinkInPath;
        if (!MakeFolderPath(folder)) return kExtractWriteFailed;
        // Each write below is checked against the destination's final path, taken now that
        // it exists (a link planted at its name since the check refuses it here).
        const PathWalk destination = WalkWithoutLinks(folder);
        if (destination.reach != PathReach::kDirect) return kExtractLinkInPath;
        final_folder_ = destination.final_path;
        for (const Leftover& leftover : leftovers) {
            if (!RemoveLeftover(leftover.path, leftover.final_path)) return kExtractWriteFailed;
        }
        for (UInt32 i = 0; i < db_.NumFiles; ++i) {
            const int result = ExtractEntry(folder, i);
            if (result != kExtractOk) return result;
        }
        if (!Report(kExtractFinished)) return kExtractCancelled;
        return kExtractOk;
    }

private:
    // Whether every file and folder the archive would write, and each file's temporary name,
    // lies below the folder without an existing link or junction on the way, the folder
    // itself included: writing through one would put the files wherever it points. Collects
    // the temporary names that an interrupted extraction left.
    bool ReachedWithoutLinks(const std::wstring& folder, std::vector<Leftover>* leftovers) const {
        // Every entry and its temporary name are walked. A walk that reaches an existing part file
        // directly records it as a leftover together with the final path found for it.
        if (WalkWithoutLinks(folder).reach == PathReach::kLink) return false;
        for (const auto& entry : parts_) {
            std::vector<std::wstring> parts;
            for (const auto& part : entry) parts.push_back(WideOf(part));
            if (WalkWithoutLinks(folder, parts).reach == PathReach::kLink) return false;
            parts.back() += kTemporarySuffix;
            const PathWalk part = WalkWithoutLinks(folder, parts);
            if (part.reach == PathReach::kLink) return false;
            if (part.reach == PathReach::kDirect) leftovers->push_back({TargetPath(folder, entry) + kTemporarySuffix,
                                                                        part.final_path});
        }
        return true;
    }

    // Makes the entry's folders parts[0..count) below the destination, each of which must lie
    // where its parent's final path and its name say (a link planted at a folder's name since
    // the check leads elsewhere); *final_path is that of the last.
    int MakeEntryFolders(const std::wstring& folder, const std::vector<std::u16string>& parts, size_t count,
                         std::wstring* final_path) const {
        // Starts from the destination's final path, taken in Run. Each step appends one part name
        // to both the path as written and the final path expected for it.
        std::wstring path = folder;
        *final_path = final_folder_;
        for (size_t i = 0; i < count; ++i) {
            path = JoinPath(path, WideOf(parts[i]));
            const std::wstring expected = JoinPath(*final_path, WideOf(parts[i]));
            if (!MakeFolder(path)) return kExtractWriteFailed;
            if (StepWithoutLinks(path, expected, final_path) != PathReach::kDirect) return kExtractLinkInPath;
        }
        return kExtractOk;
    }

    static bool MakeFolderPath(const std::wstring& folder) {
        // The destination and its missing parents.
        for (size_t at = folder.find(L'\\', 3); ; at = folder.find(L'\\', at + 1)) {
            const std::wstring part = folder.substr(0, at);
            if (part.size() > 2 && !MakeFolder(part) && at == std::wstring::npos) return false;
            if (at == std::wstring::npos) return true;
        }
    }

    // Points stream_ at the start of the file's bytes in its folder.
    SRes StreamFile(UInt32 folder, UInt32 index) {
        // wanted is the file's byte offset within its folder's unpacked output. For example, with
        // the folder's first file at unpack position 100 and this file at 150, wanted is 50.
        const UInt64 wanted = db_.UnpackPositions[index] - db_.UnpackPositions[db_.FolderToFile[folder]];
        // The stream is reopened for a different folder, or when it has already passed wanted,
        // because it can only move forward. Consecutive files of one folder reuse it, so a solid
        // block is decoded once.
        if (!stream_ || stream_folder_ != folder || stream_position_ > wanted) {
            stream_ = std::make_unique<FolderStream>(&look_.vt, db_, folder, &kAllocMain);
            stream_folder_ = folder;
            stream_position_ = 0;
            if (SRes res = stream_->Open(); res != SZ_OK) {
                stream_.reset();
                return res;
            }
        }
        // Bytes of the folder that belong to no file being written are read past.
        while (stream_position_ < wanted) {
            const size_t n = static_cast<size_t>(std::min<UInt64>(chunk_.size(), wanted - stream_position_));
            if (SRes res = stream_->ReadExactly(chunk_.data(), n); res != SZ_OK) return res;
            stream_position_ += n;
        }
        // The position moves past the whole file now, because the caller reads exactly its size
        // before the next StreamFile call.
        stream_position_ += SzArEx_GetFileSize(&db_, index);
        return SZ_OK;
    }

    bool Report(unsigned state) { return !progress_ || progress_(state, record_); }

    void Pause() {
        if (pause_) pause_();
    }

    int ExtractEntry(const std::wstring& folder, UInt32 index) {
        const auto& parts = parts_[index];
        const std::wstring target = TargetPath(folder, parts);
        std::wstring final_folder;
        // A directory entry only creates its folders and has no data to read.
        if (SzArEx_IsDir(&db_, index)) return MakeEntryFolders(folder, parts, parts.size(), &final_folder);
        if (const int made = MakeEntryFolders(folder, parts, parts.size() - 1, &final_folder); made != kExtractOk)
            return made;
        const std::wstring final_target = JoinPath(final_folder, WideOf(parts.back()));

        const UInt32 folder_index = db_.FileToFolder[index];
        const size_t size = static_cast<size_t>(SzArEx_GetFileSize(&db_, index));
        // Where the file's bytes come from: the streamed folder, or the folder decoded whole.
        std::function<SRes(Byte*, size_t, size_t)> read;
        // An entry with no folder has no packed stream. Its reader writes nothing and succeeds.
        if (folder_index == static_cast<UInt32>(-1)) {
            read = [](Byte*, size_t, size_t) { return SZ_OK; };
        } else if (FolderStream::Supports(db_, folder_index)) {
            if (SRes res = StreamFile(folder_index, index); res != SZ_OK) return ResultOfDecoder(res);
            read = [this](Byte* out, size_t, size_t n) { return stream_->ReadExactly(out, n); };
        } else {
            size_t offset = 0, extracted = 0;
            // SzArEx_Extract reuses block_ while block_index_ still names this folder. offset is
            // where the file starts inside the decoded block.
            if (SRes res = SzArEx_Extract(&db_, &look_.vt, index, &block_index_, &block_, &block_size_, &offset,
                                          &extracted, &kAllocMain, &kAllocTemp);
                res != SZ_OK)
                return ResultOfDecoder(res);
            if (extracted != size) return kExtractDataError;
            read = [this, offset](Byte* out, size_t at, size_t n) {
                std::memcpy(out, block_ + offset + at, n);
                return SZ_OK;
            };
        }

        std::memset(&record_, 0, sizeof record_);
        record_.file_size = static_cast<int32_t>(size);
        CopyGbk(WideOf(names_[index]), record_.source_name, sizeof record_.source_name);
        CopyGbk(target, record_.destination_name, sizeof record_.destination_name);
        if (SzBitWithVals_Check(&db_.CRCs, index)) record_.crc = db_.CRCs.Vals[index];

        PartFile out;
        if (const int created = out.Create(target + kTemporarySuffix, final_target + kTemporarySuffix);
            created != kExtractOk)
            return created;
        int last_percent = -1;
        size_t written = 0;
        int result = kExtractOk;
        UInt32 crc = CRC_INIT_VAL;
        for (;;) {
            // The percent is computed from the bytes written so far. For example, 500 of 1000
            // bytes gives 50. A zero-size file reports 100 once, and because last_percent starts
            // at -1 every file reports at least once.
            const int percent = size == 0 ? 100 : static_cast<int>(static_cast<double>(written) * 100 / size);
            if (percent != last_percent) {
                last_percent = percent;
                record_.write_size = static_cast<int32_t>(written);
                if (!Report(kExtractFileProgress)) {
                    result = kExtractCancelled;
                    break;
                }
            }
            // The check comes after the report, so the final 100 percent is reported before the
            // loop ends.
            if (written == size) break;
            const DWORD chunk = static_cast<DWORD>(std::min(kWriteChunk, size - written));
            if (SRes res = read(chunk_.data(), written, chunk); res != SZ_OK) {
                result = ResultOfDecoder(res);
                break;
            }
            // The CRC covers exactly the bytes handed to Write, in the same order.
            crc = CrcUpdate(crc, chunk_.data(), chunk);
            if (!out.Write(chunk_.data(), chunk)) {
                result = kExtractWriteFailed;
                break;
            }
            written += chunk;
            Pause();
        }
        // Only bytes whose CRC checked are moved into place; a part file that is not goes with out.
        if (result == kExtractOk && SzBitWithVals_Check(&db_.CRCs, index) && CRC_GET_DIGEST(crc) != db_.CRCs.Vals[index])
            result = kExtractDataError;
        // On any failure, out's destructor deletes the part file, and the existing target is left
        // untouched.
        if (result != kExtractOk) return result;
        return out.MoveInto(target, final_target);
    }

    const ExtractProgress& progress_;
    const ExtractPause& pause_;
    ArchiveFile file_;
    CLookToRead2 look_ = {};
    CSzArEx db_;
    UInt32 block_index_ = 0xFFFFFFFF;
    Byte* block_ = nullptr;
    size_t block_size_ = 0;
    std::vector<std::u16string> names_;
    std::vector<std::vector<std::u16string>> parts_;
    std::wstring final_folder_;
    ExtractProgressRecord record_ = {};
    std::vector<Byte> chunk_ = std::vector<Byte>(kWriteChunk);
    std::unique_ptr<FolderStream> stream_;
    UInt32 stream_folder_ = 0;
    UInt64 stream_position_ = 0;
};

}  // namespace

int ExtractArchive(const std::wstring& archive, const std::wstring& folder, const ExtractProgress& progress,
                   const ExtractPause& pause) {
    // The function-local static builds the CRC table once per process. Its initialization is
    // thread-safe, and CRC use comes after it.
    static const bool crc_ready = (CrcGenerateTable(), true);
    (void)crc_ready;
    Extraction extraction(progress, pause);
    return extraction.Run(archive, folder);
}

const char* ExtractResultText(int result) {
    switch (result) {
        case kExtractOk: return "完成";
        case kExtractBadCommand: return "命令行错误";
        case kExtractNoArchive: return "找不到压缩包";
        case kExtractBadArchive: return "压缩包已损坏";
        case kExtractUnsupported: return "不支持的压缩方法";
        case kExtractUnsafeName: return "压缩包中有非法文件名";
        case kExtractLinkInPath: return "目标路径经过链接";
        case kExtractWriteFailed: return "无法写入文件";
        case kExtractCancelled: return "已取消";
        default: return "数据错误";
    }
}
