#pragma once
// The protocol logs of mail connections. A client hands every block it sends or receives, and its
// status texts, to the log attached to it; the log writes them in its own line format.
//
// Credentials never reach a log: a sent block containing "PASS" is written as "PASS XXX", and the
// client marks every other block that carries a secret (AUTH exchanges, APOP, IMAP LOGIN) with the
// masked text to write instead.
#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

#include <functional>

// The base of the three logs: file name, open/close, time stamps, and the entry points the clients call.
class TProtocolLog
{
public:
    virtual ~TProtocolLog();

    // False (with LastError "Unable to set Filename while log file is open.") while the log is open.
    bool SetFilename(const QString &fileName);
    QString Filename() const { return FFilename; }
    void SetTimestamps(bool on) { FTimestamps = on; }
    bool Timestamps() const { return FTimestamps; }

    bool Open();
    void Close();
    bool Active() const { return FActive; }
    QString LastError() const { return FLastError; }

    // Called by the clients. A block is shown with its line ends as "<EOL>". masked, when given, is
    // written in place of a sent block that carries a credential.
    void Received(const QByteArray &block);
    void Sent(const QByteArray &block, const QByteArray &masked = QByteArray());
    void Status(const QString &text);
    void TlsStatus(const QString &text);

    // The largest file a log leaves behind when it closes (its tail is kept).
    static constexpr qint64 MaxFileSize = 0x20000;

protected:
    virtual bool OpenLog() = 0;
    virtual void CloseLog() = 0;
    virtual void LogReceivedData(const QString &time, const QString &data) = 0;
    virtual void LogSentData(const QString &time, const QString &data) = 0;
    virtual void LogStatus(const QString &text) = 0;
    virtual void LogTlsStatus(const QString &) {}

    // Opens FFile for appending as a file only the user can read; false with LastError on failure.
    bool openAppend();
    // Cuts the open file to its last MaxFileSize bytes, then closes it.
    void closeTrimmed();
    void writeLatin1(const QString &line);

    QString FFilename;
    QFile FFile;
    QString FLastError;

private:
    bool FActive = false;
    bool FTimestamps = false;
};

// The per-account protocol file of a POP3 receive run.
class TMyLogEvent : public TProtocolLog
{
public:
    ~TMyLogEvent() override;

protected:
    bool OpenLog() override;
    void CloseLog() override;
    void LogReceivedData(const QString &time, const QString &data) override;
    void LogSentData(const QString &time, const QString &data) override;
    void LogStatus(const QString &text) override;
    void LogTlsStatus(const QString &text) override;

private:
    bool FDataMode = false;
};

// The per-account protocol file of an IMAP connection; usable from several threads one after another.
class TIMAPLogEvent : public TProtocolLog
{
public:
    ~TIMAPLogEvent() override;

protected:
    bool OpenLog() override;
    void CloseLog() override;
    void LogReceivedData(const QString &time, const QString &data) override;
    void LogSentData(const QString &time, const QString &data) override;
    void LogStatus(const QString &text) override;
    void LogTlsStatus(const QString &text) override;

private:
    void writeAnsi(const QString &line);
    QMutex FLock;
};

// Feeds the account wizard's live protocol window and, when a file name is set, a file. The window's
// own lines and its worker's probes arrive from two threads; each line reaches the file at once, so
// that the file can be shown while the wizard is open.
class TIdLogCopyData : public TProtocolLog
{
public:
    // Receives each line before it goes to the file (the wizard's window, by copy-data).
    using LineSink = std::function<void(const QString &line)>;
    void SetSink(LineSink sink) { FSink = std::move(sink); }
    ~TIdLogCopyData() override;
    // The wizard's own lines: "Sent " + text + ": " + data.
    void LogWrite(const QString &text, const QString &data);

protected:
    bool OpenLog() override;
    void CloseLog() override;
    void LogReceivedData(const QString &time, const QString &data) override;
    void LogSentData(const QString &time, const QString &data) override;
    void LogStatus(const QString &text) override;

private:
    void line(const QString &text);
    LineSink FSink;
    QMutex FLock;
};
