#include "store/SpoolStore.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UrlFunctions.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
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

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// "One more mail" carries only a node: posted, so the filer never waits for the window per message.
void postMain(int code, TTreeNode *node)
{
    Platform::postMessage(mainWindow(), Platform::WM_MAINCOMMAND, quintptr(code), node);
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
        if (part[i] == u'%' && i + 2 < part.size() && HexDigitValue(part[i + 1]) >= 0 && HexDigitValue(part[i + 2]) >= 0) {
            bytes.append(char(HexDigitValue(part[i + 1]) * 16 + HexDigitValue(part[i + 2])));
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

namespace {

const QString kNoteSuffix = QStringLiteral(".id");

bool writeWhole(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Creates the note of a spool name that is not yet taken; false when the name has a note already
// (another spool file's, or one left by a killed writer) or the note cannot be written.
bool createNote(const QByteArray &notePath, const SpoolIdNote &note, bool flush)
{
    const int fd = ::open(notePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeWhole(fd, note.listFile.toUtf8() + '\n' + note.line);
    if (ok && flush)
        ok = Platform::syncDescriptor(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(notePath.constData());
    return ok;
}

} // namespace

QString WriteSpoolFile(const QString &kind, const QString &account, const QString &folderBase, qint32 size,
                       int number, const QByteArray &message, bool flush, const QString &spoolFolder,
                       const SpoolIdNote &note)
{
    const QString folder = spoolFolder.isEmpty() ? GetSpoolFolder() : spoolFolder;
    if (folder.isEmpty())
        return {};
    // The temporary name ends in neither ".eml" nor a kind's prefix, so no filer takes it.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(folder + QStringLiteral("~spool-%1.part").arg(QRandomGenerator::global()->generate64(), 0, 16));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return {};
    bool written = writeWhole(fd, message);
    if (written && flush)
        written = Platform::syncDescriptor(fd);
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temp.constData());
        return {};
    }
    // The final name never replaces an existing file; a name taken by an older spool file gets a
    // counter, which readers of the name ignore.
    const QString base = MakeSpoolFileName(kind, account, folderBase, size, number);
    for (int counter = 0; counter < 1000; ++counter) {
        QString name = base;
        if (counter > 0)
            name.insert(name.size() - 4, QStringLiteral(".%1").arg(counter));
        const QString target = folder + name;
        const QByteArray targetName = QFile::encodeName(target);
        // The note is there before the message counts as complete: a kill from here on leaves both
        // or neither filed.
        const QByteArray notePath = QFile::encodeName(target + kNoteSuffix);
        const bool noted = !note.isEmpty();
        if (noted && !createNote(notePath, note, flush)) {
            if (errno == EEXIST)
                continue;
            break;
        }
        int result = ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: link() never replaces either.
            result = ::link(temp.constData(), targetName.constData());
            if (result == 0)
                ::unlink(temp.constData());
        }
        if (result != 0 && noted) {
            const int error = errno;
            ::unlink(notePath.constData());
            errno = error;
        }
        if (result == 0) {
            if (flush)
                Platform::syncFolder(folder);
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    ::unlink(temp.constData());
    return {};
}

namespace {

// Every line ends in CR LF already (the received form): nothing to convert.
bool alreadyCrLfLines(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !bytes.endsWith("\r\n") || bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
        || bytes.startsWith("\xFE\xFF"))
        return false;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    for (const char *q = p; q < end;) {
        const char *cr = static_cast<const char *>(memchr(q, '\r', size_t(end - q)));
        const char *lf = static_cast<const char *>(memchr(q, '\n', size_t((cr ? cr : end) - q)));
        if (lf || !cr)
            return !lf && !cr; // a line feed without its carriage return
        if (cr + 1 >= end || cr[1] != '\n')
            return false; // a lone carriage return
        q = cr + 2;
    }
    return true;
}

} // namespace

QByteArray SpoolTextToLines(const QByteArray &fileBytes)
{
    if (alreadyCrLfLines(fileBytes))
        return fileBytes;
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
// Filing in batches
//
// A batch appends its messages folder by folder (one folder's busy mark at a time, so two filers never
// wait for each other crosswise), flushes each touched folder file once, and only then removes the
// spool files. Before a record is appended, a line naming the spool file, the folder file and the
// record's position goes into the batch's journal, so a filer killed between the flush and the removal
// never files a message twice: the next start finds the record complete and removes the spool file.

namespace {

const QString kJournalPrefix = QStringLiteral("~filing-");
const QString kJournalSuffix = QStringLiteral(".jnl");

void logError(bool sendKind, const QString &text)
{
    WriteLog(LogGeneral, sendKind ? QStringLiteral("ERROR SEND") : QStringLiteral("ERROR RECEIVE"), text);
}

// Whether the message has an attachment. A message whose top part is no container has none, and a
// container none of whose bytes read "attachment" (in any case) has no such disposition: only the
// rest is parsed.
int attachmentStatus(const QByteArray &lines)
{
    const qsizetype headerEnd = lines.indexOf("\r\n\r\n");
    const QByteArray header = (headerEnd < 0 ? lines : lines.left(headerEnd + 2));
    bool container = false;
    qsizetype at = 0;
    while (at < header.size()) {
        qsizetype end = header.indexOf("\r\n", at);
        if (end < 0)
            end = header.size();
        if (end - at > 13 && qstrnicmp(header.constData() + at, "content-type:", 13) == 0) {
            // The value may be folded onto the next lines.
            qsizetype valueEnd = end;
            while (valueEnd + 2 < header.size() && (header[valueEnd + 2] == ' ' || header[valueEnd + 2] == '\t')) {
                const qsizetype next = header.indexOf("\r\n", valueEnd + 2);
                valueEnd = next < 0 ? header.size() : next;
            }
            const QByteArray value = header.mid(at + 13, valueEnd - at - 13).trimmed().toLower();
            container = value.startsWith("multipart/") || value.startsWith("message/");
            break;
        }
        at = end + 2;
    }
    if (!container)
        return 0;
    static const char needle[] = "attachment";
    const auto fold = [](char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    const std::boyer_moore_horspool_searcher searcher(
        needle, needle + sizeof needle - 1, [&](char c) { return std::hash<char>()(fold(c)); },
        [&](char a, char b) { return fold(a) == fold(b); });
    if (std::search(lines.begin(), lines.end(), searcher) == lines.end())
        return 0;
    return MessageHasAttachments(lines) ? msAttachments : 0;
}

// The notes of filed spool files go into their list files, one append per list file; then the spool
// files may go. No flush: a lost line only fetches a message again.
void appendNotes(const QStringList &spoolPaths, bool sendKind)
{
    const QString root = GetMailRootFolder();
    QHash<QString, QByteArray> lines;
    QStringList order;
    for (const QString &spool : spoolPaths) {
        QFile note(spool + kNoteSuffix);
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = note.read(64 * 1024);
        const qsizetype end = text.indexOf('\n');
        if (end <= 0)
            continue;
        const QString list = QString::fromUtf8(text.left(end));
        // Only list files of the mail root itself.
        if (list.contains(u'/') || list.contains(u'\\') || list.startsWith(u'.')
            || !(list.endsWith(QLatin1String(".stored")) || list.endsWith(QLatin1String(".ids"))))
            continue;
        if (!lines.contains(list))
            order << list;
        lines[list] += text.mid(end + 1);
    }
    if (root.isEmpty())
        return;
    for (const QString &list : std::as_const(order)) {
        QFile file(root + list);
        const QByteArray bytes = lines.value(list);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
            logError(sendKind, QStringLiteral("Can not write file: ") + root + list);
    }
}

void removeSpoolFile(const QString &path, bool sendKind)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        logError(sendKind, QStringLiteral("Can not delete file: ") + path);
    else
        ::unlink(QFile::encodeName(path + kNoteSuffix).constData());
}

struct BatchItem
{
    QString path;
    QByteArray lines;
    SpoolFileName name;
    TTreeNode *node = nullptr;
    bool stored = false;
};

class Journal
{
public:
    explicit Journal(const QString &folder) : m_folder(folder) {}
    ~Journal()
    {
        if (m_file.isOpen()) {
            m_file.close();
            QFile::remove(m_file.fileName());
        }
    }
    bool note(const QString &spoolPath, const QString &folderFile, qint64 position, qint64 length)
    {
        if (!m_file.isOpen()) {
            for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
                m_file.setFileName(m_folder + kJournalPrefix
                                   + QString::number(QRandomGenerator::global()->generate64(), 16) + kJournalSuffix);
                m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
            }
            if (!m_file.isOpen())
                return false;
        }
        const QByteArray line = QFileInfo(spoolPath).fileName().toUtf8() + '\t' + folderFile.toUtf8() + '\t'
            + QByteArray::number(position) + '\t' + QByteArray::number(length) + '\n';
        return m_file.write(line) == line.size();
    }

private:
    QString m_folder;
    QFile m_file;
};

// What follows a batch's barrier: its notes appended, its spool files removed, then its journal, and
// its claims released. The feed's filer hands this to a thread of its own, so the next batch is filed
// meanwhile (removing thousands of small files costs about as much as filing them); every step keeps
// its order, so a kill leaves what a kill in the middle of the filer's own clean-up would.
struct BatchCleanup
{
    std::unique_ptr<Journal> journal;
    QStringList filed;
    QStringList claimed;
    bool sendKind = false;
    void run()
    {
        appendNotes(filed, sendKind);
        for (const QString &path : std::as_const(filed))
            removeSpoolFile(path, sendKind);
        journal.reset(); // once every stored spool file is gone
        for (const QString &key : std::as_const(claimed))
            release(key);
    }
};

// Runs the clean-ups of a feed's batches in order, in a thread of its own; waits for all of them when
// it goes.
class CleanupQueue
{
public:
    CleanupQueue() : m_thread([this] { loop(); }) {}
    ~CleanupQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void push(BatchCleanup &&cleanup)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(cleanup));
        }
        m_changed.notify_all();
    }

private:
    void loop()
    {
        for (;;) {
            BatchCleanup next;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next.run();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<BatchCleanup> m_queue;
    bool m_closing = false;
    std::thread m_thread;
};

// Appends the items of one folder; false for all of them when the folder cannot be written.
void appendToFolder(TTreeNode *node, std::vector<BatchItem *> &items, TTreeNode *sent, Journal &journal,
                    bool sendKind)
{
    TOrdnerData *data = OrdnerDataOf(node);
    bool encrypted = false;
    QString path;
    if (!data || !ResolveOrdnerFile(data, encrypted, path)) {
        for (BatchItem *item : items)
            logError(sendKind, QStringLiteral("Can not write file: ") + item->path);
        return;
    }
    OrdnerLock lock(data);
    TMailIndex *index = MailIndexOf(data);
    auto file = OpenOrdnerFileForAppend(path);
    if (!file) {
        for (BatchItem *item : items)
            logError(sendKind, QStringLiteral("Can not write file: ") + item->path);
        return;
    }
    std::vector<BatchItem *> appended;
    for (BatchItem *item : items) {
        int status = attachmentStatus(item->lines);
        if (node == sent)
            status = status == msAttachments ? (msAttachments | msRead) : msRead;
        const qint64 position = file->size();
        const qint32 size = item->name.size >= 0 ? item->name.size : qint32(item->lines.size());
        if (!journal.note(item->path, path, position, item->lines.size())
            || !WriteMailRecord(*file, data, item->lines, status, item->name.account, encrypted)
            || !file->flush()) {
            file->resize(position); // no torn record stays behind
            logError(sendKind, QStringLiteral("Can not write file: ") + item->path);
            break; // a full disk fails the rest as well
        }
        if (index)
            index->UpdateMessage(qint32(position), encrypted, -1, nullptr, item->lines, size, status,
                                 item->name.account);
        appended.push_back(item);
    }
    if (appended.empty())
        return;
    if (!Platform::syncDescriptor(file->handle())) {
        for (BatchItem *item : appended)
            logError(sendKind, QStringLiteral("Can not write file: ") + item->path);
        return; // the spool files stay: at worst filed twice, never lost
    }
    for (BatchItem *item : appended)
        item->stored = true;
}

QStringList storeBatchIn(const QStringList &files, const QList<QByteArray> &contents, TFolderTree *tree, bool sendKind,
                         QList<TTreeNode *> *touched, const std::function<void(const QString &, TTreeNode *)> &onStored,
                         const std::function<void(BatchCleanup &&)> &deferCleanup = {})
{
    const bool given = contents.size() == files.size();
    std::vector<BatchItem> items;
    items.reserve(size_t(files.size()));
    QStringList claimed;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &path = files[i];
        const QString key = QFileInfo(path).absoluteFilePath();
        if (!claim(key))
            continue; // another store thread has it
        claimed << key;
        BatchItem item;
        if (given) {
            item.lines = SpoolTextToLines(contents[i]);
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue; // filed meanwhile
            item.lines = SpoolTextToLines(file.readAll());
        }
        item.path = path;
        item.name = ParseSpoolFileName(path);
        items.push_back(std::move(item));
    }
    // Node look-ups run on the main thread: one per folder name and batch.
    QHash<QString, TTreeNode *> nodes;
    for (const BatchItem &item : items)
        nodes.insert(item.name.folderBase, nullptr);
    TTreeNode *sent = nullptr;
    const QStringList names = nodes.keys();
    Platform::callOnMainThread([&]() -> Platform::MessageResult {
        for (const QString &base : names) {
            TTreeNode *node = tree ? FindNodeByFileName(tree, base, false) : nullptr;
            nodes[base] = node ? node : (sendKind ? NodeSent : NodeInbox);
        }
        sent = NodeSent;
        return 0;
    });
    QList<TTreeNode *> order;
    QHash<TTreeNode *, std::vector<BatchItem *>> byNode;
    for (BatchItem &item : items) {
        item.node = nodes.value(item.name.folderBase);
        if (!byNode.contains(item.node))
            order << item.node;
        byNode[item.node].push_back(&item);
    }
    BatchCleanup cleanup;
    cleanup.journal = std::make_unique<Journal>(GetSpoolFolder());
    cleanup.sendKind = sendKind;
    cleanup.claimed = claimed;
    for (TTreeNode *node : std::as_const(order))
        appendToFolder(node, byNode[node], sent, *cleanup.journal, sendKind);
    for (const BatchItem &item : items)
        if (item.stored)
            cleanup.filed << item.path;
    if (!deferCleanup)
        cleanup.run();
    QStringList stored;
    for (const BatchItem &item : items) {
        if (!item.stored)
            continue;
        stored << item.path;
        if (touched && !touched->contains(item.node))
            touched->append(item.node);
        if (onStored)
            onStored(item.path, item.node);
        else if (item.node != sent)
            postMain(kMainOneMoreMail, item.node);
    }
    if (deferCleanup)
        deferCleanup(std::move(cleanup));
    return stored;
}

// Whether a complete record of the spool file's message starts at the position of the folder file.
bool recordIsFiled(QFile &folder, qint64 position, qint64 length, const QString &spoolPath)
{
    const qint64 end = position + length + OrdnerFile::kRecordOverhead;
    if (folder.size() < end || !folder.seek(position))
        return false;
    const QByteArray head = folder.read(5 + OrdnerFile::StartMarker.size());
    if (head.size() != 5 + OrdnerFile::StartMarker.size() || head.mid(5) != OrdnerFile::StartMarker
        || qFromLittleEndian<qint32>(head.constData() + 1) != length)
        return false;
    if (!folder.seek(end - OrdnerFile::EndMarker.size()) || folder.read(OrdnerFile::EndMarker.size()) != OrdnerFile::EndMarker)
        return false;
    if (folder.fileName().endsWith(QLatin1String(".msc")))
        return true; // enciphered: the length and both markers must do
    QFile spool(spoolPath);
    if (!spool.open(QIODevice::ReadOnly))
        return false;
    const qint64 textAt = position + OrdnerFile::kRecordOverhead - OrdnerFile::EndMarker.size();
    return folder.seek(textAt) && folder.read(length) == SpoolTextToLines(spool.readAll());
}

void settleJournal(const QString &journalPath, const QString &spoolFolder)
{
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return;
    const QString root = GetMailRootFolder();
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 4)
            continue; // the line being written when the filer died
        const QString spoolName = QString::fromUtf8(f[0]);
        const QString folderPath = QString::fromUtf8(f[1]);
        bool okPos = false, okLen = false;
        const qint64 position = f[2].toLongLong(&okPos);
        const qint64 length = f[3].toLongLong(&okLen);
        const QString spoolPath = spoolFolder + spoolName;
        if (!okPos || !okLen || position < 0 || length < 0 || spoolName.contains(u'/')
            || !QFileInfo::exists(spoolPath))
            continue;
        // Only folder files of this mail folder are ever touched.
        if (root.isEmpty() || !Platform::isInsideFolder(folderPath, root)
            || !(folderPath.endsWith(QLatin1String(".ms1")) || folderPath.endsWith(QLatin1String(".msc"))))
            continue;
        QFile folder(folderPath);
        if (!folder.open(QIODevice::ReadWrite))
            continue;
        if (recordIsFiled(folder, position, length, spoolPath)) {
            appendNotes({spoolPath}, false);
            removeSpoolFile(spoolPath, false);
        } else if (folder.size() > position
                   && folder.size() < position + length + OrdnerFile::kRecordOverhead) {
            // The record was torn at the folder's end: cut it off; the spool file is filed again.
            folder.resize(position);
            WriteLog(LogGeneral, QStringLiteral("ERROR RECEIVE"),
                     QStringLiteral("Unvollständige Nachricht am Ende entfernt: ") + folderPath);
        }
    }
    QFile::remove(journalPath);
}

} // namespace

