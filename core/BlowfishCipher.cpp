/*
 * Enciphers and deciphers buffers in place with nettle's Blowfish, carrying the chaining value in
 * m_cv from call to call. An init must come first: it fills the key schedule and m_iv, and
 * finishInit copies the vector to m_cv; until then both CBC calls leave the data untouched. Whole
 * blocks are chained and a shorter rest goes to encryptTail, so data must be deciphered in pieces
 * cut as they were when enciphered. The static helpers key a temporary object for one text.
 */
#include "core/BlowfishCipher.h"

#include <nettle/sha1.h>
#include <algorithm>
#include <cstring>

namespace {

// memset that the optimiser may not drop on memory about to be freed
void wipe(void *p, size_t n)
{
    volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}

} // namespace

void BlowfishCipher::init(const QByteArray &key)
{
    burn();
    // k starts zeroed, and the length given to the schedule stays within 1 to 56: a key of 60
    // bytes is cut to 56, an empty one counts as length 1.
    const size_t len = std::clamp<size_t>(size_t(key.size()), 1, BLOWFISH_MAX_KEY_SIZE);
    unsigned char k[BLOWFISH_MAX_KEY_SIZE] = {};
    std::memcpy(k, key.constData(), std::min<size_t>(len, size_t(key.size())));
    // A zero return only means "weak key"; the schedule is complete and usable.
    (void)blowfish_set_key(&m_ctx, len, k);
    wipe(k, sizeof k);
    unsigned char zero[BLOWFISH_BLOCK_SIZE] = {};
    blowfish_encrypt(&m_ctx, BLOWFISH_BLOCK_SIZE, m_iv, zero);
    finishInit(m_iv);
}

void BlowfishCipher::init(const QByteArray &key, const QByteArray &iv)
{
    // Keys the cipher and sets the default vector first, which the given one then replaces. A
    // vector shorter than 8 bytes is filled up with zeros.
    init(key);
    unsigned char v[BLOWFISH_BLOCK_SIZE] = {};
    std::memcpy(v, iv.constData(), std::min<size_t>(BLOWFISH_BLOCK_SIZE, size_t(iv.size())));
    finishInit(v);
}

void BlowfishCipher::initFromPassword(const QByteArray &passwordBytes)
{
    QByteArray digest = sha1(passwordBytes);
    init(digest);
    wipe(digest.data(), size_t(digest.size()));
}

void BlowfishCipher::finishInit(const unsigned char *iv)
{
    // memmove, because init(key) passes m_iv itself as the source.
    std::memmove(m_iv, iv, BLOWFISH_BLOCK_SIZE);
    m_initialized = true;
    reset();
}

void BlowfishCipher::reset()
{
    std::memcpy(m_cv, m_iv, BLOWFISH_BLOCK_SIZE);
}

void BlowfishCipher::burn()
{
    wipe(&m_ctx, sizeof m_ctx);
    wipe(m_iv, sizeof m_iv);
    wipe(m_cv, sizeof m_cv);
    m_initialized = false;
}

void BlowfishCipher::encryptBlock(const unsigned char *in, unsigned char *out) const
{
    blowfish_encrypt(&m_ctx, BLOWFISH_BLOCK_SIZE, out, in);
}

// Serves both directions, as XOR with the same bytes undoes itself. size must be below 8, the
// length of m_cv.
void BlowfishCipher::encryptTail(char *data, qsizetype size)
{
    // The chaining value moves on to its encryption, as the files' writer did.
    blowfish_encrypt(&m_ctx, BLOWFISH_BLOCK_SIZE, m_cv, m_cv);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(uchar(data[i]) ^ m_cv[i]);
}

void BlowfishCipher::encryptCbc(char *data, qsizetype size)
{
    if (!m_initialized || size <= 0)
        return;
    auto *p = reinterpret_cast<unsigned char *>(data);
    // 20 bytes give 20 - 4 = 16: two whole blocks, then 4 bytes for the tail.
    const qsizetype whole = size - size % BLOWFISH_BLOCK_SIZE;
    for (qsizetype off = 0; off < whole; off += BLOWFISH_BLOCK_SIZE) {
        for (int i = 0; i < BLOWFISH_BLOCK_SIZE; ++i)
            p[off + i] ^= m_cv[i];
        blowfish_encrypt(&m_ctx, BLOWFISH_BLOCK_SIZE, p + off, p + off);
        std::memcpy(m_cv, p + off, BLOWFISH_BLOCK_SIZE);
    }
    if (whole < size)
        encryptTail(data + whole, size - whole);
}

void BlowfishCipher::decryptCbc(char *data, qsizetype size)
{
    if (!m_initialized || size <= 0)
        return;
    auto *p = reinterpret_cast<unsigned char *>(data);
    const qsizetype whole = size - size % BLOWFISH_BLOCK_SIZE;
    unsigned char cipherBlock[BLOWFISH_BLOCK_SIZE];
    for (qsizetype off = 0; off < whole; off += BLOWFISH_BLOCK_SIZE) {
        // Decryption overwrites the block in place, yet its cipher text is the next chaining
        // value, so it is saved first.
        std::memcpy(cipherBlock, p + off, BLOWFISH_BLOCK_SIZE);
        blowfish_decrypt(&m_ctx, BLOWFISH_BLOCK_SIZE, p + off, p + off);
        for (int i = 0; i < BLOWFISH_BLOCK_SIZE; ++i)
            p[off + i] ^= m_cv[i];
        std::memcpy(m_cv, cipherBlock, BLOWFISH_BLOCK_SIZE);
    }
    wipe(cipherBlock, sizeof cipherBlock);
    if (whole < size)
        encryptTail(data + whole, size - whole);
}

QByteArray BlowfishCipher::sha1(const QByteArray &bytes)
{
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, size_t(bytes.size()), reinterpret_cast<const uint8_t *>(bytes.constData()));
    QByteArray digest(SHA1_DIGEST_SIZE, Qt::Uninitialized);
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
    wipe(&ctx, sizeof ctx);
    return digest;
}

QByteArray BlowfishCipher::checkBlock(const QByteArray &passwordBytes)
{
    QByteArray block(32, char(0xFF));
    QByteArray digest = sha1(passwordBytes);
    std::memcpy(block.data(), digest.constData(), size_t(digest.size()));
    wipe(digest.data(), size_t(digest.size()));
    BlowfishCipher cipher;
    // The key is used up by init before encryptCbc changes the block, so one array can be both key
    // and data.
    cipher.init(block);
    cipher.encryptCbc(block);
    return block;
}

void BlowfishCipher::encryptData(QByteArray &data, const QByteArray &passwordBytes)
{
    BlowfishCipher cipher;
    cipher.initFromPassword(passwordBytes);
    cipher.encryptCbc(data);
}

void BlowfishCipher::decryptData(QByteArray &data, const QByteArray &passwordBytes)
{
    BlowfishCipher cipher;
    cipher.initFromPassword(passwordBytes);
    cipher.decryptCbc(data);
}
