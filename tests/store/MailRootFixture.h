#pragma once
// A mail folder of its own for a store test: the user's base folder points into a temp folder for the
// object's lifetime and is put back afterwards.
#include "core/UnitMainIni.h"

#include <QTemporaryDir>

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
