/*
 * Locates a folder's file, obtains the password of an enciphered one, and appends, reads and
 * checks the mail records inside. Record writes to a stream meet in writeRecordParts, while
 * AppendMailRecordBytes and AppendMailRecordHead build the same layout in memory, so a layout
 * change must reach both of them and the readers. Reading goes through ReadMailRecord for single
 * positions and FolderRecordScanner for mapped files; TrimTornTail uses the scanner before an
 * append. Threads share s_mutex with the prompt and mark owners behind it, and
 * ClearFolderPassword, which decides whether a kept password may be reused.
 */
#include "store/OrdnerFile.h"

#include "core/BlowfishCipher.h"
#include "core/FileTools.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "store/TfmXEPwOrdner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

// Both markers are 15 bytes long: CR LF, eleven characters, CR LF. The fixed offsets rest on that:
// 5 + 15 + 24 + 1 = 45 bytes before the text, and 15 more behind it make kRecordOverhead, 60.
const QByteArray OrdnerFile::StartMarker = QByteArrayLiteral("\r\nBrisel----<\r\n");
const QByteArray OrdnerFile::EndMarker = QByteArrayLiteral("\r\nBrisel---->\r\n");

std::atomic<bool> ClearFolderPassword{true};

namespace {

std::mutex s_mutex; // guards the prompt and the owners of the busy marks
FolderPasswordPrompt s_prompt;
// The folder's address serves purely as a key here. LockOrdnerFile compares the stored thread with
// the current one to tell nested work from a competing thread.
QHash<const TOrdnerData *, Qt::HANDLE> s_markOwners;

// Without an application object the calling thread counts as the main one, so prompts are not
// refused there. That is why waitStep asks for the instance again before it pumps events.
bool ordnerOnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// One step of a wait: the main thread keeps its window messages flowing, a worker just sleeps.
void waitStep()
{
    // Handlers run from here can re-enter folder code on the same thread, so no caller may hold
    // s_mutex during a wait step; std::mutex is not recursive.
    if (ordnerOnMainThread() && QCoreApplication::instance())
        QCoreApplication::processEvents();
    QThread::msleep(5);
}

std::optional<FolderPasswordAnswer> runPrompt()
{
    FolderPasswordPrompt prompt;
    {
        // Only the copy is made under the lock. Calling the prompt with s_mutex held would block
        // each thread that takes or releases a busy mark until the dialog is closed, and would
        // deadlock if the dialog's own events led to one.
        std::lock_guard lock(s_mutex);
        prompt = s_prompt;
    }
    if (prompt)
        return prompt();
    return TfmXEPwOrdner::ask();
}

} // namespace

void setFolderPasswordPrompt(FolderPasswordPrompt prompt)
{
    std::lock_guard lock(s_mutex);
    s_prompt = std::move(prompt);
}

// The cut counts characters before the conversion, so a multi-byte code page can give more than 30
// bytes. Writing and verifying the check block and both cipher calls take their key from here;
// passwords that agree in their first 30 characters therefore give the same key.
QByteArray FolderPasswordBytes(const QString &password)
{
    return Platform::toAnsi(password.left(OrdnerFile::kMaxPasswordLength));
}

// Truncates whatever is at path, records included, so it belongs before the first record is
// appended. The check block fills the start of the file, and the records begin behind it at offset
// 32.
bool WritePasswordCheckFile(const QString &path, const QString &password)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // mail is the user's alone
    const QByteArray block = BlowfishCipher::checkBlock(FolderPasswordBytes(password));
    return file.write(block) == block.size();
}

bool VerifyPasswordCheckFile(const QString &path, const QString &password)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stored = file.read(OrdnerFile::kCheckBlockSize);
    // The size test comes first, so a file shorter than 32 bytes counts as a wrong password. The
    // password is checked by building its block anew and comparing; nothing is deciphered.
    return stored.size() == OrdnerFile::kCheckBlockSize
        && stored == BlowfishCipher::checkBlock(FolderPasswordBytes(password));
}

