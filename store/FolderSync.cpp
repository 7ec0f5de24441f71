/*
 * Copies messages from plain folder files into the like-named files of a destination folder,
 * leaving out those already there. For each source file Run has ReadSyncKeys reduce the live
 * records of both sides to keys, DropKnownRecords strike the source keys the destination has, and
 * CopyMissingRecords fetch the remaining records by position and append them. The source is only
 * read. The Cancel flag is shared by these loops and stops the work between records, keeping what
 * was copied so far.
 */
#include "store/FolderSync.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/MsgDlgTypes.h"
#include "core/Protocol.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

constexpr int kTextOffset = 45; // deleted byte, length, start marker, account name, status byte
const QString kSyncTag = QStringLiteral("Sync");

// A record is identified by msgId, or by hash, which is computed only when the Message-ID is
// empty.
struct ParsedKey
{
    bool ok = false;
    QString msgId;
    QString hash;
    QString from;
};

ParsedKey parseRecord(const QByteArray &text)
{
    ParsedKey key;
    QByteArray lines = text;
    // Of the 5 bytes matched only the last 3 go, the dot and its line end, so "Hi\r\n.\r\n"
    // becomes "Hi\r\n" and the last text line stays terminated.
    if (lines.endsWith("\r\n.\r\n"))
        lines.chop(3);
    TIdMessage msg;
    if (lines.isEmpty() || !LoadMessageFromStrings(msg, lines, 0))
        return key;
    key.ok = true;
    const RawHeaderFields f = ParseRawHeader(lines);
    key.msgId = Platform::fromAnsi(f.msgId).trimmed();
    if (key.msgId.isEmpty())
        key.hash = GetHashId(Platform::fromAnsi(lines.left(f.headerEnd)));
    key.from = HeaderBytesToText(f.from);
    return key;
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TSyncList ReadSyncKeys(const QString &folderFile, const std::atomic<bool> *cancel,
                       const std::function<void()> &processEvents)
{
    TSyncList keys;
    QFile file(folderFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return keys;
    const qint64 size = file.size();
    if (size <= 0)
        return keys;
    const uchar *data = file.map(0, size);
    if (!data)
        return keys;
    FolderRecordScanner scanner(data, size, 0);
    qint64 position = 0;
    qint32 length = 0;
    while ((!cancel || !*cancel) && scanner.next(position, length)) {
        // Deleted records give no key. In the destination they therefore do not count as present,
        // and a live source copy of the same message is appended again.
        if (data[position] == 0) {
            const QByteArray text(reinterpret_cast<const char *>(data + position + kTextOffset), length);
            const ParsedKey parsed = parseRecord(text);
            if (parsed.ok)
                keys.push_back({parsed.hash, parsed.msgId, qint32(position)});
        }
        if (processEvents)
            processEvents();
    }
    return keys;
}

void DropKnownRecords(TSyncList &source, const TSyncList &destination)
{
    // The destination record decides what is compared: its Message-ID if it has one, otherwise the
    // hash, so "<a@b>" there strikes "<A@B>" here. Duplicates within the source are not compared
    // with each other.
    std::erase_if(source, [&](const TSync &s) {
        for (const TSync &d : destination) {
            if (!d.MsgId.isEmpty() ? sameText(s.MsgId, d.MsgId) : sameText(s.HashId, d.HashId))
                return true;
        }
        return false;
    });
}

bool TFolderSync::liveDestination() const
{
    const QString root = GetMailRootFolder();
    // Canonical paths see through links and the slash Run appends. Without the test for an empty
    // root, an unset root and a missing destination would both give an empty path and count as
    // equal.
    return !root.isEmpty() && QFileInfo(DestFolder).canonicalFilePath() == QFileInfo(root).canonicalFilePath();
}

int TFolderSync::CopyMissingRecords(const QString &sourceFile, const TSyncList &keys, const QString &destFile,
                                    QString *error)
{
    if (keys.empty())
        return 0;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return -1;
    };
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(sourceFile));

    // In the live mail folder a folder of the tree is written through the store.
    TOrdnerData *node = nullptr;
    if (liveDestination() && FolderTree)
        node = OrdnerDataOf(FindNodeByFileName(FolderTree, QFileInfo(destFile).completeBaseName(), false));
    std::unique_ptr<OrdnerLock> lock;
    TMailIndex *index = nullptr;
    if (node) {
        // Taken before the destination is opened and held until the function returns, so that the
        // positions noted below still fit when the index entries are made.
        lock = std::make_unique<OrdnerLock>(node);
        index = MailIndexOf(node);
    }
    auto dest = OpenOrdnerFileForAppend(destFile);
    if (!dest)
        return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(destFile));

    int copied = 0;
    bool writeFailed = false;
    for (const TSync &key : keys) {
        if (Cancel)
            break;
        // The file may have changed since its keys were read, so the record is read and its
        // deleted state checked again.
        const auto record = ReadMailRecordAt(source, key.Position);
        if (!record || record->deleted || record->text.isEmpty())
            continue;
        const ParsedKey parsed = parseRecord(record->text);
        if (!parsed.ok)
            continue;
        QString account = parsed.from.isEmpty() ? QString() : KontoByRecipient(parsed.from);
        if (account.isEmpty())
            account = kSyncTag;
        // The size before the write is both the new record's position for the index and the length
        // to cut back to: if a write fails after adding 300 bytes to a file of 1000, it shrinks to
        // 1000 again.
        const qint64 position = dest->size();
        // A full disk, or a file that would pass the largest position: the run ends with the reason,
        // never as done; what was written so far keeps its barrier and its index entries.
        if (!WriteMailRecordWith(*dest, record->text, 0, account, false, QString())) {
            writeFailed = true;
            dest->resize(position); // no half record stays behind
            break;
        }
        ++copied;
        if (index)
            index->UpdateMessage(qint32(position), false, -1, nullptr, record->text,
                                 qint32(Platform::fromAnsi(record->text).size()), 0, account);
    }
    // One barrier for the whole folder.
    const bool durable = dest->flush() && Platform::syncDescriptor(dest->handle());
    // A cancel or a failed write gets here too, so the sync is attempted for records already
    // appended before the index is flushed.
    dest.reset();
    // Without an index object an existing ".idx" would lack the new records, so it is removed:
    // "Inbox.idx" for "Inbox.ms1".
    if (index)
        index->Flush();
    else if (copied > 0)
        QFile::remove(QFileInfo(destFile).path() + QLatin1Char('/') + QFileInfo(destFile).completeBaseName()
                      + QStringLiteral(".idx"));
    if (!durable || writeFailed)
        return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(destFile));
    return copied;
}

