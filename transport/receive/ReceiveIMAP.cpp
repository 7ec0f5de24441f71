// The IMAP worker of the receive run. It starts the IMAP engine's list and synchronisation operations
// for its account and waits for each to end; tree nodes, indexes and the starters are touched only in
// calls synchronised with the main thread, only the waits run here.
#include "transport/receive/ReceiveRun.h"

#include "core/FolderNodes.h"
#include "core/unitGlobal.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "transport/OnlineState.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QHash>

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// The server's UIDNEXT of each mailbox at its last synchronisation in this run of the program, by account
// and mailbox; touched only in calls synchronised with the main thread.
QHash<QString, qint64> &syncedUidNext()
{
    static QHash<QString, qint64> known;
    return known;
}

QString syncKey(const TMBOXProperty &entry)
{
    return entry.UIDValidity + u'\n' + entry.ServerName;
}

// Another client may change a mailbox without changing its count, and select it before us (the server's
// recent count goes to that client): mail that came while as many went shows in a UIDNEXT past the one
// of the last synchronisation (or, before the first, past the highest UID the cache holds), read marks
// set there in an unseen count other than the cache's.
bool changedElsewhere(const TMBOXProperty &entry, TMailIndex *index)
{
    if (!index)
        return false;
    qint64 unread = 0;
    index->forEachEntry([&](const TMIdx &e) { unread += !e.Deleted && !(e.Status & msRead) ? 1 : 0; });
    if (unread != entry.Unseen)
        return true;
    bool ok = false;
    const qint64 uidNext = entry.UIDNext.toLongLong(&ok);
    if (!ok || uidNext <= 0)
        return false;
    const auto known = syncedUidNext().constFind(syncKey(entry));
    return known != syncedUidNext().cend() ? uidNext != *known : uidNext > index->GetHighestUid() + 1;
}

} // namespace

TReceiptIMAPThread::TReceiptIMAPThread(const TSendReceiptRecord &record, Platform::WindowHandle receiptWindow,
                                       TFolderTree *tree)
    : m_record(record), m_window(receiptWindow), m_tree(tree)
{
    ++ReceiveThreadsRunning;
}

TReceiptIMAPThread::~TReceiptIMAPThread()
{
    --ReceiveThreadsRunning;
}

void TReceiptIMAPThread::report(int code)
{
    // One report per row: the run's end waits for it, and a second would end the row again.
    if (m_reported)
        return;
    m_reported = true;
    Platform::sendMessage(m_window, Platform::WM_RECEIPTSTATE, quintptr(code), m_record);
}