void EncryptData(QByteArray &text, const QString &password)
{
    QByteArray key = FolderPasswordBytes(password);
    BlowfishCipher::encryptData(text, key);
    key.fill('\0');
}

void DecryptData(QByteArray &text, const QString &password)
{
    QByteArray key = FolderPasswordBytes(password);
    BlowfishCipher::decryptData(text, key);
    key.fill('\0');
}

// An empty result stands alike for a worker thread, a cancelled prompt, an empty entry and a wrong
// password; callers cannot tell them apart.
QString AskFolderPassword(const QString &mscPath)
{
    if (!ordnerOnMainThread())
        return {}; // no dialog from a worker: its operation fails and keeps its input
    const std::optional<FolderPasswordAnswer> answer = runPrompt();
    if (!answer || answer->password.isEmpty())
        return {};
    const QString password = answer->password.left(OrdnerFile::kMaxPasswordLength);
    if (!VerifyPasswordCheckFile(mscPath, password))
        return {};
    // Set only once the password has proved right, so a cancelled or failed prompt leaves the
    // earlier choice in force.
    ClearFolderPassword = answer->clearAfterOperation;
    return password;
}

QString AskNewFolderPassword(const QString &mscPath)
{
    if (!ordnerOnMainThread())
        return {};
    const std::optional<QString> password = Services().askNewPassword();
    if (!password || password->isEmpty())
        return {};
    // The cut password is both written as the check block and returned, so what the caller keeps
    // matches the file.
    const QString kept = password->left(OrdnerFile::kMaxPasswordLength);
    WritePasswordCheckFile(mscPath, kept);
    return kept;
}

// Callers must go by the return value alone: after a failure path may already name the .msc file
// while encrypted is still false.
bool ResolveOrdnerFile(TOrdnerData *data, bool &encrypted, QString &path)
{
    encrypted = false;
    path.clear();
    if (!data)
        return false;
    QString base;
    if (data->KeptOut) {
        base = data->sFileName; // backup views carry a full path
    } else {
        const QString root = GetMailRootFolder();
        base = root + data->sFileName;
        // A name from the tree file must not lead out of the mail folder.
        if (root.isEmpty() || data->sFileName.isEmpty() || !Platform::isInsideFolder(base, root))
            return false;
    }
    path = base + QStringLiteral(".ms1");
    // IMAP folders return before the .msc lookup, so they are treated as plain even if such a file
    // exists.
    if (data->bImap)
        return true;
    const QString msc = base + QStringLiteral(".msc");
    if (!QFileInfo::exists(msc))
        return true;
    path = msc;
    // A kept password is reused only while ClearFolderPassword is off. It is not verified against
    // the file again here.
    if (!ClearFolderPassword && !data->FolderPassword.isEmpty()) {
        encrypted = true;
        return true;
    }
    // A worker stops before FolderPassword is assigned; going on would overwrite the kept password
    // with the empty answer AskFolderPassword gives off the main thread.
    if (!ordnerOnMainThread())
        return false;
    // The password is stored even when it is to be cleared after the operation, because
    // WriteMailRecord takes it from the folder data later.
    data->FolderPassword = AskFolderPassword(msc).left(OrdnerFile::kMaxPasswordLength);
    if (!data->FolderPassword.isEmpty()) {
        encrypted = true;
        return true;
    }
    Services().messageBox(
        QStringLiteral("Das Passwort ist falsch.\n\nDer verschlüsselte Ordner kann nicht geöffnet werden."),
        MsgDlgType::Information, mbOK);
    return false;
}

bool ResolveOrdnerFile(TTreeNode *node, bool &encrypted, QString &path)
{
    return ResolveOrdnerFile(OrdnerDataOf(node), encrypted, path);
}

