#include "transport/receive/ReceiveRun.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/IdMessage.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"
#include "store/SpoolStore.h"
#include "transport/HRules.h"
#include "transport/HandleLeaveOnServer.h"
#include "transport/IdPOP4.h"
#include "transport/ProtocolLog.h"
#include "transport/SpamCheck.h"
#include "transport/accounts/AccountRecords.h"
#include "transport/receive/HeaderScan.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <memory>
#include <thread>

TSendReceiptRecordArray SendReceiptRecords;
std::atomic<bool> ReceiveAborted{false};
std::atomic<qint32> ReceivedMailCount{0};
std::atomic<int> ReceiveThreadsRunning{0};

namespace {

// A batch closes at this many messages or bytes, whichever comes first.
std::atomic<int> s_batchMessages{500};
std::atomic<qsizetype> s_batchBytes{24 << 20};

void sendMain(Platform::WindowHandle main, int code, qintptr value)
{
    Platform::sendMessage(main, Platform::WM_MAINCOMMAND, quintptr(code), value);
}

qsizetype headerBlockEnd(const QByteArray &message)
{
    if (message.startsWith("\r\n"))
        return 0;
    const qsizetype end = message.indexOf("\r\n\r\n");
    return end < 0 ? -1 : end + 2;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != u'\t'))
            return false;
    return true;
}

// The mark as a header text: as it stands when ASCII, else RFC 2047 encoded words. A blank that must
// survive before a following encoded word goes inside the encoding (the blank between two encoded
// words is not part of the text).
QByteArray encodedMark(const QString &mark, bool encodedWordFollows)
{
    if (isAscii(mark))
        return mark.toLatin1() + ' ';
    const QByteArray bytes = (encodedWordFollows ? mark + u' ' : mark).toUtf8();
    QByteArray out;
    // At most 45 bytes a word keeps each word within 75 characters; cuts fall between characters.
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype len = qMin<qsizetype>(45, bytes.size() - at);
        while (at + len < bytes.size() && (uchar(bytes[at + len]) & 0xC0) == 0x80)
            --len;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + bytes.mid(at, len).toBase64() + "?=";
        at += len;
    }
    return out + ' ';
}

// What the local rules decided for one message.
struct Targets
{
    QStringList folderBases; // one copy each
    bool deleteOnServer = false;
};

struct BatchMessage
{
    int number = 0;
    qint32 size = -1;    // as the server listed it
    QString id;          // leave-on-server id
    QStringList bases;   // the folders it goes to, one copy each
    QStringList files;   // the keys of its messages in the batch's spool file
    QByteArray bytes;    // what the files hold
    SpoolIdNote note;    // the server's id, filed with the message
    bool deleteOnServer = false;
    bool writeFailed = false;
};

struct Batch
{
    int ticket = -1;
    bool submitted = false; // guarded by the writer's lock
    QString writeError;     // why its spool file or its folder file could not be written
    std::vector<BatchMessage> messages;
    qsizetype bytes = 0;
};

