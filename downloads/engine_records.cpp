/*
 * Lays out the engine's two records in a FieldBuffer and reads and writes their fields by name.
 * Lay creates a block of the layout's size and adds each field in order. The accessors convert
 * between the program's 8-bit texts and the UTF-16 the fields hold, and between numbers and
 * little-endian bytes of each field's own width.
 */
#include "engine_records.h"

#include "record_text.h"

template <size_t N>
bool EngineRecord::Lay(const RecordField (&fields)[N], int32_t size) {
    // If the block cannot be created, Lay returns false and the record stays unbuilt.
    if (!buffer_.Create(std::nullopt, std::nullopt, size)) return false;
    for (const RecordField& field : fields) buffer_.AddField(std::string(field.name), field.size);
    return true;
}

std::string EngineRecord::Text(const char* name) const {
    const Bytes bytes = buffer_.Get(name);
    return Utf16ToAnsi(LoadText16(bytes.data(), static_cast<int32_t>(bytes.size())));
}

void EngineRecord::SetText(const char* name, const std::string& text) {
    // The buffer takes the field's current size, so the text is written within the field's own
    // width.
    Bytes bytes(buffer_.Get(name).size());
    StoreText16(bytes.data(), static_cast<int32_t>(bytes.size()), AnsiToUtf16(text));
    buffer_.Set(name, bytes);
}

uint64_t EngineRecord::Number(const char* name) const {
    const Bytes bytes = buffer_.Get(name);
    return LoadLittleEndian(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void EngineRecord::SetNumber(const char* name, uint64_t value) {
    Bytes bytes(buffer_.Get(name).size());
    StoreLittleEndian(bytes.data(), static_cast<int32_t>(bytes.size()), value);
    buffer_.Set(name, bytes);
}

float EngineRecord::Real(const char* name) const {
    const Bytes bytes = buffer_.Get(name);
    // A field that is not four bytes wide, including any field of an unbuilt record, reads as 0.
    return bytes.size() == 4 ? LoadFloat(bytes.data()) : 0.0f;
}

void EngineRecord::SetReal(const char* name, float value) {
    Bytes bytes(4);
    StoreFloat(bytes.data(), value);
    buffer_.Set(name, bytes);
}

bool TaskParamRecord::Build(const std::string& url, const std::string& file_name, const std::string& save_path,
                            const std::string& ref_url, std::optional<std::string> cookies,
                            std::optional<bool> only_original, std::optional<bool> disable_auto_rename,
                            std::optional<bool> resume) {
    // Fields are set only once the layout exists, otherwise every write would go nowhere.
    if (!Lay(kTaskParamFields, kTaskParamSize)) return false;
    SetTaskUrl(url);
    SetRefUrl(ref_url);
    SetCookies(cookies.value_or(""));
    SetFilename(file_name);
    SetSavePath(save_path);
    SetIsOnlyOriginal(only_original.value_or(false));
    SetNumber("nReserved1", 5);
    SetDisableAutoRename(disable_auto_rename.value_or(false));
    // Resume defaults to true, the other two flags to false and cookies to empty.
    SetIsResume(resume.value_or(true));
    return true;
}

bool TaskInfoRecord::Build() {
    if (!Lay(kTaskInfoFields, kTaskInfoSize)) return false;
    // A new status record starts paused, so the task does not read as running before the engine
    // first fills it.
    SetStat(kStatePaused);
    return true;
}