// Returns {0, true} when the mark was free, {1, false} when this thread already holds it, and {1,
// true} when it had to wait for another holder. Only a result with taken set obliges the caller to
// unlock; a nested caller that unlocked would free the folder in the middle of the outer work.
OrdnerLockResult LockOrdnerFile(TOrdnerData *data)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    // The exchange decides the winner; the owner is recorded just after it. A thread looking in
    // between finds no owner and simply waits, while the holder itself finds its entry, since it
    // was inserted before take returned.
    auto take = [&] {
        quint8 expected = 0;
        if (!data->Busy.compare_exchange_strong(expected, 1))
            return false;
        std::lock_guard lock(s_mutex);
        s_markOwners.insert(data, self);
        return true;
    };
    if (take())
        return {0, true};
    {
        std::lock_guard lock(s_mutex);
        if (s_markOwners.value(data) == self)
            return {1, false}; // nested in the holder's own work
    }
    while (!take())
        waitStep();
    return {1, true};
}

void UnlockOrdnerFile(TOrdnerData *data)
{
    {
        std::lock_guard lock(s_mutex);
        // The owner goes before the mark is cleared. In the other order a waiting thread could
        // take the mark and enter itself, and this removal would then delete the new owner's
        // entry, so that its nested calls would wait for themselves.
        s_markOwners.remove(data);
    }
    data->Busy.store(0);
}

// True means the file was free at the last look; nothing stays locked for the caller. The
// existence test is repeated in the loop because the file may be deleted during the wait.
bool WaitForFolderFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false; // would count as locked for ever
    while (IsFileLocked(path)) {
        if (!QFileInfo::exists(path))
            return false;
        waitStep();
    }
    return true;
}

std::unique_ptr<QFile> OpenOrdnerFileForAppend(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    // Has to be asked before the open, which creates a missing file.
    const bool created = !QFileInfo::exists(path);
    // LOCK_NB makes a file locked elsewhere fail at once instead of blocking the thread. The lock
    // lasts as long as the returned file stays open, and it is taken before the trimming so that a
    // record another lock holder is still writing is not mistaken for a torn one.
    if (!file->open(QIODevice::ReadWrite) || ::flock(file->handle(), LOCK_EX | LOCK_NB) != 0) {
        ShowStatusText(0, QStringLiteral("Fehler beim Schreiben in Datei %1").arg(path), false);
        return nullptr;
    }
    if (created)
        file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // mail is the user's alone
    // A record cut short by a crash is cut off, or the next one would sit behind it out of step.
    const qint64 start = path.endsWith(QStringLiteral(".msc")) ? OrdnerFile::kCheckBlockSize : 0;
    if (!TrimTornTail(*file, start)) {
        ShowStatusText(0, QStringLiteral("Fehler beim Schreiben in Datei %1").arg(path), false);
        return nullptr;
    }
    return file;
}

