/*
 * Enciphers short texts with AES-256 in GCM mode under a random key kept in a file of the user. A
 * stored value is the marker followed by the base64 form of IV, cipher text and digest, in this
 * order. ProtectUserText creates the key when there is none, whereas UnprotectUserText only reads
 * it and returns a text only if the digest matches.
 */
#include "core/ProtectedText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <nettle/gcm.h>

#include <sys/stat.h>

namespace {

const QLatin1String kMarker("prot1:");
constexpr int kKeySize = 32;
constexpr int kIvSize = 12;

QString keyFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/Tolvar/user.key");
}

// The user's key, made on first use.
QByteArray userKey(bool create)
{
    const QString path = keyFilePath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray key = file.readAll();
        // A file of any other length counts as no key. With create set it is overwritten by a new
        // key, and values enciphered under an earlier one can then no longer be read.
        if (key.size() == kKeySize)
            return key;
        file.close();
    }
    if (!create)
        return {};
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QByteArray key(kKeySize, Qt::Uninitialized);
    // The generator fills whole 32-bit words, so the key and IV sizes must be multiples of 4: 32
    // bytes are 8 words, 12 bytes are 3.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + kKeySize));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The permissions are narrowed while the file is still empty, before the key goes in.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(key) != kKeySize)
        return {};
    return key;
}

} // namespace

QString ProtectUserText(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray key = userKey(true);
    if (key.size() != kKeySize)
        return {}; // never store the secret in the clear
    // GCM must not use the same IV twice under one key, so each call draws a new one. The same
    // text therefore gives a different stored value each time.
    QByteArray iv(kIvSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(iv.data()),
                                         reinterpret_cast<quint32 *>(iv.data() + kIvSize));
    const QByteArray text = plain.toUtf8();
    // Leaves room for the 16-byte digest behind the cipher text, which is as long as the UTF-8
    // text.
    QByteArray cipher(text.size() + GCM_DIGEST_SIZE, Qt::Uninitialized);
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, reinterpret_cast<const uint8_t *>(key.constData()));
    gcm_aes256_set_iv(&ctx, kIvSize, reinterpret_cast<const uint8_t *>(iv.constData()));
    gcm_aes256_encrypt(&ctx, size_t(text.size()), reinterpret_cast<uint8_t *>(cipher.data()),
                       reinterpret_cast<const uint8_t *>(text.constData()));
    gcm_aes256_digest(&ctx, GCM_DIGEST_SIZE, reinterpret_cast<uint8_t *>(cipher.data() + text.size()));
    return kMarker + QString::fromLatin1((iv + cipher).toBase64());
}

QString UnprotectUserText(const QString &stored)
{
    if (!stored.startsWith(kMarker))
        return stored;
    const QByteArray data = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
    const QByteArray key = userKey(false);
    // Anything shorter cannot hold IV and digest, and textSize below would become negative. A text
    // of 5 bytes makes 12 + 5 + 16 = 33 bytes of data.
    if (key.size() != kKeySize || data.size() < kIvSize + GCM_DIGEST_SIZE)
        return {};
    const qsizetype textSize = data.size() - kIvSize - GCM_DIGEST_SIZE;
    QByteArray text(textSize, Qt::Uninitialized);
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, reinterpret_cast<const uint8_t *>(key.constData()));
    gcm_aes256_set_iv(&ctx, kIvSize, reinterpret_cast<const uint8_t *>(data.constData()));
    gcm_aes256_decrypt(&ctx, size_t(textSize), reinterpret_cast<uint8_t *>(text.data()),
                       reinterpret_cast<const uint8_t *>(data.constData() + kIvSize));
    uint8_t digest[GCM_DIGEST_SIZE];
    gcm_aes256_digest(&ctx, GCM_DIGEST_SIZE, digest);
    const uint8_t *expected = reinterpret_cast<const uint8_t *>(data.constData() + kIvSize + textSize);
    // Collects the differences of all bytes instead of stopping at the first, so the time taken
    // does not show where the digests part. A wrong key or a changed byte ends in an empty result,
    // and the deciphered bytes are dropped.
    uint8_t diff = 0;
    for (int i = 0; i < GCM_DIGEST_SIZE; ++i)
        diff |= uint8_t(digest[i] ^ expected[i]);
    if (diff != 0)
        return {};
    return QString::fromUtf8(text);
}
