#pragma once
// A fresh data folder per test: TOLVAR_DATA_DIR points into a temp folder for the test's lifetime.
#include <QTemporaryDir>
#include <QString>

class ScopedDataFolder
{
public:
    ScopedDataFolder();
    ~ScopedDataFolder();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
