#include "transport/SharpSMTPThread.h"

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
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "transport/SendJournal.h"
#include "transport/SentFiling.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/imap/IMAPSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QDir>

#include <cerrno>
#include <csignal>
#include <exception>
#include <functional>
#include <memory>

std::atomic<int> SharpSMTPThreadRunning{0};

namespace {

// An outbox record handed to the library and not yet answered: the reply marks it only when the folder
// was not rewritten since and the record there is still the same message.
struct PendingSend
{
    quint64 generation = 0;
    QByteArray messageId;
};
QMutex g_pendingLock;
QHash<qint32, PendingSend> g_pending;

void addSmtpTempFile(const QString &path)
{
    if (TempFileList && !path.isEmpty())
        TempFileList->append(path);
}

QByteArray messageIdOf(const QByteArray &text)
{
    return ParseRawHeader(text).msgId.trimmed();
}

// How the person knows a message: its subject, or its recipients when it has none.
QString outboxMessageName(const QByteArray &text)
{
    const RawHeaderFields h = ParseRawHeader(text);
    const QString subject = DecodeHeaderValue(Platform::fromAnsi(h.subject)).simplified();
    if (!subject.isEmpty())
        return QStringLiteral("\"%1\"").arg(subject);
    return QStringLiteral("(ohne Betreff) an %1").arg(DecodeHeaderValue(Platform::fromAnsi(h.to)).simplified());
}

void sayNotSent(const QByteArray &text, const QString &why)
{
    const QString said = QStringLiteral("Die Nachricht %1 wurde nicht gesendet.\n%2\nSie bleibt im Postausgang.")
                             .arg(outboxMessageName(text), why);
    WriteLog(LogGeneral, QStringLiteral("ERROR SEND"), said);
    Services().messageBox(said, MsgKind::Error, mbOK);
}

// The crash tests end the process at a named step of filing (TOLVAR_KILL_AT).
void outboxFilingKillPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

// The Message-ID of an index entry in the journal's form.
QByteArray indexedMessageId(const TMIdx &e)
{
    const QByteArray &id = e.text(TMIdx::MsgId);
    return id.isEmpty() ? QByteArray() : SendJournalMessageId("Message-ID: " + id + "\r\n\r\n");
}

// "gesendete Mails" holds the copy this send filed for all its recipients (one without the line naming
// those who did not get it): a kill after the copy went in and before the stored message went finds it
// there at the next start.
bool filedAsSentToAll(const QByteArray &message)
{
    TOrdnerData *sent = NodeSent ? NodeSent->data() : nullptr;
    TMailIndex *index = sent ? MailIndexOf(sent) : nullptr;
    const QByteArray id = SendJournalMessageId(message);
    if (!index || id.isEmpty())
        return false;
    std::vector<qint32> candidates;
    index->forEachEntry([&](const TMIdx &e) {
        if (!e.Deleted && e.Position >= 0 && indexedMessageId(e) == id)
            candidates.push_back(e.Position);
    });
    for (const qint32 position : candidates) {
        const QByteArray text = ReadMailTextLocked(sent, position);
        qsizetype end = text.indexOf("\r\n\r\n");
        if (end < 0)
            end = text.indexOf("\n\n");
        const QByteArray header = '\n' + (end < 0 ? text : text.left(end)).toLower();
        if (SendJournalMessageId(text) == id && !header.contains("\nx-tolvar-not-delivered-to:"))
            return true;
    }
    return false;
}

// Appends a sent copy to "gesendete Mails"; its round of barriers is owed.
bool appendToSent(const QByteArray &bytes, const QString &account)
{
    // Byte for byte behind the program's received line: a copy made of text lines would write an 8-bit
    // body anew as UTF-8 of its bytes.
    const QByteArray copy = "X-TOLVAR-RECEIVED: " + InternetDateText(QDateTime::currentDateTime()).toLatin1() + "\r\n" + bytes;
    if (!NodeSent || !NodeSent->data() || AddMailToOrdnerSized(NodeSent->data(), copy, account, qint32(copy.size()), 0) < 0)
        return false;
    outboxFilingKillPoint("sent-appended");
    return true;
}

// Files a sent copy into "gesendete Mails" durably: one round of barriers, the copy and the marks the
// library wrote into the send journal without one.
bool fileIntoSent(const QByteArray &bytes, const QString &account)
{
    if (!appendToSent(bytes, account) || !SyncStoredMessage(NodeSent->data(), bytes))
        return false;
    ShowFolderFiled(NodeSent->data());
    return true;
}

// The stored copy a message replaces, deleted once the message (at position in folder) is durable; never
// the message itself, and only the record that still carries the Message-ID the journal names.
void removeReplacedCopy(const TSendJournal::Replaced &replaced, TOrdnerData *folder, qint32 position, const QByteArray &text)
{
    if (!replaced.valid() || !FolderTree)
        return;
    TTreeNode *node = FindNodeByFileName(FolderTree, replaced.folderFile, false);
    TOrdnerData *data = OrdnerDataOf(node);
    TMailIndex *index = data ? MailIndexOf(data) : nullptr;
    if (!index || (data == folder && replaced.position == position))
        return;
    bool found = false;
    index->forEachEntry([&](const TMIdx &e) {
        found = found || (!e.Deleted && e.Position == replaced.position && indexedMessageId(e) == replaced.messageId);
    });
    if (!found || !SyncStoredMessage(folder, text))
        return;
    if (DeleteMailRecord(MakeMailOrigin(data, replaced.position, 0), nullptr, 0))
        Services().mainCommand(712, reinterpret_cast<qintptr>(node), false);
}

// The folder that still holds the stored copy a message was to replace, by its position and Message-ID;
// null when it is gone.
TOrdnerData *replacedCopyFolder(const TSendJournal::Replaced &replaced)
{
    if (!replaced.valid() || !FolderTree)
        return nullptr;
    TOrdnerData *data = OrdnerDataOf(FindNodeByFileName(FolderTree, replaced.folderFile, false));
    TMailIndex *index = data ? MailIndexOf(data) : nullptr;
    bool found = false;
    if (index)
        index->forEachEntry([&](const TMIdx &e) {
            found = found || (!e.Deleted && e.Position == replaced.position && indexedMessageId(e) == replaced.messageId);
        });
    return found ? data : nullptr;
}

std::vector<TUnstoredSend> g_unstoredSends; // main thread

QString sentCopyNotFiledText(const QByteArray &text, bool draft = false)
{
    if (draft)
        return QStringLiteral("Die Nachricht %1 wurde versendet, konnte aber nicht unter \"gesendete Mails\" gespeichert "
                              "werden.\nSie bleibt unter \"Entwurf\" und wird nicht noch einmal gesendet.")
            .arg(outboxMessageName(text));
    return QStringLiteral("Die Nachricht %1 wurde versendet, konnte aber nicht unter \"gesendete Mails\" gespeichert "
                          "werden.\nSie bleibt im Postausgang und wird nicht noch einmal gesendet.")
        .arg(outboxMessageName(text));
}

// An outbox copy filed into "gesendete Mails" whose round of barriers is still owed. The send thread whose
// reply filed it makes it durable once the library has returned, while the next message is being sent,
// and only then lets the outbox record go: nothing counts as sent before its copy and its journal's marks
// are on the disk, and the wait is not in the way of the next send.
struct OwedRound
{
    qint32 position = -1; // the outbox record; -1: none goes (sent in part)
    QStringList files;    // what the round makes durable
    QString journal;
    QString copy;         // the library's temporary copy
    QString notFiled;     // what the person is told when the round fails
};

QMutex g_owedLock;
std::vector<OwedRound> *g_owedRounds = nullptr; // set while an outbox send is inside the library

// On the main thread, after the round: the copy goes, the outbox record with it; a round that failed
// leaves the record (its journal keeps it from going again) and says so. True when the record went: its
// journal is owed nothing once that delete mark is on the disk.
bool finishRound(const OwedRound &round, bool synced)
{
    QFile::remove(round.copy);
    if (!synced) {
        SendJournalBarrier(round.journal);
        WriteLog(LogGeneral, QStringLiteral("ERROR SEND"), QStringLiteral("Can not write file: ")
                     + (NodeSent && NodeSent->data() ? FolderFileOf(NodeSent->data()) : QString()));
        Services().messageBox(round.notFiled, MsgKind::Warning, mbOK);
        return false;
    }
    WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), round.copy);
    ShowFolderFiled(OrdnerDataOf(NodeSent));
    if (round.position != -1) // sent to every reader
        SendSucceededInStatus();
    return round.position != -1 && NodeOutbox && SMIMEMarkOutboxMessage(NodeOutbox->data(), round.position);
}

