#pragma once
// The download engine of the helper window: fetches a list of http(s) URLs, one after the other, into
// their target folders. Each file is written to a temporary file beside its target and moved into place
// only when complete, never over an existing file; a failed or cancelled file leaves nothing behind.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace Pendrel {

struct WebCopyItem
{
    QString url;
    QString folder;
};

// The file name a URL gives: its last path segment decoded and reduced to a safe name; empty when it
// names no file ("", "." or "..").
QString fileNameFromUrl(const QString &url);
// Removes the characters no file name may hold (path separators, wildcards, quotes, control characters).
QString MakeValidFileName(const QString &fileName);
// Host part of a URL text for display: no scheme, no user information, no path.
QString hostFromUrl(const QString &url);

class WebCopy : public QObject
{
    Q_OBJECT
    // Dialog texts, translated by the language script.
    Q_PROPERTY(QString DlgCaption MEMBER DlgCaption)
    Q_PROPERTY(QString DlgCancel MEMBER DlgCancel)
    Q_PROPERTY(QString DlgClose MEMBER DlgClose)
    Q_PROPERTY(QString DlgCompleted MEMBER DlgCompleted)
    Q_PROPERTY(QString DlgCopying MEMBER DlgCopying)
    Q_PROPERTY(QString DlgDownloading MEMBER DlgDownloading)
    Q_PROPERTY(QString DlgUploading MEMBER DlgUploading)
    Q_PROPERTY(QString DlgFileLabel MEMBER DlgFileLabel)
    Q_PROPERTY(QString DlgFileOfLabel MEMBER DlgFileOfLabel)
    Q_PROPERTY(QString DlgFromServerLabel MEMBER DlgFromServerLabel)
    Q_PROPERTY(QString DlgToServerLabel MEMBER DlgToServerLabel)
    Q_PROPERTY(QString DlgOpenFile MEMBER DlgOpenFile)
    Q_PROPERTY(QString DlgOpenFolder MEMBER DlgOpenFolder)
    Q_PROPERTY(QString DlgProgressLabel MEMBER DlgProgressLabel)
    Q_PROPERTY(QString DlgRateLabel MEMBER DlgRateLabel)
    Q_PROPERTY(QString DlgTimeLabel MEMBER DlgTimeLabel)
    Q_PROPERTY(bool ShowDialog MEMBER ShowDialog)
    Q_PROPERTY(bool ShowCompletion MEMBER ShowCompletion)
    Q_PROPERTY(bool ShowServer MEMBER ShowServer)
    Q_PROPERTY(bool ShowFileName MEMBER ShowFileName)
public:
    enum class Outcome { Fetched, Failed, Cancelled };
    Q_ENUM(Outcome)

    explicit WebCopy(QObject *parent = nullptr);
    ~WebCopy() override;

    QList<WebCopyItem> items;
    // "host:port"; empty for a direct connection. The password stays in memory only.
    QString proxy;
    QString proxyUser;
    QString proxyPassword;

    QString DlgCaption = QStringLiteral("Downloading");
    QString DlgCancel = QStringLiteral("Cancel");
    QString DlgClose = QStringLiteral("Close");
    QString DlgCompleted = QStringLiteral("completed");
    QString DlgCopying = QStringLiteral("Copying");
    QString DlgDownloading = QStringLiteral("Downloading");
    QString DlgUploading = QStringLiteral("Uploading");
    QString DlgFileLabel = QStringLiteral("File :");
    QString DlgFileOfLabel = QStringLiteral("of");
    QString DlgFromServerLabel = QStringLiteral("from");
    QString DlgToServerLabel = QStringLiteral("to");
    QString DlgOpenFile = QStringLiteral("Open file");
    QString DlgOpenFolder = QStringLiteral("Open folder");
    QString DlgProgressLabel = QStringLiteral("Progress :");
    QString DlgRateLabel = QStringLiteral("Transfer rate :");
    QString DlgTimeLabel = QStringLiteral("Estimated time left :");
    bool ShowDialog = false;
    bool ShowCompletion = true;
    bool ShowServer = true;
    bool ShowFileName = true;

    // Starts a run over a copy of the items and the proxy; later changes act on the next run.
    void execute();
    // Stops the file in progress (its partial file is removed) and ends the run.
    void cancel();
    bool isRunning() const { return m_running; }
    // The items of the run in progress (or the last one).
    const QList<WebCopyItem> &runItems() const { return m_run; }

signals:
    void fileStarted(int index);
    void progress(qint64 done, qint64 total);
    void error(int code, const QString &text);
    // path: the file really written, for a fetched file.
    void fileDone(int index, Pendrel::WebCopy::Outcome outcome, const QString &path);
    void copyDone();

private:
    void startFile();
    // Writes what has arrived to the partial file.
    void writeArrived(QNetworkReply *reply);
    void failFile(int code, const QString &text);
    void finishFile();
    void endFile(Outcome outcome, const QString &path);

    QNetworkAccessManager *m_net = nullptr;
    QList<WebCopyItem> m_run;
    int m_index = -1;
    bool m_running = false;
    bool m_cancelled = false;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryFile> m_part;
    QString m_target;
    bool m_writeFailed = false;
    bool m_tooLong = false; // the server sent more than its stated length
    qint64 m_written = 0;
};

} // namespace Pendrel
