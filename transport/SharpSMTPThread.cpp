#include "transport/SharpSMTPThread.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <exception>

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

} // namespace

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
    static QMutex sendLock; // one library call at a time
    QMutexLocker lock(&sendLock);
    if (FMainWindow && Platform::isWindow(FMainWindow)) {
        Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 133, qintptr(1));
        Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 138, qintptr(1));
    }
    if (FMode == EditorSend)
        SharpSendMime(FConnectionFile, FMessageFile);
    else
        SharpSentOutBox(FConnectionFile, FMessageFile);
    QFile::remove(FConnectionFile);
}

namespace {
// Ends the pending mark of a record once its send thread is over (the library answers inside the call).
class OutboxSendThread : public TSharpSMTPThread
{
public:
    qint32 position = -1;

protected:
    void execute() override
    {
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

    // Made new and owner-only in the private temp folder (exclusive create, unpredictable name), like the
    // hand-over files that carry a password.
    const QString copy = Platform::createTempFile(QStringLiteral("out"), QStringLiteral(".eml"));
    if (copy.isEmpty())
        return false;
    addSmtpTempFile(copy);
    {
        QFile f(copy);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(message) != message.size())
            return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!QFileInfo::exists(copy))
        return false;

    auto *thread = new OutboxSendThread;
    thread->FMode = TSharpSMTPThread::OutboxSend;
    thread->FMainWindow = mainWindow;
    thread->position = position;
    const TKonto &account = Konten[size_t(index)];
    try {
        if (thread->FConnectionFile.isEmpty() || thread->FMessageFile.isEmpty())
            throw std::runtime_error("no temporary file");
        SharpWriteConnectionXml(thread->FConnectionFile, QStringLiteral("SourceConnect"), account, mainWindow,
                                Platform::windowClassOf(mainWindow), account.HostSMTP, account.HostSMTPPort,
                                kReplyOutbox);
        TSharpStoredMessage stored;
        stored.priority = 1;
        stored.messageFile = copy;
        stored.filePos = position;
        SMIMEWriteStoredMessageXml(thread->FMessageFile, stored);
    } catch (const std::exception &e) {
        WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), QString::fromUtf8(e.what()));
        delete thread;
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

    // The reply names a file to read and delete: only our own copies in the private temp folder.
    if (!QFileInfo(path).isFile() || !Platform::isInsideFolder(path, Platform::privateTempFolder()))
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    f.close();
    if (!NodeSent || !NodeSent->data()
        || AddReceivedMailToOrdner(NodeSent->data(), Platform::fromAnsi(bytes), account, true) < 0
        || !Platform::syncFilePath(FolderFileOf(NodeSent->data()))) {
        // Not filed: the outbox record stays as it is, so the only copy of the sent mail is not lost
        // (the temporary copy goes when the program ends).
        WriteLog(LogGeneral, QStringLiteral("ERROR SEND"), QStringLiteral("Can not write file: ")
                     + (NodeSent && NodeSent->data() ? FolderFileOf(NodeSent->data()) : QString()));
        QFile::remove(path);
        Services().messageBox(QStringLiteral("Die Nachricht wurde versendet, konnte aber nicht unter \"gesendete "
                                             "Mails\" gespeichert werden.\nSie bleibt im Postausgang."),
                              MsgKind::Warning, mbOK);
        return;
    }
    QFile::remove(path);
    WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), path);
    if (position != -1 && NodeOutbox)
        SMIMEMarkOutboxMessage(NodeOutbox->data(), position);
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
