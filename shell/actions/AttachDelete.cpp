/*
 * Replaces a message of a local folder by a copy that lacks the marked attachments. DeleteAttach
 * collects the captions, asks for confirmation and optionally for a folder to save into, and then
 * reads the message again by its remembered position. RemoveAttachmentParts edits the parsed
 * message in memory and calls back to save each part before it goes. The new text is appended to
 * the folder and synced, and only then is the old record deleted; if a step fails, the copy and
 * the saved files are taken back. The chosen folder is kept in States.AttachDir and in the options
 * file.
 */
#include "shell/actions/AttachDelete.h"

#include "core/FolderTree.h"
#include "core/GMimeInclude.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/SystemTools.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Durability.h"
#include "platform/IniFile.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/MessageRefs.h"
#include "shell/actions/SafeNames.h"
#include "shell/list/MailListPane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MimeDecoder.h"
#include "store/OrdnerFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>

namespace {

const QString kCannotDelete = QStringLiteral("Kann Anhang nicht löschen.");

// Everything is first reduced to LF, then expanded: "a\r\nb\rc\n" becomes "a\nb\nc\n" and then
// "a\r\nb\r\nc\r\n". Expanding at once would turn an existing CR LF into CR CR LF.
QByteArray crlfText(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    return text;
}

// Writing the wrapper to a stream undoes the transfer encoding, so base64 text comes out as the
// file's bytes. A part without content, or a failed write, gives an empty array.
QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream *mem = g_mime_stream_mem_new();
    QByteArray out;
    if (g_mime_data_wrapper_write_to_stream(content, mem) >= 0) {
        GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
        // The bytes are copied here because the stream's buffer goes away with the unref below.
        out = QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len));
    }
    g_object_unref(mem);
    return out;
}

// Walks from the last part to the first; false as soon as a save fails.
bool removeFrom(GMimeMultipart *multipart, const QStringList &names,
                const std::function<bool(const QString &, const QByteArray &)> &save, int &removed)
{
    // Going backwards keeps the remaining indexes valid: with parts 0, 1 and 2, removing 2 leaves
    // 0 and 1 where they were.
    for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i) {
        GMimeObject *child = g_mime_multipart_get_part(multipart, i);
        // Nested multiparts are searched too, and the container stays even when its parts are
        // gone.
        if (GMIME_IS_MULTIPART(child)) {
            if (!removeFrom(GMIME_MULTIPART(child), names, save, removed))
                return false;
            continue;
        }
        if (!GMIME_IS_PART(child))
            continue;
        const char *file = g_mime_part_get_filename(GMIME_PART(child));
        const QString name = file ? QString::fromUtf8(file) : QString();
        // The comparison is exact, including case. A part without a file name is never removed,
        // and all parts that share a listed name are.
        if (name.isEmpty() || !names.contains(name))
            continue;
        // Saving comes before removal, so a part that could not be saved is still in the tree when
        // the walk stops.
        if (save && !save(name, decodedContent(GMIME_PART(child))))
            return false;
        // The removed part's reference passes to the caller, who must release it.
        GMimeObject *gone = g_mime_multipart_remove_at(multipart, i);
        if (!gone)
            return false;
        g_object_unref(gone);
        ++removed;
    }
    return true;
}

} // namespace

// Works on a parsed tree, so raw itself stays unchanged. If the walk stops halfway, the partly
// edited tree is thrown away and the result is empty; the same holds for a message whose top part
// is not a multipart.
QByteArray RemoveAttachmentParts(const QByteArray &raw, const QStringList &names,
                                 const std::function<bool(const QString &, const QByteArray &)> &save)
{
    GMimeMessage *message = ParseGMimeMessage(raw);
    if (!message)
        return {};
    QByteArray out;
    GMimeObject *top = g_mime_message_get_mime_part(message);
    int removed = 0;
    if (top && GMIME_IS_MULTIPART(top) && removeFrom(GMIME_MULTIPART(top), names, save, removed) && removed > 0) {
        if (char *text = g_mime_object_to_string(GMIME_OBJECT(message), nullptr)) {
            out = crlfText(QByteArray(text));
            g_free(text);
        }
    }
    g_object_unref(message);
    return out;
}

TAttachDelete::TAttachDelete(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("AttachDelete"));
    auto *a = new QAction(QStringLiteral("Löschen"), window);
    a->setObjectName(QStringLiteral("cAttachDelete"));
    connect(a, &QAction::triggered, this, [this] { DeleteAttach(); });
}

// Without the attachment list widget the captions stay empty, and the overload then shows its
// hint.
void TAttachDelete::DeleteAttach()
{
    QStringList captions;
    if (auto *view = m_window->findChild<QListWidget *>(QStringLiteral("lvAttach")))
        for (const QListWidgetItem *item : view->selectedItems())
            captions << item->text();
    DeleteAttach(captions);
}

