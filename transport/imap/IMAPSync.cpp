#include "IMAPSync.h"
#include "IMAPSettings.h"
#include "ImapPendingDeletes.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/Durability.h"
#include "store/MailFolder.h"
#include "store/IdMessage.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <csignal>
#include <type_traits>
#include <fcntl.h>
#include <unistd.h>

using namespace Platform;

namespace {

// Bounded batches: one UID FETCH names at most this many UIDs, and the bodies of one batch reach the
// disk with one barrier.
constexpr int kBodyBatch = 1000;
// The index is a cache of the folder file: written at the end, and meanwhile at most this often.
constexpr qint64 kIndexFlushMs = 2000;
// Written bodies are handed to the disk in steps of this size while a batch is fetched.
constexpr qint64 kWritebackBytes = 1 << 20;

QString text(const TImapToken &t)
{
    return t.kind == TImapToken::Nil ? QString() : QString::fromUtf8(t.text);
}

// "Name <mailbox@host>, ..." of an envelope address list.
QString addressList(const TImapToken &t)
{
    if (t.kind != TImapToken::List)
        return {};
    QStringList out;
    for (const TImapToken &a : t.items) {
        if (a.kind != TImapToken::List || a.items.size() < 4)
            continue;
        const QString name = text(a.items[0]);
        const QString address = text(a.items[2]) + (a.items[3].kind == TImapToken::Nil ? QString() : QLatin1Char('@') + text(a.items[3]));
        out << (name.isEmpty() ? address : name + QStringLiteral(" <") + address + QLatin1Char('>'));
    }
    return out.join(QStringLiteral(", "));
}

QList<QByteArray> flagList(const TImapToken *t)
{
    QList<QByteArray> out;
    if (t && t->kind == TImapToken::List)
        for (const TImapToken &f : t->items)
            out << f.text;
    return out;
}

// A header value listed for the index is cut to this many characters: far above a real subject or
// address list, far below what a server may send.
constexpr qsizetype kMaxListedText = 2048;

// The length of the encoded word ("=?charset?enc?text?=") that starts at from, or -1 when it does
// not end within the text.
qsizetype encodedWordLength(const QString &v, qsizetype from)
{
    const qsizetype q1 = v.indexOf(QLatin1Char('?'), from + 2);
    const qsizetype q2 = q1 < 0 ? -1 : v.indexOf(QLatin1Char('?'), q1 + 1);
    const qsizetype end = q2 < 0 ? -1 : v.indexOf(QStringLiteral("?="), q2 + 1);
    return end < 0 ? -1 : end + 2 - from;
}

QString listedValue(QString v)
{
    if (v.size() <= kMaxListedText)
        return v;
    v.truncate(kMaxListedText);
    if (v.back().isHighSurrogate())
        v.chop(1);
    // An encoded word cut in two would be shown as its code: it goes whole.
    for (qsizetype i = v.indexOf(QStringLiteral("=?")); i >= 0; i = v.indexOf(QStringLiteral("=?"), i)) {
        const qsizetype n = encodedWordLength(v, i);
        if (n < 0) {
            v.truncate(i);
            break;
        }
        i += n;
    }
    // Only what is left stays in memory, not the block the whole value came in.
    QString listed = v.trimmed();
    listed.squeeze();
    return listed;
}

bool syncFd(QFile &file)
{
    return file.flush() && Platform::syncDescriptorData(file.handle());
}

} // namespace

int ImapFlagsToStatus(const QList<QByteArray> &flags)
{
    int status = 0;
    for (const QByteArray &f : flags) {
        if (f.compare("\\Seen", Qt::CaseInsensitive) == 0)
            status |= msRead;
        else if (f.compare("\\Answered", Qt::CaseInsensitive) == 0)
            status |= msAnswered;
        else if (f.compare("\\Deleted", Qt::CaseInsensitive) == 0)
            status |= msImapDeleted;
        else if (f.compare("\\Flagged", Qt::CaseInsensitive) == 0)
            status |= msImapFlagged;
        else if (f.compare("$Forwarded", Qt::CaseInsensitive) == 0)
            status |= msForwarded;
    }
    return status;
}

// The line names whole seconds: made once a second, not once a message (the local time's zone costs
// more than the rest of storing a small message).
QByteArray receivedLine()
{
    thread_local qint64 second = -1;
    thread_local QByteArray line;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        line = "X-TOLVAR-RECEIVED: " + InternetDateText(QDateTime::fromSecsSinceEpoch(now)).toLatin1() + "\r\n";
    }
    return line;
}

