#pragma once
// Blowfish with the chaining that the program's enciphered files share (folder files, record files,
// the accounts file, enciphered messages): CBC whose initial vector is the encryption of eight zero
// bytes under the key, and a final part of 1 to 7 bytes XORed with the encryption of the current
// chaining value, which then becomes that encryption. The output is exactly as long as the input,
// and a chain may run on over several calls (fields of one record, pieces of one file) until reset().
//
// Existing files were written by a cipher library that behaved this way, so every byte here matters.
#include <QByteArray>
#include <nettle/blowfish.h>

class BlowfishCipher
{
public:
    BlowfishCipher() = default;
    ~BlowfishCipher() { burn(); }
    BlowfishCipher(const BlowfishCipher &) = delete;
    BlowfishCipher &operator=(const BlowfishCipher &) = delete;

    // Keys with the raw bytes (1 to 56 of them; longer keys are cut to 56). The initial vector is the
    // encryption of eight zero bytes, or the given 8 bytes. Keys that the key schedule reports as weak
    // are used all the same: a password must never fail for that.
    void init(const QByteArray &key);
    void init(const QByteArray &key, const QByteArray &iv);
    // The key is the SHA-1 digest (160 bits) of the given bytes.
    void initFromPassword(const QByteArray &passwordBytes);
    bool isInitialized() const { return m_initialized; }

    // Chaining value back to the initial vector.
    void reset();
    // Wipes key schedule, initial vector and chaining value.
    void burn();

    void encryptCbc(char *data, qsizetype size);
    void decryptCbc(char *data, qsizetype size);
    void encryptCbc(QByteArray &data) { encryptCbc(data.data(), data.size()); }
    void decryptCbc(QByteArray &data) { decryptCbc(data.data(), data.size()); }

    // One 8-byte block, electronic code book.
    void encryptBlock(const unsigned char *in, unsigned char *out) const;

    static QByteArray sha1(const QByteArray &bytes);

    // Password check block of enciphered files: 32 bytes of 0xFF whose first 20 are the SHA-1 digest
    // of the password bytes, enciphered in CBC mode under themselves as a 256-bit key.
    static QByteArray checkBlock(const QByteArray &passwordBytes);

    // Whole-text helpers: key = SHA-1 of the password bytes, fresh chain, state wiped afterwards.
    static void encryptData(QByteArray &data, const QByteArray &passwordBytes);
    static void decryptData(QByteArray &data, const QByteArray &passwordBytes);

private:
    void finishInit(const unsigned char *iv);
    void encryptTail(char *data, qsizetype size);

    blowfish_ctx m_ctx{};
    unsigned char m_iv[BLOWFISH_BLOCK_SIZE]{};
    unsigned char m_cv[BLOWFISH_BLOCK_SIZE]{};
    bool m_initialized = false;
};