// The rounds a send's replies left, as one round of barriers on the send thread; the window then shows the
// outbox as it is now, its list and its count in the tree.
void makeDurable(const std::vector<OwedRound> &owed, Platform::WindowHandle window)
{
    outboxFilingKillPoint("sent-round-owed");
    QStringList files;
    for (const OwedRound &round : owed)
        files += round.files;
    files.removeDuplicates();
    const bool synced = Platform::syncFilesAndFolders(files);
    if (synced)
        outboxFilingKillPoint("sent-round-done");
    QStringList marks, journals;
    Platform::callOnMainThread([&]() -> Platform::MessageResult {
        for (const OwedRound &round : owed)
            if (finishRound(round, synced))
                journals << round.journal;
        if (!journals.isEmpty())
            marks = DeleteMarkFiles(NodeOutbox->data());
        if (window && Platform::isWindow(window) && NodeOutbox) {
            Platform::postMessage(window, Platform::WM_MAINCOMMAND, 129, NodeOutbox);
            Platform::postMessage(window, Platform::WM_MAINCOMMAND, 712, NodeOutbox);
        }
        return 0;
    });
    // The journals go once the records' delete marks are durable: one more barrier for the batch, still
    // beside the next send.
    RemoveJournalsAfterMarks(marks, journals);
}

} // namespace

