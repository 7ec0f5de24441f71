// The protocol logs: line formats, credentials masked, the message body of DATA left out, the size cap.
#include <gtest/gtest.h>

#include "transport/ProtocolLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Writes protocol lines through the POP3, IMAP and copy-data logs into temporary files and
// compares them with the expected formats. The cases read a file with readLog only after Close,
// and a file that cannot be opened reads as empty. In the POP3 and IMAP cases secrets are checked
// twice: by the line that stands in their place and by a search of the whole file.
QByteArray readLog(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProtocolLog, Pop3LogMasksPasswordAndSkipsMessageBody)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pop.log"));
    TMyLogEvent log;
    ASSERT_TRUE(log.SetFilename(path));
    log.SetTimestamps(true);
    ASSERT_TRUE(log.Open());
    // A new name is refused while the file is open, and the log goes on writing to the first path,
    // which is the one read below.
    EXPECT_FALSE(log.SetFilename(dir.filePath(QStringLiteral("other.log"))));
    EXPECT_EQ(log.LastError(), QStringLiteral("Unable to set Filename while log file is open."));
    log.Received("+OK ready\r\n");
    log.Sent("USER hans\r\n");
    log.Sent("PASS Geheim123\r\n");
    // The log masks PASS by itself; here the caller hands over a second text, which is written in
    // place of what was sent.
    log.Sent("AUTH PLAIN AGzlqlRXU5PpPUbyAUGl\r\n", "AUTH PLAIN XXX\r\n");
    // From DATA up to the lone dot nothing is written, the dot included. QUIT therefore follows
    // DATA directly and is lines[5].
    log.Sent("DATA\r\n");
    log.Sent("Subject: Vertraulich\r\n\r\nInhalt\r\n");
    log.Sent(".\r\n");
    log.Sent("QUIT\r\n");
    log.Status(QStringLiteral("Getrennt."));
    log.Close();

    const QByteArray text = readLog(path);
    const QList<QByteArray> lines = text.split('\n');
    // Seven lines are written, and splitting after the last line feed adds an empty eighth entry.
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith("Recv ")) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith(": +OK ready<EOL>\r"));
    // The log's own mask swallows the line end as well, so no <EOL> follows XXX. The AUTH text
    // from the caller has a line end of its own, and there the mark shows.
    EXPECT_TRUE(lines[2].startsWith("Sent ") && lines[2].endsWith(": PASS XXX\r")) << lines[2].constData();
    EXPECT_TRUE(lines[3].endsWith(": AUTH PLAIN XXX<EOL>\r")) << lines[3].constData();
    EXPECT_TRUE(lines[4].endsWith(": DATA<EOL>\r"));
    EXPECT_TRUE(lines[5].endsWith(": QUIT<EOL>\r")) << lines[5].constData();
    EXPECT_EQ(lines[6], QByteArray("Stat Getrennt.\r"));
    for (const char *secret : {"Geheim123", "AGzlqlRXU5PpPUbyAUGl", "Vertraulich", "Inhalt"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // The log can hold names and server replies, so neither the group nor others may read the
    // file.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST(ProtocolLog, ImapLogMasksLoginAndAnnouncesBodies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("imap.log"));
    TIMAPLogEvent log;
    log.SetFilename(path);
    ASSERT_TRUE(log.Open());
    log.Sent("A1 LOGIN hans \"Geheim123\"\r\n");
    log.Received("* 1 FETCH (UID 7 BODY[] {5}\r\nHallo)\r\n");
    log.Status(QStringLiteral("Verbunden"));
    log.TlsStatus(QStringLiteral("TLSv1.3"));
    log.Close();
    const QList<QByteArray> lines = readLog(path).split('\n');
    ASSERT_GE(lines.size(), 4);
    // No tag stands between "C:" and LOGIN, and the mask takes the user name along with the
    // password.
    EXPECT_TRUE(lines[0].endsWith(" C: LOGIN XXX\r")) << lines[0].constData();
    // The line is cut before the literal's length {5}; what follows is given as a number of
    // characters instead of the text.
    EXPECT_TRUE(lines[1].endsWith(" S: * 1 FETCH (UID 7 BODY[]  ... follow 43 characters.\r")) << lines[1].constData();
    EXPECT_TRUE(lines[2].endsWith("    STATUS Verbunden\r"));
    EXPECT_TRUE(lines[3].endsWith("    SSL-STATUS TLSv1.3\r"));
    EXPECT_FALSE(readLog(path).contains("Geheim123"));
    EXPECT_FALSE(readLog(path).contains("Hallo")); // no message text
}

TEST(ProtocolLog, CloseKeepsTheLastBytesOfALongFile)
{
    for (const bool imap : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.log"));
        QByteArray content;
        // Running numbers make the stretches of the file differ, so keeping the wrong part, or
        // being off by one byte, would show in the comparison.
        for (int i = 0; content.size() < 200000; ++i)
            content += QByteArray::number(i) + ' ';
        // The loop stops at or just past 200000 bytes because it appends whole numbers; the cut
        // makes the length exact.
        content.truncate(200000);
        {
            // The inner block closes the file, and so flushes it, before the log opens the same
            // path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        std::unique_ptr<TProtocolLog> log;
        if (imap)
            log = std::make_unique<TIMAPLogEvent>();
        else
            log = std::make_unique<TMyLogEvent>();
        log->SetFilename(path);
        ASSERT_TRUE(log->Open());
        // Nothing is logged in between, so opening and closing alone must bring the file down to
        // its cap, and the oldest bytes are the ones to go.
        log->Close();
        EXPECT_EQ(readLog(path), content.right(TProtocolLog::MaxFileSize)) << (imap ? "imap" : "pop3");
    }
}

TEST(ProtocolLog, CopyDataLogFeedsItsWindowAndFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("InitAccount.txt"));
    QStringList seen;
    TIdLogCopyData log;
    log.SetSink([&](const QString &line) { seen << line; });
    log.SetFilename(path);
    ASSERT_TRUE(log.Open());
    log.Sent("PASS geheim\r\n");
    log.Received("+OK\r\n");
    log.LogWrite(QStringLiteral("SMTP"), QStringLiteral("Test"));
    log.Close();
    // The window gets its lines without a line end; the file gets the same lines in the same
    // order, each ended by CRLF.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Sent : PASS XXX"), QStringLiteral("Recv : +OK<EOL>"),
                                 QStringLiteral("Sent SMTP: Test")}));
    EXPECT_EQ(readLog(path), QByteArray("Sent : PASS XXX\r\nRecv : +OK<EOL>\r\nSent SMTP: Test\r\n"));

    TIdLogCopyData windowOnly; // no file name: only the window gets the lines
    windowOnly.SetSink([&](const QString &line) { seen << line; });
    ASSERT_TRUE(windowOnly.Open());
    windowOnly.Status(QStringLiteral("Verbunden"));
    EXPECT_EQ(seen.last(), QStringLiteral("Stat Verbunden"));
}