// Writes the spool file of each batch in a thread of its own and hands the batch on to the store
// thread, while the receive worker downloads the next messages.
class SpoolWriter
{
public:
    SpoolWriter(SpoolFeed &feed, const QString &account, const QString &spoolFolder)
        : m_feed(feed), m_account(account), m_folder(spoolFolder), m_thread([this] { run(); })
    {
    }
    ~SpoolWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void push(const std::shared_ptr<Batch> &batch)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(batch);
        }
        m_changed.notify_all();
    }
    bool submitted(const Batch &batch)
    {
        std::lock_guard lock(m_mutex);
        return batch.submitted;
    }
    void waitSubmitted(const Batch &batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return batch.submitted; });
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                batch = m_queue.front();
                m_queue.pop_front();
            }
            // One spool file for the whole batch: a message per target folder, each under the name its
            // own spool file would have. Only the first copy carries the note: a message that rules file
            // into several folders is one message on the server, listed once.
            QList<SpooledMessage> spooled;
            for (const BatchMessage &m : batch->messages)
                for (qsizetype i = 0; i < m.bases.size(); ++i)
                    spooled.append({MakeSpoolFileName(QStringLiteral("REC"), m_account, m.bases.at(i), m.size, m.number),
                                    m.bytes, i == 0 ? m.note : SpoolIdNote{}});
            const QString path = spooled.isEmpty() ? QString() : WriteSpoolBatch(spooled, m_folder, &batch->writeError);
            int index = 0;
            for (BatchMessage &m : batch->messages) {
                // Nothing of a batch that could not be written is deleted on the server.
                m.writeFailed = path.isEmpty() && !m.bases.isEmpty();
                for (qsizetype i = 0; i < m.bases.size(); ++i, ++index)
                    if (!path.isEmpty())
                        m.files << SpoolBatchKey(path, index);
                m.bytes = QByteArray(); // the store thread holds them now
            }
            const int ticket = path.isEmpty() ? m_feed.submit({}) : m_feed.submitBatch(path, spooled);
            {
                std::lock_guard lock(m_mutex);
                batch->ticket = ticket;
                batch->submitted = true;
            }
            m_changed.notify_all();
        }
    }

    SpoolFeed &m_feed;
    QString m_account, m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Batch>> m_queue;
    bool m_closing = false;
    std::thread m_thread;
};

// The header lines of a header block: the plain scan where it can, else the MIME parser.
void loadHeader(TIdMessage &header, const QByteArray &block)
{
    if (!ScanPlainHeader(block, header))
        LoadMessageFromStrings(header, block, 0);
}

} // namespace

void SetReceiveBatchLimits(int messages, qsizetype bytes)
{
    s_batchMessages = qMax(1, messages);
    s_batchBytes = qMax<qsizetype>(1, bytes);
}

QByteArray MarkSubjectField(const QByteArray &message, const QString &mark)
{
    const qsizetype end = headerBlockEnd(message);
    const qsizetype limit = end < 0 ? message.size() : end;
    qsizetype at = 0;
    while (at < limit) {
        qsizetype lineEnd = message.indexOf("\r\n", at);
        if (lineEnd < 0 || lineEnd > limit)
            lineEnd = limit;
        if (lineEnd - at >= 8 && qstrnicmp(message.constData() + at, "subject:", 8) == 0) {
            qsizetype value = at + 8;
            while (value < lineEnd && (message[value] == ' ' || message[value] == '\t'))
                ++value;
            QByteArray out = message;
            out.insert(value, encodedMark(mark, message.mid(value, 2) == "=?"));
            if (value == at + 8)
                out.insert(value, ' ');
            return out;
        }
        at = lineEnd + 2;
    }
    // No Subject field: one is added with the mark alone.
    return InsertHeaderLines(message, "Subject: " + encodedMark(mark, false).trimmed() + "\r\n");
}

QByteArray InsertHeaderLines(const QByteArray &message, const QByteArray &lines)
{
    const qsizetype end = headerBlockEnd(message);
    if (end < 0) {
        QByteArray out = message;
        // A message without a body: the header ends with the message.
        if (!out.isEmpty() && !out.endsWith("\r\n"))
            out += "\r\n";
        out += lines;
        return out;
    }
    // One allocation and one copy: the message may be megabytes.
    QByteArray joined;
    joined.reserve(message.size() + lines.size());
    joined.append(message.constData(), end).append(lines).append(message.constData() + end, message.size() - end);
    return joined;
}

// ---------------------------------------------------------------------------------------------------
// The receive window's logic

bool TReceiptRunState::s_firstRun = true;

void TReceiptRunState::Begin()
{
    m_rows.clear();
    m_keepOpen = false;
    m_allStarted = false;
    m_ended = false;
    m_hadError = false;
    m_closedSent = false;
    FirstErrorPending = false;
}

