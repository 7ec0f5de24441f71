#pragma once
// A desktop on which the system's opener (xdg-open) fails for a PDF file: the only program it lists for
// the type is an image viewer for the alias "image/pdf", which xdg-open does not use, and there is no
// browser to fall back on either. The type database is the system's. Restores the environment when gone.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

class FailingPdfOpener
{
public:
    FailingPdfOpener()
    {
        m_ok = QDir().mkpath(m_xdg.filePath(QStringLiteral("applications")))
               && QFile::link(QStringLiteral("/usr/share/mime"), m_xdg.filePath(QStringLiteral("mime")));
        QFile desktop(m_xdg.filePath(QStringLiteral("applications/bildbetrachter.desktop")));
        m_ok = m_ok && desktop.open(QIODevice::WriteOnly)
               && desktop.write("[Desktop Entry]\nType=Application\nName=Bildbetrachter\nExec=true %f\nMimeType=image/pdf;\n") > 0;
        desktop.close();
        for (const QByteArray &v : m_vars) {
            m_old << qgetenv(v.constData());
            qunsetenv(v.constData());
        }
        for (const char *v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(v, m_xdg.path().toUtf8());
        qputenv("BROWSER", "false");
    }
    ~FailingPdfOpener()
    {
        for (int i = 0; i < m_vars.size(); ++i)
            m_old[i].isNull() ? qunsetenv(m_vars[i].constData()) : qputenv(m_vars[i].constData(), m_old[i]);
    }
    FailingPdfOpener(const FailingPdfOpener &) = delete;
    FailingPdfOpener &operator=(const FailingPdfOpener &) = delete;

    bool ok() const { return m_ok && m_xdg.isValid(); }

private:
    QTemporaryDir m_xdg;
    const QList<QByteArray> m_vars = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "BROWSER",
                                      "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};
    QList<QByteArray> m_old;
    bool m_ok = false;
};