void TReceiptIMAPThread::waitIdle()
{
    while (m_connection->BusyCount > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool TReceiptIMAPThread::clientConnected() const
{
    // Asked in the main thread, where a disconnect request cuts the client.
    return m_connection->Connected && m_connection->Client->Connected();
}

void TReceiptIMAPThread::failFromClient()
{
    TIdIMAP5 *client = m_connection->Client.get();
    // An operation that never reached the server leaves no reply; the row must still say something.
    m_errorText = client->FailureText(QStringLiteral("Keine Verbindung zum IMAP-Server von \"%1\".").arg(m_record.AccountName));
    m_record.Code = client->LastReplyCode();
    m_record.ErrorText = m_errorText;
    if (client->StreamError() == Platform::NetStream::Error::Certificate) {
        m_record.Certificate = client->RefusedCertificate();
        m_record.CertificateFingerprint = client->RefusedFingerprint();
    }
    report(kReceiptFailed);
}

void TReceiptIMAPThread::execute()
{
    try {
        receive();
    } catch (const std::exception &e) {
        m_errorText = QString::fromUtf8(e.what());
        if (m_errorText.isEmpty())
            m_errorText = QStringLiteral("Unbekannter Fehler");
        m_record.ErrorText = m_errorText;
        report(kReceiptFailed);
    }
    ReceiveAborted = !m_errorText.isEmpty();
}

void TReceiptIMAPThread::receive()
{
    // The account's top-level node and its connection.
    synchronize([&] {
        TFolderTree *tree = m_tree ? m_tree : FolderTree;
        TTreeNode *node = FindRootNode(tree, m_record.AccountName);
        if (!node || !OrdnerDataOf(node) || !OrdnerDataOf(node)->bImap)
            return;
        m_accountNode = node;
        IMAPEnsureConnection(node);
        m_connection = OrdnerDataOf(node)->Connection;
    });
    if (!m_accountNode || !m_connection) {
        // Without a row's end the run would never end.
        m_errorText = QStringLiteral("Das IMAP-Konto \"%1\" hat keinen Ordner in der Ordnerliste.").arg(m_record.AccountName);
        m_record.ErrorText = m_errorText;
        report(kReceiptFailed);
        return;
    }
    if (!IsOnline(true)) {
        m_record.Total = -1;
        report(kReceiptDone);
        return;
    }
    // Another operation on the connection, or one being cut: the row ends as busy (a row that never
    // ends would keep the run open).
    if (m_connection->BusyCount > 0 || m_connection->StopRequested) {
        m_record.Total = -2;
        report(kReceiptDone);
        return;
    }

    // The mailbox list with the counts of every mailbox.
    synchronize([&] { IMAPStartListAndStatus(m_connection, m_accountNode, false, false, &m_stoppedFetch); });
    waitIdle();
    bool idle = false;
    synchronize([&] {
        OrdnerDataOf(m_accountNode)->NeedsSync = false;
        idle = IMAPWaitForIdle(m_connection, false, &m_stoppedFetch) && clientConnected();
    });
    if (!idle) {
        failFromClient();
        return;
    }

    TMBoxesProperties boxes;
    synchronize([&] { boxes = m_connection->Mailboxes; });
    qint64 total = 0;
    qint32 received = 0;
    for (const TMBOXProperty &entry : std::as_const(boxes)) {
        if (isTerminated())
            break;
        bool sync = false;
        qint64 highestBefore = 0;
        quint32 validityBefore = 0;
        synchronize([&] {
            m_node = FindMailboxNodeByText(m_accountNode, entry.DisplayName);
            TOrdnerData *data = OrdnerDataOf(m_node);
            if (!data)
                return;
            TMailIndex *index = MailIndexOf(data);
            const int count = index ? index->count() : 0;
            sync = data->Active && (entry.Recent > 0 || entry.Total != count || changedElsewhere(entry, index));
            if (sync) {
                highestBefore = index ? index->GetHighestUid() : 0;
                validityBefore = IMAPReadUidValidity(m_record.AccountName, data->sOrgText);
            }
        });
        if (!m_node)
            continue;
        total += entry.Total;
        m_record.Total = qint32(qMin<qint64>(total, std::numeric_limits<qint32>::max()));
        if (sync) {
            synchronize([&] {
                IMAPEnsureConnection(m_node);
                IMAPStartSyncFolder(m_connection, m_node, true);
                OrdnerDataOf(m_node)->NeedsSync = false;
            });
            waitIdle();
            // New are the entries the synchronisation added: those above the highest UID known
            // before, or all of them when the mailbox was made anew under another UIDVALIDITY.
            // (The server's recent count goes to whichever client selects the mailbox first.)
            int added = 0;
            synchronize([&] {
                TOrdnerData *data = OrdnerDataOf(m_node);
                TMailIndex *index = data ? MailIndexOf(data) : nullptr;
                if (!index)
                    return;
                const quint32 validity = IMAPReadUidValidity(m_record.AccountName, data->sOrgText);
                const bool renewed = validityBefore != 0 && validity != validityBefore;
                index->forEachEntry([&](const TMIdx &e) {
                    bool ok = false;
                    const qint64 uid = e.Texts[TMIdx::Uid].toLongLong(&ok);
                    if (ok && (renewed || uid > highestBefore))
                        ++added;
                });
            });
            synchronize([&] { syncedUidNext().insert(syncKey(entry), entry.UIDNext.toLongLong()); });
            received += added;
            ReceivedMailCount += added;
            m_record.Received = received;
            // A synchronisation that lost the connection did not fetch the new mail.
            bool connected = false;
            synchronize([&] { connected = clientConnected(); });
            if (!connected) {
                failFromClient();
                return;
            }
            synchronize([&] { idle = IMAPWaitForIdle(m_connection, false, &m_stoppedFetch); });
            if (!idle || isTerminated()) {
                synchronize([&] { OrdnerDataOf(m_node)->NeedsSync = false; });
                break;
            }
        }
        synchronize([&] { OrdnerDataOf(m_node)->NeedsSync = false; });
    }
    m_node = nullptr;

    // Out of the operation lock's way of any operation the main window started meanwhile.
    if (m_connection->Client->Connected()) {
        std::unique_lock lock(m_connection->OperationLock, std::defer_lock);
        while (!lock.try_lock() && !ShuttingDown)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (lock.owns_lock() && m_connection->Client->Connected()) {
            m_connection->Client->Disconnect();
            m_connection->Connected = false;
        }
    }
    // The shown list's background fetch, stopped for the run's steps, follows the run.
    if (m_stoppedFetch)
        IMAPAskForHeaderCache();
    report(kReceiptDone);
}
