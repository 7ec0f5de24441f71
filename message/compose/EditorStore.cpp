#include "message/compose/EditorStore.h"

#include "core/AccountTable.h"
#include "core/DraftsFolder.h"
#include "core/FileTools.h"
#include "core/FolderLife.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "store/OrdnerFile.h"
#include "transport/SendJournal.h"
#include "transport/SentFiling.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/SharpSMTPThread.h"
#include "transport/imap/IMAPSettings.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTimer>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <exception>

struct TEditorStore::Watch
{
    Platform::WorkerWatch thread;
    QTimer timer;
};

// What the send thread leaves for the main thread.
struct TSendShared
{
    QMutex lock;
    QString error;
    QStringList tempFiles;
    // The draft stored before the send: its record, once it is on the disk.
    bool draftStored = false;
    TMailOrigin draft;
    // Main thread only: the store that waits for the draft (null once it is gone), and whether the
    // library's reply reached it.
    TEditorStore *owner = nullptr;
    bool replied = false;
};

namespace {

// The crash tests end the process at a named step of the draft's store (TOLVAR_KILL_AT).
void draftKillPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

// A copy that did not reach the folder (a full disk): the person keeps the text in the editor.
QString notStoredText(const TOrdnerData *data, bool previousKept)
{
    return QStringLiteral("Die Nachricht konnte nicht im Ordner \"%1\" gespeichert werden (%2); ist die "
                          "Festplatte voll? Die Nachricht bleibt im Editor%3.")
        .arg(data->sOrgText, QDir::toNativeSeparators(FolderFileOf(data)),
             previousKept ? QStringLiteral(", die zuletzt gespeicherte Fassung bleibt erhalten") : QString());
}

// A message that reached every recipient while its copy could not be filed; folder: where it stays.
QString SentButNotFiledText(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("Die Nachricht wurde an alle Empfänger gesendet, konnte aber nicht unter \"gesendete Mails\" "
                              "gespeichert werden.");
    return QStringLiteral("Die Nachricht wurde an alle Empfänger gesendet, konnte aber nicht unter \"gesendete Mails\" "
                          "gespeichert werden.\nSie bleibt unter \"%1\" und wird nicht noch einmal gesendet.")
        .arg(folder);
}

// Stores the draft, builds the message and hands it over, all in the worker: a large attachment does
// not stall the window. Nothing goes to a server before the draft is on the disk.
class EditorSendThread : public TSharpSMTPThread
{
public:
    TMailDocument document;
    QString messageFile;
    std::shared_ptr<TSendShared> shared;
    // The draft: its folder, the record's account, and the editor's previous copy, which goes once the
    // new one is durable.
    TOrdnerData *drafts = nullptr;
    QString draftAccount;
    TMailOrigin previous;

protected:
    QString journalPath;
    bool journalNew = false; // written by this send, not there before

    bool writeJournal(const QByteArray &draft)
    {
        TReplacedCopy replaced;
        {
            const auto life = LockFolderDataLife();
            if (previous.live() && previous.Node && !previous.Node->KeptOut)
                replaced = {previous.Node->sFileName, previous.Position, StoredMessageId(previous.Node, previous.Position)};
        }
        TSendJournal journal(SendJournalPath(GetMailRootFolder(), draft));
        journalPath = journal.path();
        journalNew = !journal.path().isEmpty() && journal.listed().isEmpty() && !QFileInfo::exists(journal.path());
        QString error;
        // Says "not stored yet" until the draft is on the disk: a kill before then leaves a journal of no
        // message, which the next start names.
        if (journal.path().isEmpty() || journal.ensure(SendJournalRecipients(draft), &error, replaced, true)) {
            draftKillPoint("journal-written");
            return true;
        }
        const QString text = QStringLiteral("Die Nachricht wurde nicht gesendet: Das Versandjournal %1 kann nicht geschrieben "
                                            "werden. %2")
                                 .arg(QDir::toNativeSeparators(journal.path()), error);
        WriteLog(LogGeneral, QStringLiteral("ERROR"), text);
        QMutexLocker lock(&shared->lock);
        shared->error = text;
        return false;
    }