namespace {
std::unique_ptr<StatusProgress> g_sendProblem; // main thread
} // namespace

void ShowSendProblemInStatus(const QString &text)
{
    if (text.isEmpty())
        return;
    auto shown = std::make_unique<StatusProgress>();
    shown->show(QString(text).replace(u'\n', u' '));
    g_sendProblem = std::move(shown); // the one before hands nothing back: this one took the field
}

void SendSucceededInStatus()
{
    g_sendProblem.reset();
}

TSharpSMTPThread::TSharpSMTPThread()
{
    ++SharpSMTPThreadRunning;
    FConnectionFile = NewTempFileName(QStringLiteral("Tlv"));
    FMessageFile = NewTempFileName(QStringLiteral("Tlv"));
    addSmtpTempFile(FConnectionFile);
    addSmtpTempFile(FMessageFile);
}

TSharpSMTPThread::~TSharpSMTPThread()
{
    // The connection file carries the password: it never outlives the thread, also when it never ran.
    if (!FConnectionFile.isEmpty())
        QFile::remove(FConnectionFile);
    --SharpSMTPThreadRunning;
}

void TSharpSMTPThread::execute()
{
    // Sends waiting for their turn or running: the busy marks go off after the last of them, so the
    // status bar does not show a send that has ended.
    static std::atomic<int> sends{0};
    ++sends;
    const bool window = FMainWindow && Platform::isWindow(FMainWindow);
    std::vector<OwedRound> owed;
    {
        static QMutex sendLock; // one library call at a time
        QMutexLocker lock(&sendLock);
        if (window) {
            Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 133, qintptr(1));
            Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 138, qintptr(1));
        }
        if (FMode == EditorSend) {
            SharpSendMime(FConnectionFile, FMessageFile);
        } else {
            const auto owe = [](std::vector<OwedRound> *to) {
                QMutexLocker owedLock(&g_owedLock);
                g_owedRounds = to;
            };
            owe(&owed);
            SharpSentOutBox(FConnectionFile, FMessageFile);
            owe(nullptr);
        }
        QFile::remove(FConnectionFile);
    }
    // The next send has the library now; the barriers of this one wait beside it.
    if (!owed.empty())
        makeDurable(owed, window ? FMainWindow : 0);
    if (--sends == 0 && window && Platform::isWindow(FMainWindow)) {
        Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 133, qintptr(0));
        Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 138, qintptr(0));
    }
}

