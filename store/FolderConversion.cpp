/*
 * Converts folder files between the plain .ms1 and the encrypted .msc form, rebuilds a damaged
 * .ms1 from its marker lines, and matches the files on disc with the folder tree. Both rewrites
 * copy message by message into a part file, count its records again and only then rename it into
 * place. Their callers hold the folder lock meanwhile and call FolderFileRewritten afterwards,
 * because the records have new positions. The start-up functions settle the leftovers of
 * interrupted rewrites before they judge which file belongs to which node.
 */
#include "store/FolderConversion.h"

#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/PrivateFiles.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "store/FolderRewrite.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString kMs1 = QStringLiteral(".ms1");
const QString kMsc = QStringLiteral(".msc");

// The common way out on an error. Callers that have not made a part file yet pass an empty name,
// and then there is nothing to remove.
RewriteOutcome failed(const QString &part, const QString &error)
{
    QFile::remove(part);
    RewriteOutcome outcome;
    outcome.error = error;
    return outcome;
}

// Flushes the part file, checks that it holds exactly `written` live records and closes it.
bool finishPart(QFile &part, qint64 written)
{
    if (!FolderRewrite::SyncFile(part))
        return false;
    // Closed first, because the scan opens the file by its name and has to find everything that
    // was written.
    part.close();
    const FolderRewrite::Scan check = FolderRewrite::ScanFolderFile(part.fileName());
    // After 12 messages the scan must find 12 records and all 12 live. One more, one fewer or one
    // marked deleted fails the check, and the part file does not replace anything.
    return check.opened && check.consistent && check.records == written && check.live == written;
}

// The last line gets its CR LF too: "a" and "b" become "a\r\nb\r\n". No lines give an empty text.
QByteArray joinBytes(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Lines of a file ending at CR LF, CR or LF, read in blocks.
class LineReader
{
public:
    explicit LineReader(QFile &file) : m_file(file) {}
    // Asks for the next block when the present one is used up, so the answer is right at a block
    // border as well.
    bool atEnd() { return !fill(); }
    QByteArray readLine()
    {
        QByteArray line;
        while (fill()) {
            const char c = m_buffer[m_pos++];
            if (c == '\n')
                return line;
            if (c == '\r') {
                // The CR can be the last byte of a block and its LF the first of the next. fill()
                // fetches that block before the look ahead; without it the LF would come out as an
                // extra empty line.
                if (fill() && m_buffer[m_pos] == '\n')
                    ++m_pos;
                return line;
            }
            line += c;
        }
        return line;
    }
    // Takes line ends as ordinary bytes. The result is shorter than count only when the file ends,
    // so a caller has to look at its size.
    QByteArray readBytes(int count)
    {
        QByteArray bytes;
        while (bytes.size() < count && fill()) {
            // At most what is left of the block: with 40 bytes wanted and 10 left, this round
            // takes 10, and the next one loads a block and takes 30.
            const qsizetype take = qMin<qsizetype>(count - bytes.size(), m_buffer.size() - m_pos);
            bytes += m_buffer.mid(m_pos, take);
            m_pos += take;
        }
        return bytes;
    }

private:
    // After true, m_pos points at a byte that can be read, which is why the callers index the
    // buffer without a further test. A block still in use is not replaced.
    bool fill()
    {
        if (m_pos < m_buffer.size())
            return true;
        m_buffer = m_file.read(1 << 16);
        m_pos = 0;
        return !m_buffer.isEmpty();
    }
    QFile &m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

// Cuts control bytes and NUL as well as blanks from both ends. The comparison is unsigned: as
// signed char, the bytes from 0x80 on, such as ANSI umlauts, would be negative and be cut off too.
QByteArray trimmed(const QByteArray &bytes)
{
    qsizetype begin = 0, end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= ' ')
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= ' ')
        --end;
    return bytes.mid(begin, end - begin);
}

// Runs the job on a worker: the window paints and takes its messages (the status texts) meanwhile,
// while clicks and keys wait for the end.
class BesideTheWindow : public Platform::WorkerThread
{
public:
    // The worker lives on the stack of runBesideTheWindow, so the thread must not delete it at its
    // end.
    explicit BesideTheWindow(const std::function<void()> &job) : m_job(job) { setFreeOnTerminate(false); }

protected:
    void execute() override { m_job(); }

private:
    // Only a reference: the job has to outlive the worker, which holds because it is a parameter
    // of the function that owns the worker.
    const std::function<void()> &m_job;
};

