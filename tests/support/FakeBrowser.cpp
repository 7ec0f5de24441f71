/*
 * Redirects the process environment to a temporary folder and registers the object as handler for
 * http and https, so an address passed to QDesktopServices::openUrl ends in open() and is appended
 * to urls. The constructor saves the variables before changing them, and the destructor undoes
 * both the handlers and the environment.
 */
#include "FakeBrowser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>

namespace {

void setVariable(const char *name, const QString &value)
{
    qputenv(name, value.toUtf8());
}

} // namespace

FakeBrowser::FakeBrowser(bool installed)
{
    // An unset variable is saved as nullopt, apart from one set to an empty value, so the
    // destructor can unset it again.
    for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "BROWSER"})
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    const QString data = m_folder.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/applications"));
    QDir().mkpath(m_folder.filePath(QStringLiteral("config")));
    setVariable("XDG_DATA_HOME", data);
    setVariable("XDG_CONFIG_HOME", m_folder.filePath(QStringLiteral("config")));
    qunsetenv("BROWSER");
    if (installed) {
        QFile entry(data + QStringLiteral("/applications/testbrowser.desktop"));
        if (entry.open(QIODevice::WriteOnly))
            entry.write("[Desktop Entry]\nType=Application\nName=Testbrowser\nExec=testbrowser %u\n"
                        "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
    } else {
        // Nothing else of the machine counts.
        setVariable("XDG_DATA_DIRS", m_folder.filePath(QStringLiteral("data")));
        setVariable("XDG_CONFIG_DIRS", m_folder.filePath(QStringLiteral("config")));
    }
    // Qt calls the handler by name through the meta-object, so open must remain a slot taking a
    // QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

FakeBrowser::~FakeBrowser()
{
    // The handlers point to this object and must go before it does.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void FakeBrowser::open(const QUrl &url)
{
    urls << url.toString();
}
