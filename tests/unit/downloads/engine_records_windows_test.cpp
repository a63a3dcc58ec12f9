// The records' pieces that the system itself has: its CRC-32 and its text conversion.
#include <windows.h>

#include <gtest/gtest.h>

#include "crc32.h"
#include "engine_records.h"

namespace {

// Compares Crc32 with ntdll's RtlComputeCrc32, looked up at run time and seeded with 0. The inputs
// are ASCII names, an empty string and one with high bytes, so a difference in table, start value
// or final step shows up.
TEST(Crc32, AgreesWithTheSystemsRtlComputeCrc32) {
    using RtlCrc = DWORD(WINAPI*)(DWORD, const BYTE*, INT);
    const auto rtl = reinterpret_cast<RtlCrc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlComputeCrc32")));
    ASSERT_NE(rtl, nullptr);
    const char* names[] = {"nReserved", "szTaskUrl", "IsResume", "fHashPercent", "", "\xCF\xC2\xD4\xD8"};
    for (const char* name : names) {
        const size_t size = strlen(name);
        EXPECT_EQ(Crc32(name, size), rtl(0, reinterpret_cast<const BYTE*>(name), static_cast<INT>(size))) << name;
    }
}

// Requires the system ANSI code page to be 936. The UTF-16 text at byte 16532 of the built record
// must equal MultiByteToWideChar's output for the second argument, including its terminating zero
// ((length + 1) * 2 bytes).
TEST(TaskParamRecord, TextsAreTheAnsiCodePagesTextsInUtf16) {
    ASSERT_EQ(GetACP(), 936u);
    TaskParamRecord record;
    ASSERT_TRUE(record.Build("http://h/f", "\xCF\xC2\xD4\xD8.zip", "C:\\d", ""));
    wchar_t expected[16] = {};
    MultiByteToWideChar(CP_ACP, 0, "\xCF\xC2\xD4\xD8.zip", -1, expected, 16);
    EXPECT_EQ(memcmp(record.Data() + 16532, expected, (wcslen(expected) + 1) * 2), 0);
}

}  // namespace
