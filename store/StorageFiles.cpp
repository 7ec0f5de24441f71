/*
 * Sets messages of a folder aside in an mbox file and reads them back. WriteStorageFile appends
 * the messages whose ids are not yet known, taking the set LoadStorageIds made from the same file,
 * and returns the positions that may be removed together with the folder's generation. The removal
 * functions use those positions only while that generation still stands, since a rewritten folder
 * may have other messages there. The separator line ties the writing and reading sides together:
 * sender and date, then the id, then the folder name, split by tabs.
 */
#include "store/StorageFiles.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/FolderRewrite.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MboxCodec.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace StorageFiles {

QString DefaultStorageDir()
{
    const QString dir = QDir(GetMailRootFolder()).filePath(QStringLiteral("storage")) + u'/';
    Platform::makePrivateFolder(dir);
    return dir;
}

QString StorageFileOf(const QString &dir, const TOrdnerData *data)
{
    // With sFileName "Inbox", both "/a/storage" and "/a/storage/" give "/a/storage/Inbox.mbx".
    return (dir.endsWith(u'/') ? dir : dir + u'/') + data->sFileName + QStringLiteral(".mbx");
}

QSet<QString> LoadStorageIds(const QString &path)
{
    QSet<QString> ids;
    QFile file(path);
    // A file that is missing or cannot be opened gives an empty set, so a first run treats each
    // message as new.
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    Mbox::Reader reader(file, Mbox::OwnFormat);
    Mbox::Message message;
    while (reader.next(message)) {
        const QList<QByteArray> fields = message.separator.split('\t');
        if (fields.size() > 1 && !fields[1].isEmpty())
            ids.insert(Platform::fromAnsi(fields[1]));
    }
    return ids;
}

// A missing node or data returns an empty result that does not count as failed. On failure
// removable stays empty, so nothing can be deleted on the strength of a write that did not hold.
WriteResult WriteStorageFile(TTreeNode *node, const QList<qint32> &positions, const QString &storageFile,
                             const QSet<QString> &ids, const Progress &progress)
{
    WriteResult result;
    TOrdnerData *data = node ? node->data() : nullptr;
    if (!data)
        return result;
    // Without the password of an encrypted folder its messages would be written as ciphertext.
    bool encrypted = false;
    QString resolved;
    if (!ResolveOrdnerFile(data, encrypted, resolved) || (encrypted && data->FolderPassword.isEmpty())) {
        result.failed = true;
        result.error = QStringLiteral("Der Ordner ist verschlüsselt; ohne sein Passwort werden keine Nachrichten "
                                      "abgelegt.");
        return result;
    }
    Platform::makePrivateFolder(QFileInfo(storageFile).absolutePath());
    QFile out(storageFile);
    // Append keeps what earlier runs stored. Unbuffered leaves nothing waiting in QFile when the
    // file is synced or cut back.
    if (!Platform::openPrivateFile(out, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        result.failed = true;
        result.error = out.errorString();
        return result;
    }
    // Taken before the first write, as the point to return to. If the file had 5000 bytes and the
    // third message fails, it is cut back to 5000: the two messages before it go too, and written
    // returns to 0.
    const qint64 startSize = out.size();
    Mbox::Writer writer(out, Mbox::OwnFormat);
    const QByteArray folderName = Platform::toAnsi(Mbox::separatorField(FolderDisplayName(node)));
    // A copy that grows with the loop, so two messages with the same id in one run are stored
    // once.
    QSet<QString> seen = ids;
    QList<qint32> removable;
    OrdnerLock lock(data);
    // Read under the lock that also covers the reading of the messages, so the number belongs to
    // the folder the positions were read from.
    result.generation = FolderGeneration(data);
    for (int i = 0; i < positions.size(); ++i) {
        if (progress)
            progress(i + 1, int(positions.size()));
        const QByteArray text = ReadMailTextLocked(data, positions[i]);
        if (text.isEmpty())
            continue; // no stored copy: neither written nor offered for removal
        const QString id = Mbox::messageIdOf(text);
        // A known id skips only the writing; the position still becomes removable below. With
        // positions 10, 20 and 30, where 20 repeats the id of 10 and 30 has no text, written is 1
        // and removable is 10 and 20.
        if (!seen.contains(id)) {
            const RawHeaderFields header = ParseRawHeader(text);
            // The order of the tab fields is a file format: LoadStorageIds takes field 1 as the
            // id, ListStorageFiles takes field 2 onwards as the folder name.
            const QByteArray separator =
                "From " + Platform::toAnsi(Mbox::separatorField(Platform::fromAnsi(header.from))) + ' '
                + Mbox::rfc822Date(DaysToDateTime(ParseMailDateDays(header.date))) + '\t'
                + Platform::toAnsi(Mbox::separatorField(id)) + '\t' + folderName;
            if (!writer.write(separator, text)) {
                result.failed = true;
                break;
            }
            seen.insert(id);
            ++result.written;
        }
        removable << positions[i];
    }
    // Synced before any position is handed out, because the caller may delete the folder's copies
    // next. A failed sync is undone like a failed write.
    if (!result.failed && !FolderRewrite::SyncFile(out))
        result.failed = true;
    if (result.failed) {
        // Fetched before the resize, which resets or replaces the file's error.
        result.error = out.errorString();
        out.resize(startSize); // no half message for a later run to take as stored
        result.written = 0;
        return result;
    }
    out.close();
    result.removable = removable;
    return result;
}

bool AskRemoval(TTreeNode *node, const WriteResult &result, const QString &storageFile)
{
    if (result.failed) {
        Services().messageBox(QStringLiteral("Die Nachrichten konnten nicht in die Datei:\n%1 abgelegt werden.\n%2")
                                  .arg(QDir::toNativeSeparators(storageFile), result.error),
                              MsgKind::Error, mbOK);
        return false;
    }
    // Without removable positions no question is asked, and the caller gets the same false as for
    // No.
    if (result.removable.isEmpty() || !node || !node->data())
        return false;
    const int answer = Services().messageBox(
        QStringLiteral("Die Nachrichten wurden erfolgreich in die Datei:\n%1 abgelegt.\nWollen Sie die abgelegten "
                       "Nachrichten aus Tolvar entfernen?")
            .arg(QDir::toNativeSeparators(storageFile)),
        MsgKind::Confirmation, mbYes | mbNo);
    return answer == mrYes;
}

bool StillTheWrittenFolder(TTreeNode *node, const WriteResult &result)
{
    // A node that has lost its data counts as changed. No lock is taken here, so the answer
    // describes the moment of the call.
    if (node && node->data() && FolderGeneration(node->data()) == result.generation)
        return true;
    Services().messageBox(QStringLiteral("Der Ordner wurde inzwischen geändert; die abgelegten Nachrichten "
                                         "wurden nicht entfernt."),
                          MsgKind::Information, mbOK);
    return false;
}

// The question is asked without the lock, as the user may take any time to answer. The folder can
// change meanwhile, so the generation is compared again under the lock that also covers the
// deletions.
int OfferRemoval(TTreeNode *node, const WriteResult &result, const QString &storageFile)
{
    if (!AskRemoval(node, result, storageFile))
        return 0;
    int removed = 0;
    // Lives outside the locked block so that the message below appears after the lock is released.
    bool changed = false;
    {
        // The positions belong to the folder as it was written; a folder rewritten since (compacted,
        // sorted, synchronised) keeps its messages.
        OrdnerLock lock(node->data());
        changed = FolderGeneration(node->data()) != result.generation;
        for (qint32 position : changed ? QList<qint32>() : result.removable) {
            if (DeleteMailItem(node->data(), position, false))
                ++removed;
        }
    }
    if (changed)
        Services().messageBox(QStringLiteral("Der Ordner wurde inzwischen geändert; die abgelegten Nachrichten "
                                             "wurden nicht entfernt."),
                              MsgKind::Information, mbOK);
    if (removed > 0)
        Services().mainCommand(413, qintptr(node), false);
    return removed;
}

QList<StorageEntry> ListStorageFiles(const QString &dir)
{
    QList<StorageEntry> list;
    const QDir folder(dir);
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.mbx")}, QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Mbox::Reader reader(file, Mbox::OwnFormat);
        Mbox::Message message;
        // Passes over leading messages without a separator and stops at the first that has one;
        // only that one names the folder.
        while (reader.next(message) && message.separator.isEmpty()) {
        }
        const QList<QByteArray> fields = message.separator.split('\t');
        if (message.separator.isEmpty() || fields.size() < 3)
            continue;
        // The rest is joined again, so a folder name that holds a tab itself stays whole.
        list.append({Platform::fromAnsi(fields.mid(2).join('\t')), info.fileName()});
    }
    return list;
}