void SettleSpoolFolder()
{
    const QString folder = GetSpoolFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("~spool-*.part")}, QDir::Files))
        QFile::remove(dir.filePath(name));
    bool settled = false;
    for (const QString &name : dir.entryList({kJournalPrefix + u'*' + kJournalSuffix}, QDir::Files, QDir::Name)) {
        settleJournal(dir.filePath(name), folder);
        settled = true;
    }
    // A note whose spool file never got its name, or was filed and removed before the note.
    for (const QString &name : dir.entryList({u'*' + kNoteSuffix}, QDir::Files)) {
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path.chopped(kNoteSuffix.size())))
            QFile::remove(path);
    }
    if (settled)
        Platform::syncFolder(folder);
}

QStringList StoreSpoolFilesNow(const QStringList &files, TFolderTree *tree, bool sendKind,
                               const std::function<void(const QString &path, TTreeNode *node)> &onStored)
{
    return storeBatchIn(files, {}, tree, sendKind, nullptr, onStored ? onStored : [](const QString &, TTreeNode *) {});
}

// ---------------------------------------------------------------------------------------------------
// The store thread

struct SpoolFeed::State
{
    std::mutex mutex;
    std::condition_variable changed;
    struct Queued
    {
        int batch;
        QStringList files;
        QList<QByteArray> contents;
    };
    std::deque<Queued> queue;
    std::map<int, QStringList> done;
    int next = 0;
    bool closed = false;
};

