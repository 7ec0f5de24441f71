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
#include "platform/PrivateFiles.h"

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
#include <array>
#include <condition_variable>
#include <functional>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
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
    if (!Platform::makePrivateFolder(folder))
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

// Creates the note of a spool name that is not yet taken; false when the name has a note already
// (another spool file's, or one left by a killed writer) or the note cannot be written.
bool createNote(const QByteArray &notePath, const SpoolIdNote &note, bool flush)
{
    const int fd = ::open(notePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = note.listFile.toUtf8() + '\n' + note.line;
    bool ok = Platform::writeWhole(fd, text.constData(), text.size());
    if (ok && flush)
        ok = Platform::syncDescriptor(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(notePath.constData());
    return ok;
}

} // namespace

namespace {

// A new file in the folder with a random temporary name that no filer takes; -1 when none could be made.
int createTempFile(const QString &folder, QByteArray &temp)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(folder + QStringLiteral("~spool-%1.part").arg(QRandomGenerator::global()->generate64(), 0, 16));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    return fd;
}

QString writeSpoolFileNamed(const QString &folder, const QString &base, const QByteArray &message, bool flush,
                            const SpoolIdNote &note)
{
    // The temporary name ends in neither ".eml" nor a kind's prefix, so no filer takes it.
    QByteArray temp;
    const int fd = createTempFile(folder, temp);
    if (fd < 0)
        return {};
    bool written = Platform::writeWhole(fd, message.constData(), message.size());
    if (written && flush)
        written = Platform::syncDescriptor(fd);
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temp.constData());
        return {};
    }
    // The final name never replaces an existing file; a name taken by an older spool file gets a
    // counter, which readers of the name ignore.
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

} // namespace

QString WriteSpoolFile(const QString &kind, const QString &account, const QString &folderBase, qint32 size,
                       int number, const QByteArray &message, bool flush, const QString &spoolFolder,
                       const SpoolIdNote &note)
{
    const QString folder = spoolFolder.isEmpty() ? GetSpoolFolder() : spoolFolder;
    if (folder.isEmpty())
        return {};
    return writeSpoolFileNamed(folder, MakeSpoolFileName(kind, account, folderBase, size, number), message, flush,
                               note);
}

// ---------------------------------------------------------------------------------------------------
// Batch spool files
//
// A receive batch goes to the disk as one file: a first line, then per message a line of four
// lengths (its spool file name, the note's list file, the note's line, the message) and those bytes.
// It gets its final name only once it is whole, so a reader never meets half a batch.

namespace {

const QByteArray kBatchMagic = "TOLVAR-SPOOL-BATCH 1\n";
const QString kBatchPrefix = QStringLiteral("~batch-");
const QString kBatchSuffix = QStringLiteral(".spl");
constexpr qint64 kMaxBatchFile = qint64(1) << 31;

} // namespace

QString SpoolBatchKey(const QString &batchPath, int index)
{
    return batchPath + u'#' + QString::number(index);
}