namespace {
// Ends the pending mark of a record once its send thread is over (the library answers inside the call).
class OutboxSendThread : public TSharpSMTPThread
{
public:
    qint32 position = -1;
    QString journal;
    QStringList recipients;

protected:
    void execute() override
    {
        // Listed before the wait for the library: a run cut short while an earlier message is being sent
        // names this one at the next start too. The library writes it itself when this fails.
        if (!journal.isEmpty())
            TSendJournal(journal).ensure(recipients, nullptr);
        TSharpSMTPThread::execute();
        QMutexLocker lock(&g_pendingLock);
        g_pending.remove(position);
    }
};
} // namespace

bool OutboxSendPending(qint32 position)
{
    QMutexLocker lock(&g_pendingLock);
    return g_pending.contains(position);
}

bool SMIMESendStoredMessage(Platform::WindowHandle mainWindow, const QString &accountName, const QByteArray &message,
                            qint32 position)
{
    const int index = KontoIndex(accountName);
    if (index < 0) {
        Services().messageBox(QStringLiteral("Kann Konto: %1 nicht finden").arg(accountName), MsgKind::Error, mbOK);
        return false;
    }
    if (OutboxSendPending(position))
        return false;
    // The server took it for every recipient it names before (the answer was never handled): it is not
    // handed over again, only filed.
    const TSendJournal journal(SendJournalPath(GetMailRootFolder(), message));
    if (!journal.problem().isEmpty()) {
        WriteLog(LogGeneral, QStringLiteral("ERROR SEND"), journal.problem());
        Services().messageBox(journal.problem(), MsgKind::Warning, mbOK);
    }
    const QStringList recipients = SendJournalRecipients(message);
    if (!journal.path().isEmpty() && !recipients.isEmpty() && journal.notDelivered(recipients).isEmpty()) {
        if (NodeOutbox)
            SettleSentOutboxRecord(NodeOutbox->data(), position, message, accountName);
        return false;
    }

    // Made new and owner-only in the private temp folder (exclusive create, unpredictable name), like the
    // hand-over files that carry a password.
    const QString copy = Platform::createTempFile(QStringLiteral("out"), QStringLiteral(".eml"));
    if (copy.isEmpty()) {
        sayNotSent(message, QStringLiteral("Im Ordner für temporäre Dateien (%1) kann keine Datei angelegt werden. %2")
                                .arg(QDir::toNativeSeparators(Platform::privateTempFolder()), Platform::writeErrorText(errno)));
        return false;
    }
    addSmtpTempFile(copy);
    {
        QFile f(copy);
        const bool opened = f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        const bool written = opened && f.write(message) == message.size() && f.flush();
        const int error = errno;
        if (!written) {
            const QString reason = opened && f.error() == QFileDevice::ResourceError ? Platform::writeErrorText(ENOSPC)
                                                                                   : Platform::writeErrorText(error);
            f.close();
            QFile::remove(copy);
            sayNotSent(message, QStringLiteral("Die Kopie für den Versand (%1) kann nicht geschrieben werden. %2")
                                    .arg(QDir::toNativeSeparators(copy), reason));
            return false;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!QFileInfo::exists(copy))
        return false;

    auto *thread = new OutboxSendThread;
    thread->FMode = TSharpSMTPThread::OutboxSend;
    thread->FMainWindow = mainWindow;
    thread->position = position;
    thread->journal = journal.path();
    thread->recipients = recipients;
    const TKonto &account = Konten[size_t(index)];
    try {
        if (thread->FConnectionFile.isEmpty() || thread->FMessageFile.isEmpty())
            throw std::runtime_error("no temporary file");
        SharpWriteConnectionXml(thread->FConnectionFile, QStringLiteral("SourceConnect"), account, mainWindow,
                                Platform::windowClassOf(mainWindow), account.HostSMTP, account.HostSMTPPort,
                                kReplyOutbox);
        TSharpStoredMessage stored;
        stored.priority = 1;
        stored.mboxSent = IMAPSentMailboxOfAccount(account.AccountName);
        stored.imapHost = account.HostIMAP;
        stored.imapPort = account.HostIMAPPort;
        stored.messageFile = copy;
        stored.filePos = position;
        SMIMEWriteStoredMessageXml(thread->FMessageFile, stored);
    } catch (const std::exception &e) {
        WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), QString::fromUtf8(e.what()));
        delete thread;
        QFile::remove(copy);
        sayNotSent(message, QStringLiteral("Die Dateien für die Versandbibliothek können nicht geschrieben werden (%1).")
                                .arg(QString::fromUtf8(e.what())));
        return false;
    }
    {
        QMutexLocker lock(&g_pendingLock);
        TOrdnerData *outbox = NodeOutbox ? NodeOutbox->data() : nullptr;
        g_pending.insert(position, {outbox ? FolderGeneration(outbox) : 0, messageIdOf(message)});
    }
    thread->start();
    return true;
}

