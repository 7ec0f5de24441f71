/*
 * Collects attachments in "Temp Cloud" and passes them on, either moved into a local sync folder
 * or uploaded to a storage service over HTTP. CloudSyncFolder prefers the folder picked in the
 * options and otherwise detects one from the clients' own settings or the desktop's mounts.
 * TCloudUpload works through m_pending one file at a time: start has the server folder made, and
 * each reply leads to uploadNext until the list is empty or the run is cancelled. Both ways count
 * into a TCloudTransferResult, and files that did not arrive stay in the source folder for a later
 * run.
 */
#include "shell/online/CloudStorage.h"

#include "core/FileTools.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/NetRequests.h"
#include "platform/SmallFile.h"
#include "shell/actions/SafeNames.h"
#include "platform/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// An empty result means the file could not be opened or read, so a caller must rule it out before
// comparing two sums.
QByteArray fileMd5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

QNetworkRequest storageRequest(QUrl url, const QString &token)
{
    return Platform::CredentialRequest(url, "Bearer " + token.toUtf8(), 120000);
}

QString storageError(QNetworkReply *reply)
{
    // Without an HTTP answer the attribute is missing and toInt gives 0, which is how a failed
    // connection is told from an error sent by the server.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403)
        return QStringLiteral("Zugriff verweigert");
    if (status == 0)
        return QStringLiteral("Keine Verbindung zum Cloud Speicher: %1").arg(reply->errorString());
    return QStringLiteral("Der Cloud Speicher meldet einen Fehler (HTTP %1).").arg(status);
}

} // namespace

QString CloudProviderName(int id)
{
    switch (id) {
    case kCloudDropBox: return QStringLiteral("DropBox");
    case kCloudGoogleDrive: return QStringLiteral("Google Drive");
    case kCloudSkyDrive: return QStringLiteral("SkyDrive/OneDrive");
    case kCloudBox: return QStringLiteral("BoxNet");
    case kCloudLocalFolder: return QStringLiteral("lokales Verzeichnis");
    default: return QString();
    }
}

QString GetTempCloudFolder()
{
    const QString folder = QDir(GetMailRootFolder()).filePath(QStringLiteral("Temp Cloud"));
    Platform::makePrivateFolder(folder);
    return folder;
}

QStringList CopyToTempCloud(const QList<QPair<QString, QString>> &files, QStringList *failed)
{
    QStringList copies;
    const QString folder = GetTempCloudFolder();
    for (const auto &[stored, shown] : files) {
        // The shown name comes from the message: its last part, cut to what the file system takes.
        const QString target = UniqueFileInFolder(folder, shown);
        // QFile::copy does not overwrite: if the target exists by now, the copy fails and the
        // shown name goes to the failed list.
        if (QFile::copy(stored, target))
            copies << target;
        else if (failed)
            *failed << shown;
    }
    return copies;
}