    bool storeDraft()
    {
        // The status bar shows the send from the click on, not only once the library has it.
        if (FMainWindow && Platform::isWindow(FMainWindow)) {
            Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 133, qintptr(1));
            Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 138, qintptr(1));
        }
        // Built into the send's own file first (streamed from the attachments' files), read once and
        // appended; the send's build then writes over it.
        const TBuildResult built = TWriteToMsg().BuildMessageToFile(document, TBuildTarget::Drafts, messageFile);
        {
            QMutexLocker lock(&shared->lock);
            shared->tempFiles += built.tempFiles;
            if (!built.ok)
                shared->error = built.error;
        }
        if (!built.ok)
            return false;
        qint32 position = -1;
        QByteArray bytes;
        {
            QFile f(messageFile);
            if (f.open(QIODevice::ReadOnly) && f.size() < qint64(INT_MAX)) {
                bytes = Platform::readAllBlocks(f);
                f.close();
            }
        }
        // The send journal first: from the draft on, a kill leaves a "Senden" that the next start names,
        // and the journal names the copy this one replaces, which the start removes when a kill came
        // before it went.
        if (!bytes.isEmpty() && !writeJournal(bytes))
            return false;
        if (!bytes.isEmpty())
            position = AddMailToOrdnerSized(drafts, bytes, draftAccount, qint32(bytes.size()),
                                            built.hasAttachments ? msAttachments : 0);
        if (position >= 0)
            draftKillPoint("draft-appended");
        // One round of barriers: the draft, its index and the journal with their folder entries.
        if (position < 0 || !SyncStoredMessage(drafts, bytes)) {
            // What was stored before stays: the previous copy goes only after the new one is there.
            const QString text = notStoredText(drafts, previous.Valid);
            WriteLog(LogGeneral, QStringLiteral("ERROR"), text);
            // Said now: a journal this send began for a message it could not store is not named again
            // at the next start.
            if (journalNew)
                QFile::remove(journalPath);
            QMutexLocker lock(&shared->lock);
            shared->error = text;
            return false;
        }
        if (!journalPath.isEmpty())
            TSendJournal(journalPath).markStored(nullptr);
        if (previous.Valid && !DeleteMailRecord(previous, nullptr, 0))
            WriteLog(LogGeneral, QStringLiteral("ERROR"),
                     QStringLiteral("Die vorige Kopie der Nachricht konnte nicht gelöscht werden (%1)").arg(previous.FolderName));
        draftKillPoint("draft-stored");
        {
            QMutexLocker lock(&shared->lock);
            shared->draftStored = true;
            shared->draft = MakeMailOrigin(drafts, position, 0);
        }
        // The editor hears it at once, not at its next look at the thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr<TSendShared>(shared)] {
                if (const auto s = weak.lock(); s && s->owner)
                    s->owner->takeDraft();
            },
            Qt::QueuedConnection);
        return true;
    }

    void execute() override
    {
        if (drafts && !storeDraft()) {
            QFile::remove(FConnectionFile);
            return;
        }
        const TBuildResult built = TWriteToMsg().BuildMessageToFile(document, TBuildTarget::Send, messageFile);
        {
            QMutexLocker lock(&shared->lock);
            shared->tempFiles += built.tempFiles;
            shared->error = built.ok ? QString() : built.error;
        }
        if (!built.ok) {
            QFile::remove(FConnectionFile);
            return;
        }
        TSharpSMTPThread::execute();
        // The library answers the editor's window: one closed meanwhile heard nothing, and its draft is
        // filed here as the next start would file it, when the server took it for every recipient.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [s = shared, account = draftAccount] {
                TMailOrigin draft;
                {
                    QMutexLocker lock(&s->lock);
                    if (s->owner || s->replied)
                        return;
                    draft = s->draft;
                }
                SettleSentDraft(draft, account);
            },
            Qt::QueuedConnection);
    }
};

