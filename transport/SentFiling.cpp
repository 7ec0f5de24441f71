#include "transport/SentFiling.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitStates.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/WindowMessages.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "transport/HRules.h"
#include "transport/SendJournal.h"
#include "transport/rules/RuleFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <exception>

namespace {

// The crash tests end the process at a named step of filing (TOLVAR_KILL_AT).
void sentFilingKillPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

// asBytes: the message is stored as it is, with the status given (a single-byte code page: its size in
// characters is its size in bytes, so the whole text is never converted).
// False when the message could not be written into the folder.
// Only a copy that has reached the disk counts: whoever trusts the answer deletes the draft or the
// outbox copy next.
bool store(TOrdnerData *folder, const QByteArray &message, const QString &accountName, bool asBytes, int status = 0)
{
    if (!folder)
        return false;
    const qint32 position =
        asBytes ? AddMailToOrdnerSized(folder, message, accountName, qint32(message.size()), status)
                : AddReceivedMailToOrdner(folder, Platform::fromAnsi(message), accountName, false);
    if (position >= 0)
        sentFilingKillPoint("sent-appended");
    // One round of barriers: the copy, and the marks the sending library wrote into the send journal
    // without one.
    if (position >= 0 && SyncStoredMessage(folder, message)) {
        ShowFolderFiled(folder);
        return true;
    }
    const QString text = QStringLiteral("Die gesendete Nachricht konnte nicht im Ordner \"%1\" abgelegt werden (%2).")
                             .arg(folder->sOrgText, QDir::toNativeSeparators(FolderFileOf(folder)));
    ShowStatusText(0, text, false);
    WriteLog(LogGeneral, QStringLiteral("ERROR"), text);
    return false;
}

// What the sent-message rule that applies says, copied while the rule engine's lock is held.
struct SentRule
{
    int index = -1;
    QString folderFile;
    int action = -1;
};

SentRule findSentRule(const QByteArray &message)
{
    SentRule out;
    if (!States.Filter || !HRules)
        return out;
    try {
        TIdMessage msg;
        if (!LoadMessageFromStrings(msg, message, 0))
            return out;
        HRules->Locked([&] {
            const int i = HRules->FindSentMessageRule(msg);
            // The junk list rule heads the table when it is there; it does not file sent mail.
            if (i < 0 || (i == 0 && !HRules->Rules.empty() && HRules->Rules[0].RecordNo == 0))
                return;
            const TRules &rule = HRules->Rules[size_t(i)];
            out = {i, rule.FolderFile, rule.Action};
        });
    } catch (const std::exception &) {
    }
    return out;
}

// The folder of the rule, found on the main thread (which owns the tree) and, for a worker, held as that
// worker's folder while this lives, so that it is not deleted while the copy is written.
class RuleFolder
{
public:
    explicit RuleFolder(const SentRule &rule)
    {
        QThread *self = QThread::currentThread();
        m_worker = QCoreApplication::instance() && self != QCoreApplication::instance()->thread() ? self : nullptr;
        for (;;) {
            bool taken = false;
            Platform::callOnMainThread([&]() -> Platform::MessageResult {
                TTreeNode *node = FolderTree ? FindNodeByFileName(FolderTree, rule.folderFile, false) : nullptr;
                TOrdnerData *data = OrdnerDataOf(node);
                if (!data || data->bEnCrypted) {
                    taken = true;
                    return 0;
                }
                if (m_worker && data->Thread)
                    return 0; // another worker's: its turn first
                if (m_worker)
                    data->Thread = m_worker;
                m_folder = data;
                taken = true;
                return 0;
            });
            if (taken || !m_worker)
                break;
            QThread::msleep(10);
        }
    }
    ~RuleFolder()
    {
        if (m_folder && m_worker)
            Platform::callOnMainThread([this]() -> Platform::MessageResult {
                if (m_folder->Thread == m_worker)
                    m_folder->Thread = nullptr;
                return 0;
            });
    }
    RuleFolder(const RuleFolder &) = delete;
    RuleFolder &operator=(const RuleFolder &) = delete;
    TOrdnerData *folder() const { return m_folder; }

private:
    TOrdnerData *m_folder = nullptr;
    QThread *m_worker = nullptr;
};

bool fileSent(const QByteArray &message, const QString &accountName, bool asBytes, int status = 0)
{
    TOrdnerData *sent = OrdnerDataOf(NodeSent);
    if (!States.Filter)
        return store(sent, message, accountName, asBytes, status);
    if (RulesChanged) // never cleared: see StartRun of the receive window
        RulesEngine().LoadRules(false, true);
    const SentRule rule = findSentRule(message);
    if (rule.index < 0)
        return store(sent, message, accountName, asBytes, status);
    const RuleFolder target(rule);
    if (!target.folder()) {
        WriteLog(LogFilter, QStringLiteral("nicht gefiltert. ") + QStringLiteral("Ordner existiert nicht"), QString(), rule.index);
        return store(sent, message, accountName, asBytes, status);
    }
    WriteLog(LogFilter, accountName, QString(), rule.index);
    if (rule.action == 0) {
        const bool filed = store(sent, message, accountName, asBytes, status);
        return store(target.folder(), message, accountName, asBytes, status) && filed;
    }
    return store(rule.action == 1 ? target.folder() : sent, message, accountName, asBytes, status);
}

} // namespace

void ShowFolderFiled(TOrdnerData *folder)
{
    if (!folder || !QCoreApplication::instance())
        return;
    // The folder is looked for on the main thread, which owns the tree: one gone meanwhile is not found.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [folder] {
            for (TTreeNode *node = FolderTree ? FolderTree->getFirstNode() : nullptr; node; node = node->getNext())
                if (node->data() == folder) {
                    Services().mainCommand(712, reinterpret_cast<qintptr>(node), false);
                    return;
                }
        },
        Qt::QueuedConnection);
}

QStringList StoredMessageFiles(TOrdnerData *folder, const QByteArray &message)
{
    // Not the folder's index: the step writes none, and a start adds the records its file lacks.
    return folder ? QStringList{FolderFileOf(folder), SendJournalPath(GetMailRootFolder(), message)} : QStringList();
}

bool SyncStoredMessage(TOrdnerData *folder, const QByteArray &message)
{
    return folder && Platform::syncFilesAndFolders(StoredMessageFiles(folder, message));
}

QStringList DeleteMarkFiles(TOrdnerData *folder)
{
    TMailIndex *index = folder ? MailIndexOf(folder) : nullptr;
    return folder ? QStringList{FolderFileOf(folder), index ? index->indexFilePath() : QString()} : QStringList();
}

void RemoveJournalsAfterMarks(const QStringList &markFiles, const QStringList &journals)
{
    if (journals.isEmpty())
        return;
    sentFilingKillPoint("journal-marks-owed");
    if (!Platform::syncFilesAndFolders(markFiles))
        return;
    sentFilingKillPoint("journal-marks-done");
    for (const QString &journal : journals)
        QFile::remove(journal);
}

bool FileSentMessage(const QByteArray &message, const QString &accountName)
{
    return fileSent(message, accountName, false);
}

bool FileSentMessageBytes(const QByteArray &message, const QString &accountName, int status)
{
    return fileSent(message, accountName, true, status);
}
