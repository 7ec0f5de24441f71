// Files dropped from the desktop on the main window: message files go into the selected folder.
#include "shell/app/FileDrops.h"

#include "shell/frame/TfmBrisel.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/WindowMessages.h"
#include "shell/app/CommandLine.h"
#include "store/MailFolder.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPThreads.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

using namespace Platform;

namespace {

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

bool isMessageFile(const QString &path)
{
    return path.endsWith(QStringLiteral(".eml"), Qt::CaseInsensitive) || path.endsWith(QStringLiteral(".nws"));
}

// The file's text with CR LF line ends, as folder records hold it; an unreadable or oversized file (or
// anything but a regular file) gives nothing.
QByteArray readMessageFile(const QString &path)
{
    if (!IsRegularFile(path))
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > (qint64(1) << 30))
        return {};
    QByteArray text = f.readAll();
    text.replace("\r\n", "\n");
    text.replace('\n', "\r\n");
    return text;
}

} // namespace

bool AppendDroppedToImap(TTreeNode *node, const QByteArray &text)
{
    // An account's root stands for its first mailbox.
    if (node && node->level() == 0)
        node = node->getFirstChild();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || !data->bImap)
        return false;
    TTreeNode *root = GetRootNode(node);
    IMAPEnsureConnection(node);
    IMAPReadMailboxSettings(node);
    TIMAPConnection *connection = OrdnerDataOf(root) ? OrdnerDataOf(root)->Connection : nullptr;
    QStringList lines = Platform::fromAnsi(text).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!connection || data->Mailbox.isEmpty() || !IMAPStartAppendSent(connection, node, lines, data->Mailbox))
        return false;
    OrdnerDataOf(root)->NeedsSync = true;
    return true;
}

void TfmBrisel::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty()) {
        // Always a copy: a "move" answered as such makes the file manager delete the user's file.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TfmBrisel::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QStringList rest = DropFiles(files);
    if (!rest.isEmpty())
        emit otherFilesDropped(rest);
}

QStringList TfmBrisel::DropFiles(QStringList files)
{
    TTreeNode *selected = m_tree ? m_tree->selected() : nullptr;
    if (!selected || !OrdnerDataOf(selected))
        return files;
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        if (!isMessageFile(files.at(i)))
            continue;
        const QByteArray bytes = readMessageFile(files.at(i));
        if (bytes.isEmpty())
            continue;
        TTreeNode *target = selected;
        TOrdnerData *data = OrdnerDataOf(target);
        if (data->bImap) {
            if (!AppendDroppedToImap(target, bytes))
                continue;
        } else {
            // The root of the local folders stands for the inbox.
            if (target == NodeLocalFolders && NodeInbox)
                target = NodeInbox;
            if (AddMailToOrdner(OrdnerDataOf(target), bytes, QString(), -1, nullptr, 0) < 0)
                continue;
            sendMessage(m_handle, WM_MAINCOMMAND, 132, target);
            sendMessage(m_handle, WM_MAINCOMMAND, 129, target);
        }
        files.removeAt(i);
    }
    // What remains goes to a new message as attachments (otherFilesDropped).
    return files;
}
