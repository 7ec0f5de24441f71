#pragma once
// A mail folder of its own for a store test: the user's base folder points into a temp folder for the
// object's lifetime and is put back afterwards.
#include "core/UnitMainIni.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

class ScopedMailRoot
{
public:
    ScopedMailRoot() : m_savedBase(UserBaseFolder), m_savedUser(UserFolderName)
    {
        UserBaseFolder = dir.path() + "/";
        UserFolderName = QStringLiteral("Mails");
        root = GetMailRootFolder();
    }
    ~ScopedMailRoot()
    {
        UserBaseFolder = m_savedBase;
        UserFolderName = m_savedUser;
    }
    ScopedMailRoot(const ScopedMailRoot &) = delete;
    ScopedMailRoot &operator=(const ScopedMailRoot &) = delete;

    QTemporaryDir dir;
    QString root;

private:
    QString m_savedBase, m_savedUser;
};

// The folder names (sOrgText) in the tree file of the mail folder, read by Qt's own XML reader;
// empty when there is no file.
inline QStringList SavedTreeFolderNames()
{
    QStringList names;
    QFile file(GetMailRootFolder() + QStringLiteral("Folder7.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return names;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("item"))
            names << xml.attributes().value(QLatin1String("sOrgText")).toString();
    return names;
}
