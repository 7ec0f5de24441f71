#pragma once
// What the raw-text viewer works with besides its window: the text of a record's bytes, the blacklist
// zones of "spam_default.ini", the header of a shown text, the blacklist check and the download of a text.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>
class QTimer;

// The bytes as text for showing: UTF-8 when they are valid UTF-8, else the 8-bit code page; NUL bytes
// are shown as a visible sign (the saved file keeps the bytes).
QString RawBytesToText(const QByteArray &bytes);

// The blacklist zones of the services list (the ini file, or the built-in list when it is missing),
// in section order; sections without a "dnsbl" value are skipped.
QStringList BlacklistZonesFromIni(const QString &iniPath);
// The lines of text up to the first empty line (all of them when there is none).
QStringList HeaderLinesOfText(const QString &text);

struct TBlacklistResult
{
    int result = 0;
    QString ip;
    QString zone;     // the zone that listed it, else the last zone tested
    QString message;  // what the user is shown
    QString logLine;  // written to the program log when listed; empty otherwise
};
// Checks the header against every zone in order until one lists it; each lookup waits at most
// timeoutSeconds. Blocks: run it off the main thread.
TBlacklistResult CheckHeaderBlacklist(const QStringList &headerLines, const QStringList &zones,
                                      int timeoutSeconds);

// One HTTP GET of a text with basic authentication sent at once, a time-out and a size cap. Emits
// finished with the body when the answer is below 300 (a redirect not followed is no text) and not empty, failed otherwise (once).
class TTextDownload : public QObject
{
    Q_OBJECT
public:
    explicit TTextDownload(QObject *parent = nullptr);
    void setLimits(int timeoutMs, qint64 maxBytes);
    void start(const QUrl &url, const QString &user, const QString &password);
    void abort();

signals:
    void finished(const QByteArray &body);
    void failed(const QString &reason);

private:
    void end(bool ok, const QString &reason);

    QNetworkAccessManager *m_net;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    QByteArray m_body;
    qint64 m_maxBytes = 8 * 1024 * 1024;
    int m_timeoutMs = 30000;
    bool m_done = false;
};
