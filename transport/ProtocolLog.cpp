/*
 * Writes mail protocol dialogues as text lines in three formats. The base class turns each block
 * into text with visible line ends, adds a time stamp if wanted and passes it to the virtual
 * writer of the derived class, but only between a successful Open and Close, so the file name has
 * to be set before Open. Sent blocks that contain PASS or LOGIN, depending on the log, are
 * replaced by a fixed text. Two of the logs cut their file to its tail on closing; the wizard's
 * log keeps it whole and also hands its lines to a sink.
 */
#include "ProtocolLog.h"

#include "platform/CodePage.h"

#include <QDateTime>
#include <QMutexLocker>

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// A block as text, line ends shown as "<EOL>"; bytes are taken one to one.
QString blockText(const QByteArray &block)
{
    QByteArray b = block;
    // The pair goes first; the other way round each CR LF would leave a stray CR before its mark.
    // "A\r\nB\n" becomes "A<EOL>B<EOL>".
    b.replace("\r\n", "<EOL>");
    b.replace('\n', "<EOL>");
    return QString::fromLatin1(b);
}

const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

// Nothing is closed here: the derived part is gone by now and CloseLog is pure virtual, so each
// derived destructor calls Close itself.
TProtocolLog::~TProtocolLog() = default;

bool TProtocolLog::SetFilename(const QString &fileName)
{
    if (FActive) {
        FLastError = QStringLiteral("Unable to set Filename while log file is open.");
        return false;
    }
    FFilename = fileName;
    return true;
}

bool TProtocolLog::Open()
{
    if (FActive)
        return true;
    // Cleared first, so that after a failure LastError speaks of this attempt.
    FLastError.clear();
    FActive = OpenLog();
    return FActive;
}

void TProtocolLog::Close()
{
    if (!FActive)
        return;
    CloseLog();
    FActive = false;
}

void TProtocolLog::Received(const QByteArray &block)
{
    if (FActive)
        LogReceivedData(FTimestamps ? now() : QString(), blockText(block));
}

void TProtocolLog::Sent(const QByteArray &block, const QByteArray &masked)
{
    if (FActive)
        LogSentData(FTimestamps ? now() : QString(), blockText(masked.isEmpty() ? block : masked));
}

void TProtocolLog::Status(const QString &text)
{
    if (FActive)
        LogStatus(text);
}

void TProtocolLog::TlsStatus(const QString &text)
{
    if (FActive)
        LogTlsStatus(text);
}

bool TProtocolLog::openAppend()
{
    // Opened for reading too, since closeTrimmed reads the tail back through the same object.
    FFile.setFileName(FFilename);
    // Created owner-only, not narrowed after the fact.
    if (!FFile.open(QIODevice::ReadWrite | QIODevice::Append, ownerOnly)) {
        FLastError = FFile.errorString();
        return false;
    }
    // Protocols show mail addresses and server dialogues: for the user's eyes only.
    FFile.setPermissions(ownerOnly);
    return true;
}

void TProtocolLog::closeTrimmed()
{
    if (!FFile.isOpen())
        return;
    // Flushed so that the size counts the lines still in the buffer.
    FFile.flush();
    const qint64 size = FFile.size();
    if (size > MaxFileSize) {
        // A log of 200000 bytes is read from 68928 on, which leaves the last 131072. The cut goes
        // by bytes, so the first line kept may be a partial one. If the file cannot be opened
        // again for writing, it stays at its full length.
        FFile.seek(size - MaxFileSize);
        const QByteArray tail = FFile.read(MaxFileSize);
        FFile.close();
        QFile out(FFilename);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(tail);
            out.close();
        }
        return;
    }
    FFile.close();
}

void TProtocolLog::writeLatin1(const QString &line)
{
    if (FFile.isOpen())
        FFile.write(line.toLatin1() + "\r\n");
}

// --- POP3 receive run

TMyLogEvent::~TMyLogEvent()
{
    Close();
}

bool TMyLogEvent::OpenLog()
{
    // A log closed in the middle of a message would otherwise open again with its sent lines still
    // suppressed.
    FDataMode = false;
    return openAppend();
}

void TMyLogEvent::CloseLog()
{
    closeTrimmed();
}

void TMyLogEvent::LogReceivedData(const QString &time, const QString &data)
{
    writeLatin1(QStringLiteral("Recv ") + time + QStringLiteral(": ") + data);
}

void TMyLogEvent::LogSentData(const QString &time, const QString &data)
{
    // FDataMode is tested here before it changes below, so the DATA line itself is written and the
    // closing "." is not. The comparisons are exact: both must arrive as blocks of their own.
    if (data.contains(QLatin1String("PASS")))
        writeLatin1(QStringLiteral("Sent ") + time + QStringLiteral(": PASS XXX"));
    else if (!FDataMode)
        writeLatin1(QStringLiteral("Sent ") + time + QStringLiteral(": ") + data);
    // The message between DATA and the final "." stays out of the log.
    if (data == QLatin1String("DATA<EOL>"))
        FDataMode = true;
    else if (data == QLatin1String(".<EOL>"))
        FDataMode = false;
}