void TAttachDelete::DeleteAttach(const QStringList &captions)
{
    if (captions.isEmpty()) {
        NkDlg::Msg(QStringLiteral("Sie müssen zuerst den zu löschenden Anhang markieren."), MsgDlgType::Information, mbOK);
        return;
    }
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    TOrdnerData *data = OrdnerDataOf(node);
    // Server mailboxes keep their messages on the server: nothing to rewrite here.
    if (!list || !data || data->bImap || !MailList || MailList->folder() != node)
        return;
    // Taken before the dialogs, since these run event loops in which the selection can change. A
    // negative position means there is no current message to work on.
    const TSelectionRefs refs = CaptureSelection(list);
    if (refs.current.position < 0)
        return;
    NkDlg::TaskDialogParams warning;
    warning.caption = QStringLiteral("Anhang löschen");
    warning.instruction = QStringLiteral("Der markierte Anhang wird gelöscht.");
    warning.content = QStringLiteral("Soll der Anhang unwiderruflich gelöscht werden?");
    warning.type = MsgDlgType::Warning;
    warning.buttons = mbYesNo;
    if (NkDlg::TaskDialog(warning) != mrYes)
        return;
    QString saveDir;
    if (NkDlg::Msg(QStringLiteral("Wollen Sie den Anhang vor dem Löschen speichern?"), MsgDlgType::Confirmation, mbYesNo) == mrYes) {
        if (States.AttachDir.isEmpty()) {
            States.AttachDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (OptionsIni) {
                OptionsIni->writeString(CurrentUser, QStringLiteral("Attach Dir"), States.AttachDir);
                OptionsIni->updateFile();
            }
        }
        QString chosen;
        // Cancelling the folder choice ends the whole command; nothing has been changed in the
        // mail folder yet.
        if (!BrowseForFolder(QStringLiteral("Anhang speichern"), QString(), States.AttachDir, true, &chosen) || chosen.isEmpty())
            return;
        States.AttachDir = chosen;
        if (OptionsIni) {
            OptionsIni->writeString(CurrentUser, QStringLiteral("Attach Dir"), chosen);
            OptionsIni->updateFile();
        }
        saveDir = chosen;
    }
    // The questions may have changed the folder: it is looked up again.
    node = ResolveFolder(refs);
    data = OrdnerDataOf(node);
    const qint32 oldPosition = refs.current.position;
    // A message that can no longer be read needs no check of its own: raw is empty, so copy is
    // empty, e is null, position stays -1 and the failure branch below reports it.
    const QByteArray raw = data ? ReadMailTextLocked(data, oldPosition) : QByteArray();
    // Remembers the files written, so that they can be removed if a later step fails.
    QStringList saved;
    const QByteArray copy = raw.isEmpty() ? QByteArray() : RemoveAttachmentParts(raw, captions, [&](const QString &name, const QByteArray &bytes) {
        // When the user declined saving, answering true lets the part be removed without a file.
        if (saveDir.isEmpty())
            return true;
        QFile file(UniqueFileInFolder(saveDir, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
            file.remove();
            return false;
        }
        saved << file.fileName();
        return true;
    });
    const TMIdx *e = copy.isEmpty() || !MailIndexOf(data) ? nullptr : MailIndexOf(data)->FindEntryByPosition(oldPosition);
    qint32 position = -1;
    if (e) {
        // Account and status come from the old index entry; without one, no copy is written.
        const QString account = e->textString(TMIdx::Account);
        const int status = (e->Status & 0xff) & ~msAttachments;
        position = AddMailToOrdner(data, copy, account, -1, nullptr, status);
    }
    // The copy is on disk before the original is marked.
    if (position < 0 || !Platform::syncFilePath(FolderFileOf(data)) || !DeleteMailItem(data, oldPosition, false)) {
        // The condition stops at its first failure. If the copy was added but the sync or the
        // deletion failed, the copy is withdrawn again, so that the message is not in the folder
        // twice.
        if (position >= 0)
            DeleteMailItem(data, position, false);
        for (const QString &file : saved)
            QFile::remove(file);
        NkDlg::Msg(kCannotDelete, MsgDlgType::Error, mbOK);
        return;
    }
    // The list is reloaded only while it still shows this folder.
    if (MailList && MailList->folder() == node) {
        list->ReadMailsInFolder();
        // The copy by its position: several messages may share the old one's date.
        if (const int row = MailList->model().rowOfPosition(position); row >= 0)
            list->SelectMailItem(row);
        list->RecountFolder(node);
    }
}
