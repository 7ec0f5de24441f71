// The import spool: "Import*.txt" files of the private temp folder, filed in the main thread.
#include "store/SpoolStore.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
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
#include <functional>

using MailImport::ImportSpoolHead;
using MailImport::ParseImportSpoolHead;

namespace {

// The folders an import files into, found by name without a walk of the tree per message (with many
// folders that made filing grow with their square): the tree's folders are listed once, and again
// after the tree lost a node or got one from elsewhere; the import's own new folders are added as
// they are made.
class ImportFolders
{
public:
    explicit ImportFolders(TFolderTree *tree) : m_tree(tree)
    {
        if (!tree)
            return;
        m_watch << QObject::connect(tree, &TFolderTree::nodeAboutToBeRemoved, [this] { m_stale = true; });
        m_watch << QObject::connect(tree, &TFolderTree::aboutToBeCleared, [this] { m_stale = true; });
        m_watch << QObject::connect(tree, &TFolderTree::nodeInserted, [this] { m_stale = m_stale || !m_making; });
    }
    ~ImportFolders()
    {
        for (const QMetaObject::Connection &c : std::as_const(m_watch))
            QObject::disconnect(c);
    }
    ImportFolders(const ImportFolders &) = delete;
    ImportFolders &operator=(const ImportFolders &) = delete;

    // The first folder of that name in tree order, as FindNodeByFolderName finds it; null when none.
    TTreeNode *find(const QString &name)
    {
        list();
        TTreeNode *node = m_byName.value(name);
        if (node && OrdnerDataOf(node)->sOrgText != name) { // renamed meanwhile
            m_stale = true;
            list();
            node = m_byName.value(name);
        }
        return node;
    }

    // A new folder below "Ablage" with an empty folder file, as CreateFolderNode makes it (without
    // changing the selection): null when there is no "Ablage" or a folder beside or below it has that
    // caption (said once per name).
    TTreeNode *make(const QString &name)
    {
        list();
        if (!NodeAblage || NodeAblage->tree() != m_tree || m_refused.contains(name))
            return nullptr;
        if (m_ablageCaptions.contains(name.toCaseFolded())) {
            m_refused.insert(name);
            Services().messageBox(ResText(Translated("Ein Ordner mit diesem Namen existiert schon.")), MsgDlgType::Warning, mbOK);
            return nullptr;
        }
        const QString base = NewStoreFileBase(name, [this](const QString &b) { return m_bases.contains(b); });
        m_making = true;
        TTreeNode *node = AddUserFolderNodeFirst(NodeAblage, name, base);
        m_making = false;
        if (!node)
            return nullptr;
        const QString path = GetFolderFilePath(node);
        CreateEmptyFolderFile(path);
        // Its index, empty as the file: no rebuild with its own write to the disk at the first message.
        if (path.endsWith(QLatin1String(".ms1")))
            CreateEmptyFolderFile(path.chopped(4) + QStringLiteral(".idx"));
        m_byName.insert(name, node);
        m_bases.insert(base);
        m_ablageCaptions.insert(node->text().toCaseFolded());
        return node;
    }

    // The folders of the tree, about.
    qsizetype size() const { return m_bases.size(); }

private:
    void list()
    {
        if (!m_stale || !m_tree)
            return;
        m_stale = false;
        m_byName.clear();
        m_bases.clear();
        m_ablageCaptions.clear();
        // By the child lists: a walk by getNext looks for each node among its siblings.
        const std::function<void(TTreeNode *)> add = [&](TTreeNode *node) {
            if (const TOrdnerData *data = OrdnerDataOf(node)) {
                if (!m_byName.contains(data->sOrgText))
                    m_byName.insert(data->sOrgText, node);
                m_bases.insert(data->sFileName);
            }
            for (int i = 0; i < node->count(); ++i)
                add(node->item(i));
        };
        for (int i = 0; i < m_tree->topCount(); ++i)
            add(m_tree->topItem(i));
        // The captions AddFolderNode refuses for a new folder of "Ablage": its own, its siblings', its children's.
        if (NodeAblage && NodeAblage->tree() == m_tree) {
            TTreeNode *parent = NodeAblage->parent();
            const int siblings = parent ? parent->count() : m_tree->topCount();
            for (int i = 0; i < siblings; ++i)
                m_ablageCaptions.insert((parent ? parent->item(i) : m_tree->topItem(i))->text().toCaseFolded());
            for (int i = 0; i < NodeAblage->count(); ++i)
                m_ablageCaptions.insert(NodeAblage->item(i)->text().toCaseFolded());
        }
    }