// Files the sent copy byte for byte with the program's received line, makes it durable, then deletes
// the stored copy of the editor (draft or outbox) and tells the main window.
class SentFilingThread : public Platform::WorkerThread
{
public:
    SentFilingThread() { ++EditorFilingRunning; }
    ~SentFilingThread() override { --EditorFilingRunning; }
    QString file, account;
    int status = 0;
    TMailOrigin stored;
    TTreeNode *storedNode = nullptr;
    Platform::WindowHandle mainWindow = 0;
    QString journal; // the message's send journal, owed nothing once the copy is filed and the stored one gone
    bool removeJournal = false; // once filed and the stored copy gone (the message went to everyone)
    bool sentToAll = false;     // what to say when the copy cannot be filed

protected:
    void execute() override
    {
        if (!file.isEmpty() && fileCopy())
            return;
        // Not filed: the journal's marks, which the library left to the filing's barrier, get one of their own.
        SendJournalBarrier(journal);
        if (file.isEmpty() || !sentToAll)
            return;
        // Said as a box, not only in the status bar: the person must know where the sent message stays.
        const QString text = SentButNotFiledText(stored.Valid ? stored.FolderName : QString());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text] { Services().messageBox(text, MsgKind::Warning, mbOK); }, Qt::QueuedConnection);
    }

    // True once the copy is filed (the barrier that made it durable took the journal's marks along).
    bool fileCopy()
    {
        const QByteArray received = "X-TOLVAR-RECEIVED: " + InternetDateText(QDateTime::currentDateTime()).toLatin1() + "\r\n";
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray data;
        data.resize(received.size() + f.size());
        memcpy(data.data(), received.constData(), size_t(received.size()));
        const qint64 n = Platform::readBlocks(f, data.data() + received.size(), f.size());
        if (n != f.size()) {
            WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Gesendete Nachricht %1 unlesbar").arg(file));
            return false;
        }
        f.close();
        // Read: gone before the filing's barrier, which would otherwise write the whole copy out once more.
        if (Platform::isInsideFolder(file, Platform::privateTempFolder()))
            QFile::remove(file);
        if (!FileSentMessageBytes(data, account, status))
            return false;
        data = QByteArray();
        // A removed copy is counted again from the folder's index: code 132 would add one.
        const bool gone = !stored.Valid || DeleteMailRecord(stored, nullptr, 0);
        if (stored.Valid && gone && mainWindow && storedNode)
            Platform::postMessage(mainWindow, Platform::WM_MAINCOMMAND, 712, storedNode);
        if (gone && removeJournal && !journal.isEmpty()) {
            if (stored.Valid) { // not before the stored copy's delete mark is durable
                QStringList marks;
                {
                    const auto life = LockFolderDataLife();
                    if (stored.live())
                        marks = DeleteMarkFiles(stored.Node);
                }
                RemoveJournalsAfterMarks(marks, {journal});
            } else {
                QFile::remove(journal);
            }
        }
        return true;
    }
};

} // namespace

std::atomic<int> EditorFilingRunning{0};

namespace {
TTreeNode *nodeOf(const TOrdnerData *data)
{
    if (!FolderTree || !data)
        return nullptr;
    for (TTreeNode *tn = FolderTree->getFirstNode(); tn; tn = tn->getNext())
        if (tn->data() == data)
            return tn;
    return nullptr;
}
} // namespace