void SMIMEProcessOutboxReply(const QString &text)
{
    if (text.isEmpty()) {
        Services().messageBox(QStringLiteral("SMIME OUTBOX: Fehler"), MsgKind::Error, mbOK);
        return;
    }
    const qsizetype first = text.indexOf(u'\n');
    const QString path = first < 0 ? text : text.left(first);
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'\n', first + 1);
    const QString user = first < 0 ? QString() : (second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1));
    const QString positionText = second < 0 ? QString() : text.mid(second + 1);
    bool ok = false;
    qint32 position = positionText.trimmed().toInt(&ok);
    if (!ok)
        position = -1;
    const QString account = KontoNameByUser(user);

    // The reply names a file to read and delete: only our own copies in the private temp folder. Whatever
    // is not filed, the marks the library left to the filing's barrier get one of their own.
    QByteArray pendingId;
    {
        QMutexLocker lock(&g_pendingLock);
        pendingId = g_pending.value(position).messageId;
    }
    const QString pendingJournal = SendJournalPathForId(GetMailRootFolder(), pendingId);
    if (!QFileInfo(path).isFile() || !Platform::isInsideFolder(path, Platform::privateTempFolder())) {
        SendJournalBarrier(pendingJournal);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        SendJournalBarrier(pendingJournal);
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    OwedRound round{position, StoredMessageFiles(NodeSent ? NodeSent->data() : nullptr, bytes),
                    SendJournalPath(GetMailRootFolder(), bytes), path, sentCopyNotFiledText(bytes)};
    // Not filed: the outbox record stays, so the only copy of the sent mail is not lost; its journal
    // (every recipient taken) keeps it from being handed over again, and the next send run files it.
    if (!appendToSent(bytes, account)) {
        finishRound(round, false);
        return;
    }
    {
        QMutexLocker lock(&g_owedLock);
        if (g_owedRounds) { // the send thread that waits for this reply owes the round
            g_owedRounds->push_back(std::move(round));
            return;
        }
    }
    if (finishRound(round, Platform::syncFilesAndFolders(round.files)))
        RemoveJournalsAfterMarks(DeleteMarkFiles(NodeOutbox->data()), {round.journal});
}

void SMIMEProcessOutboxError(const QString &text)
{
    WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), text);
    Services().messageBox(text, MsgKind::Error, mbOK);
}

bool SMIMEMarkOutboxMessage(TOrdnerData *outbox, qint32 position)
{
    if (!outbox || position < 0)
        return false;
    PendingSend pending;
    {
        QMutexLocker lock(&g_pendingLock);
        const auto it = g_pending.constFind(position);
        if (it == g_pending.constEnd())
            return false;
        pending = *it;
    }
    if (!QFileInfo::exists(FolderFileOf(outbox)) || pending.generation != FolderGeneration(outbox))
        return false;
    const QByteArray stored = ReadMailTextLocked(outbox, position);
    if (stored.isEmpty() || messageIdOf(stored) != pending.messageId)
        return false;
    TMailOrigin origin = MakeMailOrigin(outbox, position, 0);
    origin.Generation = pending.generation;
    if (!DeleteMailRecord(origin, nullptr, 0))
        return false;
    if (NodeOutbox && NodeOutbox->data() == outbox)
        Services().mainCommand(129, reinterpret_cast<qintptr>(NodeOutbox), false);
    return true;
}