namespace {

// The status line gets the short message; the sentence about a remaining partial record is added
// for the log only. Pass cut as true also when nothing of the record had been written yet.
void reportRecordWriteFailure(const QString &path, int error, bool cut)
{
    QString message = QStringLiteral("Fehler beim Schreiben in Datei %1: %2 Die Nachricht wurde nicht gespeichert.")
                          .arg(QDir::toNativeSeparators(path), Platform::writeErrorText(error));
    ShowStatusText(0, message, false);
    if (!cut)
        message += QStringLiteral(" Der unvollständige Datensatz am Dateiende konnte nicht entfernt werden.");
    WriteLog(LogGeneral, QStringLiteral("ERROR"), message);
}

// The text may come in pieces (a header line put into a received message): written one after
// another, never joined into one more copy of a large message.
bool writeRecordParts(QIODevice &stream, const QList<QByteArrayView> &parts, int status, const QString &accountName,
                      bool encrypt, const QString &password)
{
    // Lives to the end of the function because pieces then holds a view into it. Enciphering needs
    // the text as one block, so the parts are joined in this case only.
    QByteArray joined;
    QList<QByteArrayView> pieces = parts;
    if (encrypt) {
        // Enciphered under an empty password the text could never be read back.
        if (password.isEmpty()) {
            ShowStatusText(0, QStringLiteral("Kein Ordnerpasswort; die Nachricht wurde nicht gespeichert."), false);
            return false;
        }
        for (const QByteArrayView &p : parts)
            joined.append(p);
        EncryptData(joined, password);
        pieces = {QByteArrayView(joined)};
    }
    // Summed after enciphering, so the length field counts the bytes really stored.
    qint64 textSize = 0;
    for (const QByteArrayView &p : pieces)
        textSize += p.size();
    // What a file object still buffers goes first, so that its size is the file's.
    if (auto *device = qobject_cast<QFileDevice *>(&stream); device && !device->flush()) {
        reportRecordWriteFailure(device->fileName(), errno, true);
        return false;
    }
    const qint64 position = stream.size();
    // The whole record must end within the signed 32-bit range, which also keeps the narrowing of
    // textSize below exact. At position 2147483000 a text of 500 bytes ends at 2147483560 and
    // fits; one of 600 would end at 2147483660, past 2147483647, and is refused.
    if (position + textSize + OrdnerFile::kRecordOverhead > std::numeric_limits<qint32>::max()) {
        const QString message =
            QStringLiteral("Die Ordnerdatei ist voll (2 GB); die Nachricht wurde nicht gespeichert.");
        ShowStatusText(0, message, false);
        WriteLog(LogGeneral, QStringLiteral("ERROR"), message);
        return false;
    }
    QByteArray head;
    head.reserve(5 + OrdnerFile::StartMarker.size() + OrdnerFile::kAccountNameSize + 1);
    head.append('\0');
    char length[4];
    qToLittleEndian<qint32>(qint32(textSize), length);
    head.append(length, 4);
    head.append(OrdnerFile::StartMarker);
    // Cut in bytes after the conversion, as the field is 24 bytes wide. A shorter name is padded
    // with zeros, which ReadMailRecord uses to find its end.
    QByteArray name = Platform::toAnsi(accountName).left(OrdnerFile::kAccountNameSize);
    name.append(QByteArray(OrdnerFile::kAccountNameSize - name.size(), '\0'));
    head.append(name);
    head.append(char(quint8(status & 0xFF)));
    auto *device = qobject_cast<QFileDevice *>(&stream);
    if (device && device->handle() >= 0) {
        // Straight to the descriptor, every byte checked: a file object's buffer would take the record's
        // last bytes to the disk only when the file is closed, where a full disk goes unseen. A failed
        // write cuts the file back to where it was, so no torn record stays behind the last whole one.
        QList<QByteArrayView> all;
        all.reserve(pieces.size() + 2);
        all << QByteArrayView(head);
        all << pieces;
        all << QByteArrayView(OrdnerFile::EndMarker);
        const int fd = device->handle();
        if (!Platform::writeWholeAt(fd, all, position)) {
            // Saved at once, because ftruncate may overwrite errno before the message is built.
            const int error = errno;
            const bool cut = ::ftruncate(fd, position) == 0;
            device->seek(position);
            reportRecordWriteFailure(device->fileName(), error, cut);
            return false;
        }
        // Moves the file object's position behind the record: 45 bytes of head, the text and 15
        // bytes of end marker.
        return device->seek(position + qint64(head.size()) + textSize + OrdnerFile::EndMarker.size());
    }
    // Streams without a descriptor, such as a QBuffer, take this way through the ordinary stream
    // calls.
    if (!stream.seek(position) || stream.write(head) != head.size())
        return false;
    for (const QByteArrayView &p : pieces)
        if (stream.write(p.data(), p.size()) != p.size())
            return false;
    return stream.write(OrdnerFile::EndMarker) == OrdnerFile::EndMarker.size();
}

bool writeRecord(QIODevice &stream, const QByteArray &text, int status, const QString &accountName, bool encrypt,
                 const QString &password)
{
    return writeRecordParts(stream, {QByteArrayView(text)}, status, accountName, encrypt, password);
}

// The last line gets its CR LF too; an empty list gives an empty text.
QByteArray joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return Platform::toAnsi(text);
}

} // namespace

bool WriteMailRecord(QIODevice &stream, TOrdnerData *data, const QByteArray &text, int status,
                     const QString &accountName, bool encrypt)
{
    // Without folder data the password is empty, so a request to encipher is refused further down.
    return writeRecord(stream, text, status, accountName, encrypt, data ? data->FolderPassword : QString());
}