QString WriteSpoolBatch(const QList<SpooledMessage> &messages, const QString &spoolFolder, QString *why)
{
    const QString folder = spoolFolder.isEmpty() ? GetSpoolFolder() : spoolFolder;
    if (folder.isEmpty() || messages.isEmpty())
        return {};
    const auto failed = [why](int error) {
        if (why)
            *why = Platform::writeErrorText(error);
        return QString();
    };
    QByteArray temp;
    const int fd = createTempFile(folder, temp);
    if (fd < 0)
        return failed(errno);
    std::vector<QByteArray> keep; // the frames' lines and names, alive until written
    keep.reserve(size_t(messages.size()) * 2);
    std::vector<iovec> vectors;
    vectors.reserve(size_t(messages.size()) * 4 + 1);
    auto add = [&](const QByteArray &bytes) {
        if (!bytes.isEmpty())
            vectors.push_back({const_cast<char *>(bytes.constData()), size_t(bytes.size())});
    };
    add(kBatchMagic);
    for (const SpooledMessage &m : messages) {
        const QByteArray name = m.name.toUtf8();
        const QByteArray list = m.note.isEmpty() ? QByteArray() : m.note.listFile.toUtf8();
        const QByteArray line = m.note.isEmpty() ? QByteArray() : m.note.line;
        keep.push_back(QByteArray::number(name.size()) + ' ' + QByteArray::number(list.size()) + ' '
                       + QByteArray::number(line.size()) + ' ' + QByteArray::number(m.bytes.size()) + '\n' + name
                       + list);
        add(keep.back());
        add(line);
        add(m.bytes);
    }
    bool written = Platform::writeWholeVectors(fd, vectors);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString target = folder + kBatchPrefix
                + QString::number(QRandomGenerator::global()->generate64(), 16) + kBatchSuffix;
            const QByteArray targetName = QFile::encodeName(target);
            if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE) == 0)
                return target;
            if (errno == EINVAL || errno == ENOSYS) {
                if (::link(temp.constData(), targetName.constData()) == 0) {
                    ::unlink(temp.constData());
                    return target;
                }
            }
            if (errno != EEXIST)
                break;
        }
        error = errno;
    }
    ::unlink(temp.constData());
    return failed(error);
}

bool ReadSpoolBatch(const QString &path, QList<SpooledMessage> &messages)
{
    messages.clear();
    QByteArray all;
    if (Platform::readStateFile(path, kMaxBatchFile, &all) != Platform::StateFileRead::Read)
        return false;
    if (!all.startsWith(kBatchMagic))
        return false;
    qsizetype at = kBatchMagic.size();
    while (at < all.size()) {
        const qsizetype end = all.indexOf('\n', at);
        if (end < 0 || end - at > 80)
            return false;
        const QList<QByteArray> f = all.mid(at, end - at).split(' ');
        if (f.size() != 4)
            return false;
        qint64 len[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            len[i] = f[i].toLongLong(&ok);
            if (!ok || len[i] < 0 || len[i] > all.size())
                return false;
        }
        qsizetype p = end + 1;
        if (len[0] + len[1] + len[2] + len[3] > all.size() - p)
            return false;
        SpooledMessage m;
        m.name = QString::fromUtf8(all.mid(p, len[0]));
        p += len[0];
        m.note.listFile = QString::fromUtf8(all.mid(p, len[1]));
        p += len[1];
        m.note.line = all.mid(p, len[2]);
        p += len[2];
        m.bytes = all.mid(p, len[3]);
        p += len[3];
        // A name with a folder part would write outside the spool folder.
        if (m.name.contains(u'/') || m.name.isEmpty())
            return false;
        messages << m;
        at = p;
    }
    return true;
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
constexpr qint64 kMaxJournalFile = 64 << 20; // a short line a filed message

// Why the filing on this thread last failed to write a folder file (a full disk), for the run to say.
thread_local QString t_writeFailure;

void logError(bool sendKind, const QString &text)
{
    WriteLog(LogGeneral, sendKind ? QStringLiteral("ERROR SEND") : QStringLiteral("ERROR RECEIVE"), text);
}

int attachmentStatus(const QByteArray &lines)
{
    return MessageHasAttachmentsQuick(lines) ? msAttachments : 0;
}

// Notes of filed messages go into their list files, one append per list file; then the spool files
// may go. No flush: a lost line only fetches a message again.
void appendNoteLines(const QList<SpoolIdNote> &notes, bool sendKind)
{
    const QString root = GetMailRootFolder();
    QHash<QString, QByteArray> lines;
    QStringList order;
    for (const SpoolIdNote &note : notes) {
        const QString &list = note.listFile;
        // Only list files of the mail root itself.
        if (note.isEmpty() || list.contains(u'/') || list.contains(u'\\') || list.startsWith(u'.')
            || !(list.endsWith(QLatin1String(".stored")) || list.endsWith(QLatin1String(".ids"))))
            continue;
        if (!lines.contains(list))
            order << list;
        lines[list] += note.line;
    }
    if (root.isEmpty())
        return;
    for (const QString &list : std::as_const(order)) {
        QFile file(root + list);
        const QByteArray bytes = lines.value(list);
        if (!Platform::openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
            logError(sendKind, QStringLiteral("Can not write file: ") + root + list);
    }
}

// The notes written beside spool files.
void appendNotes(const QStringList &spoolPaths, bool sendKind)
{
    QList<SpoolIdNote> notes;
    for (const QString &spool : spoolPaths) {
        QFile note(spool + kNoteSuffix);
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = note.read(64 * 1024);
        const qsizetype end = text.indexOf('\n');
        if (end <= 0)
            continue;
        notes.append({QString::fromUtf8(text.left(end)), text.mid(end + 1)});
    }
    appendNoteLines(notes, sendKind);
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
    QString path; // the spool file, or the key of a batch file's message
    QByteArray lines;
    SpoolFileName name;
    SpoolIdNote note; // a batch message's note (a spool file's lies beside it)
    int frame = -1;   // the index of a batch file's message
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
            if (!m_keep)
                QFile::remove(m_file.fileName());
        }
    }
    static QByteArray line(const QString &spoolPath, const QString &folderFile, qint64 position, qint64 length)
    {
        return QFileInfo(spoolPath).fileName().toUtf8() + '\t' + folderFile.toUtf8() + '\t' + QByteArray::number(position)
            + '\t' + QByteArray::number(length) + '\n';
    }
    // Lines of records about to be appended, in one write.
    bool note(const QByteArray &lines)
    {
        if (!m_file.isOpen()) {
            for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
                m_file.setFileName(m_folder + kJournalPrefix
                                   + QString::number(QRandomGenerator::global()->generate64(), 16) + kJournalSuffix);
                Platform::openPrivateFile(m_file, QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
            }
            if (!m_file.isOpen())
                return false;
        }
        return m_file.write(lines) == lines.size();
    }
    // The journal stays for the next start to settle.
    void keep() { m_keep = true; }

private:
    QString m_folder;
    QFile m_file;
    bool m_keep = false;
};

