#include "store/SpoolStore.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/WindowMessages.h"
#include "store/MailFolder.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QThread>

#include <QMutex>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::atomic<int> SpoolThreadRunning{0};

namespace {

const QString kRec = QStringLiteral("REC");
const QString kSend = QStringLiteral("SEND");

Platform::WindowHandle mainWindow()
{
    return Platform::findWindow(QStringLiteral("TfmBrisel"));
}

void sendMain(int code, TTreeNode *node)
{
    Platform::sendMessage(mainWindow(), Platform::WM_MAINCOMMAND, quintptr(code), node);
}

bool needsEncoding(QChar c)
{
    static const QString special = QStringLiteral("%./\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || special.contains(c);
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes the entries of a folder (a rename, a new file) durable.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Spool files a store thread is filing right now: two threads that scan the spool folder at the same
// time must not file one message twice.
QMutex s_claimMutex;
QSet<QString> s_claimed;

bool claim(const QString &path)
{
    QMutexLocker lock(&s_claimMutex);
    if (s_claimed.contains(path))
        return false;
    s_claimed.insert(path);
    return true;
}

void release(const QString &path)
{
    QMutexLocker lock(&s_claimMutex);
    s_claimed.remove(path);
}

// Main-thread look-ups for the store thread: the tree and the special nodes belong to the main thread.
TTreeNode *findTargetNode(TFolderTree *tree, const QString &folderBase, bool sendKind)
{
    const Platform::MessageResult found = Platform::callOnMainThread([&]() -> Platform::MessageResult {
        TTreeNode *node = tree ? FindNodeByFileName(tree, folderBase, false) : nullptr;
        if (!node)
            node = sendKind ? NodeSent : NodeInbox;
        return reinterpret_cast<Platform::MessageResult>(node);
    });
    return reinterpret_cast<TTreeNode *>(found);
}

TTreeNode *sentNode()
{
    return reinterpret_cast<TTreeNode *>(
        Platform::callOnMainThread([]() { return reinterpret_cast<Platform::MessageResult>(NodeSent); }));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Names

QString GetSpoolFolder()
{
    const QString root = GetMailRootFolder();
    if (root.isEmpty())
        return {};
    const QString folder = root + QStringLiteral("temp/");
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString EncodeSpoolNamePart(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (!needsEncoding(c)) {
            out += c;
            continue;
        }
        for (const char byte : QString(c).toUtf8())
            out += u'%' + QString::number(uint(quint8(byte)), 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}

QString DecodeSpoolNamePart(const QString &part)
{
    if (!part.contains(u'%'))
        return part;
    QByteArray bytes;
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part[i] == u'%' && i + 2 < part.size() && hexValue(part[i + 1]) >= 0 && hexValue(part[i + 2]) >= 0) {
            bytes.append(char(hexValue(part[i + 1]) * 16 + hexValue(part[i + 2])));
            i += 2;
        } else {
            bytes.append(QString(part[i]).toUtf8());
        }
    }
    return QString::fromUtf8(bytes);
}

QString MakeSpoolFileName(const QString &kind, const QString &account, const QString &folderBase, qint32 size,
                          int number)
{
    // Joined, not formatted: an encoded part holds "%" sequences.
    return kind + u'.' + EncodeSpoolNamePart(account) + u'.' + EncodeSpoolNamePart(folderBase) + u'.'
        + QString::number(size) + u'.' + QString::number(number) + QStringLiteral(".EML");
}

SpoolFileName ParseSpoolFileName(const QString &pathOrName)
{
    const QStringList parts = QFileInfo(pathOrName).fileName().split(u'.');
    SpoolFileName result;
    result.kind = parts.value(0);
    result.account = DecodeSpoolNamePart(parts.value(1));
    result.folderBase = DecodeSpoolNamePart(parts.value(2));
    bool ok = false;
    const qint32 size = parts.value(3).toInt(&ok);
    result.size = ok ? size : -1;
    return result;
}

QString WriteSpoolFile(const QString &kind, const QString &account, const QString &folderBase, qint32 size,
                       int number, const QByteArray &message)
{
    const QString folder = GetSpoolFolder();
    if (folder.isEmpty())
        return {};
    // The temporary name ends in neither ".eml" nor a kind's prefix, so no filer takes it.
    QString temp;
    QFile file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        temp = folder + QStringLiteral("~spool-%1.part").arg(QRandomGenerator::global()->generate64(), 0, 16);
        file.setFileName(temp);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!file.isOpen())
        return {};
    const bool written = file.write(message) == message.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written) {
        QFile::remove(temp);
        return {};
    }
    // link() never replaces an existing file; a name taken by an older spool file gets a counter,
    // which readers of the name ignore.
    const QString base = MakeSpoolFileName(kind, account, folderBase, size, number);
    for (int counter = 0; counter < 1000; ++counter) {
        QString name = base;
        if (counter > 0)
            name.insert(name.size() - 4, QStringLiteral(".%1").arg(counter));
        const QString target = folder + name;
        if (::link(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0) {
            QFile::remove(temp);
            syncFolder(folder);
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    QFile::remove(temp);
    return {};
}

QByteArray SpoolTextToLines(const QByteArray &fileBytes)
{
    QByteArray bytes = fileBytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = Platform::toAnsi(QString::fromUtf8(bytes.mid(3)));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        bytes = Platform::toAnsi(decode(bytes.mid(2)));
    }
    // Lines end in CR LF, LF or CR; each is stored with CR LF.
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 32 + 2);
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        out.append(bytes.constData() + start, end - start);
        out.append("\r\n");
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Appending

qint32 StoreMessageDurably(TOrdnerData *data, const QByteArray &lines, const QString &account, qint32 size,
                           int status)
{
    const qint32 position = AddMailToOrdnerSized(data, lines, account, size, status);
    if (position < 0)
        return -1;
    // The caller deletes its copy next: the record must be on the disk first.
    if (!syncFile(FolderFileOf(data))) {
        WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not flush file: ") + FolderFileOf(data));
        return -1; // the copy stays; at worst the message is filed twice, never lost
    }
    return position;
}

// ---------------------------------------------------------------------------------------------------
// The store thread

TLocckFilesThread::TLocckFilesThread(const QStringList &files, TFolderTree *tree, bool sendKind, bool listedOnly)
    : m_kind(sendKind ? kSend : kRec), m_files(files), m_listedOnly(listedOnly), m_tree(tree),
      m_spoolFolder(GetSpoolFolder())
{
    ++SpoolThreadRunning;
}

TLocckFilesThread::~TLocckFilesThread()
{
    --SpoolThreadRunning;
}

void TLocckFilesThread::log(const QString &text) const
{
    WriteLog(LogGeneral, m_kind == kSend ? QStringLiteral("ERROR SEND") : QStringLiteral("ERROR RECEIVE"), text);
}

void TLocckFilesThread::StoreSpoolFile(const QString &path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (!claim(key))
        return; // another store thread has it
    struct Release {
        QString key;
        ~Release() { release(key); }
    } releaseAtEnd{key};
    if (!QFileInfo::exists(path))
        return; // filed meanwhile
    const SpoolFileName name = ParseSpoolFileName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("Can not write file: ") + path);
        return;
    }
    const QByteArray lines = SpoolTextToLines(file.readAll());
    file.close();

    const bool sendKind = m_kind == kSend;
    TTreeNode *node = findTargetNode(m_tree, name.folderBase, sendKind);
    TOrdnerData *data = OrdnerDataOf(node);
    const int status = MessageHasAttachments(lines) ? msAttachments : 0;
    const qint32 position = data ? StoreMessageDurably(data, lines, name.account, name.size, status) : -1;
    if (position < 0) {
        log(QStringLiteral("Can not write file: ") + path);
        return; // the spool file stays for the next run
    }
    if (!QFile::remove(path))
        log(QStringLiteral("Can not delete file: ") + path); // filed; a later run may file it again
    if (node != sentNode())
        sendMain(kMainOneMoreMail, node);
    if (!m_touched.contains(node))
        m_touched.append(node);
}

void TLocckFilesThread::execute()
{
    for (const QString &path : std::as_const(m_files)) {
        if (QFileInfo::exists(path))
            StoreSpoolFile(path);
        else
            log(QStringLiteral("Missing file: ") + path);
    }
    if (!m_listedOnly && !m_spoolFolder.isEmpty()) {
        const QDir dir(m_spoolFolder);
        const QString prefix = m_kind + u'.';
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &entry : names) {
            if (!entry.startsWith(prefix, Qt::CaseInsensitive) || !entry.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
                continue;
            const QString path = dir.filePath(entry);
            if (QFileInfo::exists(path))
                StoreSpoolFile(path);
        }
    }
    const int code = m_kind == kSend ? kMainSentReloaded : kMainReloadFolder;
    for (TTreeNode *node : std::as_const(m_touched))
        sendMain(code, node);
}

int StartSpoolStore(const QStringList &files, TFolderTree *tree, bool sendKind, bool listedOnly)
{
    Platform::WorkerThread::startNew<TLocckFilesThread>(files, tree, sendKind, listedOnly);
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Start-up recovery and import files

void RecoverSpoolFiles(TFolderTree *tree)
{
    const QString folder = GetSpoolFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList found = dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    if (found.isEmpty())
        return;
    const QString question = found.first().contains(QLatin1String("REC."), Qt::CaseInsensitive)
        ? QStringLiteral("Seit dem letzten Start sind empfangene Mails noch nicht gespeichert worden.\n"
                         "Sollen diese Mails in den Posteingang gespeichert werden?")
        : QStringLiteral("Eine Nachricht wurde beim letzten Start nicht versendet.\n"
                         "Soll diese Nachricht wieder in den Postausgang gespeichert\nwerden?");
    if (Services().messageBox(question, MsgKind::Confirmation, mbYesNo) == mrYes) {
        StartSpoolStore({}, tree, true, false);
        StartSpoolStore({}, tree, false, false);
        return;
    }
    if (Services().messageBox(QStringLiteral("Wollen Sie die Nachricht(en) unwiderruflich löschen?"),
                              MsgKind::Confirmation, mbYesNo)
        == mrYes) {
        for (const QString &name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files))
            QFile::remove(dir.filePath(name));
    }
}

void StoreImportFiles(TFolderTree *tree)
{
    const QString folder = GetTempDir(); // the private temp folder: nobody else can plant a file there
    if (folder.isEmpty())
        return;
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QDir dir(folder);
    int count = 0;
    for (const QString &entry : dir.entryList({QStringLiteral("Import*.txt")}, QDir::Files, QDir::Name)) {
        ++count;
        const QString path = dir.filePath(entry);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray lines = SpoolTextToLines(file.readAll());
            file.close();
            // Line 1 the folder's name, line 2 a placeholder, then the message.
            const qsizetype end1 = lines.indexOf("\r\n");
            const qsizetype end2 = end1 < 0 ? -1 : lines.indexOf("\r\n", end1 + 2);
            const QString name = MakeValidFileName(Platform::fromAnsi(lines.left(qMax<qsizetype>(end1, 0))));
            const QByteArray message = end2 < 0 ? QByteArray() : lines.mid(end2 + 2);
            TTreeNode *node = FindNodeByFolderName(tree, name);
            if (!node && !name.isEmpty())
                node = CreateFolderNode(tree, name, false);
            if (!node)
                node = NodeInbox;
            const int status = MessageHasAttachments(message) ? msAttachments : 0;
            const qint32 position = OrdnerDataOf(node)
                ? StoreMessageDurably(OrdnerDataOf(node), message, GetEnvelopeRecipient(message), -1, status)
                : -1;
            if (position >= 0)
                QFile::remove(path);
            else // kept for the next import, not lost
                WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not write file: ") + path);
            QCoreApplication::processEvents();
        }
        if (count % 50 == 0) {
            ShowStatusText(0, QStringLiteral("Bitte warten.... schreibe Mail %1").arg(count), false);
            QCoreApplication::processEvents();
        }
    }
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    Services().mainStatusText(106, QString(), false);
}