bool WriteMailRecordParts(QIODevice &stream, TOrdnerData *data, const QList<QByteArrayView> &parts, int status,
                          const QString &accountName, bool encrypt)
{
    return writeRecordParts(stream, parts, status, accountName, encrypt, data ? data->FolderPassword : QString());
}

bool WriteMailRecordWith(QIODevice &stream, const QByteArray &text, int status, const QString &accountName,
                         bool encrypt, const QString &password)
{
    return writeRecord(stream, text, status, accountName, encrypt, password);
}

bool AppendMailRecordBytes(QByteArray &out, qint64 position, const QByteArray &text, int status,
                           const QByteArray &accountName, bool encrypt, const QString &password)
{
    QByteArray enciphered;
    if (encrypt) {
        if (password.isEmpty()) {
            ShowStatusText(0, QStringLiteral("Kein Ordnerpasswort; die Nachricht wurde nicht gespeichert."), false);
            return false;
        }
        // Enciphering works in place, so it is done on a separate copy and the caller's text stays
        // plain.
        enciphered = QByteArray(text.constData(), text.size());
        EncryptData(enciphered, password);
    }
    const QByteArray &body = encrypt ? enciphered : text;
    // A body beyond the int32 range is clamped to 2147483647 instead of wrapping to a small or
    // negative length; with the 60 bytes of overhead that value fails the limit test for any
    // position from 0 up, so nothing is appended.
    if (!AppendMailRecordHead(out, position, qint32(qMin<qsizetype>(body.size(), std::numeric_limits<qint32>::max())),
                              status, accountName))
        return false;
    out.append(body);
    out.append(OrdnerFile::EndMarker);
    return true;
}

// The position is not derived from out, which may hold just one batch of the file; it serves the
// size limit alone. The caller must append exactly textLength bytes and then the end marker, or
// the record will not pass wholeAt.
bool AppendMailRecordHead(QByteArray &out, qint64 position, qint32 textLength, int status,
                          const QByteArray &accountName)
{
    if (position + textLength + OrdnerFile::kRecordOverhead > std::numeric_limits<qint32>::max()) {
        const QString message =
            QStringLiteral("Die Ordnerdatei ist voll (2 GB); die Nachricht wurde nicht gespeichert.");
        ShowStatusText(0, message, false);
        WriteLog(LogGeneral, QStringLiteral("ERROR"), message);
        return false;
    }
    out.append('\0');
    char length[4];
    qToLittleEndian<qint32>(textLength, length);
    out.append(length, 4);
    out.append(OrdnerFile::StartMarker);
    const QByteArray name = accountName.left(OrdnerFile::kAccountNameSize);
    out.append(name);
    out.append(OrdnerFile::kAccountNameSize - name.size(), '\0');
    out.append(char(quint8(status & 0xFF)));
    return true;
}

bool WriteMailRecord(QIODevice &stream, TOrdnerData *data, const QStringList &lines, int status,
                     const QString &accountName, bool encrypt)
{
    return WriteMailRecord(stream, data, joinLines(lines), status, accountName, encrypt);
}

bool WriteMailRecordUtf8(QIODevice &stream, TOrdnerData *data, const QStringList &lines, int status,
                         const QString &accountName, bool encrypt)
{
    // The round trip through the code page drops what it cannot represent before the UTF-8
    // encoding. The stored length is that of the UTF-8 bytes: an ü, one byte in a Western code
    // page, takes two.
    const QString reduced = Platform::fromAnsi(joinLines(lines));
    return WriteMailRecord(stream, data, reduced.toUtf8(), status, accountName, encrypt);
}

qint32 AppendMailRecord(const QString &path, const QByteArray &text, const QString &accountName,
                        QIODevice *stream, int status)
{
    std::unique_ptr<QFile> own;
    if (!stream) {
        own = OpenOrdnerFileForAppend(path);
        if (!own)
            return -1;
        stream = own.get();
    }
    // The end of the stream before the write is where the record will begin, hence the returned
    // position. The narrowing on return is exact, since a write that succeeded ended within the
    // int32 range.
    const qint64 position = stream->size();
    if (!writeRecord(*stream, text, status, accountName, false, QString()))
        return -1;
    return qint32(position);
}

