#pragma once
// Helpers of the transport tests that run against the real servers.
#include "platform/NetStream.h"
#include "servers/TestServers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Trusts the run's test CA for the test's lifetime and gives a folder for protocol logs.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = TestServers::servers();
        if (srv)
            Platform::NetStream::setExtraCaFile(srv->caFile);
    }
    void TearDown() override { Platform::NetStream::setExtraCaFile(QString()); }

    QString logPath(const QString &name) const { return logs.filePath(name); }

    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // No form of the password in the log: clear, base64 alone or in an AUTH PLAIN string.
    void expectNoCredential(const QString &path, const QString &user) const
    {
        const QByteArray log = fileBytes(path);
        const QByteArray pw = srv->password.toUtf8();
        EXPECT_FALSE(log.isEmpty()) << path.toStdString();
        EXPECT_FALSE(log.contains(pw)) << log.constData();
        EXPECT_FALSE(log.contains(pw.toBase64())) << log.constData();
        EXPECT_FALSE(log.contains(('\0' + user.toUtf8() + '\0' + pw).toBase64())) << log.constData();
        EXPECT_FALSE(log.contains((user.toUtf8() + '\0' + user.toUtf8() + '\0' + pw).toBase64()));
    }

    const TestServers::Info *srv = nullptr;
    QTemporaryDir logs;
};

#define SERVERS_OR_SKIP()                                                                            \
    if (!srv) {                                                                                      \
        if (TestServers::expected())                                                                 \
            FAIL() << "servers_start fixture did not run";                                            \
        else                                                                                         \
            GTEST_SKIP() << "TOLVAR_TEST_SERVERS not set";                                           \
    }
