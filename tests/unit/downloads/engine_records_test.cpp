/*
 * Tests the engine's fixed-layout binary records, TaskParamRecord and TaskInfoRecord, both built
 * on FieldBuffer. Text is stored as UTF-16 and numbers are stored little-endian at fixed offsets.
 * Names the program holds as GBK are converted on write and back on read. Expected images are laid
 * out by hand with PutText and PutNumber and compared byte for byte; other tests cover cutting
 * long text, flag defaults, rewriting, rebuilding and Release. FieldBuffer's own tests cover
 * padding, unique names, writes capped at a field's size and copies that own their block. Crc32 is
 * checked against the standard check value.
 */
#include "engine_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "crc32.h"

namespace {

// The expected bytes are laid out here by hand, at the offsets of the engine's tables.
void PutText(Bytes& bytes, size_t offset, const std::u16string& text) {
    // Each UTF-16 unit goes low byte first, so u'h' (0x0068) gives 0x68 then 0x00. No terminator
    // is written, so the zero-filled expected buffer supplies it.
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[offset + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        bytes[offset + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
}

// Little-endian: 0x0102030405 in 8 bytes gives 05 04 03 02 01 00 00 00.
void PutNumber(Bytes& bytes, size_t offset, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

Bytes RecordBytes(EngineRecord& record) {
    const unsigned char* data = record.Data();
    // A record with no data, unbuilt or released, gives an empty image.
    return data ? Bytes(data, data + record.buffer().Size()) : Bytes();
}

// "下载.zip" as the program holds it (GBK) and as the engine reads it (UTF-16).
const std::string kGbkName = "\xCF\xC2\xD4\xD8.zip";
const std::u16string kWideName = u"\u4E0B\u8F7D.zip";

TEST(TaskParamRecord, BuildLaysOutEveryFieldAtItsOffset) {
    TaskParamRecord record;
    ASSERT_TRUE(record.Build("http://127.0.0.1/a?b=1", kGbkName, "C:\\down\\", "", std::string("sid=42; lang=zh")));
    // The whole record is 26564 bytes of zeros apart from the fields written below.
    Bytes expected(26564, 0);
    // The task address sits at offset 4, cookies at 8340, the name at 16532 and the save path at
    // 17572; the empty referrer at 4172 stays zero.
    PutText(expected, 4, u"http://127.0.0.1/a?b=1");
    PutText(expected, 8340, u"sid=42; lang=zh");
    PutText(expected, 16532, kWideName);
    PutText(expected, 17572, u"C:\\down\\");
    // Build sets these two numbers without being given them.
    PutNumber(expected, 18360, 5, 4);  // nReserved1
    PutNumber(expected, 18368, 1, 4);  // IsResume
    EXPECT_EQ(RecordBytes(record), expected);
    EXPECT_EQ(record.buffer().Size(), 26564);
    EXPECT_EQ(record.buffer().capacity(), 26564) << "the record fills its first block";
    EXPECT_EQ(record.buffer().fields().size(), 16u);
}

TEST(TaskParamRecord, EmptyReferrerAndCookiesStayAllZero) {
    TaskParamRecord record;
    ASSERT_TRUE(record.Build("http://h/f", "f", "C:\\d", "", std::string()));
    const Bytes bytes = RecordBytes(record);
    // The referrer field spans 4172 to 8340 (4168 bytes) and the cookies field 8340 to 16532 (8192
    // bytes).
    EXPECT_EQ(Bytes(bytes.begin() + 4172, bytes.begin() + 4172 + 4168), Bytes(4168, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 8340, bytes.begin() + 8340 + 8192), Bytes(8192, 0));
    EXPECT_EQ(record.RefUrl(), "");
    EXPECT_EQ(record.Cookies(), "");
}

TEST(TaskParamRecord, LongTextsAreCutToLeaveTheirNul) {
    const struct {
        size_t length;
        size_t kept;
    } cases[] = {{2082, 2082}, {2083, 2083}, {2084, 2083}, {5000, 2083}};
    for (const auto& c : cases) {
        TaskParamRecord record;
        ASSERT_TRUE(record.Build("http://" + std::string(c.length - 7, 'a'), "f", "C:\\d", ""));
        const Bytes bytes = RecordBytes(record);
        Bytes expected(4168, 0);
        PutText(expected, 0, u"http://" + std::u16string(c.kept - 7, u'a'));
        EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 4 + 4168), expected) << c.length;
        // Offset 4172 is the referrer's first byte, right after the address field.
        EXPECT_EQ(bytes[4172], 0) << "nothing runs into the next field";
        EXPECT_EQ(record.TaskUrl().size(), c.kept);
    }
}

TEST(TaskParamRecord, FlagsHaveTheirDefaultsAndTakeGivenValues) {
    TaskParamRecord defaults;
    ASSERT_TRUE(defaults.Build("http://h/f", "f", "C:\\d", "", std::string("c=1")));
    EXPECT_FALSE(defaults.IsOnlyOriginal());
    EXPECT_FALSE(defaults.DisableAutoRename());
    EXPECT_TRUE(defaults.IsResume());

    TaskParamRecord given;
    ASSERT_TRUE(given.Build("http://h/f", "f", "C:\\d", "", std::string("c=1"), true, true, false));
    const Bytes bytes = RecordBytes(given);
    // The two given trues appear at 18356 and 18364, 18360 keeps its 5, and the false clears the
    // resume flag at 18368, which defaults to 1.
    EXPECT_EQ(Bytes(bytes.begin() + 18356, bytes.begin() + 18372),
              (Bytes{1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(given.IsOnlyOriginal());
    EXPECT_TRUE(given.DisableAutoRename());
    EXPECT_FALSE(given.IsResume());
}

TEST(TaskParamRecord, AccessorsReadAndRewriteTheirFields) {
    TaskParamRecord record;
    ASSERT_TRUE(record.Build("http://h/long-address", kGbkName, "C:\\d", "http://ref/"));
    EXPECT_EQ(record.Filename(), kGbkName);
    EXPECT_EQ(record.SavePath(), "C:\\d");
    EXPECT_EQ(record.RefUrl(), "http://ref/");
    record.SetTaskUrl("http://x");
    EXPECT_EQ(record.TaskUrl(), "http://x");
    const Bytes bytes = RecordBytes(record);
    EXPECT_EQ(bytes[4 + 2 * 8], 0) << "a shorter text leaves no rest of the longer one";
    EXPECT_EQ(bytes[4 + 2 * 9], 0);
    record.SetIsResume(false);
    EXPECT_FALSE(record.IsResume());
}

TEST(TaskParamRecord, BuildingAgainLaysTheRecordOutAnew) {
    TaskParamRecord record;
    ASSERT_TRUE(record.Build("http://first/address", "a", "C:\\a", "", std::string("x=1")));
    // A second Build without cookies clears the old ones, and the size and field count stay as
    // after one build rather than growing.
    ASSERT_TRUE(record.Build("http://2", "b", "C:\\b", ""));
    EXPECT_EQ(record.TaskUrl(), "http://2");
    EXPECT_EQ(record.Cookies(), "");
    EXPECT_EQ(record.buffer().Size(), 26564);
    EXPECT_EQ(record.buffer().fields().size(), 16u);
}

TEST(EngineRecords, ReleaseLeavesNoData) {
    TaskParamRecord param;
    ASSERT_TRUE(param.Build("http://h/f", "f", "C:\\d", ""));
    param.Release();
    EXPECT_EQ(param.Data(), nullptr);
    EXPECT_EQ(param.TaskUrl(), "");
    param.SetTaskUrl("http://ignored");  // an unbuilt record takes no writes
    EXPECT_EQ(param.Data(), nullptr);

    TaskInfoRecord info;
    ASSERT_TRUE(info.Build());
    info.Release();
    EXPECT_EQ(info.Data(), nullptr);
    // With no data, Stat reads 0.
    EXPECT_EQ(info.Stat(), 0);
}

TEST(TaskInfoRecord, AFreshRecordIsPausedWithEverythingElseZero) {
    TaskInfoRecord record;
    ASSERT_TRUE(record.Build());
    Bytes expected(1429, 0);
    // Build sets only the first byte, the stat, to 2.
    expected[0] = 2;
    EXPECT_EQ(RecordBytes(record), expected);
    EXPECT_EQ(record.Stat(), 2);
    EXPECT_EQ(record.FailCode(), 0);
    // 28 fields in 1429 bytes: the odd total comes with fields packed without alignment, as the
    // 4-byte value at 1169 below shows.
    EXPECT_EQ(record.buffer().fields().size(), 28u);
}

TEST(TaskInfoRecord, FieldsSitPackedAtTheirOffsets) {
    TaskInfoRecord record;
    ASSERT_TRUE(record.Build());
    record.SetStat(4);
    record.SetFailCode(40);
    record.SetFilename(kGbkName);
    record.SetTotalSize(0x123456789A);
    record.SetTotalDownload(0x0102030405);
    record.SetPercent(0.5f);
    record.SetSrcTotal(3);
    record.SetSrcUsing(2);
    record.SetDonationP2P(11);
    record.SetDonationOrgin(12);
    record.SetDonationP2S(13);
    record.SetSpeed(1048576);
    record.SetSpeedP2S(7);
    record.SetSpeedP2P(8);
    record.SetIsOriginUsable(true);
    record.SetIsCreatingFile(1);

    Bytes expected(1429, 0);
    PutNumber(expected, 0, 4, 4);
    PutNumber(expected, 4, 40, 4);
    PutText(expected, 8, kWideName);
    PutNumber(expected, 1048, 0x123456789A, 8);
    PutNumber(expected, 1056, 0x0102030405, 8);
    // 0x3F000000 is the IEEE 754 bit pattern of 0.5f.
    PutNumber(expected, 1064, 0x3F000000, 4);  // 0.5f
    PutNumber(expected, 1072, 3, 4);
    PutNumber(expected, 1076, 2, 4);
    PutNumber(expected, 1104, 11, 8);
    PutNumber(expected, 1120, 12, 8);
    PutNumber(expected, 1128, 13, 8);
    PutNumber(expected, 1152, 1048576, 4);
    PutNumber(expected, 1156, 7, 4);
    PutNumber(expected, 1160, 8, 4);
    // The boolean takes the single byte at 1164.
    expected[1164] = 1;
    PutNumber(expected, 1169, 1, 4);  // right after fHashPercent at 1165
    EXPECT_EQ(RecordBytes(record), expected);

    EXPECT_EQ(record.Filename(), kGbkName);
    EXPECT_EQ(record.TotalSize(), 0x123456789A);
    EXPECT_FLOAT_EQ(record.Percent(), 0.5f);
    EXPECT_EQ(record.Speed(), 1048576);
    EXPECT_TRUE(record.IsOriginUsable());
}

TEST(FieldBuffer, LaysFieldsOutWithPaddingAndGrowth) {
    FieldBuffer buffer;
    ASSERT_NE(buffer.Create(4, 0xAB, 8, 4), nullptr);
    // Field "one" takes 3 bytes, and byte 3 is filled with 0xAB so that "two" starts at offset 4;
    // "two"'s 8 bytes come zeroed, giving 12 in all.
    EXPECT_TRUE(buffer.AddField("one", 3, {1, 2, 3, 4, 5}));  // initial bytes cut at the size
    EXPECT_TRUE(buffer.AddField("two", 8));
    EXPECT_FALSE(buffer.AddField("one", 4)) << "names are unique";
    EXPECT_EQ(buffer.Size(), 12);
    EXPECT_EQ(buffer.capacity(), 12);
    EXPECT_EQ(Bytes(buffer.Pointer(), buffer.Pointer() + 12), (Bytes{1, 2, 3, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}));
    // FindField numbers fields from 1 and gives 0 for an unknown name, while fields() is indexed
    // from 0, so fields()[1] is "two".
    EXPECT_EQ(buffer.FindField("one"), 1);
    EXPECT_EQ(buffer.FindField("two"), 2);
    EXPECT_EQ(buffer.FindField("three"), 0);
    EXPECT_EQ(buffer.fields()[1].offset, 4);
    // A field's name is kept as the CRC-32 of its characters.
    EXPECT_EQ(buffer.fields()[1].name_crc, Crc32("two", 3));

    // Set gives 1 when the field exists and 0 otherwise; 20 bytes written into the 8-byte field
    // keep only the first 8.
    EXPECT_EQ(buffer.Set("two", Bytes(20, 9)), 1);
    EXPECT_EQ(buffer.Get("two"), Bytes(8, 9)) << "a write stops at the field's end";
    EXPECT_EQ(buffer.Set("none", {1}), 0);
    EXPECT_EQ(buffer.Get("none"), Bytes());

    // The copy takes its own block, so releasing the original leaves it readable.
    FieldBuffer copy = buffer;
    EXPECT_EQ(copy.Get("two"), Bytes(8, 9));
    buffer.Release();
    EXPECT_EQ(buffer.Pointer(), nullptr);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.FindField("one"), 0);
    EXPECT_EQ(copy.Get("one"), (Bytes{1, 2, 3})) << "a copy keeps its own block";
}

TEST(FieldBuffer, RefusesSettingsThatCannotMakeABlock) {
    FieldBuffer buffer;
    // A zero in any of these settings makes Create fail with nullptr, and a buffer without a block
    // takes no fields.
    EXPECT_EQ(buffer.Create(0), nullptr);
    EXPECT_EQ(buffer.Create(1, 0, 0), nullptr);
    EXPECT_EQ(buffer.Create(1, 0, 16, 0), nullptr);
    EXPECT_FALSE(buffer.AddField("x", 4));
}

TEST(Crc32, IsTheStandardChecksum) {
    // 0xCBF43926 is the published CRC-32 check value for "123456789"; empty input gives 0.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    // Feeding the first part's CRC as the start value for the rest gives the CRC of the whole.
    EXPECT_EQ(Crc32("56789", 5, Crc32("1234", 4)), 0xCBF43926u) << "continued from a previous value";
}

}  // namespace