bool SettleSentOutboxRecord(TOrdnerData *folder, qint32 position, const QByteArray &message, const QString &accountName,
                            QStringList *journalsOwed)
{
    if (!folder || position < 0)
        return false;
    if (!filedAsSentToAll(message) && !fileIntoSent(message, accountName)) {
        WriteLog(LogGeneral, QStringLiteral("ERROR SEND"), QStringLiteral("Can not write file: ")
                     + (NodeSent && NodeSent->data() ? FolderFileOf(NodeSent->data()) : QString()));
        Services().messageBox(sentCopyNotFiledText(message, NodeDrafts && NodeDrafts->data() == folder), MsgKind::Warning,
                              mbOK);
        return false;
    }
    if (!DeleteMailRecord(MakeMailOrigin(folder, position, 0), nullptr, 0))
        return false;
    const QString journal = SendJournalPath(GetMailRootFolder(), message);
    if (journalsOwed)
        *journalsOwed << journal;
    else
        RemoveJournalsAfterMarks(DeleteMarkFiles(folder), {journal});
    for (TTreeNode *node : {NodeOutbox, NodeDrafts})
        if (node && node->data() == folder) {
            Services().mainCommand(129, reinterpret_cast<qintptr>(node), false);
            Services().mainCommand(712, reinterpret_cast<qintptr>(node), false);
        }
    return true;
}

QByteArray StoredMessageId(TOrdnerData *folder, qint32 position)
{
    TMailIndex *index = folder ? MailIndexOf(folder) : nullptr;
    QByteArray id;
    if (index)
        index->forEachEntry([&](const TMIdx &e) {
            if (!e.Deleted && e.Position == position)
                id = indexedMessageId(e);
        });
    return id;
}

void SettleSentDraft(const TMailOrigin &draft, const QString &accountName)
{
    // Called on the main thread: the folder cannot go while this runs, only before.
    if (!draft.live() || !draft.Node || draft.Generation != FolderGeneration(draft.Node))
        return;
    const QByteArray text = ReadMailTextLocked(draft.Node, draft.Position);
    const QString path = SendJournalPath(GetMailRootFolder(), text);
    if (text.isEmpty() || path.isEmpty() || StoredMessageId(draft.Node, draft.Position) != SendJournalMessageId(text))
        return;
    const QStringList recipients = SendJournalRecipients(text);
    if (!recipients.isEmpty() && TSendJournal(path).notDelivered(recipients).isEmpty())
        SettleSentOutboxRecord(draft.Node, draft.Position, text, accountName);
}

const std::vector<TUnstoredSend> &SendsCutBeforeStored()
{
    return g_unstoredSends;
}

