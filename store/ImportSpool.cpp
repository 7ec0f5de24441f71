// The import spool: "Import*.txt" files of the private temp folder, filed in the main thread.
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
#include "platform/Durability.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailImport.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

using MailImport::ImportSpoolHead;
using MailImport::ParseImportSpoolHead;

bool ImportFilesLeft()
{
    const QString folder = GetTempDir();
    return !folder.isEmpty() && !QDir(folder).entryList({QStringLiteral("Import*.txt")}, QDir::Files).isEmpty();
}

void StoreImportFiles(TFolderTree *tree, const QSet<QString> &readFiles)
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
    StatusProgress progress;
    struct FolderKeys
    {
        QSet<QByteArray> before;             // message keys the folder held before this filing
        QHash<QByteArray, QByteArray> filedBy; // keys filed now -> the import that wrote them
    };
    QHash<TOrdnerData *, FolderKeys> held;
    bool treeUnsaved = false;
    QList<TTreeNode *> filedInto; // in the order first filed into
    for (const QString &entry : std::as_const(entries)) {
        ++count;
        const QString path = dir.filePath(entry);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray lines = SpoolTextToLines(file.readAll());
            file.close();
            // Line 1 the folder's name, line 2 the placeholder and what the writer knew of the message,
            // then the message.
            const qsizetype end1 = lines.indexOf("\r\n");
            const qsizetype end2 = end1 < 0 ? -1 : lines.indexOf("\r\n", end1 + 2);
            const ImportSpoolHead head = ParseImportSpoolHead(lines.left(qMax<qsizetype>(end1, 0)),
                                                              end2 < 0 ? QByteArray() : lines.mid(end1 + 2, end2 - end1 - 2));
            const QString name = MakeValidFileName(head.folderName);
            const QByteArray message = end2 < 0 ? QByteArray() : lines.mid(end2 + 2);
            TTreeNode *node = FindNodeByFolderName(tree, name);
            if (!node && !name.isEmpty()) {
                node = CreateFolderNode(tree, name, false);
                // In the tree file before its first message is filed: a kill in between leaves no filed
                // message in a folder that no folder shows.
                if (node && !SaveTreeToXml(tree)) {
                    treeUnsaved = true; // tried again at the end
                    WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not write the folder tree: ") + name);
                }
            }
            if (!node)
                node = NodeInbox;
            TOrdnerData *data = OrdnerDataOf(node);
            // What the folder held before, or got from another import here, is not filed again: the
            // copies of an import that a kill ended, and a second import of the same source. Copies
            // within one import all count (a source may hold one message twice).
            bool known = false;
            const QByteArray key = MessageMarkKey(message);
            FolderKeys *keys = nullptr;
            if (data) {
                auto it = held.find(data);
                if (it == held.end()) {
                    it = held.insert(data, {});
                    if (TMailIndex *index = MailIndexOf(data))
                        index->forEachEntry([&](const TMIdx &e) {
                            if (!e.Deleted && !e.markKey().isEmpty())
                                it->before.insert(e.markKey());
                        });
                }
                keys = &*it;
                const auto now = keys->filedBy.constFind(key);
                known = keys->before.contains(key) || (now != keys->filedBy.cend() && *now != head.run);
            }
            const int status = (MessageHasAttachments(message) ? msAttachments : 0)
                             | (head.read || readFiles.contains(entry) ? msRead : 0);
            const qint32 position = !data ? -1
                                  : known ? 0
                                          : AddMailToOrdnerSized(data, message, GetEnvelopeRecipient(message), -1, status);
            if (position >= 0) {
                if (keys && !known && !keys->filedBy.contains(key))
                    keys->filedBy.insert(key, head.run);
                filed.append(path);
                touched.insert(data);
                if (!filedInto.contains(node))
                    filedInto.append(node);
            } else { // kept for the next import, not lost
                WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not write file: ") + path);
            }
            QCoreApplication::processEvents();
        }
        if (filed.size() >= kBatch)
            commit();
        if (count % 50 == 0) {
            progress.show(QStringLiteral("Bitte warten.... schreibe Mail %1").arg(count));
            QCoreApplication::processEvents();
        }
    }
    commit();
    if (treeUnsaved)
        SaveTreeToXml(tree);
    // Their counts in the tree follow what they hold now.
    for (TTreeNode *node : std::as_const(filedInto))
        Services().mainCommand(712, reinterpret_cast<qintptr>(node), false);
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
}
