#pragma once
// Certificates, keys and S/MIME files made by the openssl tool in a folder of their own: what the
// sending library's S/MIME code is checked against.
#include "support/TestTime.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class OpensslPki
{
public:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs openssl in the folder; false (and the test fails) when it does not succeed.
    bool ssl(const QStringList &args, QByteArray *output = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("openssl"), args);
        const bool finished = finishProcess(p);
        if (output)
            *output = p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 0) << args.join(u' ').toStdString() << p.readAllStandardError().constData();
        return finished && p.exitCode() == 0;
    }

    // A self-signed certificate for the address as name.pem with its key name.key, and the two in
    // name.p12 under the password "geheim".
    void user(const QString &name, const QString &address)
    {
        ssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
             "-subj", "/CN=" + name, "-addext", "subjectAltName=email:" + address});
        ssl({"pkcs12", "-export", "-in", name + ".pem", "-inkey", name + ".key", "-out", name + ".p12", "-passout",
             "pass:geheim"});
    }

    // The serial number of a certificate as openssl prints it in a CMS structure ("0x" and hex).
    QByteArray serial(const QString &name)
    {
        QByteArray out;
        ssl({"x509", "-in", name + ".pem", "-noout", "-serial"}, &out);
        return "0x" + out.trimmed().mid(int(qstrlen("serial=")));
    }

    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }

    QString write(const QString &name, const QByteArray &data) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(data);
        return f.fileName();
    }

    QTemporaryDir dir;
};