int TReceiptRunState::Apply(int code, const TSendReceiptRecord &record)
{
    if (code == kReceiptAllStarted) {
        m_allStarted = true;
        endCheck();
        return -1;
    }
    if (code == kReceiptRowAdded) {
        TReceiptRow row;
        row.Row = record.Row;
        row.Account = record.AccountName;
        row.StateText = QStringLiteral("Empfang") + QStringLiteral(" gestartet");
        m_rows.push_back(row);
        return int(m_rows.size()) - 1;
    }
    int index = -1;
    for (size_t i = 0; i < m_rows.size() && index < 0; ++i)
        if (m_rows[i].Row == record.Row)
            index = int(i);
    if (index < 0)
        return -1;
    TReceiptRow &row = m_rows[size_t(index)];
    switch (code) {
    case kReceiptCounting:
        row.Image = 0;
        row.StateText = QStringLiteral("Nachrichten empfangen");
        break;
    case kReceiptDone:
        row.Image = 1;
        row.CountText = record.Total == 0 ? QStringLiteral("0")
                                          : QStringLiteral("%1 / %2").arg(qAbs(record.Received)).arg(record.Total);
        row.StateText = QStringLiteral("Empfang") + QStringLiteral(" beendet");
        row.Done = true;
        endCheck();
        break;
    case kReceiptFailed:
        if (!m_hadError) {
            m_hadError = true;
            FirstErrorPending = true;
        }
        row.Image = 2;
        row.CountText.clear();
        row.StateText = record.ErrorText;
        row.Hint = record.ErrorText;
        row.Done = true;
        m_keepOpen = true;
        endCheck();
        sendMain(m_main, kMainReceiveState, 1);
        break;
    default:
        return -1;
    }
    return index;
}

void TReceiptRunState::endCheck()
{
    // The run ends once the run thread has started every account and each of them has reported
    // (a worker reports only after its filing).
    if (m_ended || !m_allStarted)
        return;
    for (const TReceiptRow &row : m_rows)
        if (!row.Done)
            return;
    m_ended = true;
    // The status bar's progress goes with the run, not with its window (kept open after an error).
    sendMain(m_main, kMainProgressBar, 0);
    sendMain(m_main, kMainNewMailAlert, 0);
    if (s_firstRun) {
        s_firstRun = false;
        sendMain(m_main, kMainUpdateCheck, 0);
    }
    sendMain(m_main, kMainReceiveState, 1);
    sendMain(m_main, kMainTrayReceiving, 0);
}

void TReceiptRunState::Closed()
{
    if (m_closedSent)
        return;
    m_closedSent = true;
    if (!m_ended) // a run that ended took its progress bar along
        sendMain(m_main, kMainProgressBar, 0);
    Platform::postMessage(m_main, Platform::WM_MAINCOMMAND, kMainRestartTimer, 0);
}

// ---------------------------------------------------------------------------------------------------
// The run thread

TReceiptALLThread::TReceiptALLThread(Platform::WindowHandle receiptWindow, Platform::WindowHandle mainWindow,
                                     TSendReceiptRecordArray records, TFolderTree *tree)
    : m_window(receiptWindow), m_main(mainWindow), m_records(std::move(records)), m_tree(tree)
{
}