std::optional<MailRecord> ReadMailRecord(QIODevice &file, qint64 pos, bool guarded, const QString &password)
{
    const qint64 size = file.size();
    if (pos < 0 || pos >= size || pos > std::numeric_limits<qint32>::max() || !file.seek(pos))
        return std::nullopt;
    const QByteArray head = file.read(5);
    if (head.size() < 5)
        return std::nullopt;
    MailRecord record;
    record.position = qint32(pos);
    record.deleted = quint8(head[0]);
    record.length = qFromLittleEndian<qint32>(head.constData() + 1);
    const qint64 remaining = size - pos - 5;
    // The 55 bytes are start marker 15, name 24, status 1 and end marker 15. With N = 100 at
    // position 0 of a 160-byte file, 155 bytes remain and 155 are needed, so the record just fits;
    // one byte less and it is refused.
    if (guarded && (record.length < 0 || qint64(record.length) + OrdnerFile::kAfterLength > remaining))
        return std::nullopt;
    record.startMarker = file.read(OrdnerFile::StartMarker.size());
    const QByteArray name = file.read(OrdnerFile::kAccountNameSize);
    const qsizetype zero = name.indexOf('\0');
    record.accountName = Platform::fromAnsi(zero >= 0 ? name.left(zero) : name);
    const QByteArray status = file.read(1);
    record.status = status.isEmpty() ? 0 : quint8(status[0]);
    // An unguarded reader gets what is there, never more than the file holds.
    const qint64 left = qMax<qint64>(0, size - file.pos());
    const qint64 textSize = std::clamp<qint64>(record.length, 0, left);
    record.text = file.read(textSize);
    file.read(OrdnerFile::EndMarker.size());
    // A negative length counts as 0, so next lies at least 60 bytes on and a loop over the records
    // always advances. For an unguarded read it may lie past the end of the file.
    record.next = pos + qMax<qint64>(0, record.length) + OrdnerFile::kRecordOverhead;
    if (!password.isEmpty())
        DecryptData(record.text, password);
    return record;
}

std::optional<MailRecord> ReadMailRecordAt(QIODevice &file, qint64 pos, const QString &password)
{
    const qint64 size = file.size();
    if (pos < 0 || pos + OrdnerFile::kRecordOverhead > size || !file.seek(pos))
        return std::nullopt;
    // Checks the first 20 bytes for the start marker, then lets ReadMailRecord seek back and read
    // the record in full with its length guarded.
    const QByteArray head = file.read(5 + OrdnerFile::StartMarker.size());
    if (head.size() != 5 + OrdnerFile::StartMarker.size() || head.mid(5) != OrdnerFile::StartMarker)
        return std::nullopt;
    return ReadMailRecord(file, pos, true, password);
}

// The scanner keeps the pointer without owning it, so the mapping must outlive it. validEnd begins
// at start, which makes a file without any whole record end right there, behind the check block of
// an enciphered one.
FolderRecordScanner::FolderRecordScanner(const uchar *data, qint64 size, qint64 start)
    : m_data(data), m_size(size), m_pos(start), m_validEnd(start)
{
}

bool FolderRecordScanner::wholeAt(const uchar *data, qint64 size, qint64 pos, qint32 *length)
{
    // Sixty bytes must be there before the length is read, so the field itself lies inside the
    // data. The end marker is looked up at pos + 45 + N, and length is written only when all tests
    // pass.
    if (pos < 0 || pos + OrdnerFile::kRecordOverhead > size)
        return false;
    const qint32 n = qFromLittleEndian<qint32>(data + pos + 1);
    if (n < 0 || pos + qint64(n) + OrdnerFile::kRecordOverhead > size)
        return false;
    const QByteArray &start = OrdnerFile::StartMarker;
    const QByteArray &end = OrdnerFile::EndMarker;
    if (memcmp(data + pos + 5, start.constData(), size_t(start.size())) != 0
        || memcmp(data + pos + 45 + n, end.constData(), size_t(end.size())) != 0)
        return false;
    if (length)
        *length = n;
    return true;
}