namespace {

void addTempFile(const QString &path)
{
    if (TempFileList && !path.isEmpty())
        TempFileList->append(path);
}

void showPlain(const QString &text, MsgKind kind = MsgKind::Error)
{
    Services().messageBox(text, kind, mbOK);
}

// Text for a hand-over field: no control characters (an XML 1.0 file cannot carry them, and a line
// break would split a header value on the library's side).
QString handOverText(const QString &text)
{
    return CleanHeaderValue(text).replace(u'\t', u' ');
}

QString accountNameOf(const TMailDocument &doc)
{
    if (doc.accountIndex >= 0 && size_t(doc.accountIndex) < Konten.size())
        return Konten[size_t(doc.accountIndex)].AccountName;
    return QString();
}

} // namespace

TEditorStore::TEditorStore(Platform::WindowHandle editorWindow, Platform::WindowHandle mainWindow)
    : m_editor(editorWindow), m_main(mainWindow)
{
}

TEditorStore::~TEditorStore()
{
    if (m_shared)
        m_shared->owner = nullptr;
    // A message that went to some recipients only and of which no copy is kept: its journal goes with it.
    if (!m_sending && !m_stored.Valid && !m_messageId.isEmpty())
        QFile::remove(SendJournalPathForId(GetMailRootFolder(), m_messageId.toLatin1()));
}

void TEditorStore::SetMessageId(const QString &messageId)
{
    QString id = messageId.trimmed();
    if (id.startsWith(u'<') && id.endsWith(u'>'))
        id = id.mid(1, id.size() - 2);
    m_messageId = id;
}

void TEditorStore::SetOrigin(const TMailOrigin &origin, bool stored)
{
    if (stored) {
        m_stored = origin;
        m_answered = TMailOrigin();
    } else {
        m_stored = TMailOrigin();
        m_answered = origin;
    }
}

bool TEditorStore::deleteStoredCopy()
{
    if (!m_stored.Valid)
        return true;
    // A folder gone meanwhile holds no copy any more: nothing to delete, nothing to count.
    TOrdnerData *node = m_stored.live() ? m_stored.Node : nullptr;
    TOrdnerData *selected = FolderTree ? OrdnerDataOf(FolderTree->selected()) : nullptr;
    const bool ok = DeleteMailRecord(m_stored, selected, 0);
    if (!ok && node)
        WriteLog(LogGeneral, QStringLiteral("ERROR"),
                 QStringLiteral("Die vorige Kopie der Nachricht konnte nicht gelöscht werden (%1)").arg(m_stored.FolderName));
    m_stored = TMailOrigin();
    // The folder is counted again from its index ("Entwurf (2)" with one draft when 132 added one here).
    if (m_main && FolderTree) {
        if (TTreeNode *tn = nodeOf(node))
            Platform::postMessage(m_main, Platform::WM_MAINCOMMAND, 712, tn);
    }
    return ok;
}

void TEditorStore::busyOff()
{
    if (m_main && Platform::isWindow(m_main)) {
        Platform::sendMessage(m_main, Platform::WM_MAINCOMMAND, 133, qintptr(0));
        Platform::sendMessage(m_main, Platform::WM_MAINCOMMAND, 138, qintptr(0));
    }
}

TStoreOutcome TEditorStore::SaveToFolder(const TMailDocument &doc, TStoreTarget target)
{
    return storeCopy(doc, target);
}

