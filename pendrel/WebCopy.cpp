/*
 * Downloads a list of http and https addresses one after the other, each through a temporary file
 * that gets its final name last. execute() copies the list and calls startFile(), which checks an
 * item, opens the temporary file and sends the request; readyRead then feeds writeArrived(), and
 * finished leads to finishFile(). Success, refusal and cancellation meet in endFile(), which
 * reports the file and calls startFile() again until the list is used up or m_cancelled is set.
 * The reply, the temporary file and the failure flags belong to the current file alone.
 */
#include "pendrel/WebCopy.h"

#include "platform/Durability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Pendrel {

namespace {

// Our own refusals, beside the network's error codes.
enum : int { ErrNoFolder = -1, ErrScheme = -2, ErrName = -3, ErrExists = -4, ErrWrite = -5, ErrTooLong = -6 };

// What the network may read ahead of the file: the rest waits on the socket until the disk has taken
// what came, so memory holds this much whatever the size of the file.
constexpr qint64 kReadAhead = 1 << 20;

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString MakeValidFileName(const QString &fileName)
{
    // Characters are dropped, not replaced: a:b?.txt becomes ab.txt, and a text made of nothing
    // else comes back empty.
    QString out;
    out.reserve(fileName.size());
    for (QChar c : fileName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            continue;
        out += c;
    }
    return out;
}

QString fileNameFromUrl(const QString &url)
{
    const QUrl parsed(url);
    QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : url;
    const qsizetype query = path.indexOf(u'?');
    if (!parsed.isValid() && query >= 0)
        path.truncate(query);
    const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
    QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    name = name.mid(name.lastIndexOf(u'\\') + 1);
    name = MakeValidFileName(name);
    // Tested after the removal, which can itself produce such a name: .:. becomes .. here.
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return {};
    return name;
}

QString hostFromUrl(const QString &url)
{
    QString host = url;
    const qsizetype scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    // The path is cut before the search for @, so an @ in the path does not end the user
    // information. A port stays: user:pw@host:8080/a gives host:8080.
    const qsizetype slash = host.indexOf(u'/');
    if (slash >= 0)
        host.truncate(slash);
    const qsizetype at = host.lastIndexOf(u'@');
    if (at >= 0)
        host = host.mid(at + 1);
    return host;
}

WebCopy::WebCopy(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("WC"));
    // Never from https to http on a redirect; certificates are checked by default and errors not ignored.
    m_net->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebCopy::~WebCopy()
{
    m_cancelled = true;
    if (m_reply) {
        // Disconnected before the abort, because abort() emits finished() and finishFile() would
        // otherwise run in the middle of the destruction. The partial file goes when m_part is
        // destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void WebCopy::execute()
{
    if (m_running)
        return;
    m_run = items;
    m_running = true;
    m_cancelled = false;
    m_index = -1;

    QNetworkProxy networkProxy(QNetworkProxy::NoProxy);
    if (!proxy.trimmed().isEmpty()) {
        const QUrl proxyUrl = QUrl::fromUserInput(proxy.trimmed());
        networkProxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(80)),
                                     proxyUser, proxyPassword);
    }
    m_net->setProxy(networkProxy);
    startFile();
}

void WebCopy::cancel()
{
    if (!m_running || m_cancelled)
        return;
    // The flag comes before the abort, since finishFile() can run inside abort() and reads it to
    // tell a cancellation from a network error. Without a reply, startFile() finds the flag
    // instead.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort(); // finished() follows and ends the run
}

void WebCopy::startFile()
{
    ++m_index;
    if (m_cancelled || m_index >= m_run.size()) {
        // Cleared before the signal, so a handler of copyDone can call execute() again.
        m_running = false;
        emit copyDone();
        return;
    }
    const WebCopyItem item = m_run[m_index];
    emit fileStarted(m_index);
    if (m_cancelled) // cancelled from a handler of the start
        return endFile(Outcome::Cancelled, {});

    const QUrl url(item.url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return failFile(ErrScheme, QStringLiteral("Nur http- und https-Adressen können geladen werden"));
    if (item.folder.isEmpty())
        return failFile(ErrNoFolder, QStringLiteral("Kein Zielordner angegeben"));
    const QString name = fileNameFromUrl(item.url.trimmed());
    if (name.isEmpty())
        return failFile(ErrName, QStringLiteral("Die Adresse nennt keinen Dateinamen"));
    const QDir folder(item.folder);
    m_target = folder.absoluteFilePath(name);
    if (QFileInfo(m_target).absolutePath() != QDir::cleanPath(folder.absolutePath()))
        return failFile(ErrName, QStringLiteral("Die Adresse nennt keinen Dateinamen"));
    // exists() follows links and is false for one that points nowhere; isSymLink() makes such a
    // name count as taken.
    if (QFileInfo::exists(m_target) || QFileInfo(m_target).isSymLink())
        return failFile(ErrExists, QStringLiteral("Die Datei \"%1\" ist schon vorhanden").arg(name));

    // Created in the target's own folder, since neither a hard link nor a plain rename crosses
    // file systems.
    m_part = std::make_unique<QTemporaryFile>(folder.absoluteFilePath(QStringLiteral(".pendrel-XXXXXX.part")));
    if (!m_part->open()) {
        const QString why = m_part->errorString();
        m_part.reset();
        return failFile(ErrWrite, QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(name, why));
    }
    m_writeFailed = false;
    m_tooLong = false;
    m_written = 0;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // HTTP/1.1, whose reads stop at the reply's buffer; that HTTP/2 keeps to it is not known.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    m_reply = m_net->get(request);
    m_reply->setReadBufferSize(kReadAhead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
        if (!m_cancelled)
            emit progress(done, total);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { writeArrived(m_reply); });
    connect(m_reply, &QNetworkReply::finished, this, &WebCopy::finishFile);
}

void WebCopy::writeArrived(QNetworkReply *reply)
{
    if (!reply || !m_part || m_writeFailed || m_tooLong)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 stands for no stated length and turns the check below off. With 100 bytes stated and 90
    // written, a block of 20 would make 110 and is refused before it is written.
    const qint64 stated = length.isValid() ? length.toLongLong() : -1;
    char block[64 * 1024];
    for (qint64 n; (n = reply->read(block, sizeof block)) > 0;) {
        // A server that sends more than it said is cut off: the file would not be the one announced.
        if (stated >= 0 && m_written + n > stated) {
            m_tooLong = true;
            // abort() can run finishFile() and even start the next file before it returns. The
            // flag therefore has to be set before it, and nothing may touch the members after it.
            reply->abort();
            return;
        }
        if (m_part->write(block, n) != n) {
            m_writeFailed = true;
            reply->abort();
            return;
        }
        m_written += n;
    }
}

void WebCopy::failFile(int code, const QString &text)
{
    m_part.reset(); // removes the partial file
    emit error(code, text);
    endFile(Outcome::Failed, {});
}

void WebCopy::finishFile()
{
    QNetworkReply *reply = m_reply;
    // Cleared first, because the code below can start the next file, which stores its own reply
    // here. The finished reply is deleted later, as this runs inside its signal.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (m_cancelled) {
        m_part.reset();
        return endFile(Outcome::Cancelled, {});
    }
    writeArrived(reply); // what came with the end
    if (m_writeFailed)
        return failFile(ErrWrite, QStringLiteral("Fehler beim Schreiben: %1").arg(m_part->errorString()));
    if (m_tooLong)
        return failFile(ErrTooLong, QStringLiteral("Der Server sendet mehr als die angekündigten %1 Bytes")
                                        .arg(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // writeArrived() stores the body of an error answer too, and this test discards it. A 404 is
    // reported as code 404 with its reason phrase; a failure without such a status carries the
    // QNetworkReply code.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        QString text = reply->errorString();
        if (status >= 300) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            text = QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed();
        }
        return failFile(status >= 300 ? status : int(reply->error()), text);
    }
    // flush() has to hand Qt's buffer to the descriptor before that is synced; if either step
    // fails, the file does not get its final name.
    if (!m_part->flush() || !Platform::syncDescriptor(m_part->handle()))
        return failFile(ErrWrite, QStringLiteral("Fehler beim Schreiben: %1").arg(m_part->errorString()));
    // A hard link puts the complete file in place and fails, rather than replaces, when the name is taken.
    const QByteArray from = QFile::encodeName(m_part->fileName());
    const QByteArray to = QFile::encodeName(m_target);
    if (::link(from.constData(), to.constData()) != 0) {
        const int err = errno;
        if (err == EEXIST)
            return failFile(ErrExists, QStringLiteral("Die Datei \"%1\" ist schon vorhanden")
                                           .arg(QFileInfo(m_target).fileName()));
        // A file system without hard links: rename, having checked the name is still free.
        m_part->close();
        if (QFileInfo::exists(m_target) || !m_part->rename(m_target))
            return failFile(ErrWrite, QStringLiteral("Die Datei kann nicht abgelegt werden: %1").arg(systemError(err)));
        // The object now carries the target's name, so its automatic removal would delete the
        // finished file.
        m_part->setAutoRemove(false);
    }
    m_part.reset(); // removes the temporary name; the linked file stays
    endFile(Outcome::Fetched, m_target);
}

void WebCopy::endFile(Outcome outcome, const QString &path)
{
    emit fileDone(m_index, outcome, path);
    startFile();
}

} // namespace Pendrel
