// Extraction of every entry of a 7z archive into a destination folder, with the stored
// folder structure, overwriting what is there. Each file is written under a temporary name
// and moved into place once written whole from data whose CRC checked; an entry whose name
// would leave the folder, or whose path below it runs through an existing link or junction,
// refuses the whole archive before anything is written. A link planted while it works stops
// it with kExtractLinkInPath: every folder and file is checked where it lies as it is made,
// and nothing is written or moved through a link (part_file.h).
#pragma once
#include <functional>
#include <string>

#include "extract_progress_record.h"

// Results of an extraction; 0 only when every entry was written.
enum ExtractResult : int {
    kExtractOk = 0,
    kExtractBadCommand = 0x8001,
    kExtractNoArchive = 0x8002,
    kExtractBadArchive = 0x8003,
    kExtractUnsupported = 0x8004,
    kExtractUnsafeName = 0x8005,
    kExtractWriteFailed = 0x8006,
    kExtractCancelled = 0x8007,
    kExtractDataError = 0x8008,
    kExtractLinkInPath = 0x8009,
};

// Receives one report per change of a file's whole percent; false stops the extraction.
using ExtractProgress = std::function<bool(unsigned state, ExtractProgressRecord& record)>;
// Runs between chunks, so the caller's window messages keep flowing.
using ExtractPause = std::function<void()>;

int ExtractArchive(const std::wstring& archive, const std::wstring& folder, const ExtractProgress& progress,
                   const ExtractPause& pause);
// A short text for a result, in GBK.
const char* ExtractResultText(int result);
