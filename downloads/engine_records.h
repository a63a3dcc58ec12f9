// The two records the program exchanges with the download engine: the task-creation
// record (TaskParamRecord), which the engine reads, and the task-status record
// (TaskInfoRecord), which it fills. Laid out by name in a FieldBuffer, byte for byte as
// record_layout.h says. Texts are the program's 8-bit texts. Portable.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "field_buffer.h"
#include "record_layout.h"

// What both records share: the buffer, its release and typed access to its fields.
// A field of an unbuilt record reads as empty or 0, and writes go nowhere.
class EngineRecord {
public:
    void Release() { buffer_.Release(); }
    // The record bytes, null when the record is not built.
    unsigned char* Data() { return buffer_.Pointer(); }
    const FieldBuffer& buffer() const { return buffer_; }

protected:
    // Lays out the fields of a layout; values come in later through the setters.
    template <size_t N>
    bool Lay(const RecordField (&fields)[N], int32_t size);
    std::string Text(const char* name) const;
    void SetText(const char* name, const std::string& text);
    uint64_t Number(const char* name) const;
    void SetNumber(const char* name, uint64_t value);
    float Real(const char* name) const;
    void SetReal(const char* name, float value);

    FieldBuffer buffer_;
};

class TaskParamRecord : public EngineRecord {
public:
    // Builds the record anew (an earlier block is released); false when no block could
    // be had. IsResume counts as true when not given.
    bool Build(const std::string& url, const std::string& file_name, const std::string& save_path,
               const std::string& ref_url, std::optional<std::string> cookies = {},
               std::optional<bool> only_original = {}, std::optional<bool> disable_auto_rename = {},
               std::optional<bool> resume = {});

    std::string TaskUrl() const { return Text("szTaskUrl"); }
    void SetTaskUrl(const std::string& value) { SetText("szTaskUrl", value); }
    std::string RefUrl() const { return Text("szRefUrl"); }
    void SetRefUrl(const std::string& value) { SetText("szRefUrl", value); }
    std::string Cookies() const { return Text("szCookies"); }
    void SetCookies(const std::string& value) { SetText("szCookies", value); }
    std::string Filename() const { return Text("szFilename"); }
    void SetFilename(const std::string& value) { SetText("szFilename", value); }
    std::string SavePath() const { return Text("szSavePath"); }
    void SetSavePath(const std::string& value) { SetText("szSavePath", value); }
    bool IsOnlyOriginal() const { return Number("IsOnlyOriginal") != 0; }
    void SetIsOnlyOriginal(bool value) { SetNumber("IsOnlyOriginal", value); }
    bool DisableAutoRename() const { return Number("DisableAutoRename") != 0; }
    void SetDisableAutoRename(bool value) { SetNumber("DisableAutoRename", value); }
    bool IsResume() const { return Number("IsResume") != 0; }
    void SetIsResume(bool value) { SetNumber("IsResume", value); }
};

class TaskInfoRecord : public EngineRecord {
public:
    // A fresh status record: stat 2 (paused), everything else zero.
    bool Build();

    int32_t Stat() const { return static_cast<int32_t>(Number("stat")); }
    void SetStat(int32_t value) { SetNumber("stat", static_cast<uint32_t>(value)); }
    int32_t FailCode() const { return static_cast<int32_t>(Number("fail_code")); }
    void SetFailCode(int32_t value) { SetNumber("fail_code", static_cast<uint32_t>(value)); }
    std::string Filename() const { return Text("szFilename"); }
    void SetFilename(const std::string& value) { SetText("szFilename", value); }
    int64_t TotalSize() const { return static_cast<int64_t>(Number("nTotalSize")); }
    void SetTotalSize(int64_t value) { SetNumber("nTotalSize", static_cast<uint64_t>(value)); }
    int64_t TotalDownload() const { return static_cast<int64_t>(Number("nTotalDownload")); }
    void SetTotalDownload(int64_t value) { SetNumber("nTotalDownload", static_cast<uint64_t>(value)); }
    float Percent() const { return Real("fPercent"); }
    void SetPercent(float value) { SetReal("fPercent", value); }
    int32_t SrcTotal() const { return static_cast<int32_t>(Number("nSrcTotal")); }
    void SetSrcTotal(int32_t value) { SetNumber("nSrcTotal", static_cast<uint32_t>(value)); }
    int32_t SrcUsing() const { return static_cast<int32_t>(Number("nSrcUsing")); }
    void SetSrcUsing(int32_t value) { SetNumber("nSrcUsing", static_cast<uint32_t>(value)); }
    int64_t DonationP2P() const { return static_cast<int64_t>(Number("nDonationP2P")); }
    void SetDonationP2P(int64_t value) { SetNumber("nDonationP2P", static_cast<uint64_t>(value)); }
    int64_t DonationOrgin() const { return static_cast<int64_t>(Number("nDonationOrgin")); }
    void SetDonationOrgin(int64_t value) { SetNumber("nDonationOrgin", static_cast<uint64_t>(value)); }
    int64_t DonationP2S() const { return static_cast<int64_t>(Number("nDonationP2S")); }
    void SetDonationP2S(int64_t value) { SetNumber("nDonationP2S", static_cast<uint64_t>(value)); }
    int32_t Speed() const { return static_cast<int32_t>(Number("nSpeed")); }
    void SetSpeed(int32_t value) { SetNumber("nSpeed", static_cast<uint32_t>(value)); }
    int32_t SpeedP2S() const { return static_cast<int32_t>(Number("nSpeedP2S")); }
    void SetSpeedP2S(int32_t value) { SetNumber("nSpeedP2S", static_cast<uint32_t>(value)); }
    int32_t SpeedP2P() const { return static_cast<int32_t>(Number("nSpeedP2P")); }
    void SetSpeedP2P(int32_t value) { SetNumber("nSpeedP2P", static_cast<uint32_t>(value)); }
    bool IsOriginUsable() const { return Number("bIsOriginUsable") != 0; }
    void SetIsOriginUsable(bool value) { SetNumber("bIsOriginUsable", value); }
    int32_t IsCreatingFile() const { return static_cast<int32_t>(Number("IsCreatingFile")); }
    void SetIsCreatingFile(int32_t value) { SetNumber("IsCreatingFile", static_cast<uint32_t>(value)); }
};