TStoreOutcome TEditorStore::storeCopy(const TMailDocument &doc, TStoreTarget target)
{
    TStoreOutcome out;
    if (m_sending) {
        out.error = QStringLiteral("Die Nachricht wird gerade gesendet.");
        return out;
    }
    if (!doc.valid) {
        out.error = QStringLiteral("Der Inhalt des Editors konnte nicht gelesen werden. Die Nachricht wurde nicht gespeichert.");
        showPlain(out.error);
        return out;
    }
    if (target == TStoreTarget::Outbox && (doc.sign || doc.encrypt)) {
        out.error = QStringLiteral("Zu signierende oder zu verschlüsselnde E-Mails können nicht in den Postausgang gespeichert "
                                   "werden, sondern müssen sofort gesendet werden");
        showPlain(out.error, MsgKind::Information);
        return out;
    }
    TTreeNode *node = target == TStoreTarget::Outbox ? NodeOutbox : EnsureDraftsNode();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data) {
        out.error = QStringLiteral("Der Zielordner ist nicht vorhanden. Die Nachricht wurde nicht gespeichert.");
        showPlain(out.error);
        return out;
    }

    // Build first; nothing is touched when that fails.
    TMailDocument toBuild = doc;
    if (toBuild.messageId.isEmpty())
        toBuild.messageId = m_messageId; // a message this editor sent (to some recipients) already
    const TBuildResult built =
        m_builder.BuildMessage(toBuild, target == TStoreTarget::Outbox ? TBuildTarget::Outbox : TBuildTarget::Drafts);
    for (const QString &f : built.tempFiles)
        addTempFile(f);
    out.warnings = built.warnings;
    if (!built.ok) {
        out.error = built.error;
        showPlain(out.error);
        return out;
    }
    const qint32 position = AddMailToOrdnerSized(data, built.message, accountNameOf(doc), qint32(built.message.size()),
                                                 built.hasAttachments ? msAttachments : 0);
    if (position < 0 || !Platform::syncFilePath(FolderFileOf(data))) {
        // What was stored before stays: the previous copy of this editor goes only after a new one is there.
        out.error = notStoredText(data, m_stored.Valid);
        WriteLog(LogGeneral, QStringLiteral("ERROR"), out.error);
        showPlain(out.error);
        return out;
    }
    // The new copy is on the disk: now the previous one of this editor may go.
    if (target == TStoreTarget::Outbox && m_answered.Valid && m_answered.AnswerMode >= 1 && m_answered.AnswerMode <= 3) {
        SetMailStatusFlag(m_answered);
        m_answered = TMailOrigin();
    }
    deleteStoredCopy();
    m_stored = MakeMailOrigin(data, position, 0);
    for (const QString &w : built.warnings)
        showPlain(w, MsgKind::Warning);
    out.ok = true;
    out.folder = node;
    out.position = position;
    if (m_main)
        Platform::sendMessage(m_main, Platform::WM_MAINCOMMAND, 413, node);
    return out;
}

QString FirstAddressWithoutCertificate(const TMailDocument &doc, bool (*verify)(const QString &, bool))
{
    if (!verify)
        verify = &SMIMECertVerify;
    // One's own certificate (with its key, for an account's address) is the public key of that address,
    // trusted by a chain or not: the library encrypts to it.
    const auto ownAddress = [](const QString &address) {
        for (const TKonto &k : Konten)
            if (k.Address.compare(address, Qt::CaseInsensitive) == 0)
                return SMIMECertVerify(address, true);
        return false;
    };
    for (const QString *field : {&doc.to, &doc.cc, &doc.bcc}) {
        for (const MailAddress &a : ParseAddressList(CleanHeaderValue(*field))) {
            if (!a.address.isEmpty() && !verify(a.address, false) && !ownAddress(a.address))
                return a.address;
        }
    }
    return QString();
}

