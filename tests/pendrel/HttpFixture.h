#pragma once
// Starts tests/pendrel/data/httpserver.py on loopback for one test and stops it afterwards.
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

class HttpServer
{
public:
    HttpServer()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(TOLVAR_TEST_DATA "/httpserver.py")});
        m_process.start();
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~HttpServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ok() const { return m_port > 0; }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private:
    QProcess m_process;
    int m_port = 0;
};
