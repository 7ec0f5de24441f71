/*
 * Implements the function table through which companion libraries reach the program that loaded
 * them, and the sealing of passwords with AES-256-GCM. Higher layers install callbacks with
 * setCompanionHostValues; the table's functions copy one out under g_lock, call it unlocked and
 * convert between UTF-16 buffers and QString. A password sealed by sealHandOverSecret travels as
 * text; in the library, unsealedHandOverField passes it back through the table to the program,
 * where unsealHandOverSecret opens it with the key of the same run.
 */
#include "platform/CompanionHost.h"

#include "platform/NetStream.h"
#include "platform/WindowMessages.h"

#include <QString>

#include <QMutex>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

QMutex g_lock;
Platform::CompanionHostValues g_values;

void copyOut(const QString &text, char16_t *buffer, int size)
{
    // Nothing is written without a buffer or room for the terminator. Otherwise the text is cut to
    // fit: a size of 4 takes three UTF-16 units and the zero.
    if (!buffer || size <= 0)
        return;
    const int n = std::min<int>(int(text.size()), size - 1);
    std::memcpy(buffer, text.utf16(), size_t(n) * sizeof(char16_t));
    buffer[n] = 0;
}

int hostCopyData(unsigned long long window, const char16_t *windowClass, unsigned long long code,
                 unsigned long long subCode, const char *data, int length)
{
    const auto handle = Platform::WindowHandle(window);
    // The handle comes from a file on disk: only a live window of the named class gets the reply.
    const QString wanted = windowClass ? QString::fromUtf16(windowClass) : QString();
    if (handle == 0 || wanted.isEmpty() || Platform::windowClassOf(handle) != wanted)
        return 0;
    const QByteArray block = data && length > 0 ? QByteArray(data, length) : QByteArray();
    // The handler's own result is dropped; the 1 below tells only that the window passed the
    // checks and the message was sent.
    Platform::sendCopyData(handle, quintptr(code), quintptr(subCode), block);
    return 1;
}

void hostExtraCaFile(char16_t *buffer, int size)
{
    copyOut(Platform::NetStream::extraCaFile(), buffer, size);
}

template <class Get> QString value(Get get)
{
    // The callback is copied under the lock and run after its release. Run under it, a callback
    // that calls setCompanionHostValues would wait forever, as the mutex is not recursive.
    std::function<QString()> fn;
    {
        QMutexLocker lock(&g_lock);
        fn = get(g_values);
    }
    return fn ? fn() : QString();
}

void hostUserFolder(char16_t *buffer, int size)
{
    copyOut(value([](const Platform::CompanionHostValues &v) { return v.userFolder; }), buffer, size);
}

void hostStoreSecret(char16_t *buffer, int size)
{
    copyOut(value([](const Platform::CompanionHostValues &v) { return v.storeSecret; }), buffer, size);
}

void hostShowMessage(const char16_t *text, int error)
{
    std::function<void(const QString &, bool)> fn;
    {
        QMutexLocker lock(&g_lock);
        fn = g_values.showMessage;
    }
    if (fn)
        fn(text ? QString::fromUtf16(text) : QString(), error != 0);
}

void hostTlsModeFound(const char16_t *host, int port, int smtp, const char16_t *mode)
{
    std::function<void(const QString &, quint16, bool, const QString &)> fn;
    {
        QMutexLocker lock(&g_lock);
        fn = g_values.tlsModeFound;
    }
    // The range is tested before the cast, because 65536 would wrap to port 0 in a quint16.
    if (fn && host && mode && port > 0 && port <= 65535)
        fn(QString::fromUtf16(host), quint16(port), smtp != 0, QString::fromUtf16(mode));
}

// The key of this run, made on first use and never written anywhere.
const unsigned char *sealKey()
{
    // Initialised once even when several threads arrive together, so all callers share one key. If
    // the random generator fails, the null result stays for the whole run and both sealing and
    // unsealing fail.
    static unsigned char key[32];
    static const bool made = RAND_bytes(key, int(sizeof key)) == 1;
    return made ? key : nullptr;
}

// Behind the prefix stands Base64 of IV, tag and cipher text, in that order. An 8-byte password
// gives 12 + 16 + 8 = 36 bytes, thus 48 characters.
constexpr int kIvSize = 12, kTagSize = 16;
const QLatin1String kSealedPrefix("sealed:");