    TFolderTree *m_tree;
    bool m_stale = true;
    bool m_making = false;
    QHash<QString, TTreeNode *> m_byName;
    QSet<QString> m_bases;
    QSet<QString> m_ablageCaptions;
    QSet<QString> m_refused;
    QList<QMetaObject::Connection> m_watch;
};

// Line 1 (the folder's name) and line 2 of a spool file's lines; where the message starts, or -1.
ImportSpoolHead spoolHead(const QByteArray &lines, qsizetype *messageStart = nullptr)
{
    const qsizetype end1 = lines.indexOf("\r\n");
    const qsizetype end2 = end1 < 0 ? -1 : lines.indexOf("\r\n", end1 + 2);
    if (messageStart)
        *messageStart = end2 < 0 ? -1 : end2 + 2;
    return ParseImportSpoolHead(lines.left(qMax<qsizetype>(end1, 0)),
                                end2 < 0 ? QByteArray() : lines.mid(end1 + 2, end2 - end1 - 2));
}

// The folder name a spool file names, read from its first lines only.
QString spoolFolderName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return MakeValidFileName(spoolHead(SpoolTextToLines(file.read(64 * 1024))).folderName);
}

} // namespace

bool ImportFilesLeft()
{
    const QString folder = GetTempDir();
    return !folder.isEmpty() && !QDir(folder).entryList({QStringLiteral("Import*.txt")}, QDir::Files).isEmpty();
}

bool StoreImportFiles(TFolderTree *tree, const QSet<QString> &readFiles, const ImportFilingProgress &progress,
                      ImportFilingSummary *summary)
{
    const QString folder = GetTempDir(); // the private temp folder: nobody else can plant a file there
    if (folder.isEmpty())
        return true;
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
        if (touched.size() > 1) {
            // One barrier for the batch, however many folders it filed into.
            if (!Platform::syncFileSystemOf(GetMailRootFolder())) {
                durable = false;
                WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not flush the mail folder: ") + GetMailRootFolder());
            }
        } else {
            for (TOrdnerData *data : std::as_const(touched)) {
                if (!Platform::syncFilePath(FolderFileOf(data))) {
                    durable = false;
                    WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not flush file: ") + FolderFileOf(data));
                }
            }
        }
        if (durable) // otherwise kept for the next import, not lost
            for (const QString &path : std::as_const(filed))
                QFile::remove(path);
        filed.clear();
        touched.clear();
    };
    ImportFolders folders(tree);
    int count = 0;
    StatusProgress status;
    struct FolderKeys
    {
        QSet<QByteArray> before;             // message keys the folder held before this filing
        QHash<QByteArray, QByteArray> filedBy; // keys filed now -> the import that wrote them
    };
    QHash<TOrdnerData *, FolderKeys> held;
    bool treeUnsaved = false;
    QList<TTreeNode *> filedInto; // in the order first filed into
    QSet<TTreeNode *> filedIntoSet;
    const int total = int(entries.size());
    bool stopped = progress && !progress(0, total);
    for (qsizetype at = 0; at < entries.size() && !stopped;) {
        // A batch grows with the tree: each write of the tree file then costs about what the batch
        // files, and all the writes together a few times the last one.
        const QStringList batch = entries.mid(at, qMax<qsizetype>(kBatch, folders.size() / 2));
        at += batch.size();
        // The batch's new folders first, then one write of the tree file: no message is filed into a folder
        // that the tree file does not name yet, and the tree is not written once per folder.
        bool made = false;
        for (const QString &entry : batch) {
            const QString name = spoolFolderName(dir.filePath(entry));
            if (!name.isEmpty() && !folders.find(name) && folders.make(name))
                made = true;
        }
        if (made && !SaveTreeToXml(tree)) {
            treeUnsaved = true; // tried again at the end
            WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not write the folder tree"));
        }
        for (const QString &entry : batch) {
            if (stopped)
                break;
            ++count;
            const QString path = dir.filePath(entry);
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray lines = SpoolTextToLines(file.readAll());
                file.close();
                // Line 1 the folder's name, line 2 the placeholder and what the writer knew of the message,
                // then the message.
                qsizetype start = -1;
                const ImportSpoolHead head = spoolHead(lines, &start);
                const QString name = MakeValidFileName(head.folderName);
                const QByteArray message = start < 0 ? QByteArray() : lines.mid(start);
                TTreeNode *node = name.isEmpty() ? nullptr : folders.find(name);
                if (!node && !name.isEmpty()) {
                    node = folders.make(name);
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
                    if (it == held.end())
                        it = held.insert(data, {LiveMessageKeys(data), {}});
                    keys = &*it;
                    const auto now = keys->filedBy.constFind(key);
                    known = keys->before.contains(key) || (now != keys->filedBy.cend() && *now != head.run);
                }
                const int status = (MessageHasAttachments(message) ? msAttachments : 0)
                                 | (head.read || readFiles.contains(entry) ? msRead : 0);
                const qint32 position = !data ? -1
                                      : known ? 0
                                              : AddMailToOrdnerSized(data, message, GetEnvelopeRecipient(message), -1, status);
                if (position >= 0 && summary) {
                    if (known) {
                        ++summary->known;
                    } else {
                        const QString shown = data->sOrgText.isEmpty() ? name : data->sOrgText;
                        auto it = std::find_if(summary->filed.begin(), summary->filed.end(),
                                               [&](const QPair<QString, int> &f) { return f.first == shown; });
                        if (it == summary->filed.end())
                            summary->filed.append({shown, 1});
                        else
                            ++it->second;
                    }
                }
                if (position >= 0) {
                    if (keys && !known && !keys->filedBy.contains(key))
                        keys->filedBy.insert(key, head.run);
                    filed.append(path);
                    touched.insert(data);
                    if (!filedIntoSet.contains(node)) {
                        filedIntoSet.insert(node);
                        filedInto.append(node);
                    }
                } else { // kept for the next import, not lost
                    WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Can not write file: ") + path);
                }
                QCoreApplication::processEvents();
            }
            if (count % 50 == 0) {
                status.show(QStringLiteral("Bitte warten.... schreibe Mail %1").arg(count));
                QCoreApplication::processEvents();
            }
            stopped = progress && !progress(count, total);
        }
        commit();
    }
    if (treeUnsaved)
        SaveTreeToXml(tree);
    // Their counts in the tree follow what they hold now.
    for (TTreeNode *node : std::as_const(filedInto))
        Services().mainCommand(712, reinterpret_cast<qintptr>(node), false);
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    return !stopped || count >= total;
}

