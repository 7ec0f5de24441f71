/*
 * Tells whether the machine is online, where its OpenSSL lies and what name belongs to an address.
 * IsOnline asks the program state first, then the override, then Qt's network information; if the
 * answer is no and dialling is allowed, it activates the dial-up component and asks once more.
 * HangUpIfDialed deactivates the component again when ProgramDialed is set. The override sits
 * behind a mutex because any thread may ask, while Qt's object is used from the main thread only.
 */
#include "OnlineState.h"

#include "core/UnitStates.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInformation>
#include <QThread>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <dlfcn.h>

namespace {

QMutex overrideMutex;
std::optional<bool> systemOverride;
QString sslFolder;

bool systemConnected()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (systemOverride)
            return *systemOverride;
    }
    // The network information object lives in the main thread; elsewhere, or without a backend, the
    // state is unknown and counts as connected, as a failed connection will tell the rest.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return true;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    // Only a plain Disconnected says no; unknown, local or site-only reachability counts as
    // connected.
    const auto r = QNetworkInformation::instance()->reachability();
    return r != QNetworkInformation::Reachability::Disconnected;
}

QString libraryOf(const void *symbol)
{
    // dladdr names the loaded file in which the address lies; canonicalFilePath then resolves
    // links and gives an empty string when that file no longer exists.
    Dl_info info{};
    if (dladdr(symbol, &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
    return {};
}

} // namespace

bool ProgramDialed = false;

TNkInternetCon &InternetCon()
{
    static TNkInternetCon con;
    return con;
}

void TNkInternetCon::SetActive(bool value)
{
    FActive = States.Awake;
    if (value == FActive)
        return;
    FActive = value;
    // No dial-up connections here: dialling and hanging up succeed without doing anything.
    FError = 0;
}

void SetSystemOnlineOverride(std::optional<bool> online)
{
    QMutexLocker lock(&overrideMutex);
    systemOverride = online;
}

bool IsOnline(bool allowDial)
{
    if (!States.Awake)
        return false;
    const bool connected = systemConnected();
    if (connected || !allowDial)
        return connected;
    if (!InternetCon().Active())
        InternetCon().SetActive(true);
    return systemConnected();
}

void HangUpIfDialed()
{
    if (!States.TestOnline || !States.DFUDisconnect || !InternetCon().Active())
        return;
    // Pending events are handled first, so that a handler which changes ProgramDialed takes effect
    // before the test below.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
    if (ProgramDialed)
        InternetCon().SetActive(false);
    ProgramDialed = false;
}

QString GetSSLLibFolder()
{
    const QString lib = SSLLibPath();
    return lib.isEmpty() ? QString() : QFileInfo(lib).absolutePath() + QLatin1Char('/');
}

void SetSSLLibFolder(const QString &folder)
{
    sslFolder = folder; // the system's OpenSSL is linked; the folder is only kept
}

QString SSLLibPath()
{
    return libraryOf(reinterpret_cast<const void *>(&SSL_new));
}

QString CryptoLibPath()
{
    return libraryOf(reinterpret_cast<const void *>(&ERR_get_error));
}

bool SSLLibsPresent()
{
    // The major version stands in the top digit: 0x30000000 is 3.0.0, while a 1.1.1 library
    // reports 0x101010.. and is refused. The context made below shows that the library can also
    // set itself up.
    if (OpenSSL_version_num() < 0x30000000L)
        return false;
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return false;
    SSL_CTX_free(ctx);
    return true;
}

QString ResolveIpOrName(const QString &input)
{
    const QString text = input.trimmed();
    QHostAddress address(text);
    if (address.isNull()) {
        const QHostInfo forward = QHostInfo::fromName(text);
        if (forward.error() != QHostInfo::NoError || forward.addresses().isEmpty())
            return QStringLiteral("Kann IP oder Adresse nicht auflösen");
        address = forward.addresses().first();
    }
    const QHostInfo back = QHostInfo::fromName(address.toString());
    const QString answer = back.error() == QHostInfo::NoError ? back.hostName() : QString();
    if (answer.isEmpty() || answer.compare(text, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Kann IP oder Adresse nicht auflösen");
    return answer;
}