int hostUnsealSecret(const char16_t *sealed, char16_t *buffer, int size)
{
    QString plain;
    if (!sealed || !Platform::unsealHandOverSecret(QString::fromUtf16(sealed), &plain))
        return 0;
    copyOut(plain, buffer, size);
    plain.fill(QChar(0));
    return 1;
}

const TolvarHostApi hostApi{3,          hostCopyData,     hostExtraCaFile,  hostUserFolder,
                            hostStoreSecret, hostShowMessage, hostTlsModeFound, hostUnsealSecret};

} // namespace

void Platform::setCompanionHostValues(CompanionHostValues values)
{
    QMutexLocker lock(&g_lock);
    g_values = std::move(values);
}

QString Platform::sealHandOverSecret(const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    const unsigned char *key = sealKey();
    if (!key)
        return QString(); // no randomness: nothing is handed over rather than a password in clear
    QByteArray bytes = plain.toUtf8();
    QByteArray out(kIvSize + kTagSize + bytes.size(), '\0');
    auto *iv = reinterpret_cast<unsigned char *>(out.data());
    auto *tag = iv + kIvSize;
    auto *cipher = tag + kTagSize;
    // A new IV for each sealing: GCM breaks down when an IV repeats under the same key. It also
    // makes two sealings of one password differ.
    bool ok = RAND_bytes(iv, kIvSize) == 1;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // GCM does not pad, so the cipher text is as long as the input and fits the space reserved in
    // out. The tag exists only after the final call.
    ok = ok && ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1
         && EVP_EncryptUpdate(ctx, cipher, &len, reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size())) == 1
         && EVP_EncryptFinal_ex(ctx, cipher + len, &len) == 1
         && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    bytes.fill('\0');
    return ok ? kSealedPrefix + QString::fromLatin1(out.toBase64()) : QString();
}

bool Platform::unsealHandOverSecret(const QString &sealed, QString *plain)
{
    const unsigned char *key = sealKey();
    if (!key || !sealed.startsWith(kSealedPrefix))
        return false;
    const QByteArray in = QByteArray::fromBase64(sealed.mid(kSealedPrefix.size()).toLatin1());
    if (in.size() < kIvSize + kTagSize)
        return false;
    const auto *iv = reinterpret_cast<const unsigned char *>(in.constData());
    const auto *tag = iv + kIvSize;
    const auto *cipher = tag + kTagSize;
    const int cipherSize = int(in.size()) - kIvSize - kTagSize;
    QByteArray out(cipherSize + 16, '\0');
    auto *dest = reinterpret_cast<unsigned char *>(out.data());
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, tail = 0;
    // The tag must be set before the final call, which compares it. Until that succeeds the
    // decrypted bytes are unverified, so plain is left untouched on failure.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1
                    && EVP_DecryptUpdate(ctx, dest, &len, cipher, cipherSize) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char *>(tag)) == 1
                    && EVP_DecryptFinal_ex(ctx, dest + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (ok && plain)
        *plain = QString::fromUtf8(out.constData(), len + tail);
    out.fill('\0');
    return ok;
}

const TolvarHostApi *TolvarHost()
{
    return &hostApi;
}

QString Platform::unsealedHandOverField(const QString &value)
{
    if (!value.startsWith(QLatin1String("sealed:")))
        return value;
    // The library's own copy of this layer holds no key: the program that sealed it opens it.
    using HostFn = const TolvarHostApi *(*)();
    static const auto fn = reinterpret_cast<HostFn>(::dlsym(RTLD_DEFAULT, "TolvarHost"));
    const TolvarHostApi *api = fn ? fn() : nullptr;
    // The version is tested before the member is read, since unsealSecret came with version 3 and
    // an older table ends before it.
    if (!api || api->version < 3 || !api->unsealSecret)
        return QString();
    char16_t buffer[4096];
    if (!api->unsealSecret(reinterpret_cast<const char16_t *>(value.utf16()), buffer, int(std::size(buffer))))
        return QString();
    // The length comes from the terminator that the host's function writes; a password beyond 4095
    // units arrives cut.
    const QString plain = QString::fromUtf16(buffer);
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    return plain;
}