bool TFolderSync::Run(QString *error)
{
    DestFolder = withSlash(DestFolder);
    // A cancel left over from an earlier run must not stop this one; a cancel set before the call
    // is lost as well.
    Cancel = false;
    const QStringList destNames = QDir(DestFolder).entryList({QStringLiteral("*.ms1")}, QDir::Files);
    WriteLog(LogGeneral, kSyncTag, QStringLiteral("Start ") + QString(35, QLatin1Char('-')));
    bool ok = true;
    for (const QString &sourceFile : SourceFiles) {
        if (Cancel)
            break;
        const TSyncList sourceAll = ReadSyncKeys(sourceFile, &Cancel, ProcessEvents);
        if (sourceAll.empty())
            continue;
        const QString name = QFileInfo(sourceFile).fileName();
        // Matched without regard to case, and then written under the name the destination has.
        QString destName;
        for (const QString &candidate : destNames)
            if (sameText(candidate, name))
                destName = candidate;
        if (destName.isEmpty()) {
            // Without a callback, missing folder files are created. A cancel answer sets the flag
            // and the loop ends at its next check, while a no skips just this file.
            const int answer = AskCreate ? AskCreate(name) : int(mrYes);
            if (answer == mrCancel) {
                Cancel = true;
                continue;
            }
            if (answer != mrYes)
                continue;
            destName = name;
        }
        const QString destFile = DestFolder + destName;
        TSyncList keys = sourceAll;
        // If a cancel cuts the destination's keys short, too many source keys remain; none of them
        // is copied, because CopyMissingRecords tests the same flag before its first record.
        DropKnownRecords(keys, ReadSyncKeys(destFile, &Cancel, ProcessEvents));
        QString reason;
        const int copied = CopyMissingRecords(sourceFile, keys, destFile, &reason);
        if (copied < 0) {
            WriteLog(LogGeneral, QStringLiteral("ERROR"), reason);
            if (error)
                *error = reason;
            ok = false;
            break;
        }
        const QString line = QStringLiteral("%1 Nachrichten von Ordner %2 synchronisiert").arg(copied, 4).arg(name);
        if (Report)
            Report(line);
        WriteLog(LogGeneral, kSyncTag, line);
        if (ProcessEvents)
            ProcessEvents();
    }
    WriteLog(LogGeneral, kSyncTag, QStringLiteral("End   ") + QString(35, QLatin1Char('-')));
    return ok;
}