QByteArray AddReceivedHeader(const QByteArray &message)
{
    qsizetype end = message.indexOf("\r\n\r\n");
    if (end < 0)
        return message;
    const QByteArray line = receivedLine();
    QByteArray out;
    out.reserve(message.size() + line.size());
    out.append(message.constData(), end + 2);
    out.append(line);
    out.append(message.constData() + end + 2, message.size() - end - 2);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Header synchronisation

TIMAPMessagesThread::TIMAPMessagesThread(TTreeNode *node) : TIMAPThread(node) {}

TIMAPMessagesThread::~TIMAPMessagesThread()
{
    if (Connection)
        Connection->SyncEnded(this);
}

void TIMAPMessagesThread::run()
{
    // Starts for this mailbox made while a pass ran were folded into this run: one more pass sees what
    // they were made for, unless the run was stopped.
    TIMAPConnection::TSyncPass pass;
    for (;;) {
        try {
            syncPass();
        } catch (const std::exception &e) {
            // The lost connection is reported as usual; a further pass connects anew.
            reportError(QString::fromUtf8(e.what()));
        }
        const bool stopped = ShuttingDown || isTerminated() || disconnectRequested();
        if (!Connection || !Connection->SyncNextPass(this, stopped, pass))
            break;
        Quiet = pass.quiet;
        SyncStatus = pass.syncStatus;
        GetSize = pass.getSize;
    }
}

void TIMAPMessagesThread::syncPass()
{
    m_collected.clear();
    m_serverFlags.clear();
    m_flagsKnown = false;
    m_kept = 0;
    m_highest = 0;
    m_stored.clear();
    NewCount = 0;
    TOrdnerData *data = OrdnerDataOf(Node);
    if (ShuttingDown || !data || !Connect(!Quiet))
        return;
    // From here a start for this mailbox needs a pass of its own.
    Connection->SyncPassSelects(this);
    if (!IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    m_uidValidity = Client->MailBox.UIDValidity;
    // Deletes that a run cut short owes this mailbox go first, so the listing below no longer has them.
    QString mailFolder;
    synchronize([&] { mailFolder = GetMailRootFolder(); });
    // Moves into this mailbox cut short after its copies: their sources become owed deletes.
    FinishPendingImapMoves(Client, mailFolder, AccountName, MailboxName);
    if (FinishPendingImapDeletes(Client, mailFolder, AccountName, MailboxName, m_uidValidity) > 0
        && !IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    const quint32 uidNext = Client->MailBox.UIDNext;

    // A cache made under another UIDVALIDITY names other messages: it is emptied (marks are kept).
    synchronize([&] {
        const quint32 known = IMAPReadUidValidity(AccountName, data->sOrgText);
        TMailIndex *index = MailIndexOf(data);
        if (known != 0 && known != m_uidValidity && index) {
            OrdnerLock lock(data);
            QFile file(GetFolderFilePath(data));
            if (file.exists() && file.open(QIODevice::ReadWrite)) {
                file.resize(0);
                file.close();
            }
            AdvanceFolderGeneration(data);
            RebuildFolderIndex(data, true);
        }
        m_highest = MailIndexOf(data) ? MailIndexOf(data)->GetHighestUid() : 0;
    });

    // A listed message with its UID, flags and size, from the envelope or the header fetch alike, kept
    // as the index entry it becomes: the index takes the entries as they are, so the listing is never
    // held twice. What the pass keeps is bounded as every answer kept of a server is: past the bound the
    // command fails.
    const auto keep = [&](TIdMessage &msg, quint32 uid, TImapFetch &f) {
        msg.UID = QString::number(uid);
        const int status = ImapFlagsToStatus(flagList(f.item("FLAGS")));
        msg.FlagSeen = status & msRead;
        msg.FlagAnswered = status & msAnswered;
        msg.FlagDeleted = status & msImapDeleted;
        msg.FlagForwarded = status & msForwarded;
        msg.FlagFlagged = status & msImapFlagged;
        const TImapToken *size = f.item("RFC822.SIZE");
        std::unique_ptr<TMIdx> entry = TMailIndex::ListedEntry(AccountName, msg, size ? size->text.toInt() : -1);
        if (Client->Keep(m_kept, TMailIndex::ListedEntryBytes(*entry)))
            m_collected.push_back(std::move(entry));
    };
    const auto collect = [&](TImapFetch &f) {
        bool ok = false;
        const quint32 uid = f.uid().toUInt(&ok);
        const TImapToken *env = f.item("ENVELOPE");
        if (!ok || qint64(uid) <= m_highest || !env || env->kind != TImapToken::List || env->items.size() < 10)
            return;
        TIdMessage msg;
        const QList<TImapToken> &e = env->items;
        msg.Headers = {{QStringLiteral("Date"), listedValue(text(e[0]))},
                       {QStringLiteral("Subject"), listedValue(text(e[1]))},
                       {QStringLiteral("From"), listedValue(addressList(e[2]))},
                       {QStringLiteral("To"), listedValue(addressList(e[5]))},
                       {QStringLiteral("Cc"), listedValue(addressList(e[6]))}};
        QString id = listedValue(text(e[9]).trimmed());
        if (!id.isEmpty() && !id.startsWith(QLatin1Char('<')))
            id = QLatin1Char('<') + id + QLatin1Char('>');
        if (!id.isEmpty())
            msg.Headers.append({QStringLiteral("Message-ID"), id});
        keep(msg, uid, f);
    };

    const QByteArray items = GetSize && !States.DetailView ? "UID ENVELOPE FLAGS RFC822.SIZE" : "UID ENVELOPE FLAGS";
    if (m_highest == 0) {
        if (Client->MailBox.TotalMsgs > 0 && !IMAPCheck(Client, Client->UIDFetch("1:*", items, collect))) {
            // A server that refuses the envelope fetch: one header after the other.
            m_collected.clear();
            const qint64 total = Client->MailBox.TotalMsgs;
            StatusProgress progress;
            const QByteArray headerItems = GetSize && !States.DetailView ? "UID FLAGS RFC822.SIZE RFC822.HEADER" : "UID FLAGS RFC822.HEADER";
            for (qint64 n = 1; n <= total && !isTerminated() && !disconnectRequested(); ++n) {
                IMAPCheck(Client, Client->Fetch(QByteArray::number(n), headerItems, [&](TImapFetch &f) {
                    const TImapToken *header = f.item("RFC822.HEADER");
                    bool ok = false;
                    const quint32 uid = f.uid().toUInt(&ok);
                    TIdMessage msg;
                    if (!header || !ok || !LoadMessageFromStrings(msg, header->text, 0))
                        return;
                    for (TIdMessage::Header &h : msg.Headers)
                        h.second = listedValue(h.second);
                    QString id = msg.MsgId().trimmed();
                    if (!id.isEmpty() && !id.startsWith(QLatin1Char('<')))
                        msg.setHeader(QStringLiteral("Message-ID"), QLatin1Char('<') + id + QLatin1Char('>'));
                    keep(msg, uid, f);
                }));
                if (n % 25 == 0)
                    progress.show(QStringLiteral("%1 von %2 gelesen. Bitte warten...").arg(n).arg(total));
            }
        }
    } else {
        // The flags of the known messages, and which of them are gone.
        m_flagsKnown = IMAPCheck(Client, Client->UIDFetch("1:" + QByteArray::number(m_highest), "UID FLAGS", [&](TImapFetch &f) {
            bool ok = false;
            const quint32 uid = f.uid().toUInt(&ok);
            // A hash entry with its share of the table.
            if (ok && qint64(uid) <= m_highest && Client->Keep(m_kept, 32))
                m_serverFlags.insert(uid, ImapFlagsToStatus(flagList(f.item("FLAGS"))));
        }));
        if (qint64(uidNext) > m_highest + 1 || uidNext == 0) {
            if (!IMAPCheck(Client, Client->UIDFetch(QByteArray::number(m_highest + 1) + ":*", items, collect)))
                return;
        }
    }
    if (isTerminated() || disconnectRequested())
        return;
    synchronize([this] { updateIndex(); });

    if (SyncStatus == 1) {
        QList<quint32> missing;
        synchronize([&] {
            if (TMailIndex *index = MailIndexOf(data))
                index->forEachEntry([&](const TMIdx &e) {
                    bool ok = false;
                    const quint32 uid = e.Texts[TMIdx::Uid].toUInt(&ok);
                    if (ok && e.Position < 0)
                        missing << uid;
                });
        });
        fetchBodies(missing, false, true);
    }
}

void TIMAPMessagesThread::updateIndex()
{
    TOrdnerData *data = OrdnerDataOf(Node);
    TMailIndex *index = data ? MailIndexOf(data) : nullptr;
    if (!index)
        return;
    const bool bar = m_collected.size() > 500;
    if (bar)
        sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, kMainProgressBar, qintptr(1));
    int added = 0;
    for (size_t i = 0; i < m_collected.size() && !isTerminated(); ++i) {
        if (!index->AddListedIfMissing(std::move(m_collected[i]))) {
            sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, 132, Node);
            ++added;
        }
    }
    if (bar)
        sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, kMainProgressBar, qintptr(0));
    m_collected.clear();

    // Flags changed and messages expunged by other clients.
    bool changed = false;
    if (m_flagsKnown) {
        std::vector<TMIdx *> gone;
        std::vector<TMailIndex::FlagUpdate> updates;
        TImapChangedEntries flagged{Node, {}};
        index->withEntries([&](const auto &entries) {
            for (const auto &e : entries) {
                bool ok = false;
                const quint32 uid = e->Texts[TMIdx::Uid].toUInt(&ok);
                if (!ok || qint64(uid) > m_highest)
                    continue;
                const auto it = m_serverFlags.constFind(uid);
                if (it == m_serverFlags.cend()) {
                    gone.push_back(e.get());
                } else {
                    // A forward made here stays marked even where the server keeps no "$Forwarded".
                    const int status = (e->Status & ~(msRead | msAnswered | msImapDeleted | msImapFlagged)) | it.value();
                    if (status != e->Status) {
                        updates.push_back({e->Position, status, QString::number(uid)});
                        flagged.Entries.push_back(e.get());
                    }
                }
            }
            return 0;
        });
        if (!updates.empty()) {
            index->SetEntryFlagsList(updates);
            changed = true;
            // The rows show the server's state now; a reload of the list adds new rows only.
            sendMain(669, std::move(flagged));
        }
        for (TMIdx *e : gone) {
            if (e->Position >= 0)
                DeleteMailItem(data, e->Position, false);
            index->RemoveEntry(e);
            changed = true;
        }
    }
    if (changed)
        index->setChanged();
    index->Flush();
    if (IMAPReadUidValidity(AccountName, data->sOrgText) != m_uidValidity)
        IMAPWriteUidValidity(AccountName, data->sOrgText, m_uidValidity);
    NewCount = added;
    if (added > 0 || changed) {
        postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapNewMail, Node);
        IMAPAskForHeaderCache();
    } else {
        if (!Quiet)
            postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapNoNewMail, Node);
        data->FirstSync = false;
    }
}