void TMyLogEvent::LogStatus(const QString &text)
{
    writeLatin1(QStringLiteral("Stat ") + text);
}

void TMyLogEvent::LogTlsStatus(const QString &text)
{
    writeLatin1(QStringLiteral("Stat ") + now() + QStringLiteral(": ") + text);
}

// --- IMAP connection

TIMAPLogEvent::~TIMAPLogEvent()
{
    Close();
}

bool TIMAPLogEvent::OpenLog()
{
    QMutexLocker lock(&FLock);
    return openAppend();
}

void TIMAPLogEvent::CloseLog()
{
    QMutexLocker lock(&FLock);
    closeTrimmed();
}

void TIMAPLogEvent::writeAnsi(const QString &line)
{
    if (FFile.isOpen())
        FFile.write(Platform::toAnsi(line) + "\r\n");
}

void TIMAPLogEvent::LogReceivedData(const QString &time, const QString &data)
{
    QMutexLocker lock(&FLock);
    // The blocks arrive as bytes; IMAP text is UTF-8.
    const QString text = QString::fromUtf8(data.toLatin1());
    // Taken under the lock, so that the lines stand in the file in the order in which their times
    // were read.
    const QString prefix = now() + QStringLiteral(" S: ");
    // Adding 7 to the position keeps the six characters of "BODY[]" and the one after them. The
    // length written is that of the whole block, not of the body alone.
    const qsizetype body = text.indexOf(QLatin1String("BODY[]"));
    // Message text stays out of the log: a fetched body is announced by its length only.
    if (body >= 0)
        writeAnsi(prefix + time + text.left(body + 7) + QStringLiteral(" ... follow ") +
                  QString::number(text.size()) + QStringLiteral(" characters."));
    else
        writeAnsi(prefix + time + text);
}

void TIMAPLogEvent::LogSentData(const QString &time, const QString &data)
{
    QMutexLocker lock(&FLock);
    const QString prefix = now() + QStringLiteral(" C: ");
    // The whole line is replaced, tag included, wherever LOGIN stands in it in capitals.
    if (data.contains(QLatin1String("LOGIN")))
        writeAnsi(prefix + QStringLiteral("LOGIN XXX"));
    else
        writeAnsi(prefix + time + QString::fromUtf8(data.toLatin1()));
}

void TIMAPLogEvent::LogStatus(const QString &text)
{
    QMutexLocker lock(&FLock);
    writeAnsi(now() + QStringLiteral("    STATUS ") + text);
}

void TIMAPLogEvent::LogTlsStatus(const QString &text)
{
    QMutexLocker lock(&FLock);
    writeAnsi(now() + QStringLiteral("    SSL-STATUS ") + text);
}

// --- account wizard

TIdLogCopyData::~TIdLogCopyData()
{
    Close();
}

bool TIdLogCopyData::OpenLog()
{
    // Without a file name the log still becomes active and serves the sink alone; writeLatin1 then
    // drops its lines.
    return FFilename.isEmpty() || openAppend();
}

void TIdLogCopyData::CloseLog()
{
    QMutexLocker lock(&FLock);
    if (FFile.isOpen())
        FFile.close();
}

void TIdLogCopyData::line(const QString &text)
{
    // The sink runs with the lock held, so it must not write to this log itself: a QMutex cannot
    // be locked twice by one thread, and the call would hang.
    QMutexLocker lock(&FLock);
    if (FSink)
        FSink(text);
    writeLatin1(text);
    if (FFile.isOpen())
        FFile.flush();
}

void TIdLogCopyData::LogReceivedData(const QString &time, const QString &data)
{
    line(QStringLiteral("Recv ") + time + QStringLiteral(": ") + data);
}

void TIdLogCopyData::LogSentData(const QString &time, const QString &data)
{
    if (data.contains(QLatin1String("PASS")))
        line(QStringLiteral("Sent ") + time + QStringLiteral(": PASS XXX"));
    else
        line(QStringLiteral("Sent ") + time + QStringLiteral(": ") + data);
}

void TIdLogCopyData::LogStatus(const QString &text)
{
    line(QStringLiteral("Stat ") + text);
}

void TIdLogCopyData::LogWrite(const QString &text, const QString &data)
{
    // This entry does not pass through the base class, so it checks for an open log itself and
    // adds no time stamp.
    if (Active())
        line(QStringLiteral("Sent ") + text + QStringLiteral(": ") + data);
}