bool FolderRecordScanner::next(qint64 &position, qint32 &length)
{
    const QByteArray &marker = OrdnerFile::StartMarker;
    bool damaged = false;
    while (m_pos < m_size) {
        // The position is left as it is, so further calls return false again. validEnd then marks
        // only how far the scan came, not the last whole record in the file.
        if (m_pos > std::numeric_limits<qint32>::max()) {
            m_beyondLimit = true;
            return false;
        }
        qint32 n = 0;
        if (wholeAt(m_data, m_size, m_pos, &n)) {
            position = m_pos;
            length = n;
            m_pos += qint64(n) + OrdnerFile::kRecordOverhead;
            m_validEnd = m_pos;
            return true;
        }
        // One call counts a damaged stretch once, however many false candidates it passes before
        // the next whole record.
        if (!damaged) {
            damaged = true;
            ++m_skipped;
            m_lastDamage = m_pos;
        }
        // The next start marker after this position names the next candidate record.
        const qint64 from = m_pos + 6;
        const void *hit = from < m_size ? memmem(m_data + from, size_t(m_size - from), marker.constData(), size_t(marker.size()))
                                        : nullptr;
        if (!hit) {
            m_pos = m_size;
            break;
        }
        m_pos = static_cast<const uchar *>(hit) - m_data - 5;
    }
    return false;
}

// True also when foreign bytes remain behind the last whole record; false means that the file
// could not be mapped or shortened.
bool TrimTornTail(QFile &file, qint64 start)
{
    const qint64 size = file.size();
    if (size <= start)
        return true;
    const qint64 endSize = OrdnerFile::EndMarker.size();
    if (size >= start + OrdnerFile::kRecordOverhead && file.seek(size - endSize)
        && file.read(endSize) == OrdnerFile::EndMarker)
        return true; // the usual case: the last write was whole
    uchar *map = file.map(0, size);
    if (!map)
        return false;
    FolderRecordScanner scan(map, size, start);
    qint64 pos = 0;
    qint32 n = 0;
    while (scan.next(pos, n)) {
    }
    const qint64 end = scan.validEnd();
    // Only a record that was begun and cut short is cut off. Other bytes behind the last whole record
    // (a damaged page, foreign data) stay: readers resynchronise past them, and they may hold mail.
    // A kill can also cut a record inside its first bytes: a status byte, part of the length and at most
    // part of the start marker hold no mail, and left there they would put the next record out of step.
    const qint64 markerAt = end + 5;
    // Counts how much of a start marker the leftover holds. With the last whole record ending at
    // 160 in a 167-byte file, the marker would start at 165 and 2 bytes are compared, CR LF. In a
    // 163-byte file the difference is negative and is bound to 0, so the deleted byte alone
    // decides.
    const qint64 markerBytes = qBound<qint64>(0, size - markerAt, OrdnerFile::StartMarker.size());
    const bool begunRecord = end < size && (map[end] == 0 || map[end] == 1)
                             && (markerBytes == OrdnerFile::StartMarker.size() || markerAt + markerBytes >= size)
                             && (markerBytes == 0
                                 || QByteArrayView(reinterpret_cast<const char *>(map + markerAt), markerBytes)
                                        == QByteArrayView(OrdnerFile::StartMarker).first(markerBytes));
    // Unmapped only now, as begunRecord reads from the mapping, and before the resize, as pages
    // past the new end could no longer be accessed.
    file.unmap(map);
    // After a scan stopped at the position limit, whole records may follow validEnd, and cutting
    // there would delete them.
    if (scan.beyondLimit() || end >= size || !begunRecord)
        return true;
    WriteLog(LogGeneral, QStringLiteral("Error"),
             QStringLiteral("%1: unvollständiger Datensatz am Dateiende abgeschnitten (%2 Bytes ab %3)")
                 .arg(file.fileName())
                 .arg(size - end)
                 .arg(end));
    return file.resize(end);
}
