// The protocol clients against a hostile server (tests/servers/hostile.py): each misbehaviour ends the
// command with an error within its deadline, without a crash and without the process growing.
#include "support/ResidentMemory.h"
#include "support/TestTime.h"
#include <gtest/gtest.h>

#include "transport/IdIMAP5.h"
#include "transport/IdPOP4.h"
#include "transport/IdSMTP1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>

#include <cerrno>
#include <malloc.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

// Starts one case of the hostile server; its port, or 0.
quint16 startHostile(QProcess &proc, const QString &name)
{
    proc.start(QStringLiteral("/usr/bin/python3"),
               {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/hostile.py")), name});
    if (!proc.waitForStarted(scaledMs(5000)) || !proc.waitForReadyRead(scaledMs(10000)))
        return 0;
    return quint16(proc.readLine().trimmed().toUInt());
}

qint64 peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Small bounds keep the cases quick; the defaults are checked against the announced literal.
void testLimits(TMailClient &c)
{
    c.Host = QStringLiteral("127.0.0.1");
    c.ReadTimeout = 5000;
    c.Limits.MaxResponse = 32 << 20;
    c.Limits.MaxUntagged = 100000;
    c.Limits.CommandTimeout = 8000;
}

} // namespace

TEST(HostileServer, EveryCaseEndsInAnErrorWithinItsDeadline)
{
    struct Case
    {
        const char *name;
        const char *error; // part of the error text
        int deadlineMs;
    };
    const Case cases[] = {
        {"imap-nesting", "verschachtelt", 5000},
        {"imap-huge-literal", "zu großen Datenblock", 5000},
        {"imap-literal-chain", "zu groß", 8000},
        // Far within the byte bound (32 MB here): the count of literals ends it.
        {"imap-tiny-literals", "zu viele Datenblöcke", 8000},
        {"imap-untagged", "zu viele Antworten", 8000},
        {"imap-drip", "nicht rechtzeitig", 6000},
        {"pop3-no-dot", "zu groß", 8000},
        {"smtp-continuation", "zu lang", 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess proc;
        const quint16 port = startHostile(proc, QString::fromLatin1(c.name));
        ASSERT_NE(port, 0) << proc.readAllStandardError().constData();
        const QString name = QString::fromLatin1(c.name);
        QElapsedTimer timer;
        timer.start();
        QString error;
        bool connected = false;
        if (name.startsWith(QLatin1String("imap"))) {
            TIdIMAP5 imap;
            testLimits(imap);
            imap.Port = port;
            if (name == QLatin1String("imap-huge-literal"))
                imap.Limits = TClientLimits();
            if (name == QLatin1String("imap-drip"))
                imap.Limits.CommandTimeout = 2500; // each byte comes well within the read time-out
            ASSERT_TRUE(imap.Connect(false)) << imap.ErrorText().toStdString();
            QList<TImapResponse> untagged;
            EXPECT_FALSE(imap.SendCmd("NOOP", &untagged));
            error = imap.ErrorText();
            connected = imap.Connected();
        } else if (name.startsWith(QLatin1String("pop3"))) {
            TIdPOP4 pop;
            pop.SetupConnection(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), port, false, nullptr);
            pop.UseTLS = utNoTLSSupport; // a high port would mean implicit TLS
            testLimits(pop);
            ASSERT_TRUE(pop.Connect()) << pop.ErrorText().toStdString();
            QByteArray raw;
            EXPECT_FALSE(pop.RetrieveRaw(1, raw));
            error = pop.ErrorText();
            connected = pop.Connected();
        } else {
            TIdSMTP1 smtp;
            smtp.SetupConnection(QStringLiteral("x"), QStringLiteral("127.0.0.1"), QString(), QString(), port, false, nullptr);
            testLimits(smtp);
            EXPECT_FALSE(smtp.Connect());
            error = smtp.ErrorText();
            connected = smtp.Connected();
        }
        EXPECT_LT(timer.elapsed(), c.deadlineMs);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_FALSE(connected);
        proc.kill();
        finishProcess(proc, {}, 5000);
    }
    // The largest case reads 32 MB; a client without bounds grows by gigabytes within a second.
    // (The bound leaves room for a sanitizer's own memory.)
    EXPECT_LT(peakRssMb(), 1024);
}

// A POP3 server's CAPA list is kept with the account: 200,000 lines are refused as too long, as an SMTP
// server's EHLO reply is, instead of filling the accounts file.
TEST(HostileServer, PopCapabilityListIsBounded)
{
    QProcess proc;
    const quint16 port = startHostile(proc, QStringLiteral("pop3-long-capa"));
    ASSERT_NE(port, 0) << proc.readAllStandardError().constData();
    TIdPOP4 pop;
    pop.SetupConnection(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), port, false, nullptr);
    pop.UseTLS = utNoTLSSupport;
    ASSERT_TRUE(pop.Connect()) << pop.ErrorText().toStdString();
    QList<QByteArray> caps;
    EXPECT_FALSE(pop.Capabilities(caps));
    EXPECT_TRUE(caps.isEmpty()) << caps.size() << " lines kept";
    EXPECT_TRUE(pop.ErrorText().contains(QStringLiteral("zu lang"))) << pop.ErrorText().toStdString();
    proc.kill();
    finishProcess(proc, {}, 5000);
}

