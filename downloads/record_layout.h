// The byte layouts of the download engine's two records, shared by the program and the
// engine: packed fields in this order, little-endian numbers, UTF-16LE texts ending in a
// NUL. The same at both widths. Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct RecordField {
    std::string_view name;
    int32_t size;
};

// The task-creation record.
inline constexpr RecordField kTaskParamFields[] = {
    {"nReserved", 4},       {"szTaskUrl", 4168},    {"szRefUrl", 4168},          {"szCookies", 8192},
    {"szFilename", 520},    {"szReserved0", 520},   {"szSavePath", 520},         {"hReserved", 4},
    {"bReserved", 4},       {"szReserved1", 128},   {"szReserved2", 128},        {"IsOnlyOriginal", 4},
    {"nReserved1", 4},      {"DisableAutoRename", 4}, {"IsResume", 4},           {"reserved", 8192},
};

// The task-status record.
inline constexpr RecordField kTaskInfoFields[] = {
    {"stat", 4},            {"fail_code", 4},       {"szFilename", 520},      {"szReserved0", 520},
    {"nTotalSize", 8},      {"nTotalDownload", 8},  {"fPercent", 4},          {"nReserved0", 4},
    {"nSrcTotal", 4},       {"nSrcUsing", 4},       {"nReserved1", 4},        {"nReserved2", 4},
    {"nReserved3", 4},      {"nReserved4", 4},      {"nReserved5", 8},        {"nDonationP2P", 8},
    {"nReserved6", 8},      {"nDonationOrgin", 8},  {"nDonationP2S", 8},      {"nReserved7", 8},
    {"nReserved8", 8},      {"nSpeed", 4},          {"nSpeedP2S", 4},         {"nSpeedP2P", 4},
    {"bIsOriginUsable", 1}, {"fHashPercent", 4},    {"IsCreatingFile", 4},    {"reserved", 256},
};

struct FieldPlace {
    int32_t offset;
    int32_t size;
};

template <size_t N>
constexpr int32_t RecordSize(const RecordField (&fields)[N]) {
    int32_t size = 0;
    for (const RecordField& field : fields) size += field.size;
    return size;
}

// Where a named field lies; a name the layout lacks does not compile in a constant.
template <size_t N>
constexpr FieldPlace PlaceOf(const RecordField (&fields)[N], std::string_view name) {
    int32_t offset = 0;
    for (const RecordField& field : fields) {
        if (field.name == name) return {offset, field.size};
        offset += field.size;
    }
    throw "no such field";
}

inline constexpr int32_t kTaskParamSize = RecordSize(kTaskParamFields);
inline constexpr int32_t kTaskInfoSize = RecordSize(kTaskInfoFields);

// Engine states in `stat`.
enum EngineState : int32_t { kStateError = 1, kStatePaused = 2, kStateDownloading = 3, kStateCompleted = 4 };

// A text as the field holds it: its code units and a NUL, cut to leave room for the NUL,
// the rest of the field zero.
void StoreText16(unsigned char* field, int32_t size, const std::u16string& text);
// The text up to the first NUL or the end of the field.
std::u16string LoadText16(const unsigned char* field, int32_t size);
void StoreLittleEndian(unsigned char* field, int32_t size, uint64_t value);
uint64_t LoadLittleEndian(const unsigned char* field, int32_t size);
void StoreFloat(unsigned char* field, float value);
float LoadFloat(const unsigned char* field);
