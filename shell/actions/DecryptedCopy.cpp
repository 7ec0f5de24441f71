/*
 * Stores a decrypted copy of an encrypted message in its local folder and sends the original to
 * the deleted folder. DecryptMailSaveLocalExecute reads the raw text, DecryptedMessage runs it
 * through the current decryptor, and BuildDecryptedCopy joins the original's header fields with
 * the decrypted part. The copy is added and synced first; then a background job moves the
 * original, and its callback refreshes the list. The decryptor is one value shared by the whole
 * program, which setDecryptor can replace. An empty byte array stands for failure all along this
 * path.
 */
#include "shell/actions/DecryptedCopy.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/MessageRefs.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ListSelection.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "transport/SharpLibrary.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Returns a reference to the one shared decryptor, so that setDecryptor can assign to it. The
// built-in one answers with an empty array when the temp file cannot be created or fully written.
TDecryptedCopy::Decryptor &decryptor()
{
    static TDecryptedCopy::Decryptor d = [](const QByteArray &message) {
        // The library reads the message from a file of the private temp folder.
        const QString path = Platform::createTempFile(QStringLiteral("dec"), QStringLiteral(".p7m"));
        if (path.isEmpty())
            return QByteArray();
        QFile file(path);
        QByteArray out;
        if (file.open(QIODevice::WriteOnly) && file.write(message) == message.size()) {
            // Closed before the call, so that buffered bytes are in the file when the library
            // opens it by its path.
            file.close();
            out = SMIMECertDecrypt(path).toUtf8();
        }
        // The temp file is removed whether or not the decryption worked.
        QFile::remove(path);
        return out;
    };
    return d;
}

// The order matters: without the first replacement, a CR LF would become two LFs and so two line
// ends.
QByteArray crlf(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    return text;
}

} // namespace

// Looks for the type names in the lower-cased header block only, so a mention in the body does not
// count. Without an empty line the whole text is taken as header.
bool IsEncryptedMessage(const QByteArray &raw)
{
    const int end = raw.indexOf("\r\n\r\n");
    const QByteArray head = (end < 0 ? raw : raw.left(end)).toLower();
    return head.contains("application/pkcs7-mime") || head.contains("application/x-pkcs7-mime");
}

QByteArray DecryptedMessage(const QByteArray &raw)
{
    return BuildDecryptedCopy(raw, decryptor()(raw));
}

void TDecryptedCopy::setDecryptor(Decryptor d)
{
    // Filled on the first call, before anything is replaced, so it holds the built-in decryptor;
    // passing an empty function later brings that one back.
    static const Decryptor standard = decryptor();
    decryptor() = d ? std::move(d) : standard;
}

QByteArray BuildDecryptedCopy(const QByteArray &original, const QByteArray &decryptedEntity)
{
    // Trimming makes an answer of nothing but white space count as failure, and lets the end of
    // the copy get exactly one CR LF.
    const QByteArray entity = crlf(decryptedEntity).trimmed();
    if (entity.isEmpty())
        return {};
    const QByteArray raw = crlf(original);
    const int end = raw.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? raw : raw.left(end);
    // Header fields with their folded lines; the MIME content fields come from the decrypted part.
    static const QRegularExpression mimeField(QStringLiteral("^(content-[a-z-]+|mime-version)\\s*:"),
                                              QRegularExpression::CaseInsensitiveOption);
    QByteArray kept;
    // Carries the decision about a field over to its folded lines. After "Content-Type:
    // application/pkcs7-mime;" it is true, so the following line " name=x" is dropped as well;
    // "Subject: y" starts a new field, resets it to false and is kept.
    bool skipping = false;
    for (const QByteArray &line : head.split('\n')) {
        // Splitting at LF leaves the CR at the end of each line; it is cut off here and CR LF is
        // added again for kept lines.
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const bool continuation = !l.isEmpty() && (l[0] == ' ' || l[0] == '\t');
        if (!continuation)
            skipping = mimeField.match(QString::fromLatin1(l)).hasMatch();
        if (!skipping)
            kept += l + "\r\n";
    }
    // An entity that has its own header lines is used as it is. "Hallo" has no empty line, and
    // "Hallo\r\n\r\nWelt" has no colon before its empty line, so both get the text/plain header in
    // front.
    QByteArray body = entity;
    // An entity without header lines is plain text.
    if (!entity.contains("\r\n\r\n") || !QByteArray(entity.left(entity.indexOf("\r\n\r\n"))).contains(':'))
        body = "Content-Type: text/plain; charset=utf-8\r\n\r\n" + entity;
    // No empty line is put between the parts: the entity's header lines continue the kept ones,
    // and the first empty line in body ends the header. MIME-Version is written anew because the
    // loop dropped the original's.
    return kept + "MIME-Version: 1.0\r\n" + body + "\r\n";
}

