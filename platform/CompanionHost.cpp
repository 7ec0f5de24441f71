#include "platform/CompanionHost.h"

#include "platform/NetStream.h"
#include "platform/WindowMessages.h"

#include <QString>

#include <QMutex>

#include <algorithm>
#include <cstring>

namespace {

QMutex g_lock;
Platform::CompanionHostValues g_values;

void copyOut(const QString &text, char16_t *buffer, int size)
{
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
    Platform::sendCopyData(handle, quintptr(code), quintptr(subCode), block);
    return 1;
}

void hostExtraCaFile(char16_t *buffer, int size)
{
    copyOut(Platform::NetStream::extraCaFile(), buffer, size);
}

template <class Get> QString value(Get get)
{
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
    if (fn && host && mode && port > 0 && port <= 65535)
        fn(QString::fromUtf16(host), quint16(port), smtp != 0, QString::fromUtf16(mode));
}

const TolvarHostApi hostApi{2, hostCopyData, hostExtraCaFile, hostUserFolder, hostStoreSecret, hostShowMessage, hostTlsModeFound};

} // namespace

void Platform::setCompanionHostValues(CompanionHostValues values)
{
    QMutexLocker lock(&g_lock);
    g_values = std::move(values);
}

const TolvarHostApi *TolvarHost()
{
    return &hostApi;
}
