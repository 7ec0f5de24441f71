#pragma once
// The cloud storage's logic without widgets: provider names, the folder "Temp Cloud" that collects the
// files to keep, the server folder name and the move of the collected files into a local folder.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QFile;
class QNetworkAccessManager;

// Provider indexes of the option "CloudID"; kCloudLocalFolder needs no service.
enum : int { kCloudDropBox = 0, kCloudGoogleDrive = 1, kCloudSkyDrive = 2, kCloudBox = 3, kCloudLocalFolder = 4 };

QString CloudProviderName(int id); // empty for no choice
// The folder "Temp Cloud" of the mail folder (made when missing).
QString GetTempCloudFolder();
// Copies attachments (stored file, shown name) into "Temp Cloud" under unique names that the file system
// takes; returns the copies, and the shown names of those that could not be copied in *failed.
QStringList CopyToTempCloud(const QList<QPair<QString, QString>> &files, QStringList *failed = nullptr);

// A server folder name as typed: separators made "/", and ".", ".." and empty parts dropped, so the name
// stays below the storage's root (and below the sync folder on disk).
QString CleanCloudServerFolder(const QString &folder);

// The sync folder a client of the service keeps on this desktop (its own settings, or the desktop's
// mount of the service), below home and the runtime folder given; empty when none is found. Never throws.
QString DetectCloudSyncFolder(int id, const QString &home, const QString &runtime);
// The folder files of a service go to: the one the user picked (option CloudSyncFolderKey) while it
// exists, else the detected one; empty when there is none.
QString CloudSyncFolder(int id);
QString CloudSyncFolderKey(int id);
QString GetDropBoxFolder();
// The first service with a sync folder, in the order of the provider list; -1 when none has one.
int DetectCloudId();

struct TCloudTransferResult
{
    bool hasTarget = false;
    int total = 0;       // files found in "Temp Cloud"
    int transferred = 0; // now at the target (moved, or already there with the same content)
    QStringList failed;  // file names that stay in "Temp Cloud" for the next attempt
    bool ok() const { return hasTarget && failed.isEmpty(); }
};

// Moves every file of source into target (made when missing). A file already at the target with the same
// MD5 is left in source and counts as transferred; another file of that name is never overwritten.
TCloudTransferResult MoveCloudFiles(const QString &source, const QString &target);
// The German result line: "n von m Datei(en) erfolgreich übertragen" and the names of those left.
QString CloudResultText(const TCloudTransferResult &result);

// Uploads every file of a folder to a storage service (POST <api>/folders to make the server folder,
// then POST <api>/upload?folder=..&name=.. with the file's bytes streamed). A file is removed locally
// only after the service answered with an item of the same size; every other file stays for the next
// attempt and is named in the result.
// The storage's folders (their names, sorted; at most a few thousand); done runs on context's thread,
// with an empty list and the German reason when they could not be read, never once context is gone.
void ListCloudFolders(QObject *context, const QUrl &api, const QString &accessToken,
                      std::function<void(const QStringList &folders, const QString &error)> done);

class TCloudUpload : public QObject
{
    Q_OBJECT
public:
    TCloudUpload(const QUrl &api, const QString &accessToken, const QString &serverFolder, QObject *parent = nullptr);
    void start(const QString &sourceFolder);
    void cancel() { m_cancelled = true; }
    const TCloudTransferResult &result() const { return m_result; }

signals:
    void fileStarted(const QString &path);
    void traffic(qint64 sent, qint64 total);
    // error: German, empty when every file went (the result names the ones that did not).
    void finished(const QString &error);

private:
    void uploadNext();
    void finish(const QString &error);

    QUrl m_api;
    QString m_token, m_folder;
    QNetworkAccessManager *m_net = nullptr;
    QStringList m_pending;
    TCloudTransferResult m_result;
    QString m_lastError;
    bool m_cancelled = false;
};