SpoolFeed::SpoolFeed(TFolderTree *tree, bool sendKind) : m_state(std::make_shared<State>())
{
    auto *thread = new TLocckFilesThread(m_state, tree, sendKind);
    m_watch = thread->watch();
    thread->start();
}

SpoolFeed::~SpoolFeed()
{
    close();
}

int SpoolFeed::submit(const QStringList &files, const QList<QByteArray> &contents)
{
    std::lock_guard lock(m_state->mutex);
    const int batch = m_state->next++;
    m_state->queue.push_back({batch, files, contents});
    m_state->changed.notify_all();
    return batch;
}

QStringList SpoolFeed::waitStored(int batch)
{
    State &s = *m_state;
    auto ready = [&] { return s.done.count(batch) > 0 || m_watch.isFinished(); };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The main thread keeps messages flowing while it waits (the filer sends to it).
        Platform::waitWithMessages([&] {
            std::lock_guard lock(s.mutex);
            return ready();
        });
    } else {
        std::unique_lock lock(s.mutex);
        while (!ready())
            s.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    std::lock_guard lock(s.mutex);
    auto it = s.done.find(batch);
    if (it == s.done.end())
        return {};
    QStringList stored = std::move(it->second);
    s.done.erase(it);
    return stored;
}

bool SpoolFeed::tryStored(int batch, QStringList &stored)
{
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->done.find(batch);
    if (it == m_state->done.end())
        return false;
    stored = std::move(it->second);
    m_state->done.erase(it);
    return true;
}