TEditorStore::SendStart TEditorStore::StartSend(const TMailDocument &doc)
{
    if (m_sending)
        return SendStart::NotStarted;
    if (!doc.valid) {
        showPlain(QStringLiteral("Der Inhalt des Editors konnte nicht gelesen werden. Die Nachricht wurde nicht gesendet."));
        return SendStart::NotStarted;
    }
    if (doc.accountIndex < 0 || size_t(doc.accountIndex) >= Konten.size()) {
        showPlain(QStringLiteral("Kein Absenderkonto gewählt."));
        return SendStart::NotStarted;
    }
    if (doc.encrypt) {
        const QString missing = FirstAddressWithoutCertificate(doc);
        if (!missing.isEmpty()) {
            showPlain(QStringLiteral("Für die Mailaddresse %1 ist kein öffentlicher Schlüssel vorhanden. Diese Nachricht kann "
                                     "nicht verschlüsselt versendet werden.")
                          .arg(missing));
            return SendStart::MissingCertificate;
        }
    }
    const TKonto account = Konten[size_t(doc.accountIndex)];
    if (!EnsureKontoPassword(account.AccountName, true))
        return SendStart::NotStarted;
    const QString library = SharpLibraryPath();
    if (!QFileInfo::exists(library)) {
        showPlain(QStringLiteral("Datei %1 nicht vorhanden").arg(library));
        return SendStart::NotStarted;
    }

    for (const TMailAttachment &a : doc.attachments) {
        if (!QFileInfo(a.file).isFile()) {
            showPlain(QStringLiteral("Der Anhang %1 ist nicht vorhanden.\nDie Nachricht kann nicht versendet werden.").arg(a.file),
                      MsgKind::Warning);
            return SendStart::NotStarted;
        }
    }
    // Characters the plain text's charset cannot hold: said before the message leaves.
    if (!doc.encryptBody) {
        QStringList lost;
        EncodeToCharset(doc.plainText, doc.charset, false, &lost);
        if (!lost.isEmpty())
            showPlain(QStringLiteral("Folgende Zeichen kann der Zeichensatz %1 nicht darstellen; im Text stehen sie als \"?\": %2")
                          .arg(doc.charset, lost.join(QLatin1String(" "))),
                      MsgKind::Warning);
    }
    // The sender is taken here: the build runs in the send thread and does not read the account table.
    TMailDocument snapshot = doc;
    snapshot.from = JoinNameAddress(account.SignOn, account.Address);
    if (snapshot.replyTo.trimmed().isEmpty())
        snapshot.replyTo = account.AddressReplyTo;
    snapshot.accountIndex = -1;
    // One Message-ID over all tries of this editor: a try that reached some recipients only is known again.
    if (snapshot.messageId.isEmpty()) {
        if (m_messageId.isEmpty())
            m_messageId = NewMessageId(account.Address);
        snapshot.messageId = m_messageId;
    }
    // Before the first byte goes to a server the message is a draft on the disk: a kill during the send
    // loses nothing, and the next start files it as sent when its journal says the server took it. The
    // send thread stores it first (a large message would stall the window); the draft goes once the sent
    // copy is filed.
    TTreeNode *draftsNode = EnsureDraftsNode();
    TOrdnerData *drafts = OrdnerDataOf(draftsNode);
    if (!drafts) {
        showPlain(QStringLiteral("Der Zielordner ist nicht vorhanden. Die Nachricht wurde nicht gespeichert."));
        return SendStart::NotStarted;
    }

    // The message file for the library, owner-only in the private temp folder, written by the thread.
    const QString file = GetTempFileNameExt(QStringLiteral(".eml"));
    if (file.isEmpty()) {
        showPlain(QStringLiteral("Die Nachricht konnte nicht für den Versand geschrieben werden."));
        return SendStart::NotStarted;
    }
    addTempFile(file);

    auto *thread = new EditorSendThread;
    thread->document = snapshot;
    thread->messageFile = file;
    thread->shared = m_shared = std::make_shared<TSendShared>();
    m_shared->owner = this;
    thread->drafts = drafts;
    thread->draftAccount = account.AccountName;
    thread->previous = m_stored;
    thread->FMode = TSharpSMTPThread::EditorSend;
    thread->FMainWindow = m_main;
    try {
        if (thread->FConnectionFile.isEmpty() || thread->FMessageFile.isEmpty())
            throw std::runtime_error("Keine temporäre Datei");
        SharpWriteConnectionXml(thread->FConnectionFile, QStringLiteral("SourceConnect"), account, m_editor,
                                Platform::windowClassOf(m_editor), account.HostSMTP, account.HostSMTPPort, kReplyWriteSend);
        TSharpEditorMessage m;
        m.subject = handOverText(doc.subject);
        m.from = handOverText(JoinNameAddress(account.SignOn, account.Address));
        m.to = handOverText(doc.to);
        m.cc = handOverText(doc.cc);
        m.bcc = handOverText(doc.bcc);
        m.priority = doc.priority < 3 ? 2 : doc.priority > 3 ? 0 : 1;
        m.replyTo = handOverText(account.AddressReplyTo);
        m.dispoNotify = doc.requestReceipt ? handOverText(account.Address) : QString();
        m.sign = doc.sign;
        m.encrypt = doc.encrypt;
        m.mboxSent = IMAPSentMailboxOfAccount(account.AccountName);
        m.imapHost = account.HostIMAP;
        m.imapPort = account.HostIMAPPort;
        m.messageFile = file;
        SharpWriteMessageXml(thread->FMessageFile, m);
    } catch (const std::exception &e) {
        WriteLog(LogGeneral, QStringLiteral("SMIME"), QString::fromUtf8(e.what()));
        showPlain(QString::fromUtf8(e.what()));
        delete thread;
        QFile::remove(file);
        return SendStart::NotStarted;
    }
    m_accountName = account.AccountName;
    m_draftsNode = draftsNode;
    m_previousNode = m_stored.live() ? nodeOf(m_stored.Node) : nullptr;
    m_hasAttachments = !doc.attachments.isEmpty();
    m_sendFile = file;
    m_sending = true;
    m_replied = false;
    m_watch = std::make_unique<Watch>();
    m_watch->thread = thread->watch();
    m_watch->timer.setInterval(100);
    QObject::connect(&m_watch->timer, &QTimer::timeout, [this] {
        if (!m_watch || !m_watch->thread.isFinished())
            return;
        m_watch->timer.stop();
        const TSendReplyAction action = SendThreadEnded();
        if (onSendEnded)
            onSendEnded(action);
    });
    thread->start();
    m_watch->timer.start();
    return SendStart::Started;
}