// A command that hangs on a slow server ends at once when aborted from another thread.
TEST(HostileServer, RunningCommandIsAbortable)
{
    QProcess proc;
    const quint16 port = startHostile(proc, QStringLiteral("imap-drip"));
    ASSERT_NE(port, 0);
    TIdIMAP5 imap;
    imap.Host = QStringLiteral("127.0.0.1");
    imap.Port = port;
    ASSERT_TRUE(imap.Connect(false));
    QElapsedTimer timer;
    timer.start();
    std::thread stopper([&imap] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        imap.Abort();
    });
    EXPECT_FALSE(imap.SendCmd("NOOP"));
    stopper.join();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(imap.ErrorText().contains(QStringLiteral("Abgebrochen"))) << imap.ErrorText().toStdString();
    proc.kill();
    finishProcess(proc, {}, 5000);
}

namespace {

// Runs fn in a child process, which the kernel measures on its own; what fn said, or "" when the child
// failed.
QByteArray inChild(const std::function<QByteArray()> &fn)
{
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(report[0]);
        // What earlier tests freed goes back to the system, so that memory used again counts as growth.
        ::malloc_trim(0);
        const QByteArray said = fn();
        const bool written = ::write(report[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            said.append(buffer, n);
        else if (errno != EINTR)
            break;
    ::close(report[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return said;
}

} // namespace

// A POP3 answer without its end is cut at the bound, and the process holds about the bound while it
// reads, not twice as much (a growing buffer moved to a block of double size).
TEST(HostileServer, PopAnswerWithoutEndHoldsAboutItsBound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator and shadow memory make the peak meaningless";
#endif
    QProcess proc;
    const quint16 port = startHostile(proc, QStringLiteral("pop3-no-dot"));
    ASSERT_NE(port, 0) << proc.readAllStandardError().constData();
    TIdPOP4 pop;
    pop.SetupConnection(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), port, false, nullptr);
    pop.UseTLS = utNoTLSSupport;
    pop.ReadTimeout = 20000;
    pop.Limits.MaxResponse = 300 << 20;
    pop.Limits.CommandTimeout = 60000;
    ASSERT_TRUE(pop.Connect()) << pop.ErrorText().toStdString();
    ASSERT_TRUE(resetResidentPeak()) << "/proc/self/clear_refs cannot be written";
    const qint64 before = residentNowMb();
    QByteArray raw;
    EXPECT_FALSE(pop.RetrieveRaw(1, raw));
    const qint64 grown = residentPeakMb() - before;
    EXPECT_TRUE(pop.ErrorText().contains(QStringLiteral("zu groß"))) << pop.ErrorText().toStdString();
    // The bound is 300 MB; a growing array's move to a larger block would add up to as much again.
    EXPECT_LT(grown, 300 + 60) << "peak grew by " << grown << " MB";
    EXPECT_GT(grown, 250) << "the answer was not read up to its bound";
    proc.kill();
    proc.waitForFinished(5000);
}

// What one IMAP command keeps of the untagged responses is bounded in bytes, not only by their count:
// SEARCH lines in answer to SELECT, and CAPABILITY lines of which only the last counts. Each command
// runs in a child process, which the kernel measures: it fails at the bound with an error naming the
// server, rather than ending "OK", and grows by about the bound, not by what the server sent.
TEST(HostileServer, WhatACommandKeepsIsBoundedInBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator and shadow memory make the peak meaningless";
#endif
    constexpr qint64 kBoundMb = 64; // the server sends what would take some 200 MB and more
    const struct
    {
        const char *name;
        bool select; // else CAPABILITY
    } cases[] = {{"imap-search-lines", true}, {"imap-capability-lines", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess proc;
        const quint16 port = startHostile(proc, QString::fromLatin1(c.name));
        ASSERT_NE(port, 0) << proc.readAllStandardError().constData();
        const QByteArray said = inChild([&] {
            TIdIMAP5 imap;
            imap.Host = QStringLiteral("127.0.0.1");
            imap.Port = port;
            imap.ReadTimeout = 20000;
            imap.Limits.CommandTimeout = 60000;
            imap.Limits.MaxKept = kBoundMb << 20;
            QByteArray said = "no connection";
            if (imap.Connect(false) && resetResidentPeak()) {
                const qint64 before = residentNowMb();
                const bool ok = c.select ? imap.SelectMailBox(QStringLiteral("INBOX")) : imap.Capability();
                said = QByteArray::number(ok) + ' ' + QByteArray::number(imap.Connected()) + ' '
                     + QByteArray::number(residentPeakMb() - before) + ' ' + imap.ErrorText().toUtf8();
            }
            return said;
        });
        const QList<QByteArray> fields = said.split(' ');
        ASSERT_GE(fields.size(), 4) << said.constData();
        EXPECT_EQ(fields[0].toStdString(), "0") << "the command ended OK";
        EXPECT_EQ(fields[1].toStdString(), "0") << "the connection stayed open";
        const qint64 grown = fields[2].toLongLong();
        EXPECT_LE(grown, kBoundMb * 11 / 10) << "peak grew by " << grown << " MB";
        EXPECT_GE(grown, kBoundMb / 2) << "the answers were not kept up to the bound";
        const QString error = QString::fromUtf8(said.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3));
        EXPECT_EQ(error.toStdString(), "Die Antworten des IMAP-Servers 127.0.0.1 auf einen Befehl sind zu groß (über 64 MB).");
        proc.kill();
        finishProcess(proc, {}, 5000);
    }
}

// A POP3 server's UIDL and LIST answers are bounded on the wire, and what their parsed lists keep is
// bounded as every answer kept of a server is: 3 million short lines (50 MB on the wire) are refused
// at the bound with the message of the other bounds, and the process grows by about the bound.
TEST(HostileServer, PopListingsAreBoundedAfterParsing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator and shadow memory make the peak meaningless";
#endif
    constexpr qint64 kBoundMb = 64;
    for (const bool uidl : {true, false}) {
        SCOPED_TRACE(uidl ? "UIDL" : "LIST");
        QProcess proc;
        const quint16 port = startHostile(proc, QStringLiteral("pop3-long-listing"));
        ASSERT_NE(port, 0) << proc.readAllStandardError().constData();
        const QByteArray said = inChild([&] {
            TIdPOP4 pop;
            pop.SetupConnection(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), port, false, nullptr);
            pop.UseTLS = utNoTLSSupport;
            pop.ReadTimeout = 20000;
            pop.Limits.CommandTimeout = 60000;
            pop.Limits.MaxKept = kBoundMb << 20;
            if (!pop.Connect() || !resetResidentPeak())
                return QByteArray("no connection");
            const qint64 before = residentNowMb();
            QHash<int, QByteArray> ids;
            QHash<int, qint64> sizes;
            const bool ok = uidl ? pop.UIDL(ids) : pop.ListSizes(sizes);
            return QByteArray::number(ok) + ' ' + QByteArray::number(ids.size() + sizes.size()) + ' '
                 + QByteArray::number(residentPeakMb() - before) + ' ' + pop.ErrorText().toUtf8();
        });
        const QList<QByteArray> fields = said.split(' ');
        ASSERT_GE(fields.size(), 4) << said.constData();
        EXPECT_EQ(fields[0].toStdString(), "0") << "the answer was taken";
        EXPECT_EQ(fields[1].toStdString(), "0") << "entries were left after the refusal";
        const qint64 grown = fields[2].toLongLong();
        EXPECT_LE(grown, kBoundMb * 11 / 10) << "peak grew by " << grown << " MB";
        EXPECT_GE(grown, kBoundMb / 2) << "the list was not kept up to the bound";
        const QString error = QString::fromUtf8(said.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3));
        EXPECT_EQ(error.toStdString(), "Die Antwort des POP3-Servers 127.0.0.1 ist zu groß (über 64 MB).");
        proc.kill();
        finishProcess(proc, {}, 5000);
    }
}
