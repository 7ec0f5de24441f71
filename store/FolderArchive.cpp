/*
 * Appends a folder's messages to an mbox file and turns such a file back into a folder file.
 * Archiving copies the index entries under the folder lock, writes and syncs the messages, and
 * only then marks them deleted, or hands back their positions together with the folder's
 * generation for a later RemoveArchived. The separator line of a message carries its id, status,
 * mark and folder name between tabs, and the restore takes the status from there. Ids loaded from
 * an existing archive keep a repeated run from appending a message twice.
 */
#include "store/FolderArchive.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"
#include "store/FolderRewrite.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MboxCodec.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

#include <limits>
#include <vector>

namespace FolderArchive {

namespace {

QString withDelimiter(const QString &dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

bool aborted(const std::atomic<bool> *abort)
{
    return abort && abort->load();
}

// What the archive needs of an index entry, copied so that the index lock is not held while writing.
struct EntryCopy
{
    qint32 position;
    bool deleted;
    qint32 size;
    qint32 status;
    qint32 mark;
    double date;
    QByteArray from;
    QByteArray subject;
};

} // namespace

QString ArchiveFileOf(const QString &dir, const TOrdnerData *data)
{
    return withDelimiter(dir) + data->sFileName + QStringLiteral(".mbx");
}

QSet<QString> LoadArchivedIds(const QString &mbxPath, const std::atomic<bool> *abort)
{
    QSet<QString> ids;
    QFile file(mbxPath);
    // A file that cannot be opened gives an empty set, just like an archive without messages.
    // After an abort the set holds the ids read so far and may be incomplete.
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    Mbox::Reader reader(file, Mbox::OwnFormat);
    Mbox::Message message;
    while (!aborted(abort) && reader.next(message)) {
        const QString id = Mbox::messageIdOf(message.text);
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

FolderResult ArchiveFolder(TTreeNode *node, const QString &dir, const QSet<QString> &ids, bool removeFromSource,
                           const Progress &progress, const std::atomic<bool> *abort, QList<qint32> *deferredRemoval)
{
    FolderResult result;
    TOrdnerData *data = node ? node->data() : nullptr;
    if (!data || data->KeptOut)
        return result;
    const QString folderFile = GetFolderFilePath(data);
    if (!QFileInfo::exists(folderFile))
        return result;
    // The outbox and the drafts are copied like other folders, but toRemove stays empty for them.
    const bool mayRemove = removeFromSource && node != NodeOutbox && node != NodeDrafts;
    // An encrypted folder is read only with its password (asked for here on the main thread);
    // without it the ciphertext would be archived as the messages.
    bool encrypted = false;
    QString resolved;
    // Settled before the lock is taken, so that a question for the password does not keep others
    // waiting for the folder.
    if (!ResolveOrdnerFile(data, encrypted, resolved) || (encrypted && data->FolderPassword.isEmpty())) {
        result.skipped = true;
        result.error = QStringLiteral("Der Ordner \"%1\" ist verschlüsselt und wurde ohne sein Passwort nicht "
                                      "archiviert.")
                           .arg(FolderDisplayName(node));
        return result;
    }

    OrdnerLock lock(data);
    // Taken under the same lock as the positions below, so both describe one state of the file.
    // RemoveArchived compares it before it deletes by position.
    result.generation = FolderGeneration(data);
    std::vector<EntryCopy> entries;
    // Without an index the list stays empty: the archive file is still opened, and created when
    // missing, but gets no message.
    if (TMailIndex *index = MailIndexOf(data)) {
        index->forEachEntry([&](const TMIdx &e) {
            entries.push_back({e.Position, e.Deleted != 0, e.Size, e.Status, e.Mark, e.Date, e.text(TMIdx::From),
                               e.text(TMIdx::Subject)});
        });
    }

    Platform::makePrivateFolder(dir);
    QFile out(ArchiveFileOf(dir, data));
    // Unbuffered, so that a full disc shows at the write itself and the size taken below is that
    // of the file.
    if (!Platform::openPrivateFile(out, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        result.failed = true;
        result.error = out.errorString();
        return result;
    }
    // The point to cut back to: an archive of 5000 bytes is resized to 5000 when this run fails,
    // and the messages of earlier runs stay.
    const qint64 startSize = out.size();
    Mbox::Writer writer(out, Mbox::OwnFormat);
    const QByteArray folderName = Platform::toAnsi(Mbox::separatorField(FolderDisplayName(node)));
    // Grows with each message written, so a second copy within the same folder is passed over too.
    // What is passed over does not enter toRemove and stays in the source folder.
    QSet<QString> seen = ids;
    QList<qint32> toRemove;
    const int total = int(entries.size());
    for (int i = 0; i < total && !result.failed; ++i) {
        // An abort ends the loop but not the function: what was written so far is synced and then
        // removed from the source like a complete run.
        if (aborted(abort)) {
            result.aborted = true;
            break;
        }
        if (progress)
            progress(i + 1, total);
        const EntryCopy &e = entries[size_t(i)];
        if (e.deleted || e.size == -1 || e.position < 0)
            continue; // deleted, or only on the server
        // An empty text stands for a record that could not be read. Its subject is noted for the
        // caller, and the message stays where it is.
        const QByteArray text = ReadMailTextLocked(data, e.position);
        if (text.isEmpty()) {
            result.unreadable << HeaderBytesToText(e.subject);
            continue;
        }
        const QString id = Mbox::messageIdOf(text);
        if (id.isEmpty() || seen.contains(id))
            continue;
        // The order of the fields is part of the format: split at the tabs, field 1 is the id, 2
        // the status, 3 the mark and 4 the folder name. RestoreArchiveFile relies on field 2.
        // Sender, id and folder name pass through separatorField first, the numbers need no such
        // step.
        const QByteArray separator = "From " + Platform::toAnsi(Mbox::separatorField(Platform::fromAnsi(e.from)))
                                     + ' ' + Mbox::rfc822Date(DaysToDateTime(e.date)) + '\t'
                                     + Platform::toAnsi(Mbox::separatorField(id)) + '\t'
                                     + QByteArray::number(e.status) + '\t' + QByteArray::number(e.mark) + '\t'
                                     + folderName;
        if (!writer.write(separator, text)) {
            result.failed = true;
            break;
        }
        seen.insert(id);
        ++result.written;
        if (mayRemove)
            toRemove << e.position;
    }
    // After a failed write no sync is tried, so the error text is still that of the write.
    if (!result.failed && !FolderRewrite::SyncFile(out))
        result.failed = true;
    if (result.failed) {
        // Read before resize() and close(), which can change the error state of the file.
        result.error = out.errorString();
        // Nothing half-written stays behind to be taken for archived on the next run.
        out.resize(startSize);
        out.close();
        result.written = 0;
        return result;
    }
    out.close();
    // Closing can fail as well. This return comes before the removal, so the source folder keeps
    // its messages.
    if (out.error() != QFileDevice::NoError) {
        result.failed = true;
        result.error = out.errorString();
        result.written = 0;
        return result;
    }
    // The folder lock is still held here and RemoveArchived takes it again inside, so no rewrite
    // can come between the writing and the removal.
    if (deferredRemoval)
        *deferredRemoval = toRemove;
    else
        result.removed = RemoveArchived(node, toRemove, result.generation);
    return result;
}

int RemoveArchived(TTreeNode *node, const QList<qint32> &positions, quint64 generation)
{
    TOrdnerData *data = node ? node->data() : nullptr;
    if (!data)
        return 0;
    int removed = 0;
    {
        OrdnerLock lock(data);
        // Compared under the lock that also covers the deletions: the positions cannot lose their
        // meaning between this check and the last of them.
        if (FolderGeneration(data) != generation) {
            WriteLog(LogGeneral, QStringLiteral("ARCHIVE"),
                     QStringLiteral("Ordner geändert, archivierte Nachrichten nicht entfernt: ") + FolderDisplayName(node));
            return 0;
        }
        for (qint32 position : positions) {
            if (DeleteMailItem(data, position, false))
                ++removed;
        }
    }
    // Only deletions that succeeded count: of 10 positions with 2 failures the result is 8. With 0
    // the list in the window is still right and is not asked for again.
    if (removed > 0)
        Services().mainCommand(413, qintptr(node), false);
    return removed;
}

bool RecordFolderName(const QString &dir, const QString &baseName, const QString &displayName)
{
    Platform::IniFile ini(withDelimiter(dir) + IniName);
    ini.writeString(IniSection, baseName, displayName);
    return ini.updateFile();
}

bool AppendProtocol(const QString &dir, const QString &text)
{
    const QString path = withDelimiter(dir) + ProtocolName;
    QByteArray old;
    {
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            old = in.readAll();
    }
    // An old text without a final line break gets one, so that the new run starts on a line of its
    // own.
    if (!old.isEmpty() && !old.endsWith('\n'))
        old += "\r\n";
    QByteArray add = Platform::toAnsi(text);
    // First down to LF, then up to CR LF. Mixed input comes out uniform, and a CR LF already there
    // does not turn into CR CR LF: "a\r\nb\nc" becomes "a\r\nb\r\nc\r\n" with the ending added
    // below.
    add.replace("\r\n", "\n");
    add.replace('\n', "\r\n");
    if (!add.endsWith("\r\n"))
        add += "\r\n";
    // The whole file anew beside the old one, put in its place only when written.
    QTemporaryFile out(QFileInfo(path).absolutePath() + QStringLiteral("/.protocol-XXXXXX.part"));
    // The temporary file lies in the same directory because a rename replaces the old file in one
    // step only within one file system. A failure up to and including the rename leaves the old
    // protocol in place.
    if (!out.open() || out.write(old) != old.size() || out.write(add) != add.size() || !FolderRewrite::SyncFile(out))
        return false;
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // Switched off only after the rename, so that each earlier return still deletes the temporary
    // file.
    out.setAutoRemove(false);
    FolderRewrite::SyncFolderOf(path);
    return true;
}

QList<ArchiveEntry> ListArchiveFiles(const QString &dir)
{
    QList<ArchiveEntry> list;
    const QDir folder(dir);
    if (!folder.exists())
        return list;
    Platform::IniFile ini(folder.filePath(IniName));
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::Name)) {
        // The extension is compared by case: "Inbox.MBX" is not listed. "a.b.mbx" is looked up in
        // the ini file as "a.b", the base name without the last extension.
        if (!info.fileName().endsWith(QStringLiteral(".mbx"), Qt::CaseSensitive))
            continue;
        const QString caption = ini.readString(IniSection, info.completeBaseName());
        list.append({caption.isEmpty() ? info.fileName() : caption, info.fileName(), info.size()});
    }
    return list;
}

RestoreResult RestoreArchiveFile(const QString &mbxPath, const QString &folderFile, const std::atomic<bool> *abort)
{
    RestoreResult result;
    QFile in(mbxPath);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = in.errorString();
        return result;
    }
    std::unique_ptr<QFile> out = OpenOrdnerFileForAppend(folderFile);
    if (!out) {
        result.error = QStringLiteral("Fehler beim Schreiben in Datei %1").arg(folderFile);
        return result;
    }
    // Records are added behind those already there, and recordEnd below is reckoned from this
    // position.
    out->seek(out->size());
    Mbox::Reader reader(in, Mbox::OwnFormat);
    Mbox::Message message;
    while (!aborted(abort) && reader.next(message)) {
        // "From <sender> <date>", TAB, id, TAB, status, TAB, mark, TAB, folder name.
        const QList<QByteArray> fields = message.separator.split('\t');
        bool ok = false;
        // A separator with fewer than three fields, or with no number in the third, gives status
        // 0. Of a number only the low eight bits count: 257 becomes 1.
        const int statusValue = fields.size() > 2 ? fields[2].trimmed().toInt(&ok) : 0;
        int status = ok ? (statusValue & 0xFF) : 0;
        if (message.text.isEmpty())
            continue;
        if (MessageHasAttachments(message.text))
            status |= msAttachments;
        // Reckoned with the whole record before it is written, so the limit falls between two
        // records and not inside one. A record may end exactly at 2147483647, the largest qint32,
        // the type in which record positions are kept.
        const qint64 recordEnd = out->pos() + message.text.size() + OrdnerFile::kRecordOverhead;
        if (recordEnd > std::numeric_limits<qint32>::max()) {
            result.limitReached = true;
            break;
        }
        if (!WriteMailRecord(*out, nullptr, message.text, status, GetEnvelopeRecipient(message.text), false)) {
            result.error = out->errorString();
            break;
        }
        ++result.count;
        if (status == 0)
            ++result.unread;
    }
    // The first error is the one reported; a failed sync is named only when there was none.
    // Records written before an abort or an error stay in the folder file and are counted.
    if (!FolderRewrite::SyncFile(*out) && result.error.isEmpty())
        result.error = out->errorString();
    return result;
}

TTreeNode *RestoreArchiveToNode(TTreeNode *parent, const QString &caption, const QString &mbxPath,
                                RestoreResult *resultOut, const std::atomic<bool> *abort)
{
    // All these checks come before the node is made, so null means that neither the tree nor the
    // disc was touched.
    if (!parent || aborted(abort) || !QFileInfo::exists(mbxPath))
        return nullptr;
    const QString root = GetMailRootFolder();
    const QString target = UniqueFileName(QDir(root).filePath(QStringLiteral("_ARCHIVE_")
                                                              + QFileInfo(mbxPath).completeBaseName()
                                                              + QStringLiteral(".ms1")));
    TTreeNode *node = parent->addChild(caption);
    TOrdnerData *data = NewOrdnerData();
    data->sFileName = QFileInfo(target).completeBaseName();
    data->sOrgText = caption;
    // Kept out of the tree file by its archive mark; searched like any other folder.
    data->ArchivedFolder = true;
    node->setData(data);
    parent->setExpanded(true);
    // Folder file and index are registered before the restore starts, so one that breaks off
    // leaves its files on the list too.
    if (TempFileList) {
        TempFileList->append(target);
        TempFileList->append(QDir(root).filePath(data->sFileName + QStringLiteral(".idx")));
    }

    // An error or the size limit does not take the node back: the folder is shown with what was
    // restored until then.
    const RestoreResult result = RestoreArchiveFile(mbxPath, target, abort);
    data->iCount = result.count;
    data->iRead = result.count - result.unread;
    if (resultOut)
        *resultOut = result;
    if (result.limitReached)
        Services().messageBox(QStringLiteral("Der Ordner \"%1\" hat die Größe von 2 GB erreicht. Es wurden nur "
                                             "%2 Nachrichten wiederhergestellt.")
                                  .arg(caption)
                                  .arg(result.count),
                              MsgKind::Warning, mbOK);
    else if (!result.error.isEmpty())
        Services().messageBox(QStringLiteral("Fehler beim Wiederherstellen von \"%1\": %2").arg(caption, result.error),
                              MsgKind::Error, mbOK);
    // The main window counts the folder once more when it shows it.
    if (data->iCount > 0)
        --data->iCount;
    // The restored folder is shown (tree, list and title), then counted.
    Services().mainCommand(413, qintptr(node), true);
    Services().mainCommand(132, qintptr(node), true);
    return node;
}

} // namespace FolderArchive