bool TEditorStore::SendThreadFinished() const
{
    return !m_watch || m_watch->thread.isFinished();
}

void TEditorStore::takeSharedFiles()
{
    if (!m_shared)
        return;
    {
        QMutexLocker lock(&m_shared->lock);
        for (const QString &f : std::as_const(m_shared->tempFiles))
            addTempFile(f);
        m_shared->tempFiles.clear();
    }
    takeDraft();
}

void TEditorStore::takeDraft()
{
    if (!m_shared)
        return;
    {
        QMutexLocker lock(&m_shared->lock);
        if (!m_shared->draftStored)
            return;
        m_shared->draftStored = false;
        // The send thread deleted the previous copy once the new one was on the disk.
        m_stored = m_shared->draft;
    }
    // The folders are counted again from their indexes; the person stays in the folder they were in.
    if (m_main && m_previousNode && m_previousNode != m_draftsNode)
        Platform::postMessage(m_main, Platform::WM_MAINCOMMAND, 712, m_previousNode);
    if (m_main && m_draftsNode)
        Platform::postMessage(m_main, Platform::WM_MAINCOMMAND, 712, m_draftsNode);
    m_previousNode = nullptr;
    if (onDraftStored)
        onDraftStored();
}

TSendReplyAction TEditorStore::HandleSendResult(int code, const QByteArray &bytes)
{
    // The filing of a sent copy (a temporary file) from this editor's account.
    const auto sentFiling = [this](const QString &file) {
        addTempFile(file);
        auto *filing = new SentFilingThread;
        filing->file = file;
        filing->account = m_accountName;
        filing->status = m_hasAttachments ? msAttachments : 0;
        filing->mainWindow = m_main;
        filing->journal = SendJournalPathForId(GetMailRootFolder(), m_messageId.toLatin1());
        return filing;
    };
    takeSharedFiles();
    if (m_shared && code != 0 && code != 11) {
        QMutexLocker lock(&m_shared->lock);
        m_shared->replied = true;
    }
    const QString text = Platform::fromAnsi(bytes).section(QChar(0), 0, 0);
    switch (code) {
    case 0:
        return TSendReplyAction::None;
    case 11:
        // Beside the send (the sent copy the server's mailbox did not take): said in the status field.
        WriteLog(LogGeneral, QStringLiteral("SMIME"), text);
        ShowSendProblemInStatus(text);
        return TSendReplyAction::None;
    case 2:
        // The message reached some recipients only: the copy that says who got it is filed as sent; the
        // editor's own stored copy stays and the window stays for the others (the error text follows).
        // Without a copy the filing is only the barrier the journal's marks wait for.
        sentFiling(!text.isEmpty() && QFileInfo(text).isFile() ? text : QString())->start();
        return TSendReplyAction::None;
    case 1: {
        m_replied = true;
        m_sending = false;
        busyOff();
        SendSucceededInStatus(); // an earlier send's error is not left standing
        QFile::remove(m_sendFile);
        // The sent copy, as bytes; only once it is filed may the stored copy of this editor go. The
        // filing runs in a worker (a large message would stall the window) and outlives the editor.
        if (text.isEmpty() || !QFileInfo(text).isFile()) {
            WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Gesendete Nachricht %1 fehlt").arg(text));
            sentFiling(QString())->start(); // the barrier for the journal's marks
            // The stored draft and the journal stay: the message is not sent again, and the next start
            // files the draft as sent.
            showPlain(SentButNotFiledText(m_stored.Valid ? (m_stored.FolderName.isEmpty() ? QStringLiteral("Entwurf") : m_stored.FolderName)
                                                         : QString()),
                      MsgKind::Warning);
            return TSendReplyAction::Close;
        }
        SentFilingThread *filing = sentFiling(text);
        filing->removeJournal = filing->sentToAll = true;
        m_messageId.clear(); // the filing owns the journal now
        filing->stored = m_stored;
        filing->storedNode = m_stored.live() ? nodeOf(m_stored.Node) : nullptr;
        m_stored = TMailOrigin();
        filing->start();
        return TSendReplyAction::Close;
    }
    case 12:
        m_replied = true;
        m_sending = false;
        busyOff();
        QFile::remove(m_sendFile);
        ShowSendProblemInStatus(text);
        WriteLog(LogGeneral, QStringLiteral("SMIME ERROR"), text);
        showPlain(QStringLiteral("Fehler: 12 ") + text);
        return TSendReplyAction::Restore;
    default:
        m_replied = true;
        m_sending = false;
        busyOff();
        QFile::remove(m_sendFile);
        WriteLog(LogGeneral, QStringLiteral("SMIME"), text);
        showPlain(QStringLiteral("Fehler: %1 %2").arg(code).arg(text));
        if (m_main)
            Platform::postMessage(m_main, Platform::WM_MAINCOMMAND, 521, qintptr(m_editor));
        return TSendReplyAction::Restore;
    }
}

TSendReplyAction TEditorStore::SendThreadEnded()
{
    takeSharedFiles();
    if (!m_sending || m_replied)
        return TSendReplyAction::None;
    m_sending = false;
    busyOff();
    QFile::remove(m_sendFile);
    QString buildError;
    if (m_shared) {
        QMutexLocker lock(&m_shared->lock);
        buildError = m_shared->error;
    }
    if (!buildError.isEmpty()) {
        WriteLog(LogGeneral, QStringLiteral("ERROR"), buildError);
        showPlain(buildError);
        return TSendReplyAction::Restore;
    }
    const QString text = QStringLiteral("Die Versandbibliothek hat nicht geantwortet; die Nachricht wurde nicht gesendet.");
    WriteLog(LogGeneral, QStringLiteral("SMIME ERROR"), text);
    showPlain(text);
    return TSendReplyAction::Restore;
}