void SpoolFeed::close()
{
    if (m_closed)
        return;
    m_closed = true;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        m_state->changed.notify_all();
    }
    m_watch.waitFor();
}

TLocckFilesThread::TLocckFilesThread(const QStringList &files, TFolderTree *tree, bool sendKind, bool listedOnly)
    : m_kind(sendKind ? kSend : kRec), m_files(files), m_listedOnly(listedOnly), m_tree(tree),
      m_spoolFolder(GetSpoolFolder())
{
    ++SpoolThreadRunning;
}

TLocckFilesThread::TLocckFilesThread(std::shared_ptr<SpoolFeed::State> feed, TFolderTree *tree, bool sendKind)
    : m_kind(sendKind ? kSend : kRec), m_listedOnly(true), m_tree(tree), m_spoolFolder(GetSpoolFolder()),
      m_feed(std::move(feed))
{
    ++SpoolThreadRunning;
}

TLocckFilesThread::~TLocckFilesThread()
{
    --SpoolThreadRunning;
}

QStringList TLocckFilesThread::storeBatch(const QStringList &files, const QList<QByteArray> &contents)
{
    if (!contents.isEmpty())
        return storeBatchIn(files, contents, m_tree, m_kind == kSend, &m_touched, {});
    // Files read from the disk go in chunks, so a large spool never sits in memory whole.
    QStringList stored, chunk;
    qint64 bytes = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        chunk << files[i];
        bytes += QFileInfo(files[i]).size();
        if (chunk.size() >= 200 || bytes >= (32 << 20) || i + 1 == files.size()) {
            stored << storeBatchIn(chunk, {}, m_tree, m_kind == kSend, &m_touched, {});
            chunk.clear();
            bytes = 0;
        }
    }
    return stored;
}

