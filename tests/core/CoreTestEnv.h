#pragma once
// A fresh place for the core's file functions: a program folder and a data folder of its own, the
// identity globals at their start values, the path caches cleared and a headless service hook.
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class CoreTestEnv
{
public:
    CoreTestEnv()
    {
        QDir().mkpath(programFolder());
        SetProgramFolder(programFolder());
        ResetMainIniCache();
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
        UserBaseFolder.clear();
    }
    ~CoreTestEnv()
    {
        SetProgramFolder(QString());
        ResetMainIniCache();
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
        UserBaseFolder.clear();
    }

    QString programFolder() const { return m_root.path() + QStringLiteral("/program/"); }
    QString dataFolder() const { return m_data.path() + QLatin1Char('/'); }
    QString rootPath() const { return m_root.path(); }
    HeadlessServices &services() { return *m_services; }

    // A users file as the record-file store writes it: per record its length, its field count and
    // fields 1 to n-1 as length and bytes.
    static void writeUsersFile(const QString &path, const QList<QStringList> &records)
    {
        QByteArray out;
        auto putInt = [](QByteArray &to, qint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            to.append(b, 4);
        };
        for (const QStringList &fields : records) {
            QByteArray rec;
            putInt(rec, qint32(fields.size() + 1));
            for (const QString &f : fields) {
                const QByteArray bytes = f.toLatin1();
                putInt(rec, qint32(bytes.size()));
                rec.append(bytes);
            }
            putInt(out, qint32(rec.size() + 4));
            out.append(rec);
        }
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(out);
    }

private:
    QTemporaryDir m_root;
    ScopedDataFolder m_data;
    ScopedHeadlessServices m_services;
};