QString ImportSummaryText(const ImportFilingSummary &summary)
{
    int total = 0;
    for (const auto &f : summary.filed)
        total += f.second;
    const auto messages = [](int n) {
        return n == 1 ? QStringLiteral("1 Nachricht") : QStringLiteral("%1 Nachrichten").arg(n);
    };
    QString text;
    if (total == 0 && summary.known > 0) {
        return summary.known == 1
                   ? QStringLiteral("Keine neue Nachricht: 1 Nachricht lag schon im Zielordner und wurde nicht noch einmal abgelegt.")
                   : QStringLiteral("Keine neue Nachricht: %1 Nachrichten lagen schon im Zielordner und wurden nicht noch einmal abgelegt.")
                         .arg(summary.known);
    } else if (total == 0) {
        text = QStringLiteral("Es wurde keine Nachricht importiert.");
    } else if (summary.filed.size() == 1) {
        text = QStringLiteral("%1 in den Ordner \"%2\" importiert.").arg(messages(total), summary.filed.first().first);
    } else {
        QStringList parts;
        for (const auto &f : summary.filed)
            parts << QStringLiteral("\"%1\" %2").arg(f.first).arg(f.second);
        text = QStringLiteral("%1 in %2 Ordner importiert: %3.").arg(messages(total)).arg(summary.filed.size()).arg(parts.join(QStringLiteral(", ")));
    }
    if (summary.known > 0)
        text += summary.known == 1 ? QStringLiteral(" 1 Nachricht lag schon im Zielordner und wurde nicht noch einmal abgelegt.")
                                   : QStringLiteral(" %1 Nachrichten lagen schon im Zielordner und wurden nicht noch einmal abgelegt.").arg(summary.known);
    return text;
}
