#pragma once
// A page of "another message" in the program's private temp folder, for the checks that a mail cannot
// show it in a frame: its text is "GEHEIMER VERTRAG".
#include "platform/Folders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

class PrivateFolderSecret
{
public:
    PrivateFolderSecret() : m_dir(Platform::privateTempFolder() + QStringLiteral("/view-otherXXXXXX"))
    {
        QFile f(m_dir.filePath(QStringLiteral("geheim.html")));
        m_ok = !Platform::privateTempFolder().isEmpty() && f.open(QIODevice::WriteOnly)
               && f.write("<html><body><p>GEHEIMER VERTRAG</p></body></html>") > 0;
    }
    bool ok() const { return m_ok; }
    QString url() const { return QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("geheim.html"))).toString(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
