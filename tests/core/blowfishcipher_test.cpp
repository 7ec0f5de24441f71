/*
 * Checks Blowfish encryption at three levels: single blocks, chained data of arbitrary length, and
 * the password helpers built on top. Fixed vectors pin the exact bytes, and a second chaining
 * routine written directly on nettle's block function confirms them for lengths around the block
 * boundaries. Data is changed in place and keeps its length, because a tail shorter than 8 bytes
 * is XORed with a key stream instead of being padded. A cipher object carries its chaining value
 * from call to call, so decryption has to start from a reset and repeat the same sequence of
 * lengths.
 */
#include "core/BlowfishCipher.h"

#include <gtest/gtest.h>
#include <nettle/blowfish.h>

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

const QByteArray kPlain = "Tolvar Blowfish chaining, Feld fuer Feld: 0123456789 abcdefghijklmnop";

// Eric Young's published Blowfish vectors (ECB, 64-bit keys).
TEST(BlowfishCipher, PublishedEcbVectors)
{
    struct V { const char *key, *plain, *cipher; };
    const V vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"0131d9619dc1376e", "5cd54ca83def57da", "b1b8cc0b250f09a0"},
    };
    for (const V &v : vectors) {
        BlowfishCipher c;
        c.init(hex(v.key));
        const QByteArray in = hex(v.plain);
        unsigned char out[8];
        // Works on one 8-byte block without chaining, so the ECB vectors apply directly.
        c.encryptBlock(reinterpret_cast<const unsigned char *>(in.constData()), out);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), 8).toHex(), QByteArray(v.cipher)) << v.key;
    }
}

// Eric Young's CBC vector (128-bit key, explicit IV, 32 bytes).
TEST(BlowfishCipher, PublishedCbcVector)
{
    BlowfishCipher c;
    // The second argument sets the starting chaining value. Without it the chain starts from the
    // encryption of a zero block, as referenceChain does.
    c.init(hex("0123456789abcdeff0e1d2c3b4a59687"), hex("fedcba9876543210"));
    QByteArray data = hex("37363534333231204e6f77206973207468652074696d6520666f722000000000");
    c.encryptCbc(data);
    EXPECT_EQ(data.toHex(), QByteArray("6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc"));
    // Encrypting has moved the chaining value on to the last cipher block; reset brings back the
    // starting value that decryption needs.
    c.reset();
    c.decryptCbc(data);
    EXPECT_EQ(data, hex("37363534333231204e6f77206973207468652074696d6520666f722000000000"));
}

// Key = SHA-1("geheim"); expected bytes computed apart from this code (another Blowfish implementation).
TEST(BlowfishCipher, ChainingKnownAnswers)
{
    struct V { int size; const char *cipher; };
    // The lengths cover empty input, a lone tail, exact blocks and blocks plus a tail. For a first
    // tail the key stream begins 04 20 41: 'T' is 54, and 54 XOR 04 gives the 50 of the one-byte
    // case. A full first block is chained and then encrypted, so its bytes differ entirely from
    // the 7-byte result.
    const V vectors[] = {
        {0, ""},
        {1, "50"},
        {7, "504f2dfad14f9a"},
        {8, "10957d28bbb82b4f"},
        {9, "10957d28bbb82b4fc3"},
        {15, "10957d28bbb82b4fc3edae21224841"},
        {16, "10957d28bbb82b4f1a995c357d826cf4"},
        {57, "10957d28bbb82b4f1a995c357d826cf45789be896844e145a09717cca3468a103a44ab400d702cdd5e9c401a56fb"
             "78907c2565e84fda58fdba"},
        {58, "10957d28bbb82b4f1a995c357d826cf45789be896844e145a09717cca3468a103a44ab400d702cdd5e9c401a56fb"
             "78907c2565e84fda58fdbada"},
    };
    for (const V &v : vectors) {
        QByteArray data = kPlain.left(v.size);
        BlowfishCipher::encryptData(data, "geheim");
        EXPECT_EQ(data.toHex(), QByteArray(v.cipher)) << v.size;
        BlowfishCipher::decryptData(data, "geheim");
        EXPECT_EQ(data, kPlain.left(v.size)) << v.size;
    }
}