// Messages added before a stop stay in the target, and count tells how many. A file that cannot be
// opened is reported only through error, without a message box.
RestoreResult RestoreStorageFile(const QString &path, TOrdnerData *target)
{
    RestoreResult result;
    if (!target)
        return result;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = in.errorString();
        return result;
    }
    const QString folderFile = GetFolderFilePath(target);
    Mbox::Reader reader(in, Mbox::OwnFormat);
    Mbox::Message message;
    while (reader.next(message)) {
        if (message.text.isEmpty())
            continue;
        // The size is asked anew for each message because every one added makes the file grow.
        // With the folder at 2,147,000,000 bytes, a message of 500,000 would pass 2,147,483,647:
        // it is not added, and later, smaller ones are not tried.
        if (QFileInfo(folderFile).size() + message.text.size() + OrdnerFile::kRecordOverhead
            > std::numeric_limits<qint32>::max()) {
            result.limitReached = true;
            break;
        }
        const int status = MessageHasAttachments(message.text) ? msAttachments : 0;
        if (AddMailToOrdner(target, message.text, GetEnvelopeRecipient(message.text), 0, nullptr, status) < 0) {
            result.error = QStringLiteral("Fehler beim Schreiben in Datei %1").arg(folderFile);
            break;
        }
        ++result.count;
    }
    if (result.limitReached)
        Services().messageBox(QStringLiteral("Der Ordner \"%1\" hat die Größe von 2 GB erreicht. Es wurden nur "
                                             "%2 Nachrichten wiederhergestellt.")
                                  .arg(target->sOrgText)
                                  .arg(result.count),
                              MsgKind::Warning, mbOK);
    else if (!result.error.isEmpty())
        Services().messageBox(result.error, MsgKind::Error, mbOK);
    return result;
}

} // namespace StorageFiles
