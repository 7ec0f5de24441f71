/*
 * Launches a Python child process in the constructor, blocks until it prints a port number as its
 * first line, and kills it in the destructor; url() gives a usable address only when ok() is true.
 */
#pragma once
// Starts tests/pendrel/data/httpserver.py on loopback for one test and stops it afterwards.
#include "support/TestTime.h"
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class HttpServer
{
public:
    // With a certificate and key file: https.
    explicit HttpServer(const QStringList &tls = {})
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(TOLVAR_TEST_DATA "/httpserver.py")} + tls);
        m_process.start();
        // A timeout or a line that is not a number leaves 0 in m_port, which ok() reports as
        // failure.
        if (m_process.waitForStarted(scaledMs(5000)) && m_process.waitForReadyRead(scaledMs(10000)))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~HttpServer()
    {
        m_process.kill();
        finishProcess(m_process, {}, 5000);
    }
    bool ok() const { return m_port > 0; }
    QString url(const QString &path, const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
    }

private:
    QProcess m_process;
    int m_port = 0;
};