// The same chaining computed here from single-block encryptions, straight from its definition.
QByteArray referenceChain(const QByteArray &key, const QByteArray &plain)
{
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t *>(key.constData()));
    uint8_t prev[8] = {}, zero[8] = {};
    blowfish_encrypt(&ctx, 8, prev, zero);
    QByteArray out;
    int i = 0;
    for (; i + 8 <= plain.size(); i += 8) {
        uint8_t block[8];
        for (int j = 0; j < 8; ++j)
            block[j] = uint8_t(plain[i + j]) ^ prev[j];
        blowfish_encrypt(&ctx, 8, prev, block);
        out.append(reinterpret_cast<const char *>(prev), 8);
    }
    // The tail uses the encrypted chaining value as key stream, so it needs no padding. At 57
    // bytes, seven blocks take 56 and the last byte is XORed with pad[0].
    if (i < plain.size()) {
        uint8_t pad[8];
        blowfish_encrypt(&ctx, 8, pad, prev);
        for (int j = 0; i + j < plain.size(); ++j)
            out.append(char(uint8_t(plain[i + j]) ^ pad[j]));
    }
    return out;
}

TEST(BlowfishCipher, MatchesReferenceChaining)
{
    // The \xe4 is a single raw byte, so the hash covers the bytes as given, with no text
    // conversion.
    const QByteArray key = BlowfishCipher::sha1("Passwort mit Umlaut \xe4");
    for (int size : {0, 1, 7, 8, 9, 15, 16, 57, 58}) {
        QByteArray data = kPlain.left(size);
        BlowfishCipher c;
        c.init(key);
        c.encryptCbc(data);
        EXPECT_EQ(data, referenceChain(key, kPlain.left(size))) << size;
        EXPECT_EQ(data.size(), size);
    }
}

// A chain that runs on over several calls: after a partial block the chaining value is its encryption.
TEST(BlowfishCipher, ChainRunsOnAcrossCalls)
{
    BlowfishCipher c;
    c.initFromPassword("geheim");
    // The lengths are 3, 9 and 8: a tail alone, a block plus one byte, and an exact block. The
    // second and third calls therefore both start behind a partial block. The first result is
    // "abc" XOR 04 20 41, the same key stream as in the known answers for this password.
    QByteArray a = "abc", b = "defghijkl", d = "01234567";
    c.encryptCbc(a);
    c.encryptCbc(b);
    c.encryptCbc(d);
    EXPECT_EQ(a.toHex(), QByteArray("654222"));
    EXPECT_EQ(b.toHex(), QByteArray("1a9b5b1f26ce74130b"));
    EXPECT_EQ(d.toHex(), QByteArray("79ea1ee24b4cff1d"));

    c.reset();
    // The pieces keep their boundaries. Decrypting the 20 joined bytes in one call would cut the
    // blocks elsewhere and give different text.
    c.decryptCbc(a);
    c.decryptCbc(b);
    c.decryptCbc(d);
    EXPECT_EQ(a + b + d, QByteArray("abcdefghijkl01234567"));
}

TEST(BlowfishCipher, CheckBlock)
{
    EXPECT_EQ(BlowfishCipher::checkBlock("geheim").toHex(),
              QByteArray("24f5ae83adf39d5d0ff8adcdd39c9db6bd5cb4c458d7b73554177c5a89c897e1"));
    EXPECT_NE(BlowfishCipher::checkBlock("geheim"), BlowfishCipher::checkBlock("Geheim"));
    // An empty password still yields a full 32-byte block.
    EXPECT_EQ(BlowfishCipher::checkBlock("").size(), 32);
}

TEST(BlowfishCipher, UninitialisedOrBurnedLeavesDataAlone)
{
    BlowfishCipher c;
    QByteArray data = "unverschluesselt";
    c.encryptCbc(data);
    EXPECT_EQ(data, QByteArray("unverschluesselt"));
    c.initFromPassword("x");
    // Burning returns the object to the state without a key, in which encryptCbc leaves its input
    // untouched.
    c.burn();
    EXPECT_FALSE(c.isInitialized());
    c.encryptCbc(data);
    EXPECT_EQ(data, QByteArray("unverschluesselt"));
}

} // namespace
