#include "transport/SentFiling.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MessageParts.h"
#include "transport/HRules.h"
#include "transport/rules/RuleFiles.h"

#include <QDir>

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
bool store(TTreeNode *node, const QByteArray &message, const QString &accountName, bool asBytes, int status = 0)
{
    if (!node || !node->data())
        return false;
    const qint32 position =
        asBytes ? AddMailToOrdnerSized(node->data(), message, accountName, qint32(message.size()), status)
                : AddReceivedMailToOrdner(node->data(), Platform::fromAnsi(message), accountName, false);
    if (position >= 0)
        sentFilingKillPoint("sent-appended");
    // One barrier for the file system: the copy, and the marks the sending library wrote into the send
    // journal without one.
    if (position >= 0 && Platform::syncFileSystemOf(FolderFileOf(node->data())))
        return true;
    const QString text = QStringLiteral("Die gesendete Nachricht konnte nicht im Ordner \"%1\" abgelegt werden (%2).")
                             .arg(node->data()->sOrgText, QDir::toNativeSeparators(FolderFileOf(node->data())));
    ShowStatusText(0, text, false);
    WriteLog(LogGeneral, QStringLiteral("ERROR"), text);
    return false;
}

bool fileSent(const QByteArray &message, const QString &accountName, bool asBytes, int status = 0)
{
    if (!States.Filter)
        return store(NodeSent, message, accountName, asBytes, status);
    if (RulesChanged) // never cleared: see StartRun of the receive window
        RulesEngine().LoadRules(false, true);
    int action = -1;
    TTreeNode *node = FindSentRuleFolder(message, accountName, action);
    if (!node)
        return store(NodeSent, message, accountName, asBytes, status);
    if (action == 0) {
        const bool sent = store(NodeSent, message, accountName, asBytes, status);
        return store(node, message, accountName, asBytes, status) && sent;
    }
    return store(action == 1 ? node : NodeSent, message, accountName, asBytes, status);
}

} // namespace

TTreeNode *FindSentRuleFolder(const QByteArray &message, const QString &accountName, int &action)
{
    if (!States.Filter || !HRules)
        return nullptr;
    try {
        TIdMessage msg;
        if (!LoadMessageFromStrings(msg, message, 0))
            return nullptr;
        const int i = HRules->FindSentMessageRule(msg);
        // The junk list rule heads the table when it is there; it does not file sent mail.
        if (i < 0 || (i == 0 && !HRules->Rules.empty() && HRules->Rules[0].RecordNo == 0))
            return nullptr;
        const TRules &rule = HRules->Rules[size_t(i)];
        TTreeNode *node = FindNodeByFileName(FolderTree, rule.FolderFile, false);
        if (node && node->data() && !node->data()->bEnCrypted) {
            WriteLog(LogFilter, accountName, QString(), i);
            action = rule.Action;
            return node;
        }
        WriteLog(LogFilter, QStringLiteral("nicht gefiltert. ") + QStringLiteral("Ordner existiert nicht"), QString(), i);
    } catch (const std::exception &) {
    }
    return nullptr;
}

bool FileSentMessage(const QByteArray &message, const QString &accountName)
{
    return fileSent(message, accountName, false);
}

bool FileSentMessageBytes(const QByteArray &message, const QString &accountName, int status)
{
    return fileSent(message, accountName, true, status);
}