// Whether an earlier split wrote the message already: under its name or, when a note or an older file
// held that name, under one with a counter (a settle cut off before it removed the batch file).
bool alreadySpooled(const QString &folder, const SpooledMessage &m)
{
    for (int counter = 0; counter < 1000; ++counter) {
        QString name = m.name;
        if (counter > 0)
            name.insert(name.size() - 4, QStringLiteral(".%1").arg(counter));
        QFile existing(folder + name);
        if (!existing.exists() && !QFileInfo::exists(folder + name + kNoteSuffix))
            return false; // the writer would have taken this name
        if (existing.open(QIODevice::ReadOnly) && existing.size() == m.bytes.size() && existing.readAll() == m.bytes)
            return true;
    }
    return false;
}

// Messages of a batch file that were not filed become spool files of their own (a name with the same
// bytes already there counts as written: a settle cut off before it removed the batch file).
// False when one could not be written or made durable.
bool splitIntoSpoolFiles(const QList<SpooledMessage> &messages, const QString &folder, bool sendKind)
{
    bool ok = true, wrote = false;
    for (const SpooledMessage &m : messages) {
        if (alreadySpooled(folder, m))
            continue;
        if (writeSpoolFileNamed(folder, m.name, m.bytes, false, m.note).isEmpty()) {
            logError(sendKind, QStringLiteral("Can not write file: ") + folder + m.name);
            ok = false;
        } else {
            wrote = true;
        }
    }
    if (wrote && !Platform::syncFileSystemOf(folder))
        ok = false;
    return ok;
}