bool TIMAPMessagesThread::fetchBodies(const QList<quint32> &uids, bool opened, bool reportBatches)
{
    TOrdnerData *data = OrdnerDataOf(Node);
    bool encrypted = false;
    QString path;
    if (!data || uids.isEmpty() || !ResolveOrdnerFile(data, encrypted, path))
        return true;
    QElapsedTimer flushTimer;
    for (qsizetype start = 0; start < uids.size(); start += kBodyBatch) {
        if (isTerminated() || disconnectRequested())
            return true;
        const QList<quint32> batch = uids.mid(start, kBodyBatch);
        struct Stored { QString uid; qint32 position; qint32 size; int status; };
        std::vector<Stored> stored;
        bool fileOk = true;
        bool failed = false;
        {
            OrdnerLock lock(data);
            std::unique_ptr<QFile> file = OpenOrdnerFileForAppend(path);
            if (!file) {
                m_writeFailed = true;
                return false;
            }
            const qint64 batchStart = file->size();
            qint64 next = batchStart;      // where the next record goes
            qint64 written = next;         // up to here handed to the disk's writeback
            const bool ok = Client->UIDFetch(imapSequenceSet(batch), "UID FLAGS BODY.PEEK[]", [&](TImapFetch &f) {
                TImapToken *body = f.item("BODY[]");
                const QByteArray uid = f.uid();
                if (!body || uid.isEmpty() || !fileOk)
                    return;
                const qint64 position = next;
                // The disk writes while the next messages arrive, so the batch's barrier finds little left.
                if (position - written >= kWritebackBytes) {
                    Platform::startWriteback(file->handle(), written, position - written);
                    written = position;
                }
                // An opened message counts as read here; a cached one keeps the server's \Seen.
                const QByteArray &m = body->text;
                const int status = ImapFlagsToStatus(flagList(f.item("FLAGS"))) | (opened ? msRead : 0)
                                 | (MessageHasAttachmentsQuick(m) ? msAttachments : 0);
                const QByteArray line = receivedLine();
                // The copy names its UID as the header's last line: an index lost with a kill finds it again.
                const QByteArray uidLine = "X-TOLVAR-UID: " + QByteArray::number(uid.toUInt()) + "\r\n";
                const qsizetype end = m.indexOf("\r\n\r\n");
                const QList<QByteArrayView> parts = end < 0 ? QList<QByteArrayView>{m}
                                                            : QList<QByteArrayView>{QByteArrayView(m).first(end + 2), line,
                                                                                    uidLine, QByteArrayView(m).sliced(end + 2)};
                const qint32 size = qint32(m.size() + (end < 0 ? 0 : line.size() + uidLine.size()));
                if (position > std::numeric_limits<qint32>::max()
                    || !WriteMailRecordParts(*file, data, parts, status, AccountName, encrypted)) {
                    fileOk = false;
                    return;
                }
                next = file->pos();
                body->text.clear(); // one message in memory at a time
                stored.push_back({QString::fromLatin1(uid), qint32(position), size, status});
            });
            // Nothing counts as stored before it is on the disk. A failed write has cut its own record off;
            // the whole ones before it count once the barrier has them, else the batch's records go again.
            if (!syncFd(*file)) {
                fileOk = false;
                if (::ftruncate(file->handle(), batchStart) == 0)
                    stored.clear();
            }
            if (!fileOk)
                m_writeFailed = true;
            if (!IMAPCheck(Client, ok) || !fileOk)
                failed = true;
        }
        for (const Stored &s : stored)
            m_stored << s.uid.toUInt();
        const bool last = failed || start + kBodyBatch >= uids.size();
        synchronize([&] {
                if (TMailIndex *index = MailIndexOf(data)) {
                    TImapChangedEntries report{Node, {}};
                    for (const Stored &s : stored) {
                        TMIdx *e = index->SetEntryPosition(s.uid, s.position, s.size, opened ? s.status : -1);
                        // A cached copy keeps the entry's status, but what the body shows is known now.
                        if (e && !opened && (s.status & msAttachments))
                            index->SetEntryStatus(e, e->Status | msAttachments);
                        if (e && reportBatches)
                            report.Entries.push_back(e);
                    }
                    if (last || !flushTimer.isValid() || flushTimer.elapsed() > kIndexFlushMs) {
                        index->Flush();
                        flushTimer.start();
                    }
                    // Rows listed before their copies came show them now, not when the folder is shown again.
                    if (!report.Entries.empty())
                        sendMain(669, std::move(report));
                }
            });
        if (failed)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// One whole message

void TIMAPMessageThread::run()
{
    // Any early end (no connection, a refused certificate, a failed login) ends the waiting page with
    // the reason; only a server out of reach, a cut connection or a refused mailbox is worth asking again.
    setEndHandler([this] {
        QString reason = Client ? Client->ErrorText() : QString();
        if (reason.isEmpty())
            reason = QStringLiteral("Keine Verbindung zum Server.");
        failed(reason, Client && !disconnectRequested() && (networkFailure() || Client->ConnectionState() >= 2));
    });
    if (isTerminated() || !Connect(true) || !IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    bool ok = false;
    const quint32 uid = Retrieve.Uid.toUInt(&ok);
    clearEndHandler();
    m_writeFailed = false;
    if (ok && fetchBodies({uid}, true) && m_stored.contains(uid)) {
        Retrieve.Mode = 2;
        sendImap(kImapMessageFetched, Retrieve);
    } else if (m_writeFailed) {
        // A full disk is no missing message: it stays on the server and in the list.
        failed(QStringLiteral("Die Nachricht konnte nicht in den lokalen Ordner geschrieben werden (ist die Festplatte "
                              "voll?). Sie bleibt auf dem Server."),
               false);
    } else if (Client->Connected()) {
        Retrieve.Mode = 1;
        sendImap(kImapMessageGone, Retrieve);
    } else {
        failed(Client->ErrorText().isEmpty() ? QStringLiteral("Die Verbindung zum Server wurde getrennt.") : Client->ErrorText(),
               !disconnectRequested());
    }
}

bool TIMAPMessageThread::networkFailure() const
{
    // A kept connection the server ended with BYE (a restart) is lost as a cut one is.
    if (Client->EndedByServer())
        return true;
    using E = Platform::NetStream::Error;
    switch (Client->StreamError()) {
    case E::HostNotFound:
    case E::Connect:
    case E::Timeout:
    case E::Closed:
    case E::Io:
        return true;
    default:
        return false;
    }
}

void TIMAPMessageThread::failed(const QString &reason, bool retry)
{
    postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapFetchFailed, TIMAPFetchFailure{Retrieve, reason, retry});
}

// ---------------------------------------------------------------------------------------------------
// Background fetch of whole messages

TIMAPMessageCacheThread::TIMAPMessageCacheThread(TTreeNode *node) : TIMAPMessagesThread(node)
{
    m_keepEndOnTerminate = true; // the node's worker registration must always go
    setEndHandler([this] {
        IMAPUnregisterNodeWorker(Node);
        postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapCacheDone, Node);
    });
}

void TIMAPMessageCacheThread::run()
{
    if (isTerminated() || !Connect(true) || !IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    QList<quint32> uids;
    synchronize([&] {
        TMailIndex *index = OrdnerDataOf(Node) ? MailIndexOf(OrdnerDataOf(Node)) : nullptr;
        if (!index)
            return;
        if (!Uids.isEmpty()) {
            // Only those still without a local copy, while the mailbox is still the one shown.
            if (FolderTree && FolderTree->selected() != Node)
                return;
            for (quint32 uid : std::as_const(Uids))
                if (const TMIdx *e = index->FindEntryByUid(QString::number(uid)); e && e->Position == -1)
                    uids << uid;
            return;
        }
        for (int i = qMax(0, StartIndex), visited = 0; i < index->count() && visited < 10; ++i, ++visited) {
            if (isTerminated() || (FolderTree && FolderTree->selected() != Node))
                break;
            const TMIdx *e = index->entry(i);
            bool ok = false;
            const quint32 uid = e->Texts[TMIdx::Uid].toUInt(&ok);
            if (ok && e->Position == -1)
                uids << uid;
        }
    });
    if (uids.isEmpty() || isTerminated())
        return;
    if (!fetchBodies(uids, false) && Client->Connected())
        Client->CloseConnection();
    for (quint32 uid : std::as_const(m_stored)) {
        TMIdx *e = nullptr;
        synchronize([&] {
            if (TMailIndex *index = MailIndexOf(OrdnerDataOf(Node)))
                e = index->FindEntryByUid(QString::number(uid));
        });
        if (e)
            sendMain(669, e);
    }
}

// ---------------------------------------------------------------------------------------------------
// Flag store

void TIMAPStoreDataThread::run()
{
    // A store that does not reach the server is reported too (also when the connection is lost): the
    // rows already show the change.
    struct Refused
    {
        TIMAPStoreDataThread *t;
        bool stored = false;
        ~Refused()
        {
            if (stored || t->Store.Records.empty())
                return;
            t->Store.Failed = true;
            t->postImap(kImapFlagsStored, t->Store);
        }
    } refused{this};
    if (!Connect(true) || !IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    QList<quint32> uids;
    for (const TWriteFlagRec &r : Store.Records) {
        bool ok = false;
        const quint32 uid = r.Uid.toUInt(&ok);
        if (ok)
            uids << uid;
    }
    if (uids.isEmpty())
        return;
    // Read and unread touch \Seen alone: \Answered and the user's keywords stay as they are.
    QByteArray op = "+FLAGS.SILENT", flags = "\\Seen";
    if (Store.Kind == 0)
        op = "-FLAGS.SILENT";
    else if (Store.Kind == 2 || Store.Kind == 3)
        flags = "\\Answered";
    if (!Store.Flags.isEmpty()) {
        op = Store.Operation;
        flags = Store.Flags;
    }
    const QByteArray set = imapSequenceSet(uids);
    if (IMAPCheck(Client, Client->UIDStoreFlags(set, op, flags))) {
        refused.stored = true;
        postImap(kImapFlagsStored, Store);
    }
}

// ---------------------------------------------------------------------------------------------------
// Expunge

namespace {
// The local folder an expunge copies into: the trash, or the folder of a move while it is in the tree.
TOrdnerData *expungeTarget(const QString &moveTarget)
{
    if (moveTarget.isEmpty())
        return OrdnerDataOf(NodeDeleted);
    return OrdnerDataOf(FolderTree ? FindNodeByFileName(FolderTree, moveTarget, false) : nullptr);
}

bool appendTo(TOrdnerData *target, const QByteArray &text, const QString &accountName, quint8 status)
{
    if (!target || text.isEmpty())
        return false;
    return AddMailToOrdnerSized(target, text, accountName, -1, status) >= 0;
}

bool appendToTrash(const QByteArray &text, const QString &accountName, quint8 status)
{
    return appendTo(OrdnerDataOf(NodeDeleted), text, accountName, status);
}

// The crash tests end the process at a named step of an expunge (TOLVAR_KILL_AT).
void expungeKillPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}
} // namespace

void TIMAPExpungeDirectThread::run()
{
    if (!Connect(true))
        return;
    std::vector<TImapTempRecord9> records;
    QString moveTarget;
    bool copying = false;
    QHash<QString, QByteArray> messageIds; // by UID, for the owed deletes' check
    synchronize([&] {
        records = Connection->ExpungeRecords;
        moveTarget = Connection->ExpungeMoveTarget;
        TMailIndex *index = MailIndexOf(OrdnerDataOf(Node));
        for (const TImapTempRecord9 &r : records)
            if (const TMIdx *e = r.IndexEntry ? r.IndexEntry : (index ? index->FindEntryByUid(r.Uid) : nullptr))
                messageIds.insert(r.Uid, e->Texts[TMIdx::MsgId]);
        // A move always copies; a delete copies into the trash when the account keeps one locally.
        copying = expungeTarget(moveTarget) && (!moveTarget.isEmpty() || Connection->LocalTrash);
    });
    struct Done {
        TIMAPThread *t;
        ~Done() { sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, kMainExpungeDone, qintptr(0)); }
    } done{this};
    if (records.empty() || !IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    TOrdnerData *data = OrdnerDataOf(Node);
    // The local copy is on the disk before the server removes anything: a message whose copy cannot
    // be made (no local copy and none fetched, a full disk, the target folder gone) stays on the server.
    QList<quint32> uids;
    QList<QPair<quint32, QByteArray>> owed;
    std::vector<TImapTempRecord9> taken;
    for (const TImapTempRecord9 &r : records) {
        bool ok = false;
        const quint32 uid = r.Uid.toUInt(&ok);
        if (!ok)
            continue;
        if (copying) {
            QByteArray text;
            QString account;
            quint8 status = 0;
            if (r.Position >= 0)
                synchronize([&] {
                    if (const auto local = ReadMailToStringStream(data, r.Position, account, status))
                        text = *local;
                });
            if (text.isEmpty() && !Client->UIDRetrieveRaw(r.Uid, text))
                text.clear();
            bool copied = false;
            synchronize([&] {
                copied = appendTo(expungeTarget(moveTarget), text, account.isEmpty() ? AccountName : account, status);
            });
            if (!copied) {
                WriteLog(LogGeneral, QStringLiteral("ERROR IMAP"),
                         (moveTarget.isEmpty() ? QStringLiteral("Keine Kopie in \"gelöschte Mails\", nicht gelöscht: UID ")
                                               : QStringLiteral("Keine lokale Kopie, nicht verschoben: UID "))
                             + r.Uid);
                continue;
            }
            ++Connection->ExpungeCopied;
            if (messageIds.value(r.Uid).isEmpty())
                messageIds.insert(r.Uid, messageIdOfMessage(text));
        }
        uids << uid;
        owed.append({uid, messageIds.value(r.Uid)});
        taken.push_back(r);
    }
    if (uids.isEmpty())
        return;
    const QByteArray set = imapSequenceSet(uids);
    std::unique_ptr<ImapPendingDeletes> pending;
    if (copying) {
        QString targetFile, mailFolder;
        synchronize([&] {
            const TOrdnerData *target = expungeTarget(moveTarget);
            targetFile = target ? FolderFileOf(target) : QString();
            mailFolder = GetMailRootFolder();
        });
        if (targetFile.isEmpty() || !Platform::syncFilePath(targetFile)) // one barrier for the whole batch
            return;
        expungeKillPoint("imap-copies-synced");
        // From here the server deletes are owed, also across a crash: the next connection finishes them.
        pending = ImapPendingDeletes::record(mailFolder, AccountName, MailboxName, Client->MailBox.UIDValidity, owed);
        expungeKillPoint("imap-deletes-recorded");
    }
    records = taken;
    if (!IMAPCheck(Client, Client->UIDStoreFlags(set, "+FLAGS.SILENT", "\\Deleted")))
        return;
    // EXPUNGE alone would also remove what another client marked \Deleted.
    setEndHandler([this] {
        sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, kMainExpungeStarted, qintptr(0));
        sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, kMainRefreshFolderList, Node);
    });
    Expunged = Client->HasCapability(QStringLiteral("UIDPLUS")) ? IMAPCheck(Client, Client->UIDExpunge(set))
                                                              : IMAPCheck(Client, Client->Expunge());
    if (!Expunged)
        return;
    if (pending)
        pending->done();
    Connection->ExpungeRemoved = int(records.size());
    synchronize([&] {
        TMailIndex *index = data ? MailIndexOf(data) : nullptr;
        for (const TImapTempRecord9 &r : records) {
            TMIdx *e = r.IndexEntry ? r.IndexEntry : (index ? index->FindEntryByUid(r.Uid) : nullptr);
            if (index && e)
                index->RemoveEntry(e);
            if (r.Position >= 0)
                DeleteMailItem(data, r.Position, false);
        }
        if (index) {
            index->setChanged();
            index->Flush();
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Copy to the local trash


bool CopyRecordToLocalTrash(TOrdnerData *data, qint32 position, const QString &accountName)
{
    if (!data || position < 0)
        return false;
    QString account;
    quint8 status = 0;
    const auto text = ReadMailToStringStream(data, position, account, status);
    return text && appendToTrash(*text, accountName, status);
}

void TIMAPCOPYThread::execute()
{
    static QMutex copyLock;
    QMutexLocker lock(&copyLock);
    QThread::currentThread()->setPriority(QThread::LowPriority);
    TOrdnerData *data = OrdnerDataOf(Node);
    for (const qint32 position : Positions) {
        if (isTerminated() || !data)
            break;
        QString account;
        quint8 status = 0;
        // Deleted records are read too: the expunge may already have marked them.
        const auto text = position >= 0 ? ReadMailToStringStream(data, position, account, status) : std::nullopt;
        if (!text || text->isEmpty())
            continue;
        const QString owner = account.isEmpty() ? AccountName : account;
        synchronize([&] { appendToTrash(*text, owner, status); });
    }
}

void StartImapCopyThread(TTreeNode *node, const std::vector<TImapTempRecord9> &records)
{
    auto *t = new TIMAPCOPYThread;
    t->Node = node;
    t->AccountName = GetAccountNameOfNode(node);
    for (const TImapTempRecord9 &r : records)
        t->Positions.push_back(r.Position);
    t->start();
}

// ---------------------------------------------------------------------------------------------------
// Starters

namespace {
template <class T> T *mailboxThread(TIMAPConnection *connection, TTreeNode *node)
{
    TOrdnerData *d = OrdnerDataOf(node);
    // A synchronisation (the exact type; the others derive from it) lets a fetch it stops follow.
    if (!d || !d->Connection || !IMAPWaitForIdle(connection, std::is_same_v<T, TIMAPMessagesThread>))
        return nullptr;
    auto *t = new T(node);
    t->MailboxName = d->Mailbox;
    return t;
}
} // namespace

bool IMAPStartSyncFolder(TIMAPConnection *connection, TTreeNode *node, bool quiet)
{
    // A synchronisation of this mailbox that runs now takes the start over: it is not cut.
    if (const TOrdnerData *d = OrdnerDataOf(node);
        d && d->Connection && d->Connection->FoldSyncStart(node, {quiet, d->SyncStatus, d->GetSize}))
        return true;
    // The background fetch of this mailbox stops first; its end handler still runs. What it had not
    // stored yet follows the synchronisation, new mail or not (the list's start waits for the connection).
    if (IMAPStopNodeWorker(node, false)) {
        QThread::msleep(1500);
        IMAPAskForHeaderCache();
    }
    auto *t = mailboxThread<TIMAPMessagesThread>(connection, node);
    if (!t)
        return false;
    t->SyncStatus = OrdnerDataOf(node)->SyncStatus;
    t->GetSize = OrdnerDataOf(node)->GetSize;
    t->Quiet = quiet;
    t->Connection->SyncBegun(t, node, t->Connection->DisconnectEpoch.load(), quiet);
    t->start();
    return true;
}

bool IMAPStartFetchMessage(TIMAPConnection *connection, TTreeNode *node, void *listItem, qint32 position, const QString &uid)
{
    auto *t = mailboxThread<TIMAPMessageThread>(connection, node);
    if (!t)
        return false;
    t->SyncStatus = OrdnerDataOf(node)->SyncStatus;
    t->Retrieve = {node, listItem, 1, position, uid};
    t->start();
    return true;
}

bool IMAPStartStoreFlags(TIMAPConnection *connection, TTreeNode *node, const TPIMAPStore &store)
{
    auto *t = mailboxThread<TIMAPStoreDataThread>(connection, node);
    if (!t)
        return false;
    t->Store = store;
    t->start();
    return true;
}

bool IMAPStartExpunge(TIMAPConnection *connection, TTreeNode *node)
{
    auto *t = mailboxThread<TIMAPExpungeDirectThread>(connection, node);
    if (!t)
        return false;
    t->start();
    return true;
}

bool IMAPStartHeaderCache(TIMAPConnection *connection, TTreeNode *node, int startIndex)
{
    auto *t = mailboxThread<TIMAPMessageCacheThread>(connection, node);
    if (!t)
        return false;
    t->StartIndex = startIndex;
    IMAPRegisterNodeWorker(node, t);
    t->start();
    return true;
}

bool IMAPStartHeaderCache(TIMAPConnection *connection, TTreeNode *node, const QList<quint32> &uids)
{
    if (uids.isEmpty())
        return false;
    auto *t = mailboxThread<TIMAPMessageCacheThread>(connection, node);
    if (!t)
        return false;
    t->Uids = uids;
    IMAPRegisterNodeWorker(node, t);
    t->start();
    return true;
}

void IMAPStartCheckLocalUIDs(TTreeNode *)
{
}