std::vector<TOwedSend> SettleSendJournals()
{
    std::vector<TOwedSend> owed;
    g_unstoredSends.clear();
    const QString mailFolder = GetMailRootFolder();
    if (mailFolder.isEmpty())
        return owed;
    // A journal being written anew when the program ended: the old one is still there.
    const QDir folder(mailFolder);
    for (const QString &name : folder.entryList({QStringLiteral("sendjournal-*.sdj.*.tmp")}, QDir::AllEntries | QDir::System | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    const QStringList journals = SendJournalFiles(mailFolder);
    if (journals.isEmpty())
        return owed;
    QStringList problems;
    // Each message of "Postausgang" and "Entwurf" that has one of the journals, with it.
    const auto forEachJournalled = [&](const std::function<void(TOrdnerData *, const TMailIndex::LiveRecord &,
                                                                const QByteArray &, const TSendJournal &)> &fn) {
        for (TTreeNode *node : {NodeOutbox, NodeDrafts}) {
            TOrdnerData *folder = node ? node->data() : nullptr;
            TMailIndex *index = folder ? MailIndexOf(folder) : nullptr;
            if (!index)
                continue;
            for (const TMailIndex::LiveRecord &e : index->liveRecords()) {
                const QByteArray text = ReadMailTextLocked(folder, e.position);
                const QString path = SendJournalPath(mailFolder, text);
                if (text.isEmpty() || !journals.contains(path))
                    continue;
                const TSendJournal journal(path);
                if (!journal.problem().isEmpty())
                    problems << journal.problem();
                fn(folder, e, text, journal);
            }
        }
    };
    // A message stored for its send names the copy it replaces: a kill before that copy went leaves both,
    // and the older text must not be sent too.
    forEachJournalled([](TOrdnerData *folder, const TMailIndex::LiveRecord &e, const QByteArray &text, const TSendJournal &journal) {
        removeReplacedCopy(journal.replaced(), folder, e.position, text);
    });
    QSet<QString> owned;
    QStringList settled; // journals of records deleted here: they go after the one barrier for the marks
    forEachJournalled([&](TOrdnerData *folder, const TMailIndex::LiveRecord &e, const QByteArray &text, const TSendJournal &journal) {
        owned.insert(journal.path());
        // Sent to every recipient the message names before the program could file it: filed now, once.
        // Otherwise it stays where it is, and a send reaches only those the server did not take it for.
        const QStringList recipients = SendJournalRecipients(text);
        const QStringList left = journal.notDelivered(recipients);
        if (!recipients.isEmpty() && left.isEmpty()) {
            SettleSentOutboxRecord(folder, e.position, text, e.account, &settled);
            return;
        }
        QStringList reached;
        for (const QString &r : recipients)
            if (!left.contains(r))
                reached << r;
        owed.push_back({folder, e.position, SendJournalMessageId(text), reached, left});
    });
    // A journal lives as long as its message is in a local folder: a draft moved elsewhere and brought
    // back is not sent again to those it reached. The filed copy in "gesendete Mails" is no longer owed.
    QSet<QString> unowned;
    for (const QString &path : journals)
        if (!owned.contains(path))
            unowned.insert(path);
    for (TTreeNode *node = FolderTree && !unowned.isEmpty() ? FolderTree->getFirstNode() : nullptr; node && !unowned.isEmpty();
         node = node->getNext()) {
        TOrdnerData *folder = node->data();
        if (!folder || folder->NotSaved || node == NodeSent || node == NodeOutbox || node == NodeDrafts)
            continue;
        if (TMailIndex *index = MailIndexOf(folder))
            index->forEachEntry([&](const TMIdx &e) {
                if (!e.Deleted)
                    unowned.remove(SendJournalPathForId(mailFolder, indexedMessageId(e)));
            });
    }
    // A "Senden" killed after its journal and before its message was stored: nothing went out, and the
    // person is told, with what of the message is left.
    for (const QString &path : std::as_const(unowned)) {
        const TSendJournal journal(path);
        if (!journal.unstored() || !journal.delivered().isEmpty() || !journal.handedOver().isEmpty() || journal.listed().isEmpty())
            continue;
        TOrdnerData *earlier = replacedCopyFolder(journal.replaced());
        g_unstoredSends.push_back({journal.listed(), earlier ? earlier->sOrgText : QString()});
    }
    // The marks of a record deleted by the run before may not be on the disk yet either.
    RemoveJournalsAfterMarks(DeleteMarkFiles(OrdnerDataOf(NodeOutbox)) + DeleteMarkFiles(OrdnerDataOf(NodeDrafts)),
                             settled + QStringList(unowned.cbegin(), unowned.cend()));
    problems.removeDuplicates();
    if (!problems.isEmpty()) {
        const QString text = problems.join(u'\n');
        WriteLog(LogGeneral, QStringLiteral("ERROR SEND"), text);
        Services().messageBox(text, MsgKind::Warning, mbOK);
    }
    return owed;
}
