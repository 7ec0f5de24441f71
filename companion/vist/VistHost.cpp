/*
 * Lets a library call back into the program that loaded it, through a table of C functions looked
 * up at run time. Code that needs the program fetches the table with host() and gives an empty
 * value, false or nothing when there is none. The pointers handed over belong to a QString or
 * QByteArray here and hold just for the length of the call, except the one from result().
 * Connection settings arrive as a map of texts, which reply() and connectImap() turn into numbers,
 * flags and lists.
 */
#include "VistHost.h"

#include "core/GMimeInclude.h"
#include "platform/CodePage.h"
#include "platform/NetStream.h"
#include "transport/IdIMAP5.h"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>

namespace Vist {

const TolvarHostApi *host()
{
    using HostFn = const TolvarHostApi *(*)();
    // The lookup runs once, so a symbol absent at the first call stays absent; the function found
    // is called anew each time.
    static const auto fn = reinterpret_cast<HostFn>(::dlsym(RTLD_DEFAULT, "TolvarHost"));
    return fn ? fn() : nullptr;
}

QString text(const char16_t *value)
{
    return value ? QString::fromUtf16(value) : QString();
}

namespace {
QString ask(void (*TolvarHostApi::*member)(char16_t *, int))
{
    const TolvarHostApi *api = host();
    if (!api || !(api->*member))
        return QString();
    // The size goes over in UTF-16 units, not bytes, and the text must come back zero-terminated,
    // since fromUtf16 reads up to the first zero.
    char16_t buffer[4096];
    (api->*member)(buffer, int(std::size(buffer)));
    return QString::fromUtf16(buffer);
}
} // namespace

QString userFolder()
{
    return ask(&TolvarHostApi::userFolder);
}

QString storeSecret()
{
    return ask(&TolvarHostApi::storeSecret);
}

void showMessage(const QString &message, bool error)
{
    if (const TolvarHostApi *api = host(); api && api->showMessage)
        api->showMessage(reinterpret_cast<const char16_t *>(message.utf16()), error ? 1 : 0);
}

void tlsModeFound(const QString &server, quint16 port, bool smtp, const QString &mode)
{
    // The version is tested before the member is read, as a table of version 1 need not have that
    // entry.
    if (const TolvarHostApi *api = host(); api && api->version >= 2 && api->tlsModeFound)
        api->tlsModeFound(reinterpret_cast<const char16_t *>(server.utf16()), port, smtp ? 1 : 0,
                          reinterpret_cast<const char16_t *>(mode.utf16()));
}

void prepare()
{
    if (const TolvarHostApi *api = host()) {
        char16_t buffer[4096];
        api->extraCaFile(buffer, int(std::size(buffer)));
        Platform::NetStream::setExtraCaFile(QString::fromUtf16(buffer));
    }
    EnsureGMimeReady();
}

const char16_t *result(const QString &value)
{
    thread_local QString kept;
    kept = value;
    return reinterpret_cast<const char16_t *>(kept.utf16());
}

QString password(const QString &value)
{
    return Platform::unsealedHandOverField(value);
}

bool isTrue(const QString &value)
{
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool reply(const QMap<QString, QString> &connection, quintptr subCode, const QString &message)
{
    const TolvarHostApi *api = host();
    if (!api || api->version < 1)
        return false;
    bool ok = false;
    const quint64 window = connection.value(QStringLiteral("ihwnd")).toULongLong(&ok);
    const quint64 code = connection.value(QStringLiteral("idwdata")).toULongLong();
    // Just the window number must parse; a missing idwdata counts as 0.
    if (!ok || window == 0)
        return false;
    QByteArray data = Platform::toAnsi(message);
    // The zero counts in the length: "OK" goes over as 3 bytes.
    data.append('\0');
    const QString windowClass = connection.value(QStringLiteral("iclassname"));
    return api->copyData(window, reinterpret_cast<const char16_t *>(windowClass.utf16()), code, subCode, data.constData(),
                  int(data.size()));
}

bool connectImap(TIdIMAP5 &client, const QMap<QString, QString> &c)
{
    client.SetupConnection(c.value(QStringLiteral("ihost")), c.value(QStringLiteral("iuser")),
                           password(c.value(QStringLiteral("ipassword"))), quint16(c.value(QStringLiteral("iport")).toUInt()),
                           isTrue(c.value(QStringLiteral("idossl"))), c.value(QStringLiteral("itlsmode")));
    // An empty field gives an empty list, not a list with one empty entry.
    client.TrustedCertificates = c.value(QStringLiteral("itrustedcerts")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return client.Connect();
}

} // namespace Vist