QString CleanCloudServerFolder(const QString &folder)
{
    QStringList parts;
    for (const QString &part : QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        // Trimmed before the test, so " .. " is caught too. Parts are dropped, not resolved:
        // "a\..\b / c" becomes "a/b/c".
        const QString p = part.trimmed();
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            continue;
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

namespace {

QString existingDir(const QString &path)
{
    // Empty stands for "no such folder" and lets the callers go on to their next candidate; a path
    // that leads to a plain file counts as none.
    return !path.isEmpty() && QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

QByteArray smallFile(const QString &path)
{
    QByteArray bytes;
    Platform::readSmallFile(path, 64 * 1024, bytes);
    return bytes;
}

// "~/…" as the clients write it.
QString expandHome(QString path, const QString &home)
{
    // Replaces just the leading "~": with home "/home/u", "~/OneDrive" becomes "/home/u/OneDrive",
    // while "~bob/x" stays as it is.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, home);
    return path;
}

// The desktop's own mount of a service (GNOME Online Accounts through gvfs), e.g. "google-drive:host=…".
QString gvfsMount(const QString &runtime, const QString &scheme)
{
    if (runtime.isEmpty())
        return {};
    const QDir gvfs(runtime + QStringLiteral("/gvfs"));
    // Sorted by name, so with several accounts of one service the choice is repeatable. The colon
    // in the comparison keeps a scheme from matching a longer one that begins the same way.
    for (const QString &name : gvfs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (name.startsWith(scheme + QLatin1Char(':')))
            return existingDir(gvfs.filePath(name));
    return {};
}

QString dropBoxFolder(const QString &home)
{
    // The client's info.json names the personal (else the business) folder.
    const QJsonObject info = QJsonDocument::fromJson(smallFile(home + QStringLiteral("/.dropbox/info.json"))).object();
    // A missing or unreadable info.json ends up as an empty object, whose lookups give empty
    // paths, so the search falls through to host.db.
    for (const char *kind : {"personal", "business"})
        if (const QString path = existingDir(info.value(QLatin1String(kind)).toObject().value(QLatin1String("path")).toString());
            !path.isEmpty())
            return path;
    // Older clients: host.db, whose first line without "00" is the folder in Base64.
    for (const QByteArray &line : smallFile(home + QStringLiteral("/.dropbox/host.db")).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.isEmpty() || l.contains("00"))
            continue;
        // The first remaining line decides; if its folder does not exist, later lines are not
        // tried.
        return existingDir(QString::fromUtf8(QByteArray::fromBase64(l)));
    }
    return {};
}

QString oneDriveFolder(const QString &home, const QString &runtime)
{
    // The "onedrive" client: sync_dir in its config, "~/OneDrive" when the config does not name one.
    const QString configDir = home + QStringLiteral("/.config/onedrive");
    // The default folder counts only when the client has a config directory; an "OneDrive" folder
    // alone is not taken as a sign of the client.
    if (QFileInfo(configDir).isDir()) {
        QString dir = QStringLiteral("~/OneDrive");
        // Matches at the start of a line after optional blanks, so a line commented out with "#"
        // is passed over. From sync_dir = "~/Cloud" it captures ~/Cloud.
        static const QRegularExpression syncDir(QStringLiteral("^\\s*sync_dir\\s*=\\s*\"([^\"]*)\""),
                                                QRegularExpression::MultilineOption);
        if (const QRegularExpressionMatch m = syncDir.match(QString::fromUtf8(smallFile(configDir + QStringLiteral("/config"))));
            m.hasMatch() && !m.captured(1).isEmpty())
            dir = m.captured(1);
        if (const QString path = existingDir(expandHome(dir, home)); !path.isEmpty())
            return path;
    }
    return gvfsMount(runtime, QStringLiteral("onedrive"));
}

QString googleDriveFolder(const QString &home, const QString &runtime)
{
    // No client of the service's own on Linux: the desktop's account mount, else the folder the common
    // third-party clients (google-drive-ocamlfuse, Insync) keep in the home folder.
    if (const QString mount = gvfsMount(runtime, QStringLiteral("google-drive")); !mount.isEmpty())
        return mount;
    for (const QString &name : {QStringLiteral("Google Drive"), QStringLiteral("GoogleDrive")})
        if (const QString path = existingDir(home + QLatin1Char('/') + name); !path.isEmpty())
            return path;
    return {};
}

} // namespace

QString DetectCloudSyncFolder(int id, const QString &home, const QString &runtime)
{
    switch (id) {
    case kCloudDropBox: return dropBoxFolder(home);
    case kCloudGoogleDrive: return googleDriveFolder(home, runtime);
    case kCloudSkyDrive: return oneDriveFolder(home, runtime);
    default: return {}; // Box keeps no sync folder on Linux
    }
}

QString CloudSyncFolder(int id)
{
    // The local folder (4) and "no choice" (-1) lie outside the services 0 to 3 and have no sync
    // folder.
    if (id < kCloudDropBox || id > kCloudBox)
        return {};
    // A picked folder that no longer exists comes back empty here, and detection takes over.
    if (OptionsIni)
        if (const QString picked = existingDir(OptionsIni->readString(CurrentUser, CloudSyncFolderKey(id), QString()));
            !picked.isEmpty())
            return picked;
    return DetectCloudSyncFolder(id, QDir::homePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString CloudSyncFolderKey(int id)
{
    return QStringLiteral("CloudSyncFolder%1").arg(id);
}

QString GetDropBoxFolder()
{
    return CloudSyncFolder(kCloudDropBox);
}

int DetectCloudId()
{
    // Relies on the provider constants being consecutive. Box has no detection, so it can be found
    // here only through a folder the user picked.
    for (int id = kCloudDropBox; id <= kCloudBox; ++id)
        if (!CloudSyncFolder(id).isEmpty())
            return id;
    return -1;
}

TCloudTransferResult MoveCloudFiles(const QString &source, const QString &target)
{
    TCloudTransferResult result;
    // On this return hasTarget is still false and total 0, which CloudResultText turns into the
    // message about the missing target.
    if (target.isEmpty() || !QDir().mkpath(target))
        return result;
    result.hasTarget = true;
    const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : files) {
        ++result.total;
        const QString dest = QDir(target).filePath(file.fileName());
        // exists() follows links and reports false for a dangling one; the isSymLink test makes
        // such a name count as taken.
        if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink()) {
            const QByteArray sum = fileMd5(file.filePath());
            // The empty sum is excluded because two unreadable files would otherwise compare as
            // equal. Equal content counts as transferred although the source file stays where it
            // is.
            if (QFileInfo(dest).isFile() && !sum.isEmpty() && sum == fileMd5(dest))
                ++result.transferred;
            else
                result.failed << file.fileName();
            continue;
        }
        // A move across file systems copies first and removes the source only after the copy.
        if (QFile::rename(file.filePath(), dest))
            ++result.transferred;
        else
            result.failed << file.fileName();
    }
    return result;
}

QString CloudResultText(const TCloudTransferResult &result)
{
    if (!result.hasTarget)
        return QStringLiteral("Kein Zielverzeichnis für die Übertragung gefunden");
    // With 3 files of which a.pdf stayed behind, the text is "2 von 3 Datei(en) erfolgreich
    // übertragen, nicht übertragen: a.pdf".
    QString text = QStringLiteral("%1 von %2 Datei(en) erfolgreich übertragen").arg(result.transferred).arg(result.total);
    if (!result.failed.isEmpty())
        text += QStringLiteral(", nicht übertragen: %1").arg(result.failed.join(QStringLiteral(", ")));
    return text;
}

void ListCloudFolders(QObject *context, const QUrl &api, const QString &accessToken,
                      std::function<void(const QStringList &folders, const QString &error)> done)
{
    constexpr qint64 kMaxListing = 1024 * 1024;
    constexpr int kMaxFolders = 5000;
    auto *net = new QNetworkAccessManager(context);
    QUrl url = api;
    url.setPath(url.path() + QStringLiteral("/folders"));
    QNetworkReply *reply = net->get(storageRequest(url, accessToken));
    // With context as the receiver, Qt drops the connection when context is destroyed, so done
    // cannot run afterwards; net is its child and goes with it.
    QObject::connect(reply, &QNetworkReply::finished, context, [net, reply, done] {
        reply->deleteLater();
        net->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            done({}, storageError(reply));
            return;
        }
        // Reading one byte past the limit tells a listing of exactly 1048576 bytes, which is
        // accepted, from a longer one.
        const QByteArray body = reply->read(kMaxListing + 1);
        if (body.size() > kMaxListing) {
            done({}, QStringLiteral("Die Ordnerliste des Cloud Speichers ist zu groß."));
            return;
        }
        QStringList names;
        const QJsonArray items = QJsonDocument::fromJson(body).object().value(QStringLiteral("items")).toArray();
        for (const QJsonValue &item : items) {
            const QString name = item.toObject().value(QStringLiteral("name")).toString();
            // Names beyond 5000 are dropped in the order the service sent them, before sorting, so
            // the cut does not follow the alphabet.
            if (!name.isEmpty() && names.size() < kMaxFolders)
                names << name;
        }
        names.sort(Qt::CaseInsensitive);
        done(names, QString());
    });
}

TCloudUpload::TCloudUpload(const QUrl &api, const QString &accessToken, const QString &serverFolder, QObject *parent)
    : QObject(parent), m_api(api), m_token(accessToken), m_folder(CleanCloudServerFolder(serverFolder))
{
    m_net = new QNetworkAccessManager(this);
}

void TCloudUpload::start(const QString &sourceFolder)
{
    m_result = {};
    m_result.hasTarget = true;
    for (const QFileInfo &file : QDir(sourceFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        m_pending << file.filePath();
    m_result.total = int(m_pending.size());
    if (m_pending.isEmpty() || m_folder.isEmpty()) {
        // Queued, so that an empty run emits finished after start has returned. With files but no
        // folder name, this skips the request for the folder and goes straight to the uploads.
        QMetaObject::invokeMethod(this, &TCloudUpload::uploadNext, Qt::QueuedConnection);
        return;
    }
    QUrl url = m_api;
    url.setPath(url.path() + QStringLiteral("/folders"));
    QNetworkRequest request = storageRequest(url, m_token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = m_net->post(request, QJsonDocument(QJsonObject{{QStringLiteral("name"), m_folder}}).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Both 200 and 201 count as having the folder. With another status no upload is tried, and
        // the waiting files are all named as failed.
        if (status != 200 && status != 201) {
            const QString error = storageError(reply);
            for (const QString &path : std::as_const(m_pending))
                m_result.failed << QFileInfo(path).fileName();
            m_pending.clear();
            finish(error);
            return;
        }
        uploadNext();
    });
}

void TCloudUpload::finish(const QString &error)
{
    // An error passed in wins. Otherwise a run with failed files reports the last file's error: if
    // the second of three fails, the third is still sent and finished carries the second one's
    // text.
    emit finished(error.isEmpty() && !m_result.failed.isEmpty() ? m_lastError : error);
}

void TCloudUpload::uploadNext()
{
    // Cancelling is noticed here, between two files: an upload already running is completed and
    // counted first, and the files still waiting are listed as failed.
    if (m_cancelled) {
        for (const QString &path : std::as_const(m_pending))
            m_result.failed << QFileInfo(path).fileName();
        m_pending.clear();
        finish(QStringLiteral("Abgebrochen."));
        return;
    }
    if (m_pending.isEmpty()) {
        finish(QString());
        return;
    }
    const QString path = m_pending.takeFirst();
    const QString name = QFileInfo(path).fileName();
    auto *file = new QFile(path, this);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        m_result.failed << name;
        m_lastError = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(name);
        // An unreadable file is noted and passed over; the rest of the list is still sent.
        uploadNext();
        return;
    }
    emit fileStarted(path);
    // Taken before sending, for the comparison with the size the service reports back.
    const qint64 size = file->size();
    QUrl url = m_api;
    url.setPath(url.path() + QStringLiteral("/upload"));
    QUrlQuery query;
    // addQueryItem expects values already encoded: "A&B.txt" goes in as "A%26B.txt", otherwise the
    // "&" would end the name.
    query.addQueryItem(QStringLiteral("folder"), QString::fromLatin1(QUrl::toPercentEncoding(m_folder)));
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    url.setQuery(query);
    QNetworkRequest request = storageRequest(url, m_token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    // The body is read from the file as it is sent.
    QNetworkReply *reply = m_net->post(request, file);
    // The file must stay alive while the request reads from it; as a child of the reply it is
    // deleted together with it.
    file->setParent(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &TCloudUpload::traffic);
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, path, name, size] {
        reply->deleteLater();
        file->close();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject item = QJsonDocument::fromJson(reply->read(64 * 1024)).object();
        // Needs a success status, a non-empty id and, if the item states a size, the right one:
        // for 2048 bytes sent, an item of size 2000 does not count and the local file stays.
        const bool stored = (status == 200 || status == 201) && !item.value(QStringLiteral("id")).toString().isEmpty()
                            && (!item.contains(QStringLiteral("size")) || item.value(QStringLiteral("size")).toInteger() == size);
        // The local file is removed only once the upload is confirmed. If removing fails, it is
        // listed as failed although the service has it, and m_lastError says so.
        if (stored && QFile::remove(path)) {
            ++m_result.transferred;
        } else {
            m_result.failed << name;
            m_lastError = stored ? QStringLiteral("%1 wurde hochgeladen, bleibt aber im Ordner \"Temp Cloud\".").arg(name)
                                 : storageError(reply);
        }
        // The next upload starts only now, after the result of this one is recorded, so one file
        // is in transit at a time.
        uploadNext();
    });
}