// What follows a batch's barrier: its notes appended, its spool files removed, then its journal, and
// its claims released. The feed's filer hands this to a thread of its own, so the next batch is filed
// meanwhile (removing thousands of small files costs about as much as filing them); every step keeps
// its order, so a kill leaves what a kill in the middle of the filer's own clean-up would.
struct BatchCleanup
{
    std::unique_ptr<Journal> journal;
    QStringList filed;
    QStringList claimed;
    // A batch file: the notes of its filed messages, and the messages that were not filed.
    QString batchPath;
    QList<SpoolIdNote> notes;
    QList<SpooledMessage> left;
    bool sendKind = false;
    void run()
    {
        if (!batchPath.isEmpty()) {
            appendNoteLines(notes, sendKind);
            // Until the batch file is gone, its journal tells the next start which messages are filed.
            if (!splitIntoSpoolFiles(left, QFileInfo(batchPath).absolutePath() + u'/', sendKind)
                || ::unlink(QFile::encodeName(batchPath).constData()) != 0) {
                logError(sendKind, QStringLiteral("Can not delete file: ") + batchPath);
                if (journal)
                    journal->keep();
            }
        } else {
            appendNotes(filed, sendKind);
            for (const QString &path : std::as_const(filed))
                removeSpoolFile(path, sendKind);
        }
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

// Appends the items of one folder; false for all of them when the folder cannot be written. Records
// go out in chunks of a few MB, each named in the journal (one write) before it is written (one more).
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
    constexpr qsizetype kChunkBytes = 4 << 20;
    const QString password = data->FolderPassword;
    if (items.empty())
        return;
    const QByteArray account = Platform::toAnsi(items.front()->name.account);
    std::vector<BatchItem *> appended;
    struct Appending
    {
        BatchItem *item;
        int status;
        qint64 position;
    };
    std::vector<Appending> chunk;
    // A record in the clear goes out as its head, the text where it lies and the end marker; an
    // enciphered one is built whole. The pieces live until the chunk is written.
    std::deque<QByteArray> pieces;
    std::vector<iovec> vectors;
    qint64 chunkBytes = 0;
    QByteArray lines;
    qint64 end = file->size();
    bool indexChecked = false;
    file->flush(); // the records go past the file object, straight to its descriptor
    auto piece = [&](const QByteArray &bytes) {
        vectors.push_back({const_cast<char *>(bytes.constData()), size_t(bytes.size())});
        chunkBytes += bytes.size();
    };
    auto writeChunk = [&] {
        if (chunk.empty())
            return true;
        const qint64 start = end - chunkBytes;
        if (!journal.note(lines) || !Platform::writeWholeVectors(file->handle(), vectors, start)) {
            if (t_writeFailure.isEmpty())
                t_writeFailure = Platform::writeErrorText(errno);
            file->resize(start); // no torn record stays behind
            for (const Appending &a : chunk)
                logError(sendKind, QStringLiteral("Can not write file: ") + a.item->path);
            return false;
        }
        for (const auto &[item, status, position] : chunk) {
            const qint32 size = item->name.size >= 0 ? item->name.size : qint32(item->lines.size());
            if (index) {
                // The first asks whether the index file is still there (else it is rebuilt).
                if (!indexChecked)
                    index->UpdateMessage(qint32(position), encrypted, -1, nullptr, item->lines, size, status,
                                         item->name.account);
                else
                    index->StoreMessage(qint32(position), -1, nullptr, item->lines, size, status, item->name.account);
                indexChecked = true;
            }
            appended.push_back(item);
        }
        chunk.clear();
        pieces.clear();
        vectors.clear();
        chunkBytes = 0;
        lines.clear();
        return true;
    };
    bool failed = false;
    for (BatchItem *item : items) {
        int status = attachmentStatus(item->lines);
        if (node == sent)
            status = status == msAttachments ? (msAttachments | msRead) : msRead;
        const qint64 position = end;
        const qint64 before = chunkBytes;
        const QByteArray &name = item->name.account == items.front()->name.account
            ? account : Platform::toAnsi(item->name.account);
        bool ok = true;
        if (encrypted) {
            pieces.emplace_back();
            ok = AppendMailRecordBytes(pieces.back(), position, item->lines, status, name, true, password);
            if (ok)
                piece(pieces.back());
        } else {
            QByteArray &head = pieces.emplace_back();
            const qint32 length = qint32(qMin<qsizetype>(item->lines.size(), std::numeric_limits<qint32>::max()));
            ok = AppendMailRecordHead(head, position, length, status, name);
            if (ok) {
                piece(head);
                piece(item->lines);
                piece(OrdnerFile::EndMarker);
            }
        }
        if (!ok) {
            logError(sendKind, QStringLiteral("Can not write file: ") + item->path);
            failed = true;
            break; // a full folder fails the rest as well
        }
        end += chunkBytes - before;
        lines += Journal::line(item->path, path, position, item->lines.size());
        chunk.push_back({item, status, position});
        if (chunkBytes >= kChunkBytes && !writeChunk()) {
            failed = true;
            break; // a full disk fails the rest as well
        }
    }
    if (!failed)
        writeChunk();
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

// Files the items: node look-ups, the appends folder by folder, the clean-up (done here or handed on).
QStringList fileItems(std::vector<BatchItem> &items, TFolderTree *tree, bool sendKind, QList<TTreeNode *> *touched,
                      const std::function<void(const QString &, TTreeNode *)> &onStored, BatchCleanup &&cleanupIn,
                      const std::function<void(BatchCleanup &&)> &deferCleanup)
{
    BatchCleanup cleanup = std::move(cleanupIn);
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
    cleanup.journal = std::make_unique<Journal>(GetSpoolFolder());
    cleanup.sendKind = sendKind;
    for (TTreeNode *node : std::as_const(order))
        appendToFolder(node, byNode[node], sent, *cleanup.journal, sendKind);
    for (const BatchItem &item : items) {
        if (cleanup.batchPath.isEmpty()) {
            if (item.stored)
                cleanup.filed << item.path;
        } else if (item.stored) {
            cleanup.notes << item.note;
        }
    }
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

QStringList storeBatchIn(const QStringList &files, const QList<QByteArray> &contents, TFolderTree *tree, bool sendKind,
                         QList<TTreeNode *> *touched, const std::function<void(const QString &, TTreeNode *)> &onStored,
                         const std::function<void(BatchCleanup &&)> &deferCleanup = {})
{
    const bool given = contents.size() == files.size();
    std::vector<BatchItem> items;
    items.reserve(size_t(files.size()));
    BatchCleanup cleanup;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &path = files[i];
        const QString key = QFileInfo(path).absoluteFilePath();
        if (!claim(key))
            continue; // another store thread has it
        cleanup.claimed << key;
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
    return fileItems(items, tree, sendKind, touched, onStored, std::move(cleanup), deferCleanup);
}

// The messages of a batch file, filed from memory. The file is removed once they are on the disk;
// what could not be filed stays as spool files of its own.
QStringList storeSpoolBatch(const QString &batchPath, const QList<SpooledMessage> &messages, TFolderTree *tree,
                            bool sendKind, QList<TTreeNode *> *touched,
                            const std::function<void(BatchCleanup &&)> &deferCleanup)
{
    std::vector<BatchItem> items;
    items.reserve(size_t(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        BatchItem item;
        item.lines = SpoolTextToLines(messages[i].bytes);
        item.path = SpoolBatchKey(batchPath, int(i));
        item.name = ParseSpoolFileName(messages[i].name);
        item.note = messages[i].note;
        item.frame = int(i);
        items.push_back(std::move(item));
    }
    BatchCleanup cleanup;
    cleanup.batchPath = batchPath;
    // The cleanup needs the messages that fail; in the usual case nothing is kept.
    std::function<void(BatchCleanup &&)> withLeft = [&](BatchCleanup &&c) {
        for (const BatchItem &item : items)
            if (!item.stored)
                c.left << messages[item.frame];
        if (deferCleanup)
            deferCleanup(std::move(c));
        else
            c.run();
    };
    return fileItems(items, tree, sendKind, touched, {}, std::move(cleanup), withLeft);
}

// Whether a complete record of the message starts at the position of the folder file; text gives
// the message's lines (read only where the folder file holds them in the clear).
bool recordIsFiled(QFile &folder, qint64 position, qint64 length, const std::function<QByteArray()> &text)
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
    const qint64 textAt = position + OrdnerFile::kRecordOverhead - OrdnerFile::EndMarker.size();
    return folder.seek(textAt) && folder.read(length) == text();
}

// The messages of the batch files a settle has read, and which of them are filed.
struct SettledBatch
{
    QList<SpooledMessage> messages;
    bool whole = false; // the file could be read to its end
    QSet<int> filed;
};

void settleJournal(const QString &journalPath, const QString &spoolFolder, QHash<QString, SettledBatch> &batches)
{
    QByteArray bytes;
    QString why;
    const Platform::StateFileRead read = Platform::readStateFile(journalPath, kMaxJournalFile, &bytes, &why);
    if (read == Platform::StateFileRead::Refused) {
        // Not a journal a filer wrote: it names no record, and it is never read again.
        const QString aside = Platform::setStateFileAside(journalPath);
        WriteLog(LogGeneral, QStringLiteral("ERROR RECEIVE"),
                 QStringLiteral("Ablagejournal %1 nicht gelesen (%2), beiseitegelegt als %3").arg(journalPath, why, aside));
        return;
    }
    if (read != Platform::StateFileRead::Read)
        return;
    const QString root = GetMailRootFolder();
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 4)
            continue; // the line being written when the filer died
        const QString spoolName = QString::fromUtf8(f[0]);
        const QString folderPath = QString::fromUtf8(f[1]);
        bool okPos = false, okLen = false;
        const qint64 position = f[2].toLongLong(&okPos);
        const qint64 length = f[3].toLongLong(&okLen);
        if (!okPos || !okLen || position < 0 || length < 0 || spoolName.contains(u'/'))
            continue;
        // A message of a batch file is named "<batch file>#<index>".
        const qsizetype hash = spoolName.lastIndexOf(u'#');
        const bool inBatch = hash > 0 && spoolName.startsWith(kBatchPrefix);
        const QString spoolPath = spoolFolder + (inBatch ? spoolName.left(hash) : spoolName);
        if (!QFileInfo::exists(spoolPath))
            continue;
        int frame = -1;
        SettledBatch *batch = nullptr;
        if (inBatch) {
            bool okFrame = false;
            frame = spoolName.mid(hash + 1).toInt(&okFrame);
            auto it = batches.find(spoolPath);
            if (it == batches.end()) {
                it = batches.insert(spoolPath, {});
                it->whole = ReadSpoolBatch(spoolPath, it->messages);
            }
            batch = &*it;
            if (!okFrame || frame < 0 || frame >= batch->messages.size())
                continue;
        }
        // Only folder files of this mail folder are ever touched.
        if (root.isEmpty() || !Platform::isInsideFolder(folderPath, root)
            || !(folderPath.endsWith(QLatin1String(".ms1")) || folderPath.endsWith(QLatin1String(".msc"))))
            continue;
        QFile folder(folderPath);
        if (!folder.open(QIODevice::ReadWrite))
            continue;
        const auto text = [&]() -> QByteArray {
            if (batch)
                return SpoolTextToLines(batch->messages[frame].bytes);
            QFile spool(spoolPath);
            return spool.open(QIODevice::ReadOnly) ? SpoolTextToLines(spool.readAll()) : QByteArray();
        };
        if (recordIsFiled(folder, position, length, text)) {
            if (batch) {
                if (!batch->filed.contains(frame))
                    appendNoteLines({batch->messages[frame].note}, false);
                batch->filed.insert(frame);
            } else {
                appendNotes({spoolPath}, false);
                removeSpoolFile(spoolPath, false);
            }
        } else if (folder.size() > position
                   && folder.size() < position + length + OrdnerFile::kRecordOverhead) {
            // The record was torn at the folder's end: cut it off; the message is filed again.
            folder.resize(position);
            WriteLog(LogGeneral, QStringLiteral("ERROR RECEIVE"),
                     QStringLiteral("Unvollständige Nachricht am Ende entfernt: ") + folderPath);
        }
    }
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
    QHash<QString, SettledBatch> batches;
    // Links and devices are listed too: they are set aside, never read.
    const QStringList journals = dir.entryList({kJournalPrefix + u'*' + kJournalSuffix}, QDir::Files | QDir::System, QDir::Name);
    for (const QString &name : journals) {
        settleJournal(dir.filePath(name), folder, batches);
        settled = true;
    }
    // A batch file's messages that are not filed become spool files of their own; the journals go
    // only after that, so a settle cut off in between is done again the same way.
    bool journalsDone = true;
    for (const QString &name : dir.entryList({kBatchPrefix + u'*' + kBatchSuffix}, QDir::Files | QDir::System)) {
        const QString path = dir.filePath(name);
        auto it = batches.find(path);
        if (it == batches.end()) {
            it = batches.insert(path, {});
            it->whole = ReadSpoolBatch(path, it->messages);
        }
        QList<SpooledMessage> left;
        for (qsizetype i = 0; i < it->messages.size(); ++i)
            if (!it->filed.contains(int(i)))
                left << it->messages[i];
        settled = true;
        if (!splitIntoSpoolFiles(left, folder, false)) {
            journalsDone = false;
            continue;
        }
        if (it->whole) {
            QFile::remove(path);
        } else {
            // What could not be read stays for a look by hand, out of every filer's way.
            // A link is moved, never what it points to.
            WriteLog(LogGeneral, QStringLiteral("ERROR RECEIVE"), QStringLiteral("Beschädigte Spooldatei: ") + path);
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".defekt")).constData());
        }
    }
    if (journalsDone)
        for (const QString &name : journals)
            QFile::remove(dir.filePath(name));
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
        QString batchPath; // a batch file: its messages
        QList<SpooledMessage> messages;
    };
    std::deque<Queued> queue;
    std::map<int, QStringList> done;
    std::map<int, QString> failures; // why a batch's folder file could not be written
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
    m_state->queue.push_back({batch, files, contents, {}, {}});
    m_state->changed.notify_all();
    return batch;
}

int SpoolFeed::submitBatch(const QString &batchPath, const QList<SpooledMessage> &messages)
{
    std::lock_guard lock(m_state->mutex);
    const int batch = m_state->next++;
    m_state->queue.push_back({batch, {}, {}, batchPath, messages});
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

QString SpoolFeed::takeWriteFailure(int batch)
{
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->failures.find(batch);
    if (it == m_state->failures.end())
        return {};
    QString why = std::move(it->second);
    m_state->failures.erase(it);
    return why;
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
            if (!batch.batchPath.isEmpty()) {
                stored = storeSpoolBatch(batch.batchPath, batch.messages, m_tree, sendKind, &m_touched,
                                         [&](BatchCleanup &&c) { cleanups.push(std::move(c)); });
            } else if (!batch.contents.isEmpty() && batch.contents.size() == batch.files.size()) {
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
            if (!t_writeFailure.isEmpty())
                m_feed->failures[batch.batch] = std::exchange(t_writeFailure, QString());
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