void TReceiptALLThread::execute()
{
    ReceivedMailCount = 0;
    ReceiveAborted = false;
    sendMain(m_main, kMainReceiveState, 0);
    sendMain(m_main, kMainTrayReceiving, 1);
    sendMain(m_main, kMainProgressBar, 1);
    for (const TSendReceiptRecord &record : m_records) {
        if (isTerminated() || ReceiveAborted)
            break;
        if (record.ServerType != 0 && record.ServerType != 1)
            continue;
        Platform::sendMessage(m_window, Platform::WM_RECEIPTSTATE, kReceiptRowAdded, record);
        if (record.ServerType == 0)
            Platform::WorkerThread::startNew<TReceiptPOP3Thread>(record, m_window, m_tree);
        else
            Platform::WorkerThread::startNew<TReceiptIMAPThread>(record, m_window, m_tree);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TSendReceiptRecord none;
    none.Row = -1;
    Platform::sendMessage(m_window, Platform::WM_RECEIPTSTATE, kReceiptAllStarted, none);
}

void StartReceiveRun(Platform::WindowHandle receiptWindow, Platform::WindowHandle mainWindow,
                     const TSendReceiptRecordArray &records, TFolderTree *tree)
{
    Platform::WorkerThread::startNew<TReceiptALLThread>(receiptWindow, mainWindow, records, tree);
}

// ---------------------------------------------------------------------------------------------------
// The POP3 worker

TReceiptPOP3Thread::TReceiptPOP3Thread(const TSendReceiptRecord &record, Platform::WindowHandle receiptWindow,
                                       TFolderTree *tree)
    : m_record(record), m_window(receiptWindow), m_tree(tree)
{
    ++ReceiveThreadsRunning;
}

TReceiptPOP3Thread::~TReceiptPOP3Thread()
{
    --ReceiveThreadsRunning;
}

void TReceiptPOP3Thread::report(int code)
{
    Platform::sendMessage(m_window, Platform::WM_RECEIPTSTATE, quintptr(code), m_record);
}

void TReceiptPOP3Thread::execute()
{
    // The account table is read without a lock: only the main thread writes it, never during a run.
    if (m_record.AccountIndex < 0 || size_t(m_record.AccountIndex) >= Konten.size()) {
        m_record.ErrorText = QStringLiteral("Das Konto \"%1\" gibt es nicht.").arg(m_record.AccountName);
        report(kReceiptFailed);
        return;
    }
    const TKonto account = Konten[size_t(m_record.AccountIndex)];
    const QString name = account.AccountName;
    const bool leave = account.LeaveOnServer;

    std::unique_ptr<TMyLogEvent> log;
    if (account.DoProtocol) {
        log = std::make_unique<TMyLogEvent>();
        log->SetTimestamps(true);
        log->SetFilename(AccountFilePath(QString(), name, QStringLiteral(".log")));
        log->Open();
    }
    TIdPOP4 pop;
    pop.ConnectTimeout = qMax(1, States.TimeOut) * 1000;
    pop.SetupFromAccount(account, log.get());
    TSpamCheck spam;
    spam.LoadSettings(name);
    if (leave)
        HandleLeaveOnServer().BeginRun(name);

    // Folder names of the special folders, and the rules: read once per run.
    QString inboxBase, deletedBase;
    Platform::callOnMainThread([&]() -> Platform::MessageResult {
        if (NodeInbox && OrdnerDataOf(NodeInbox))
            inboxBase = OrdnerDataOf(NodeInbox)->sFileName;
        if (NodeDeleted && OrdnerDataOf(NodeDeleted))
            deletedBase = OrdnerDataOf(NodeDeleted)->sFileName;
        return 0;
    });
    const bool filter = States.Filter && HRules;
    // The rules dialog reloads the list while a run goes on: it is read under the engine's lock only.
    const bool localRules = filter && HRules->Locked([] { return !HRules->Rules.empty(); });
    const bool serverRules = filter && HRules->Locked([] { return HRules->HasServerRules; });
    const bool needHeader = leave || spam.isOn() || serverRules;

    bool failed = false;
    auto fail = [&](const QString &text) {
        failed = true;
        m_record.Code = pop.LastReplyCode();
        m_record.ErrorText = text;
    };

    if (!pop.Connect()) {
        fail(account.Username + QStringLiteral(": ") + pop.FailureText());
        if (pop.StreamError() == Platform::NetStream::Error::Certificate) {
            m_record.Certificate = pop.RefusedCertificate();
            m_record.CertificateFingerprint = pop.RefusedFingerprint();
        }
        m_record.Received = ReceivedMailCount;
        report(kReceiptFailed);
        return;
    }

    if (pop.FoundImplicitTls())
        RememberTlsMode(pop.Host, pop.Port, false, kTlsModeImplicit);

    m_record.Received = 0;
    m_record.Total = 0;
    report(kReceiptCounting);
    const int count = pop.CheckMessages();
    if (count < 0)
        fail(pop.FailureText());

    QHash<int, qint64> sizes;
    bool pipelining = false;
    // A server without LIST or UIDL is served without them; one whose answer went past a bound has been
    // refused (the connection dropped) and the run ends with that.
    if (!failed && count > 0) {
        if (!pop.ListSizes(sizes) && !pop.Connected())
            fail(pop.FailureText());
    }
    if (!failed && count > 0) {
        QList<QByteArray> caps;
        if (pop.Capabilities(caps))
            for (const QByteArray &cap : std::as_const(caps))
                pipelining = pipelining || cap.trimmed().compare("PIPELINING", Qt::CaseInsensitive) == 0;
    }

    // Deletions take effect only at QUIT. The unique ids of the messages stored and deleted in this
    // session are noted batch by batch, so a run cut off before its QUIT does not fetch them again:
    // the next run deletes them without a download.
    QHash<int, QByteArray> uidOf;
    QSet<int> storedBefore;
    const QString storedPath = AccountFilePath(QString(), name, QStringLiteral(".stored"));
    if (!failed && !leave && count > 0) {
        if (!pop.UIDL(uidOf) && !pop.Connected())
            fail(pop.FailureText());
        QFile noted(storedPath);
        if (!uidOf.isEmpty() && noted.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = noted.readAll().split('\n');
            const QSet<QByteArray> known(lines.begin(), lines.end());
            for (auto it = uidOf.cbegin(); it != uidOf.cend(); ++it)
                if (known.contains(it.value()))
                    storedBefore.insert(it.key());
        }
        if (!storedBefore.isEmpty()) {
            QList<int> numbers(storedBefore.begin(), storedBefore.end());
            std::sort(numbers.begin(), numbers.end());
            QList<int> refused;
            if (!pop.DeleteMany(numbers, pipelining, refused))
                fail(pop.ErrorText());
        }
    }
    auto noteStored = [&](const QList<int> &numbers) {
        QByteArray lines;
        for (const int number : numbers)
            if (uidOf.contains(number))
                lines += uidOf.value(number) + '\n';
        QFile noted(storedPath);
        if (!lines.isEmpty()
            && (!Platform::openPrivateFile(noted, QIODevice::WriteOnly | QIODevice::Append) || noted.write(lines) != lines.size()))
            WriteLog(LogGeneral, QStringLiteral("ERROR RECEIVE"), QStringLiteral("Can not write file: ") + storedPath);
    };

    // Local rule pass: the folder base names of the copies of one message.
    auto localTargets = [&](const QByteArray &message, TIdMessage &header, bool parsed) {
        Targets t;
        if (!localRules) {
            t.folderBases << inboxBase;
            return t;
        }
        if (!parsed)
            loadHeader(header, message.left(qMax<qsizetype>(headerBlockEnd(message), 0)));
        const qsizetype chars = message.size(); // one character per byte in the system code page
        // The match and the rule it names come from one list: a reload in between could leave the index
        // pointing past the end or at another rule.
        TRules r;
        const int rule = HRules->Locked([&] {
            const int i = HRules->FindMatchingRule(THRules::LocalPass, chars, THRules::HeaderBlock(header),
                                                   header.Subject(), header.From(), header.Recipients());
            if (i < 0 || size_t(i) >= HRules->Rules.size())
                return -1;
            r = HRules->Rules[size_t(i)];
            return i;
        });
        const bool junkRule = States.FilterJunkList;
        QString target;
        int action = -1;
        if (rule >= 0 && (!junkRule || rule > 0)) {
            QString base;
            bool encrypted = false;
            Platform::callOnMainThread([&]() -> Platform::MessageResult {
                TTreeNode *node = m_tree ? FindNodeByFileName(m_tree, r.FolderFile, false) : nullptr;
                if (node && OrdnerDataOf(node)) {
                    base = OrdnerDataOf(node)->sFileName;
                    encrypted = QFileInfo::exists(GetMailRootFolder() + base + QStringLiteral(".msc"));
                }
                return 0;
            });
            if (!base.isEmpty() && !encrypted) {
                target = base;
                action = r.Action;
                WriteLog(LogFilter, name, QString(), rule);
            } else {
                WriteLog(LogFilter, name, QStringLiteral("nicht gefiltert. Ordner existiert nicht"), rule);
            }
        }
        if (rule == 0 && junkRule && !States.FilterJunkListDelete && HRules->IsJunk(header) == THRules::ActionJunk) {
            target = deletedBase;
            action = r.Action;
            WriteLog(LogFilter, name, QStringLiteral("Junk in Ordner \"Gelöschte Mails\""));
        }
        if (target.isEmpty()) {
            t.folderBases << inboxBase;
        } else {
            switch (action) {
            case 0:
                t.folderBases << inboxBase << target;
                break;
            case 1:
                t.folderBases << target;
                break;
            case 2:
                t.folderBases << deletedBase;
                break;
            case 4:
                t.deleteOnServer = true;
                break;
            default:
                break;
            }
        }
        return t;
    };

    const QString spoolFolder = GetSpoolFolder();
    SpoolFeed feed(m_tree, false);
    SpoolWriter writer(feed, name, spoolFolder);
    Batch current;
    std::deque<std::shared_ptr<Batch>> filing; // handed on, not yet settled, oldest first
    bool storeFailed = false;
    QString storeError; // the first known reason
    // The batch is on the disk: confirm its ids, or send its DELEs.
    auto settle = [&](Batch &batch, const QStringList &storedList) {
        const QSet<QString> stored(storedList.begin(), storedList.end());
        QStringList ids;
        QList<int> deletes;
        for (const BatchMessage &m : batch.messages) {
            bool ok = !m.writeFailed;
            for (const QString &f : m.files)
                ok = ok && stored.contains(f);
            if (!ok) {
                storeFailed = true;
                if (storeError.isEmpty())
                    storeError = batch.writeError;
                if (leave)
                    HandleLeaveOnServer().WithdrawId(name, m.id);
                continue;
            }
            if (leave && !m.id.isEmpty())
                ids << m.id;
            if (m.deleteOnServer || !leave)
                deletes << m.number;
        }
        // The filer has appended the ids to the file already.
        if (leave && !HandleLeaveOnServer().ConfirmStoredIds(name, ids, false))
            WriteLog(LogGeneral, QStringLiteral("ERROR RECEIVE"), QStringLiteral("Can not write file: ") + name + QStringLiteral(".ids"));
        if (!leave)
            noteStored(deletes);
        QList<int> refused;
        if (!deletes.isEmpty() && pop.Connected() && !pop.DeleteMany(deletes, pipelining, refused) && !failed)
            fail(pop.FailureText());
        batch = Batch();
    };
    auto closeBatch = [&] {
        if (current.messages.empty())
            return;
        filing.push_back(std::make_shared<Batch>(std::move(current)));
        writer.push(filing.back());
        current = Batch();
    };
    // Settles the batches the store thread has finished; waits while more than `keep` are still being
    // filed (so downloads overlap the filing, and memory stays bounded).
    auto settleFiled = [&](std::size_t keep) {
        while (!filing.empty()) {
            Batch &batch = *filing.front();
            QStringList stored;
            if (filing.size() > keep) {
                writer.waitSubmitted(batch);
                stored = feed.waitStored(batch.ticket);
            } else if (!writer.submitted(batch) || !feed.tryStored(batch.ticket, stored)) {
                break;
            }
            if (batch.writeError.isEmpty())
                batch.writeError = feed.takeWriteFailure(batch.ticket);
            settle(batch, stored);
            filing.pop_front();
        }
    };

    // The received line's time, made once a second: the local time looks up the zone every time.
    qint64 stampSecond = -1;
    QByteArray stampText;
    // One downloaded message: header lines, the local rules, its place in the batch.
    auto take = [&](int number, QByteArray &raw, TIdMessage &header, bool parsed, const QString &id) {
        ++ReceivedMailCount;
        QByteArray lines;
        if (spam.isOn() && spam.Score > 0) {
            raw = MarkSubjectField(raw, spam.Identifier);
            lines += "X-TOLVAR-SPAM: " + QByteArray::number(spam.Score) + ' ' + spam.ListedIP.toLatin1() + ' '
                + spam.Zone.toLatin1() + "\r\n";
        }
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (second != stampSecond) {
            stampSecond = second;
            stampText = InternetDateText(QDateTime::fromSecsSinceEpoch(second)).toLatin1();
        }
        lines += "X-TOLVAR-RECEIVED: " + stampText + "\r\n";
        raw = InsertHeaderLines(raw, lines);

        const Targets targets = localTargets(raw, header, parsed);
        BatchMessage message;
        message.number = number;
        message.size = qint32(sizes.value(number, -1));
        message.id = id;
        message.bases = targets.folderBases;
        message.deleteOnServer = targets.deleteOnServer;
        // Whoever files the message notes its id (so a run killed before it settles the batch does not
        // fetch the message again): the leave-on-server id, or the unique id of a message deleted on
        // the server at this session's QUIT.
        if (leave && !id.isEmpty())
            message.note = {AccountFileBase(name) + QStringLiteral(".ids"), Platform::toAnsi(id) + "\r\n"};
        else if (!leave && uidOf.contains(number))
            message.note = {AccountFileBase(name) + QStringLiteral(".stored"), uidOf.value(number) + '\n'};
        current.bytes += raw.size();
        message.bytes = raw;
        current.messages.push_back(std::move(message));
        return true;
    };

    // Messages go in windows: the window's commands are sent at once where the server pipelines, so
    // the server never waits for the filing of the message before.
    struct Item
    {
        int number = 0;
        TIdMessage header;
        bool parsed = false;
        bool download = true;
        bool haveRaw = false;
        QByteArray raw;
        QString id;
        int spamScore = 0;
        QString spamIp, spamZone;
    };
    const int window = pipelining ? 64 : 1;
    auto windowNumbers = [&](int first) {
        QList<int> numbers;
        for (int number = first; number <= qMin(count, first + window - 1); ++number)
            if (!storedBefore.contains(number)) // stored by a run cut off before its QUIT, deleted above
                numbers << number;
        return numbers;
    };
    auto topCommands = [](const QList<int> &numbers) {
        QByteArrayList tops;
        for (const int number : numbers)
            tops << "TOP " + QByteArray::number(number) + " 5";
        return tops;
    };
    // Between windows no answer is due, so the DELEs of filed batches may go out.
    auto betweenWindows = [&] {
        if (int(current.messages.size()) >= s_batchMessages || current.bytes >= s_batchBytes)
            closeBatch();
        settleFiled(2);
    };
    // The next window's TOPs go out with this window's RETRs, so the server reads the next headers
    // while this window's messages are read and filed; their answers are due first in the next window.
    int topsAhead = 0;
    for (int first = 1; !failed && !storeFailed && first <= count && !isTerminated(); first += window) {
        std::vector<std::unique_ptr<Item>> items;
        for (const int number : windowNumbers(first)) {
            items.push_back(std::make_unique<Item>());
            items.back()->number = number;
        }
        if (needHeader) {
            const bool sentAhead = topsAhead > 0;
            topsAhead = 0;
            // The window's commands go out in one write.
            const QByteArrayList tops = sentAhead ? QByteArrayList() : topCommands(windowNumbers(first));
            if (!tops.isEmpty() && !pop.SendCommand(tops.join("\r\n")))
                fail(pop.ErrorText());
            for (const auto &item : items) {
                if (failed)
                    break;
                QByteArray top;
                if (pop.ReadMultiLineReply(top)) {
                    if (!ScanPlainHeader(top, item->header)) {
                        TRawMessage parts;
                        parts.SetRaw(top);
                        LoadMessageFromStrings(item->header, parts.Header, 0);
                    }
                    item->parsed = true;
                } else if (!pop.Connected()) {
                    fail(pop.ErrorText());
                }
            }
            if (failed)
                break;
            if (sentAhead) {
                betweenWindows();
                if (storeFailed)
                    break;
            }
            for (const auto &item : items) {
                Item &m = *item;
                if (!m.parsed) {
                    // A server without TOP: the header comes with the whole message.
                    if (!pop.RetrieveRaw(m.number, m.raw)) {
                        if (!pop.Connected()) {
                            fail(pop.ErrorText());
                            break;
                        }
                        m.download = false;
                        continue;
                    }
                    m.haveRaw = true;
                    loadHeader(m.header, m.raw.left(qMax<qsizetype>(headerBlockEnd(m.raw), 0)));
                    m.parsed = true;
                }
                if (leave) {
                    m.id = THandleLeaveOnServer::MessageId(m.header);
                    if (!HandleLeaveOnServer().IsNewId(name, m.id)) {
                        m.download = false;
                        continue;
                    }
                }
                if (spam.isOn()) {
                    spam.CheckMessage(name, m.header);
                    m.spamScore = spam.Score;
                    m.spamIp = spam.ListedIP;
                    m.spamZone = spam.Zone;
                }
                const int action = serverRules ? HRules->ApplyServerRules(name, m.header, sizes.value(m.number, -1))
                                               : int(THRules::ActionNone);
                if (action == 3 || action == 4 || action == 6) {
                    m.download = false;
                    if (leave)
                        HandleLeaveOnServer().WithdrawId(name, m.id);
                    if (action != 3 && !pop.Delete(m.number) && !pop.Connected()) {
                        fail(pop.ErrorText());
                        break;
                    }
                }
            }
            if (failed)
                break;
        }
        std::vector<Item *> wanted;
        for (const auto &item : items)
            if (item->download && !item->haveRaw)
                wanted.push_back(item.get());
        QByteArrayList commands;
        for (Item *m : wanted)
            commands << "RETR " + QByteArray::number(m->number);
        if (needHeader && pipelining && !failed && first + window <= count && !isTerminated()) {
            const QByteArrayList tops = topCommands(windowNumbers(first + window));
            commands += tops;
            topsAhead = int(tops.size());
        }
        if (!commands.isEmpty() && !failed && !pop.SendCommand(commands.join("\r\n")))
            fail(pop.ErrorText());
        std::size_t next = 0;
        for (const auto &item : items) {
            Item &m = *item;
            if (failed || storeFailed || !m.download)
                continue;
            if (!m.haveRaw) {
                ++next;
                if (!pop.ReadMultiLineReply(m.raw)) {
                    if (leave)
                        HandleLeaveOnServer().WithdrawId(name, m.id);
                    if (!pop.Connected())
                        fail(pop.ErrorText());
                    continue;
                }
            }
            spam.Score = m.spamScore;
            spam.ListedIP = m.spamIp;
            spam.Zone = m.spamZone;
            take(m.number, m.raw, m.header, m.parsed, m.id);
            m.raw = QByteArray();
        }
        // Answers still due after a failed filing are read, so the connection stays in step.
        for (; next < wanted.size() && !failed && pop.Connected(); ++next) {
            QByteArray skipped;
            pop.ReadMultiLineReply(skipped);
        }
        if (topsAhead == 0)
            betweenWindows();
    }
    // TOP answers sent ahead for a window that is not taken any more.
    for (; topsAhead > 0 && !failed && pop.Connected(); --topsAhead) {
        QByteArray skipped;
        pop.ReadMultiLineReply(skipped);
    }
    closeBatch();
    settleFiled(0);
    feed.close();
    if (leave)
        HandleLeaveOnServer().EndRun(name);
    if (storeFailed && !failed)
        fail(QStringLiteral("Nicht alle Nachrichten konnten gespeichert werden; sie bleiben auf dem Server.")
             + (storeError.isEmpty() ? QString() : QLatin1Char(' ') + storeError));
    // The row ends once the mail is filed. Then QUIT applies the deletions (the server may take a
    // while to remove many messages); until it has answered, the noted ids keep a following run from
    // fetching them again.
    m_record.Received = ReceivedMailCount;
    m_record.Total = count < 0 ? 0 : count;
    report(failed ? kReceiptFailed : kReceiptDone);
    const bool connected = pop.Connected();
    pop.Disconnect();
    if (connected && pop.LastReply().startsWith("+OK"))
        QFile::remove(storedPath);
    if (log)
        log->Close();
}
