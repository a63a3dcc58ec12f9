/*
 * Pins the engine's record layouts at compile time and reads and writes their fields as raw bytes.
 * The static_asserts fix each record's size and each field's offset, so a resized, added or
 * reordered entry in the field tables stops the build. The helpers then move texts and numbers in
 * and out of a field byte by byte, little-endian, whatever the host's byte order.
 */
#include "record_layout.h"

#include <algorithm>
#include <bit>

static_assert(kTaskParamSize == 26564);
static_assert(PlaceOf(kTaskParamFields, "szTaskUrl").offset == 4);
// Offsets are running sums of the sizes before them: szRefUrl lies at 4 + 4168 = 4172.
static_assert(PlaceOf(kTaskParamFields, "szRefUrl").offset == 4172);
static_assert(PlaceOf(kTaskParamFields, "szCookies").offset == 8340);
static_assert(PlaceOf(kTaskParamFields, "szFilename").offset == 16532);
static_assert(PlaceOf(kTaskParamFields, "szReserved0").offset == 17052);
static_assert(PlaceOf(kTaskParamFields, "szSavePath").offset == 17572);
static_assert(PlaceOf(kTaskParamFields, "hReserved").offset == 18092);
static_assert(PlaceOf(kTaskParamFields, "bReserved").offset == 18096);
static_assert(PlaceOf(kTaskParamFields, "szReserved1").offset == 18100);
static_assert(PlaceOf(kTaskParamFields, "szReserved2").offset == 18228);
static_assert(PlaceOf(kTaskParamFields, "IsOnlyOriginal").offset == 18356);
static_assert(PlaceOf(kTaskParamFields, "nReserved1").offset == 18360);
static_assert(PlaceOf(kTaskParamFields, "DisableAutoRename").offset == 18364);
static_assert(PlaceOf(kTaskParamFields, "IsResume").offset == 18368);
static_assert(PlaceOf(kTaskParamFields, "reserved").offset == 18372);

// The one-byte bIsOriginUsable makes the size odd and leaves fHashPercent at the unaligned offset
// 1165, which only a packed layout gives.
static_assert(kTaskInfoSize == 1429);
static_assert(PlaceOf(kTaskInfoFields, "fail_code").offset == 4);
static_assert(PlaceOf(kTaskInfoFields, "szFilename").offset == 8);
static_assert(PlaceOf(kTaskInfoFields, "szReserved0").offset == 528);
static_assert(PlaceOf(kTaskInfoFields, "nTotalSize").offset == 1048);
static_assert(PlaceOf(kTaskInfoFields, "nTotalDownload").offset == 1056);
static_assert(PlaceOf(kTaskInfoFields, "fPercent").offset == 1064);
static_assert(PlaceOf(kTaskInfoFields, "nReserved0").offset == 1068);
static_assert(PlaceOf(kTaskInfoFields, "nSrcTotal").offset == 1072);
static_assert(PlaceOf(kTaskInfoFields, "nSrcUsing").offset == 1076);
static_assert(PlaceOf(kTaskInfoFields, "nReserved1").offset == 1080);
static_assert(PlaceOf(kTaskInfoFields, "nReserved4").offset == 1092);
static_assert(PlaceOf(kTaskInfoFields, "nReserved5").offset == 1096);
static_assert(PlaceOf(kTaskInfoFields, "nDonationP2P").offset == 1104);
static_assert(PlaceOf(kTaskInfoFields, "nReserved6").offset == 1112);
static_assert(PlaceOf(kTaskInfoFields, "nDonationOrgin").offset == 1120);
static_assert(PlaceOf(kTaskInfoFields, "nDonationP2S").offset == 1128);
static_assert(PlaceOf(kTaskInfoFields, "nReserved7").offset == 1136);
static_assert(PlaceOf(kTaskInfoFields, "nReserved8").offset == 1144);
static_assert(PlaceOf(kTaskInfoFields, "nSpeed").offset == 1152);
static_assert(PlaceOf(kTaskInfoFields, "nSpeedP2S").offset == 1156);
static_assert(PlaceOf(kTaskInfoFields, "nSpeedP2P").offset == 1160);
static_assert(PlaceOf(kTaskInfoFields, "bIsOriginUsable").offset == 1164);
static_assert(PlaceOf(kTaskInfoFields, "fHashPercent").offset == 1165);
static_assert(PlaceOf(kTaskInfoFields, "IsCreatingFile").offset == 1169);
static_assert(PlaceOf(kTaskInfoFields, "reserved").offset == 1173);

void StoreText16(unsigned char* field, int32_t size, const std::u16string& text) {
    // Zeroing the whole field first supplies the NUL and clears whatever a longer earlier text
    // left.
    std::fill_n(field, size, 0);
    // Room is kept for the NUL: a 520-byte field takes at most 259 units, and sizes below 4 give
    // max(size / 2 - 1, 0) = 0 units.
    const size_t units = std::min(text.size(), static_cast<size_t>(std::max(size / 2 - 1, 0)));
    for (size_t i = 0; i < units; ++i) {
        // The low byte goes first, then the high one: the unit 0x0041 is stored as 41 00.
        field[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        field[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
}

std::u16string LoadText16(const unsigned char* field, int32_t size) {
    std::u16string text;
    // An odd last byte is never read, since a unit needs both of its bytes.
    for (int32_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

void StoreLittleEndian(unsigned char* field, int32_t size, uint64_t value) {
    // Only size bytes are written, lowest first, so higher bytes are cut: 0x1234 in a 1-byte field
    // stores 34.
    for (int32_t i = 0; i < size; ++i) field[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t LoadLittleEndian(const unsigned char* field, int32_t size) {
    uint64_t value = 0;
    for (int32_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(field[i]) << (8 * i);
    return value;
}

// bit_cast keeps the float's exact bits, so reading it back gives the same value.
void StoreFloat(unsigned char* field, float value) { StoreLittleEndian(field, 4, std::bit_cast<uint32_t>(value)); }

float LoadFloat(const unsigned char* field) {
    return std::bit_cast<float>(static_cast<uint32_t>(LoadLittleEndian(field, 4)));
}