TDecryptedCopy::TDecryptedCopy(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("DecryptedCopy"));
    auto *a = new QAction(QStringLiteral("Entschlüsselt sichern"), window);
    a->setObjectName(QStringLiteral("cDecryptMailSaveLocal"));
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this] { DecryptMailSaveLocalExecute(); });
    if (TMailListPane *list = window->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
    if (TFolderTreePane *pane = window->treePane())
        connect(pane, &TFolderTreePane::folderChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

// The current row counts only while MailList shows the selected folder. The action stays off for
// IMAP mailboxes, for the deleted folder and for entries with a negative position.
void TDecryptedCopy::UpdateActions()
{
    FollowListSelection(m_window->listPane(), this, m_selection, [this] { UpdateActions(); });
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    TOrdnerData *data = OrdnerDataOf(node);
    TMailListPane *list = m_window->listPane();
    const int row = list ? list->currentRow() : -1;
    const TMIdx *e = row >= 0 && MailList && MailList->folder() == node ? MailList->model().entryAt(row) : nullptr;
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cDecryptMailSaveLocal")))
        a->setEnabled(data && !data->bImap && e && e->Position >= 0 && node != NodeDeleted);
}

void TDecryptedCopy::DecryptMailSaveLocalExecute()
{
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    TOrdnerData *data = OrdnerDataOf(node);
    // The deleted folder is ruled out as a source because it is where the original goes, and it
    // must exist for the same reason.
    if (!list || !data || data->bImap || node == NodeDeleted || !NodeDeleted || !MailList || MailList->folder() != node)
        return;
    const TSelectionRefs refs = CaptureSelection(list);
    const TSelectedMessage ref = refs.current;
    if (ref.position < 0)
        return;
    const QByteArray raw = ReadMailTextLocked(data, ref.position);
    if (raw.isEmpty() || !IsEncryptedMessage(raw)) {
        NkDlg::Msg(QStringLiteral("Die Nachricht ist nicht verschlüsselt."), MsgDlgType::Information, mbOK);
        return;
    }
    // The decryption may ask for a password: the folder and message are looked up again afterwards.
    const QByteArray copy = DecryptedMessage(raw);
    node = ResolveFolder(refs);
    data = OrdnerDataOf(node);
    if (copy.isEmpty()) {
        NkDlg::Msg(QStringLiteral("Die Nachricht konnte nicht entschlüsselt werden; sie bleibt unverändert."),
                   MsgDlgType::Error, mbOK);
        return;
    }
    // The position alone does not prove that this is still the same message, so the text is read
    // again and compared byte for byte; on a difference nothing is stored.
    if (!data || ReadMailTextLocked(data, ref.position) != raw)
        return;
    // A missing index entry does not stop the copy: it is then stored with an empty account and
    // status 0. Otherwise the low eight bits of the status are carried over.
    const TMIdx *e = MailIndexOf(data) ? MailIndexOf(data)->FindEntryByPosition(ref.position) : nullptr;
    const QString account = e ? e->textString(TMIdx::Account) : QString();
    const int status = e ? (e->Status & 0xff) : 0;
    const qint32 position = AddMailToOrdner(data, copy, account, -1, nullptr, status);
    // The copy is on disk before anything happens to the original.
    if (position < 0 || !Platform::syncFilePath(FolderFileOf(data))) {
        NkDlg::Msg(QStringLiteral("Die entschlüsselte Nachricht konnte nicht gespeichert werden."), MsgDlgType::Error, mbOK);
        return;
    }
    QPointer<TMailListPane> guard = list;
    // The job ends later, when the node may no longer exist, so the callback keeps the folder's
    // base name and looks the node up again; the QPointer does the same for the list.
    const QString base = data->sFileName;
    StartCopyThread(node, NodeDeleted, true, {ref.position}, [guard, base, position](const std::vector<qint32> &) {
        // The refresh is queued to the application's event loop and so runs after the job's
        // callback has returned.
        QTimer::singleShot(0, qApp, [guard, base, position] {
            TTreeNode *n = NodeOfFolderBase(base);
            if (!guard || !n || !MailList || MailList->folder() != n)
                return;
            guard->ReadMailsInFolder();
            // The new copy by its position, not by its date.
            if (const int row = MailList->model().rowOfPosition(position); row >= 0)
                guard->SelectMailItem(row);
            guard->RecountFolder(n);
        });
    });
}