void runBesideTheWindow(const std::function<void()> &job)
{
    BesideTheWindow worker(job);
    worker.start();
    const Platform::WorkerWatch watch = worker.watch();
    // Without an application object no event loop can run, and a job already finished needs none.
    if (!QCoreApplication::instance() || watch.isFinished())
        return; // the destructor waits
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    // The thread is asked every 5 ms whether it has ended. Should the loop be left for another
    // reason, the worker's destructor still waits, so nothing the job refers to disappears under
    // it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (watch.isFinished())
            loop.quit();
    });
    poll.start();
    // The loop also lets the main thread take the call that the job of ConvertOrdnerCrypt makes to
    // it.
    Platform::execNested(loop, QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Works in the order checks, copying, verification, renaming; until the renaming the source is
// only read. basePath has no extension: "x/Inbox" with encrypt leads from "x/Inbox.ms1" to
// "x/Inbox.msc". The function takes no lock itself, so the caller must hold the folder's. progress
// is called on the calling thread, which in ConvertOrdnerCrypt is the worker.
RewriteOutcome ConvertFolderFile(const QString &basePath, bool encrypt, const QString &oldPassword,
                                 const QString &newPassword,
                                 const std::function<void(ConvertStep, qint64)> &progress)
{
    const QString sourcePath = basePath + (encrypt ? kMs1 : kMsc);
    const QString targetPath = basePath + (encrypt ? kMsc : kMs1);
    const QString part = targetPath + FolderRewrite::PartSuffix;
    // Comes before the look at the target, since settling an interrupted run can change which
    // files exist.
    if (!FolderRewrite::RecoverFolderLeftoversOf(basePath))
        return failed(QString(), QStringLiteral("Reste eines früheren Umschreibens"));
    // An existing target is not overwritten: it could hold messages that the source does not have.
    if (QFileInfo::exists(targetPath))
        return failed(QString(), QStringLiteral("%1 besteht bereits").arg(targetPath));
    // Encrypting needs only the new password and decrypting only the old one; the other is not
    // looked at.
    if (encrypt ? newPassword.isEmpty() : oldPassword.isEmpty())
        return failed(QString(), QStringLiteral("kein Passwort"));
    // A wrong password has to stop here: the record loop has no test of its own and would write
    // the wrongly deciphered texts as messages.
    if (!encrypt && !VerifyPasswordCheckFile(sourcePath, oldPassword))
        return failed(QString(), QStringLiteral("falsches Passwort"));

    QFile source(sourcePath);
    const bool hasSource = source.exists();
    if (hasSource && !source.open(QIODevice::ReadOnly))
        return failed(QString(), source.errorString());
    // A plain folder without a file can still be encrypted: the result is an .msc with the check
    // block and no record. The other direction needs its source.
    if (!hasSource && !encrypt)
        return failed(QString(), QStringLiteral("%1 fehlt").arg(sourcePath));

    if (encrypt && !WritePasswordCheckFile(part, newPassword))
        return failed(part, QStringLiteral("Prüfblock nicht geschrieben"));
    QFile target(part);
    QString openError;
    // When encrypting, the part file already begins with the check block written above, so it must
    // not be truncated.
    if (!Platform::openPrivateFile(target, encrypt ? QIODevice::ReadWrite : (QIODevice::ReadWrite | QIODevice::Truncate),
                                   &openError))
        return failed(part, openError);

    RewriteOutcome outcome;
    // A damaged stretch does not stop the conversion: its bytes go unchanged into a file beside the
    // folder, and every whole record around it is converted.
    FolderRewrite::DamagedBytesFile damaged(sourcePath);
    // From here on an error also has to discard the file with the damaged bytes, so the exits
    // below use this and not failed() directly.
    const auto fail = [&](const QString &error) {
        damaged.discard();
        return failed(part, error);
    };
    if (hasSource) {
        const qint64 size = source.size();
        const qint64 header = FolderRewrite::HeaderSize(sourcePath);
        // A file no longer than its header holds no record and is not mapped; the loop is then
        // passed over. A null map for a longer file is a real error.
        const uchar *map = size > header ? source.map(0, size) : nullptr;
        if (size > header && !map)
            return fail(source.errorString());
        FolderRecordScanner scan(map, size, header);
        // Everything before this position has been dealt with. What lies between it and the next
        // whole record is damage.
        qint64 wholeEnd = header; // the end of the last whole record
        qint64 pos = 0;
        qint32 length = 0;
        // With a whole record ending at 1000 and the next one found at 1300, the 300 bytes from
        // 1000 on go into the damaged file. Without a gap it returns true and writes nothing.
        const auto keepDamage = [&](qint64 upTo) {
            return upTo <= wholeEnd || damaged.keep(reinterpret_cast<const char *>(map + wholeEnd), upTo - wholeEnd);
        };
        while (map && scan.next(pos, length)) {
            // A gap that cannot be saved ends the conversion, because the source is deleted at the
            // end and these bytes would be gone with it.
            if (!keepDamage(pos)) {
                source.unmap(const_cast<uchar *>(map));
                return fail(QStringLiteral("Beschädigte Daten bei %1 nicht gesichert").arg(wholeEnd));
            }
            // Moved on before the test below, so that records which are not carried over do not
            // count as damage.
            wholeEnd = pos + qint64(length) + OrdnerFile::kRecordOverhead;
            // A record whose first byte is not 0 is left out of the new file and out of written,
            // the number finishPart compares with.
            if (map[pos] != 0)
                continue;
            // A record the scan found whole but that cannot be read is not taken for damage:
            // leaving it out would lose a message without a word.
            std::optional<MailRecord> record = ReadMailRecord(source, pos, true);
            if (!record) {
                source.unmap(const_cast<uchar *>(map));
                return fail(QStringLiteral("Datensatz bei %1 nicht lesbar").arg(pos));
            }
            QByteArray text = record->text;
            // Only the text is enciphered or deciphered. The status and the account name go into
            // the new record as they were read.
            if (encrypt)
                EncryptData(text, newPassword);
            else
                DecryptData(text, oldPassword);
            if (!WriteMailRecord(target, nullptr, text, record->status, record->accountName, false)) {
                source.unmap(const_cast<uchar *>(map));
                return fail(target.errorString());
            }
            ++outcome.written;
            if (progress)
                progress(ConvertStep::Read, outcome.written);
        }
        const bool beyondLimit = scan.beyondLimit();
        // The bytes behind the last whole record are damage too and must be saved while the map
        // still exists. Past the size limit the rest is not damage, and the conversion fails just
        // below anyway. Without a map, size does not exceed wholeEnd, so the null pointer is not
        // used.
        const bool tailKept = beyondLimit || keepDamage(size);
        if (map)
            source.unmap(const_cast<uchar *>(map));
        // Records past the largest position cannot be addressed: the folder stays as it is.
        if (beyondLimit)
            return fail(QStringLiteral("Ordnerdatei größer als 2 GB"));
        if (!tailKept || !damaged.finish())
            return fail(QStringLiteral("Beschädigte Daten bei %1 nicht gesichert").arg(wholeEnd));
        source.close();
    }
    if (progress)
        progress(ConvertStep::Write, outcome.written);
    // Up to this check the source still has its name and its content, so a failure costs no more
    // than the part file.
    if (!finishPart(target, outcome.written))
        return fail(QStringLiteral("Prüfung der neuen Datei"));
    // The old form steps aside under its ".old" name first, so that after a crash exactly one form
    // counts (see FolderRewrite.h).
    const QString old = sourcePath + FolderRewrite::OldSuffix;
    if (hasSource && !FolderRewrite::CommitPart(sourcePath, old))
        return fail(QStringLiteral("Umbenennen fehlgeschlagen"));
    if (!FolderRewrite::CommitPart(part, targetPath)) {
        // The new form did not get its name, so the old one takes its own back before the part
        // file is removed. Otherwise the folder would be left without a file under either name.
        if (hasSource)
            FolderRewrite::CommitPart(old, sourcePath);
        return fail(QStringLiteral("Umbenennen fehlgeschlagen"));
    }
    // Deleted only when the new form bears its final name; before that it is the copy to fall back
    // on.
    if (hasSource)
        QFile::remove(old);
    FolderRewrite::SyncFolderOf(targetPath);
    outcome.ok = true;
    outcome.damagedStretches = damaged.stretches();
    outcome.damagedFile = damaged.path();
    return outcome;
}

bool ConvertOrdnerCrypt(TTreeNode *node, bool encrypt)
{
    TOrdnerData *data = OrdnerDataOf(node);
    // Nothing to do is answered with false and no message: a node without data, a folder without a
    // file name, one already in the wanted form. A cancelled password dialog ends the same way
    // below.
    if (!data || data->bImap || data->sFileName.isEmpty() || data->bEnCrypted == encrypt)
        return false;
    const QString base = GetMailRootFolder() + data->sFileName;
    QString newPassword;
    if (encrypt) {
        // The dialog writes the check block into the part file; the conversion writes it anew.
        newPassword = AskNewFolderPassword(base + kMsc + FolderRewrite::PartSuffix);
        // Removed whether a password came back or not, so a cancelled dialog leaves no part file
        // behind.
        QFile::remove(base + kMsc + FolderRewrite::PartSuffix);
        if (newPassword.isEmpty())
            return false;
    } else if (data->FolderPassword.isEmpty()) {
        return false;
    }
    RewriteOutcome outcome;
    {
        // The cursor belongs to QGuiApplication; under a plain QCoreApplication it must not be
        // touched.
        const bool windows = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        if (windows)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Takes the wait cursor back at the end of this block, before the message boxes below
        // appear.
        const auto normalCursor = qScopeGuard([windows] {
            if (windows)
                QGuiApplication::restoreOverrideCursor();
        });
        StatusProgress progress;
        const QString oldPassword = data->FolderPassword;
        // Counted by message as it is read (0, 20, 40, ... and the last one), then the writing out.
        const auto report = [&progress](ConvertStep step, qint64 n) {
            // n counts from 1, item from 0. For 45 messages the reading shows 0, 20 and 40; the
            // write step then adds the last one, 44, and the line for the writing. For 41 messages
            // the last item is 40, which was shown already and is not repeated. An empty folder
            // shows nothing.
            const qint64 item = n - 1;
            if (step == ConvertStep::Read && item % 20 == 0)
                progress.show(QStringLiteral("Bitte warten.... lese Mail %1").arg(item));
            if (step == ConvertStep::Write && n > 0) {
                if (item % 20 != 0)
                    progress.show(QStringLiteral("Bitte warten.... lese Mail %1").arg(item));
                progress.show(QStringLiteral("Bitte warten.... schreibe Mail %1").arg(item));
            }
        };
        // outcome and the other locals are captured by reference. That holds because
        // runBesideTheWindow does not return before the worker has ended, and for the same reason
        // outcome can be read below without a lock.
        runBesideTheWindow([&] {
            // The worker holds the busy mark: whoever wants to write the folder meanwhile, the window's
            // own handlers included, waits until the new form is in place and named so.
            OrdnerLock lock(data);
            outcome = ConvertFolderFile(base, encrypt, oldPassword, newPassword, report);
            if (!outcome.ok)
                return;
            // Tree nodes are changed on the main thread only. The worker keeps the folder lock
            // meanwhile, so nobody who takes that lock finds the new file with the old bEnCrypted.
            Platform::callOnMainThread([&]() -> Platform::MessageResult {
                if (encrypt) {
                    node->setImageIndex(8);
                    node->setSelectedIndex(8);
                    data->FolderPassword = newPassword;
                } else {
                    node->setImageIndex(15);
                    node->setSelectedIndex(9);
                }
                data->bEnCrypted = encrypt;
                return 0;
            });
            // The index is built anew from the new file.
            FolderFileRewritten(data, false);
        });
    }
    if (!outcome.ok)
        Services().messageBox(QStringLiteral("Der Ordner %1 konnte nicht umgewandelt werden.\n%2")
                                  .arg(data->sOrgText, outcome.error),
                              MsgKind::Error, mbOK);
    else if (outcome.damagedStretches > 0)
        Services().messageBox(QStringLiteral("Der Ordner %1 enthielt beschädigte Daten (%2 Stelle(n)). Alle "
                                             "unbeschädigten Nachrichten wurden umgewandelt; die beschädigten "
                                             "Daten liegen unverändert in der Datei\n%3")
                                  .arg(data->sOrgText)
                                  .arg(outcome.damagedStretches)
                                  .arg(QDir::toNativeSeparators(outcome.damagedFile)),
                              MsgKind::Warning, mbOK);
    return outcome.ok;
}

qint64 WriteRepairRecord(int status, const QList<QByteArray> &lines, const QString &path, const QString &accountName)
{
    std::unique_ptr<QFile> file = OpenOrdnerFileForAppend(path);
    if (!file)
        return -1;
    // The size before the write is where the record begins. For a new file that is 0, a valid
    // position, so callers have to test for -1 and not for 0.
    const qint64 position = file->size();
    if (!WriteMailRecord(*file, nullptr, joinBytes(lines), status, accountName, false))
        return -1;
    return position;
}

// Turns the lines into ANSI bytes, the form in which records are stored, and leaves the rest to
// the overload above.
qint64 WriteRepairRecord(int status, const QStringList &lines, const QString &path, const QString &accountName)
{
    QList<QByteArray> bytes;
    for (const QString &line : lines)
        bytes.append(Platform::toAnsi(line));
    return WriteRepairRecord(status, bytes, path, accountName);
}

// Trusts only the marker lines and no stored lengths: each stretch from "Brisel----<" to
// "Brisel---->" becomes a new record, and what lies outside is not carried over. The caller must
// hold the folder lock.
RewriteOutcome RestoreFolderFile(const QString &ms1Path)
{
    const QString part = ms1Path + FolderRewrite::PartSuffix;
    // Four characters are the length of ".ms1": "x/Inbox.ms1" gives the base "x/Inbox". The path
    // has to end in that extension.
    if (!FolderRewrite::RecoverFolderLeftoversOf(ms1Path.left(ms1Path.size() - 4)))
        return failed(QString(), QStringLiteral("Reste eines früheren Umschreibens"));
    QFile source(ms1Path);
    if (!source.open(QIODevice::ReadOnly))
        return failed(QString(), source.errorString());
    QFile target(part);
    if (!target.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return failed(part, target.errorString());
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    RewriteOutcome outcome;
    LineReader reader(source);
    while (!reader.atEnd()) {
        // The whole line must be the marker; a longer line that merely contains it does not open a
        // record.
        if (reader.readLine() != "Brisel----<")
            continue;
        if (reader.atEnd())
            break;
        // The account name and the status byte are fixed-size fields: read as bytes, so that a
        // status byte that happens to be CR or LF is not taken for a line end.
        const QByteArray fields = reader.readBytes(OrdnerFile::kAccountNameSize + 1);
        QByteArray account = fields.left(OrdnerFile::kAccountNameSize);
        // The name ends at the first NUL of its field, and leading blanks are dropped: two blanks,
        // "bob" and NULs up to the full width give "bob".
        const qsizetype zero = account.indexOf('\0');
        if (zero >= 0)
            account.truncate(zero);
        while (!account.isEmpty() && account[0] == ' ')
            account.remove(0, 1);
        // When the file ends inside these fields the status byte is missing and 0 is used. 0 also
        // replaces values above 238, while 238 itself is kept.
        int status = fields.size() > OrdnerFile::kAccountNameSize ? quint8(fields[OrdnerFile::kAccountNameSize]) : 0;
        if (status > 238)
            status = 0;
        QList<QByteArray> lines;
        // What stands between the status byte and the next line break. It counts as text only when
        // more than blanks and control bytes is left of it.
        const QByteArray first = trimmed(reader.readLine());
        if (!first.isEmpty())
            lines.append(first);
        // A stretch whose end marker is lost runs to the end of the file and is written as one
        // message.
        while (!reader.atEnd()) {
            const QByteArray line = reader.readLine();
            if (line == "Brisel---->")
                break;
            lines.append(line);
        }
        // The end marker starts with its own line break: the empty line before it is not text.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // A stretch without text gives no record and is not counted, so written still agrees with
        // what finishPart finds.
        if (lines.isEmpty())
            continue;
        if (!WriteMailRecord(target, nullptr, joinBytes(lines), status, Platform::fromAnsi(account), false))
            return failed(part, target.errorString());
        ++outcome.written;
    }
    source.close();
    if (!finishPart(target, outcome.written))
        return failed(part, QStringLiteral("Prüfung der neuen Datei"));
    // Source and target have the same name here, so one rename over the damaged file is enough and
    // no ".old" step is needed as in ConvertFolderFile.
    if (!FolderRewrite::CommitPart(part, ms1Path))
        return failed(part, QStringLiteral("Umbenennen fehlgeschlagen"));
    outcome.ok = true;
    return outcome;
}

bool RestoreOrdnerFile(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    // Encrypted folders are turned away, since the repair works on the .ms1 form alone.
    if (!data || data->bEnCrypted || data->sFileName.isEmpty())
        return false;
    const QString path = GetMailRootFolder() + data->sFileName + kMs1;
    if (!QFileInfo::exists(path))
        return false;
    RewriteOutcome outcome;
    {
        // Covers the rewrite and the notice after it, so that nobody uses an old position on the
        // new file. The lock is released before the message box waits for the user.
        OrdnerLock lock(data);
        outcome = RestoreFolderFile(path);
        if (outcome.ok)
            FolderFileRewritten(data, true);
    }
    if (!outcome.ok)
        Services().messageBox(QStringLiteral("Kann Nachrichten nicht restaurieren."), MsgKind::Custom, mbOK);
    return outcome.ok;
}

QStringList FindLostFolderFiles(const QString &mailRoot, TFolderTree *tree)
{
    QStringList never;
    // Files of the built-in folders are not reported as lost.
    for (const TNodesRec &special : SpecialFolderTable)
        never.append(special.Caption.toString() + kMs1);
    never << QStringLiteral("Posteingang Server.ms1") << QStringLiteral("Brisel Notizen.ms1");

    // The advanced search's result folders live for one run and have no folder file of their own: an
    // empty file under their name is no lost folder.
    static const QRegularExpression searchResult(QStringLiteral("^_Advanced_Search_7_\\d+\\.ms[1c]$"));
    QStringList found;
    const QDir dir(mailRoot);
    // Looks only into the directory itself and not below it. mailRoot must end with a delimiter,
    // because the names are appended to it directly.
    for (const QString &extension : {kMs1, kMsc})
        for (const QString &name : dir.entryList({QStringLiteral("*") + extension}, QDir::Files, QDir::Name))
            if (!never.contains(name) && !(searchResult.match(name).hasMatch() && QFileInfo(dir.filePath(name)).size() == 0))
                found.append(mailRoot + name);
    // Without a tree there is nothing to compare with, and every file left over is reported.
    if (!tree)
        return found;
    int index = 0;
    for (TTreeNode *node = tree->getFirstNode(); node; node = node->getNext(), ++index) {
        const TOrdnerData *data = OrdnerDataOf(node);
        if (index < 6 || !data)
            continue;
        // A node accounts for one file: its .msc is struck from the list only when no .ms1 of that
        // name was in it.
        if (!found.removeOne(mailRoot + data->sFileName + kMs1))
            found.removeOne(mailRoot + data->sFileName + kMsc);
    }
    return found;
}

int SettleFolderForms(TFolderTree *tree)
{
    const QString root = GetMailRootFolder();
    if (!tree || root.isEmpty())
        return 0;
    int corrected = 0;
    for (TTreeNode *node = tree->getFirstNode(); node; node = node->getNext()) {
        TOrdnerData *data = OrdnerDataOf(node);
        if (!data || data->bImap || data->KeptOut || data->ArchivedFolder || data->sFileName.isEmpty())
            continue;
        const QString base = root + data->sFileName;
        // What a conversion cut short left is settled first: then exactly one form counts.
        if (QFileInfo::exists(base + kMs1 + FolderRewrite::OldSuffix) || QFileInfo::exists(base + kMsc + FolderRewrite::OldSuffix))
            FolderRewrite::RecoverFolderLeftoversOf(base);
        const bool plain = QFileInfo::exists(base + kMs1);
        const bool enciphered = QFileInfo::exists(base + kMsc);
        // Only a single form that contradicts the node is acted on. With just "Inbox.msc" on disc
        // and bEnCrypted false, the node becomes encrypted. Both forms or none prove nothing, and
        // the node stays as it is.
        if (plain == enciphered || enciphered == data->bEnCrypted)
            continue;
        data->bEnCrypted = enciphered;
        node->setImageIndex(enciphered ? 8 : 15);
        node->setSelectedIndex(enciphered ? 8 : 9);
        // An index on disk was made from the other form: it is built anew from the file.
        FreeFolderIndex(data);
        QFile::remove(base + QStringLiteral(".idx"));
        WriteLog(LogGeneral, QStringLiteral("Start"),
                 QStringLiteral("%1: %2 Form nach der Datei übernommen")
                     .arg(data->sOrgText, enciphered ? QStringLiteral("verschlüsselte") : QStringLiteral("unverschlüsselte")));
        ++corrected;
    }
    return corrected;
}

QString UniqueFolderCaption(TFolderTree *tree, const QString &caption)
{
    QString result = caption;
    if (!tree)
        return result;
    for (TTreeNode *node = tree->getFirstNode(); node; node = node->getNext()) {
        const TOrdnerData *data = OrdnerDataOf(node);
        if (data && data->sOrgText.compare(result, Qt::CaseInsensitive) == 0)
            result += QLatin1Char('1');
    }
    return result;
}

QList<TTreeNode *> AttachLostFolders(TFolderTree *tree, TTreeNode *parent, const QStringList &files)
{
    QList<TTreeNode *> added;
    if (!tree || !parent)
        return added;
    for (const QString &file : files) {
        const QFileInfo info(file);
        const QString base = info.completeBaseName();
        // Asked anew for each file, after the node before it has received its data: "Old.ms1" and
        // "Old.msc" in one list become "Old" and "Old1". Only the caption changes; sFileName keeps
        // the real base name, by which the file is found.
        const QString caption = UniqueFolderCaption(tree, base);
        TTreeNode *node = parent->addChild(caption);
        TOrdnerData *data = NewOrdnerData();
        const bool encrypted = info.suffix().compare(QLatin1String("msc"), Qt::CaseInsensitive) == 0;
        data->bEnCrypted = encrypted;
        data->sFileName = base;
        data->sOrgText = caption;
        node->setData(data);
        node->setImageIndex(encrypted ? 8 : 15);
        node->setSelectedIndex(encrypted ? 8 : 9);
        added.append(node);
    }
    return added;
}

bool CheckLostFolders(TFolderTree *tree)
{
    const QString root = GetMailRootFolder();
    if (root.isEmpty())
        return false;
    // Done before the search, so that a folder whose file still bears its ".old" name can get its
    // proper name back and be recognised.
    for (const QString &line : FolderRewrite::RecoverFolderLeftovers(root))
        WriteLog(LogGeneral, QStringLiteral("Recover"), line);
    const QStringList files = FindLostFolderFiles(root, tree);
    if (files.isEmpty())
        return false;
    const int answer = Services().messageBox(
        QStringLiteral("Folgende(r) Datenordner:\n%1\nsind nicht in Ihrer Ordnerliste.\nSoll(en) diese(r) "
                       "Ordner wiederhergestellt werden?")
            .arg(files.join(QLatin1Char('\n'))),
        MsgKind::Confirmation, mbYes | mbNo);
    // True means that the tree has new nodes. Without a tree or the parent node nothing is
    // attached, and the answer is false.
    if (answer == mrYes)
        return !AttachLostFolders(tree, NodeAblage, files).isEmpty();
    // Deleting takes a second, separate yes. The result is false in either case, because the tree
    // has not changed.
    if (Services().messageBox(QStringLiteral("Beim nächsten Start wird erneut nach dem Wiederherstellen der "
                                             "Datenordner gefragt.\nSollen die Datenordner dauerhaft gelöscht "
                                             "werden?"),
                              MsgKind::Confirmation, mbYes | mbNo)
        == mrYes)
        ShellFileOperationList(files, QString(), 3);
    return false;
}