void TLocckFilesThread::execute()
{
    const bool sendKind = m_kind == kSend;
    if (m_feed) {
        CleanupQueue cleanups; // done before the folders' indexes are written and the run is reported ended
        for (;;) {
            SpoolFeed::State::Queued batch;
            {
                std::unique_lock lock(m_feed->mutex);
                m_feed->changed.wait(lock, [&] { return m_feed->closed || !m_feed->queue.empty(); });
                if (m_feed->queue.empty())
                    break;
                batch = std::move(m_feed->queue.front());
                m_feed->queue.pop_front();
            }
            QStringList stored;
            if (!batch.contents.isEmpty() && batch.contents.size() == batch.files.size()) {
                stored = storeBatchIn(batch.files, batch.contents, m_tree, sendKind, &m_touched, {},
                                      [&](BatchCleanup &&c) { cleanups.push(std::move(c)); });
            } else if (batch.contents.size() == batch.files.size()) {
                stored = storeBatch(batch.files, batch.contents);
            } else {
                QStringList present;
                for (const QString &path : std::as_const(batch.files)) {
                    if (QFileInfo::exists(path))
                        present << path;
                    else
                        logError(sendKind, QStringLiteral("Missing file: ") + path);
                }
                stored = storeBatch(present);
            }
            std::lock_guard lock(m_feed->mutex);
            m_feed->done[batch.batch] = std::move(stored);
            m_feed->changed.notify_all();
        }
    } else {
        QStringList present;
        for (const QString &path : std::as_const(m_files)) {
            if (QFileInfo::exists(path))
                present << path;
            else
                logError(sendKind, QStringLiteral("Missing file: ") + path);
        }
        storeBatch(present);
        if (!m_listedOnly && !m_spoolFolder.isEmpty()) {
            const QDir dir(m_spoolFolder);
            const QString prefix = m_kind + u'.';
            QStringList found;
            for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
                if (entry.startsWith(prefix, Qt::CaseInsensitive) && entry.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
                    found << dir.filePath(entry);
            }
            storeBatch(found);
        }
    }
    for (TTreeNode *node : std::as_const(m_touched))
        if (TOrdnerData *data = OrdnerDataOf(node))
            if (TMailIndex *index = MailIndexOf(data))
                index->Flush();
    const int code = sendKind ? kMainSentReloaded : kMainReloadFolder;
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
    SettleSpoolFolder();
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
        for (const QString &name : dir.entryList({QStringLiteral("*.eml"), QStringLiteral("*.eml") + kNoteSuffix}, QDir::Files))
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
    // In the order they were written: "Import0(2).txt" before "Import0(10).txt".
    QStringList entries = dir.entryList({QStringLiteral("Import*.txt")}, QDir::Files);
    std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        // Runs of digits compare by their value.
        qsizetype i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            if (a[i].isDigit() && b[j].isDigit()) {
                qsizetype ei = i, ej = j;
                while (ei < a.size() && a[ei].isDigit())
                    ++ei;
                while (ej < b.size() && b[ej].isDigit())
                    ++ej;
                const qulonglong va = a.mid(i, ei - i).toULongLong(), vb = b.mid(j, ej - j).toULongLong();
                if (va != vb)
                    return va < vb;
                i = ei;
                j = ej;
            } else {
                if (a[i] != b[j])
                    return a[i] < b[j];
                ++i;
                ++j;
            }
        }
        return a.size() - i < b.size() - j;
    });

    // Filed in batches: the records of a batch are appended, each touched folder file is flushed once,
    // and only then are the batch's files removed. A crash may file a message twice, never lose one.
    constexpr int kBatch = 200;
    QStringList filed;
    QSet<TOrdnerData *> touched;
    const auto commit = [&] {
        bool durable = true;
        for (TOrdnerData *data : std::as_const(touched)) {
            if (!Platform::syncFilePath(FolderFileOf(data))) {
                durable = false;
                WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not flush file: ") + FolderFileOf(data));
            }
        }
        if (durable) // otherwise kept for the next import, not lost
            for (const QString &path : std::as_const(filed))
                QFile::remove(path);
        filed.clear();
        touched.clear();
    };
    int count = 0;
    for (const QString &entry : std::as_const(entries)) {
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
            TOrdnerData *data = OrdnerDataOf(node);
            const qint32 position =
                data ? AddMailToOrdnerSized(data, message, GetEnvelopeRecipient(message), -1, status) : -1;
            if (position >= 0) {
                filed.append(path);
                touched.insert(data);
            } else { // kept for the next import, not lost
                WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not write file: ") + path);
            }
            QCoreApplication::processEvents();
        }
        if (filed.size() >= kBatch)
            commit();
        if (count % 50 == 0) {
            ShowStatusText(0, QStringLiteral("Bitte warten.... schreibe Mail %1").arg(count), false);
            QCoreApplication::processEvents();
        }
    }
    commit();
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    Services().mainStatusText(106, QString(), false);
}
