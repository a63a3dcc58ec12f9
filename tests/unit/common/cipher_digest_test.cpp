/*
 * Checks the cipher and digest helpers. CipherEncrypt and CipherDecrypt take data, a key, a cipher
 * name of the form AES-bits-MODE, an IV and a padding kind, and return empty bytes for a name they
 * reject. Md5Hex and HashBytes give hex digests through the Windows CryptoAPI. Known-answer
 * vectors fix the AES results, and round trips cover the padding kinds and the zero-fill rules for
 * short keys and IVs.
 */
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include "aes_cipher.h"
#include "block_padding.h"
#include "crypto_digest.h"
#include "hex_text.h"

namespace {

// NIST SP 800-38A, F.2.1 and F.2.2: CBC-AES128.
const Bytes kKey = HexTextToBytes("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = HexTextToBytes("000102030405060708090a0b0c0d0e0f");
const Bytes kPlain = HexTextToBytes(
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
const Bytes kCipher = HexTextToBytes(
    "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");

Bytes Filled(size_t count, unsigned char value) { return Bytes(count, value); }

TEST(Cipher, OpenSslLoadsItsCiphersAndDigests) { EXPECT_TRUE(LoadOpenSslCiphers()); }

TEST(Cipher, Aes128CbcMatchesTheNistVectors) {
    // Padding kind 1 adds nothing, so the 64-byte input maps block for block onto the 64-byte
    // ciphertext.
    EXPECT_EQ(CipherEncrypt(kPlain, kKey, "AES-128-CBC", kIv, 1), kCipher);
    EXPECT_EQ(CipherDecrypt(kCipher, kKey, "AES-128-CBC", kIv, 1), kPlain);
    // The first block alone gives the first ciphertext block of F.2.1.
    const Bytes first(kPlain.begin(), kPlain.begin() + 16);
    EXPECT_EQ(BytesToHexText(CipherEncrypt(first, kKey, "AES-128-CBC", kIv)), "7649ABAC8119B246CEE98E9B12E9197D");
}

TEST(Cipher, EveryPaddingKindRoundTripsThroughTheCipher) {
    // Eight bytes with a zero byte inside make half a block, so every kind that pads must add
    // eight bytes to reach 16.
    const Bytes data = {'h', 'e', 'l', 'l', 'o', 0x00, 0xFF, '!'};
    const struct {
        int kind;
        size_t encrypted_size;
        Bytes decrypted;
    } cases[] = {
        {1, 0, {}},    // 8 bytes without padding: no whole block, nothing encrypted
        {2, 16, data},
        {3, 16, data},
        {4, 16, {}},   // random padding, not removed: checked below
        {5, 16, data},
        {7, 16, data},
        {0, 0, {}},    // counts as 1
    };
    for (const auto& c : cases) {
        const Bytes encrypted = CipherEncrypt(data, kKey, "AES-128-CBC", kIv, c.kind);
        EXPECT_EQ(encrypted.size(), c.encrypted_size) << "kind " << c.kind;
        const Bytes decrypted = CipherDecrypt(encrypted, kKey, "AES-128-CBC", kIv, c.kind);
        // Kind 4 leaves its padding in place after decryption; the last byte holds the pad length,
        // 8 here.
        if (c.kind == 4) {
            ASSERT_EQ(decrypted.size(), 16u);
            EXPECT_EQ(Bytes(decrypted.begin(), decrypted.begin() + 8), data);
            EXPECT_EQ(decrypted.back(), 8);
        } else {
            EXPECT_EQ(decrypted, c.decrypted) << "kind " << c.kind;
        }
    }
    // Zero padding of 16 bytes adds a whole block, which decryption strips again.
    EXPECT_EQ(CipherEncrypt(kPlain, kKey, "AES-128-CBC", kIv, 2).size(), 80u);
    EXPECT_EQ(CipherDecrypt(CipherEncrypt(kPlain, kKey, "AES-128-CBC", kIv, 2), kKey, "AES-128-CBC", kIv, 2), kPlain);
}

TEST(Cipher, ATrailingPartialBlockIsNeitherEncryptedNorReturned) {
    const Bytes twenty(kPlain.begin(), kPlain.begin() + 20);
    // 20 bytes hold one whole block and 4 left over. Only the whole block is encrypted, giving the
    // first ciphertext block, and decryption likewise drops the 4 trailing bytes.
    const Bytes encrypted = CipherEncrypt(twenty, kKey, "AES-128-CBC", kIv, 1);
    EXPECT_EQ(encrypted, Bytes(kCipher.begin(), kCipher.begin() + 16));
    const Bytes back = CipherDecrypt(Bytes(kCipher.begin(), kCipher.begin() + 20), kKey, "AES-128-CBC", kIv, 1);
    EXPECT_EQ(back, Bytes(kPlain.begin(), kPlain.begin() + 16));
}

TEST(Cipher, MalformedOrUnknownNamesGiveEmptyBytes) {
    // The rejected names are lowercase, a key size that AES lacks, a missing or extra part,
    // another algorithm, an unknown mode and an empty size.
    const char* names[] = {"aes-128-cbc", "AES-64-CBC", "AES-128", "AES-128-CBC-X", "DES-128-CBC", "AES-128-NOPE", "AES--CBC"};
    for (const char* name : names) {
        EXPECT_TRUE(CipherEncrypt(kPlain, kKey, name, kIv).empty()) << name;
        EXPECT_TRUE(CipherDecrypt(kCipher, kKey, name, kIv).empty()) << name;
    }
}

TEST(Cipher, AnEmptyNameChoosesEcbByTheKeyLength) {
    const Bytes block(kPlain.begin(), kPlain.begin() + 16);
    const Bytes key24 = Filled(24, 0x24);
    EXPECT_EQ(CipherEncrypt(block, key24), CipherEncrypt(block, key24, "AES-192-ECB"));
    EXPECT_NE(CipherEncrypt(block, key24), CipherEncrypt(block, key24, "AES-128-ECB"));
    const Bytes key32 = Filled(32, 0x32);
    EXPECT_EQ(CipherEncrypt(block, key32), CipherEncrypt(block, key32, "AES-256-ECB"));
    // A 10-byte key: AES-128-ECB with six zero bytes after the key.
    const Bytes key10 = Filled(10, 0x10);
    Bytes key10_padded = key10;
    key10_padded.resize(16, 0);
    EXPECT_EQ(CipherEncrypt(block, key10), CipherEncrypt(block, key10_padded, "AES-128-ECB"));
    // Decrypting with the same empty name picks the same zero-filled key, so the round trip holds.
    EXPECT_EQ(CipherDecrypt(CipherEncrypt(block, key10), key10), block);
    // SP 800-38A F.1.1: ECB-AES128, first block.
    EXPECT_EQ(BytesToHexText(CipherEncrypt(block, kKey)), "3AD77BB40D7A3660A89ECAF32466EF97");
}

TEST(Cipher, ShortKeysAndIvsAreFilledWithZerosNotReadPastTheirEnd) {
    const Bytes block(kPlain.begin(), kPlain.begin() + 16);
    Bytes key32 = kKey;
    key32.resize(32, 0);
    // kKey has 16 bytes; for AES-256 it is filled to 32 with zeros, matching a key that was
    // zero-filled by hand.
    EXPECT_EQ(CipherEncrypt(block, kKey, "AES-256-CBC", kIv), CipherEncrypt(block, key32, "AES-256-CBC", kIv));
    // No IV counts as sixteen zero bytes.
    EXPECT_EQ(CipherEncrypt(block, kKey, "AES-128-CBC"), CipherEncrypt(block, kKey, "AES-128-CBC", Filled(16, 0)));
    EXPECT_EQ(CipherEncrypt(block, kKey, "AES-128-CBC", {1, 2}),
              CipherEncrypt(block, kKey, "AES-128-CBC", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A stream mode has a block size of 1 but still a 16-byte IV.
    const Bytes ctr = CipherEncrypt({1, 2, 3}, kKey, "AES-128-CTR", {9});
    // CTR output is as long as the input, 3 bytes, and the one-byte IV is filled to 16.
    EXPECT_EQ(ctr.size(), 3u);
    EXPECT_EQ(CipherDecrypt(ctr, kKey, "AES-128-CTR", {9}), (Bytes{1, 2, 3}));
}

TEST(Digest, Md5OfKnownDataThroughCryptoApi) {
    // Md5Hex takes the data, whether to write uppercase, and whether to keep only the middle 16
    // hex digits, characters 8 to 23 of the full 32.
    EXPECT_EQ(Md5Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex(BytesOf("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(BytesOf("abc"), true), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Md5Hex({}, false, true), "8f00b204e9800998");
    EXPECT_EQ(Md5Hex(BytesOf("abc"), true, true), "3CD24FB0D6963F7D");
    // HashBytes takes a CryptoAPI algorithm id and a buffer size in bytes and returns uppercase
    // hex; SHA-1 needs 20.
    EXPECT_EQ(HashBytes(BytesOf("abc"), CALG_SHA1, 20), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(HashBytes(BytesOf("abc"), CALG_MD5, 8), "");  // too small a buffer
    EXPECT_EQ(HashBytes(BytesOf("abc"), 0x12345, 16), "");  // no such algorithm
}

}  // namespace
