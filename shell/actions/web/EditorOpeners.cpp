/*
 * Opens mail editors for each way a message can begin: a blank mail, an answer, a forward, a
 * stored draft, a resend, a file, a mailto link or a read receipt. Actions, list clicks and hub
 * messages lead to the Open functions, which read the selected message, create an editor through
 * newEditor, fill it and then show it through showEditor. InstallEditorOpeners wires all this and
 * keeps the actions enabled to match the list's selection. ConnectEditorOpenersToPreview is
 * separate: it watches the preview and asks about read receipts, with file-level sets remembering
 * what was new and what was already asked.
 */
#include "shell/actions/web/EditorOpeners.h"

#include "message/write/DraggedMails.h"

#include "shell/actions/EditorActions.h"

#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/GMimeInclude.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/write/EditorDialogs.h"
#include "message/write/EditorStoreHook.h"
#include "message/write/EditorText.h"
#include "message/write/web/TfmMainWrite7.h"
#include "message/write/web/TfmXEDialogSignatureAdd.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/app/CommandLine.h"
#include "shell/actions/ListSelection.h"
#include "shell/base/SearchHits.h"
#include "shell/app/MessageHub.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/settings/TfmXEDialogInfo.h"
#include "store/MailIndex.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/MimeDecoder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTimer>

using namespace Platform;

namespace {

// The newest editor, set by newEditor even before its content is loaded. The QPointer turns null
// when that editor is destroyed, so LastOpenedEditor never hands out a dangling pointer.
QPointer<TfmMainWrite7> g_last;
// When set, it takes the place of the AskReadReceipt dialog. It must return the same codes: 1 or 2
// send a receipt, 3 switches the question off, and any other value does nothing.
std::function<int(const QString &)> g_receiptQuestion;
// Messages already asked about, kept until the program ends. Nothing is removed from it, so
// showing a message again does not repeat the question.
QSet<QString> g_askedReceipts;
// Messages that were still new when their display began (the display marks them read).
QSet<THeadersData *> g_newWhenShown;

// Either pointer may be null. A folder can be set without a message, but a message is set only
// together with a folder that has its data.
struct Selected
{
    TTreeNode *node = nullptr;
    THeadersData *item = nullptr;
};

// Goes by the list's current row, not by its selection, so a result here does not prove that a row
// is selected. updateActions checks the selection separately for that reason.
Selected selectedMessage(TfmBrisel *w)
{
    Selected s;
    TMailListPane *list = w->listPane();
    s.node = FolderTree ? FolderTree->selected() : nullptr;
    if (!list || !s.node || !OrdnerDataOf(s.node))
        return s;
    const int row = list->currentRow();
    s.item = row >= 0 ? list->list().item(row) : nullptr;
    // A server message fetched since its row was made has a local copy now.
    if (s.item && s.item->Position < 0 && s.item->IndexEntry && s.item->IndexEntry->Position >= 0)
        s.item->Position = s.item->IndexEntry->Position;
    return s;
}

// The raw message of a list item; empty for a server message without a local copy.
QByteArray messageLines(TTreeNode *node, THeadersData *item)
{
    if (!node || !item || item->Position < 0)
        return QByteArray();
    // Lines serves as a cache: the message is loaded at the first request and stays in the item
    // for later ones. If loading leaves it empty, callers get an empty array and treat the message
    // as unavailable.
    if (item->Lines.isEmpty())
        LoadMailMessage(OrdnerDataOf(node), item);
    return item->Lines;
}

QString accountOf(const THeadersData *item)
{
    return item && item->IndexEntry ? item->IndexEntry->textString(TMIdx::Account) : QString();
}

// The editor gets no parent, so it is a window of its own and does not go away with the main
// window. Closing the remaining editors is tied to the closingEditors signal instead.
TfmMainWrite7 *newEditor()
{
    auto *editor = new TfmMainWrite7(nullptr);
    g_last = editor;
    return editor;
}

// Callers fill the editor first and call this last. SendReceiptFor is the exception: it calls
// InitWindow itself, because its editor may never be shown.
void showEditor(TfmMainWrite7 *editor, bool focusRecipient, bool focusStep)
{
    editor->InitWindow(focusRecipient, focusStep);
    editor->show();
    editor->raise();
    editor->activateWindow();
}

bool accountsExist()
{
    if (!Konten.empty())
        return true;
    NkDlg::Msg(QStringLiteral("Es ist noch kein Konto eingerichtet.\nBitte legen Sie zuerst ein Konto an."),
               MsgDlgType::Information, mbOK);
    return false;
}

// Whether the message asks for a read receipt: its "Disposition-Notification-To" address, or empty.
QString receiptAddress(const QByteArray &raw)
{
    GMimeMessage *m = ParseGMimeMessage(raw);
    if (!m)
        return QString();
    // The header's bytes belong to the message, so they are copied before the message is released.
    // A missing header comes back as null, which QByteArray turns into an empty array, and the
    // result is then empty too.
    const QString value = HeaderBytesToText(QByteArray(g_mime_object_get_header(GMIME_OBJECT(m), "Disposition-Notification-To")));
    g_object_unref(m);
    return CleanHeaderLine(value);
}

QAction *ensureAction(TfmBrisel *w, const char *name, const QString &caption)
{
    // An action that another part has already made under this object name is reused and keeps its
    // own caption; the caption given here is only for a new one.
    QAction *a = w->findChild<QAction *>(QString::fromLatin1(name));
    if (!a) {
        a = new QAction(caption, w);
        a->setObjectName(QString::fromLatin1(name));
    }
    return a;
}

// With two mails selected in an ordinary folder, answering and forwarding are disabled because
// they work on one message, while "aNewMailTo" stays enabled. With one draft selected the outcome
// is the same, since drafts are not answerable. Actions that don't exist yet are passed over.
void updateActions(TfmBrisel *w)
{
    const Selected s = selectedMessage(w);
    // The list's current row alone is no choice: it stays when the selection is cleared.
    const bool message = s.item && s.item->Position >= 0 && MessageSelectedInMailFolder(w->listPane(), s.node);
    // One received or sent message: drafts and the outbox's messages are opened for editing instead.
    const bool answerable = message && s.node != NodeDrafts && s.node != NodeOutbox
                            && w->listPane()->selectedRows().size() == 1;
    for (const char *name : {"cAnswer", "cAnswerAll1", "cWeiterleiten", "cAnswerTemplate", "aReMail", "aSendAsAttachment"})
        if (QAction *a = w->findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(answerable);
    if (QAction *a = w->findChild<QAction *>(QStringLiteral("aNewMailTo")))
        a->setEnabled(message);
    for (const char *name : {"cSend", "cTemplateNewMail"})
        if (QAction *a = w->findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(true);
}

} // namespace

void SetReadReceiptQuestion(std::function<int(const QString &)> question)
{
    g_receiptQuestion = std::move(question);
}

TfmMainWrite7 *LastOpenedEditor()
{
    return g_last;
}

TfmMainWrite7 *OpenNewMail(TfmBrisel *, const QString &address)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmMainWrite7 *editor = newEditor();
    editor->NewMailTo(address);
    showEditor(editor, true, true);
    // Runs after showEditor, which was asked to focus the recipient: with the address already
    // filled in, the subject is the next field to type in.
    if (!address.isEmpty())
        editor->edtSubject->setFocus();
    QApplication::restoreOverrideCursor();
    return editor;
}

// The kind is 1 for an answer to the sender, 2 for an answer to all, 3 for forwarding and 4 for an
// answer from a template. Missing accounts, an unavailable message or a template choice that
// yields nothing all return null before an editor is created.
TfmMainWrite7 *OpenAnswer(TfmBrisel *w, int kind)
{
    if (!accountsExist())
        return nullptr;
    const Selected s = selectedMessage(w);
    const QByteArray raw = messageLines(s.node, s.item);
    // This check also covers the item: messageLines gives an empty array for a null item, so
    // s.item can be used freely below.
    if (raw.isEmpty())
        return nullptr;
    QString templateText;
    if (kind == 4) {
        const TEditorTemplatePicker picker = EditorTemplatePicker();
        if (!picker) {
            NkDlg::Msg(QStringLiteral("Es sind keine Vorlagen verfügbar."), MsgDlgType::Information, mbOK);
            return nullptr;
        }
        // The picker runs before the wait cursor is set and before the editor exists, so an empty
        // choice leaves nothing to undo.
        templateText = picker(w, raw);
        if (templateText.isEmpty())
            return nullptr;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmMainWrite7 *editor = newEditor();
    editor->SourceRef.stored = false;
    editor->SourceRef.recordPosition = s.item->Position;
    editor->SourceRef.setFolder(s.node);
    editor->SourceRef.mode = kind;
    editor->SourceRef.listImage = kind == 3 ? 49 : 36;
    // The page the preview shows decides the format of the answer.
    const bool htmlPage = !w->Preview || !w->Preview->pctext || w->Preview->pctext->currentIndex() != 0;
    // Without a preview or its pages the answer is made as HTML; only page 0 being shown makes it
    // plain. The account name recorded with the message goes along, and is empty when the item has
    // no index entry.
    editor->LoadReply(raw, htmlPage, templateText, accountOf(s.item));
    showEditor(editor, false, true);
    QApplication::restoreOverrideCursor();
    return editor;
}

TfmMainWrite7 *OpenForwardAsAttachment(TfmBrisel *w)
{
    TMailListPane *list = w->listPane();
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    if (!list || !node || !OrdnerDataOf(node))
        return nullptr;
    QList<QByteArray> messages;
    // Takes all selected rows, unlike the answers, which use the current one. Rows without a local
    // copy are left out, so of three selected mails with one still on the server two are attached.
    for (int row : list->selectedRows()) {
        const QByteArray raw = messageLines(node, list->list().item(row));
        if (!raw.isEmpty())
            messages << raw;
    }
    if (messages.isEmpty())
        return nullptr;
    TfmMainWrite7 *editor = newEditor();
    editor->AttachMailsAsFiles(messages);
    showEditor(editor, true, true);
    return editor;
}

// The stored flag is passed on to LoadMessageForEdit. It is true when a message of the outbox or
// the drafts is opened, and false for a resend or for a message of another folder.
TfmMainWrite7 *EditStoredMail(TfmBrisel *w, bool stored)
{
    Selected s = selectedMessage(w);
    // A search hit is read from, and stored back into, the folder it was found in.
    s.node = SearchHitSource(s.node, s.item);
    // Must come after the folder was replaced above, because the message is loaded with the data
    // of the folder passed here.
    const QByteArray raw = messageLines(s.node, s.item);
    if (raw.isEmpty())
        return nullptr;
    // Qt stacks override cursors, so each way out of this function has to restore exactly once,
    // the failed load included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmMainWrite7 *editor = newEditor();
    if (!editor->LoadMessageForEdit(raw, stored, s.item, s.node)) {
        // An enciphered message without its password (or with a wrong one) opens nothing.
        QApplication::restoreOverrideCursor();
        editor->deleteLater(); // never shown: nothing of it is kept
        return nullptr;
    }
    showEditor(editor, false, true);
    QApplication::restoreOverrideCursor();
    return editor;
}

// One's own message opens for editing as a new mail; for someone else's the user is offered an
// answer instead. Ownership is looked up in the index's sender first, and the message itself is
// parsed only if that finds no own address.
TfmMainWrite7 *OpenResend(TfmBrisel *w)
{
    const Selected s = selectedMessage(w);
    const QByteArray raw = messageLines(s.node, s.item);
    if (raw.isEmpty())
        return nullptr;
    const MailAddressList from = ParseAddressList(s.item->IndexEntry ? s.item->IndexEntry->textString(TMIdx::From) : QString());
    bool own = false;
    for (const MailAddress &a : from)
        own = own || IsOwnAddress(a.address);
    if (!own) {
        GMimeMessage *m = ParseGMimeMessage(raw);
        if (m) {
            // The address list belongs to the message and is not released here; it must not be
            // used after the unref below. Group entries are skipped because only mailboxes carry
            // an address.
            if (InternetAddressList *list = g_mime_message_get_from(m))
                for (int i = 0; i < internet_address_list_length(list); ++i)
                    if (InternetAddress *ia = internet_address_list_get_address(list, i); INTERNET_ADDRESS_IS_MAILBOX(ia))
                        own = own || IsOwnAddress(QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))));
            g_object_unref(m);
        }
    }
    if (own)
        return EditStoredMail(w, false);
    if (NkDlg::Msg(QStringLiteral("Diese Nachricht ist nicht von Ihnen versendet worden. Wollen Sie diese Nachricht beantworten?"),
                   MsgDlgType::Confirmation, mbYesNo) == mrYes)
        return OpenAnswer(w, 1);
    return nullptr;
}

// The kind says what the text is: 0 a mailto link, 1 a file to attach, 2 a message file to load, 3
// HTML for the body, 4 a file whose content becomes the body. Any other kind opens an empty
// editor.
TfmMainWrite7 *OpenEditorWithText(TfmBrisel *, int kind, const QString &text)
{
    TfmMainWrite7 *editor = newEditor();
    switch (kind) {
    case 0:
        editor->LoadMailtoUrl(text);
        break;
    case 1:
        editor->AttachFile(text);
        break;
    case 2:
        editor->LoadMessageFile(text);
        break;
    case 3:
        editor->SetBodyHtml(text);
        break;
    case 4:
        editor->SetBodyFromFile(text);
        break;
    default:
        break;
    }
    showEditor(editor, true, true);
    return editor;
}

TfmMainWrite7 *OpenEditorWithFiles(TfmBrisel *, const QStringList &files)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmMainWrite7 *editor = newEditor();
    for (const QString &f : files)
        editor->AttachFile(f);
    showEditor(editor, true, true);
    QApplication::restoreOverrideCursor();
    return editor;
}

// Accepts only the choices 1 and 2; the second is passed to SendReadReceipt as a flag. The editor
// does the sending without being shown, and its window appears only if that fails. The editor is
// returned in both cases, so a result that isn't null does not mean the receipt went out.
TfmMainWrite7 *SendReceiptFor(TfmBrisel *, TTreeNode *node, THeadersData *item, int choice)
{
    const QByteArray raw = messageLines(node, item);
    if (raw.isEmpty() || (choice != 1 && choice != 2))
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmMainWrite7 *editor = newEditor();
    editor->InitWindow(false, false);
    const bool ok = editor->SendReadReceipt(accountOf(item), raw, choice == 2);
    QApplication::restoreOverrideCursor();
    if (!ok && editor) {
        // Nothing went out: the user sees the receipt and decides.
        editor->showNormal();
    }
    return editor;
}

void InstallEditorOpeners(TfmBrisel *w)
{
    // The account list's signature editor needs the browser engine: offered from now on.
    AccountListServices().editSignature = [](const QString &accountName, QWidget *parent) {
        return EditSignature(accountName, parent);
    };
    // Messages dragged from the list onto an editor: the selected ones, as they are stored.
    SetDraggedMailsProvider([w] {
        QList<TDraggedMail> mails;
        TMailListPane *list = w->listPane();
        TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
        if (!list || !node || !OrdnerDataOf(node))
            return mails;
        // Rows whose message has no local copy are left out, so fewer mails may arrive than were
        // selected.
        for (int row : list->selectedRows()) {
            THeadersData *item = list->list().item(row);
            const QByteArray raw = messageLines(node, item);
            if (!raw.isEmpty())
                mails.append({item && item->IndexEntry ? item->IndexEntry->headerText(TMIdx::Subject) : QString(), raw});
        }
        return mails;
    });
    // "Support-Mail erzeugen" and the support link of "Info über...".
    SetSupportMailOpener([](const TSupportMail &mail) {
        TfmMainWrite7 *editor = newEditor();
        editor->FillNewMail(mail.to, mail.subject, mail.attachments, mail.lines.join(QLatin1Char('\n')));
        showEditor(editor, false, true);
        editor->SetModified(true); // not the user's text, but closing it unsent still asks
    });
    QAction *newMail = ensureAction(w, "cSend", QStringLiteral("Neue Mail"));
    QObject::connect(newMail, &QAction::triggered, w, [w] {
        // OpenNewMail does not look for accounts itself, so the action does it first. OpenAnswer
        // has the check built in.
        if (accountsExist())
            OpenNewMail(w, QString());
    });
    QObject::connect(ensureAction(w, "cAnswer", QStringLiteral("Antworten")), &QAction::triggered, w, [w] { OpenAnswer(w, 1); });
    QObject::connect(ensureAction(w, "cAnswerAll1", QStringLiteral("Allen antworten")), &QAction::triggered, w,
                     [w] { OpenAnswer(w, 2); });
    QObject::connect(ensureAction(w, "cWeiterleiten", QStringLiteral("Weiterleiten")), &QAction::triggered, w,
                     [w] { OpenAnswer(w, 3); });
    QAction *answerTemplate = ensureAction(w, "cAnswerTemplate", QStringLiteral("Antwort mit Vorlage"));
    QObject::connect(answerTemplate, &QAction::triggered, w, [w] { OpenAnswer(w, 4); });
    QAction *templateNew = ensureAction(w, "cTemplateNewMail", QStringLiteral("Neue Mail mit Vorlage"));
    QObject::connect(templateNew, &QAction::triggered, w, [w] {
        if (!accountsExist())
            return;
        const TEditorTemplatePicker picker = EditorTemplatePicker();
        if (!picker) {
            NkDlg::Msg(QStringLiteral("Es sind keine Vorlagen verfügbar."), MsgDlgType::Information, mbOK);
            return;
        }
        // The picker expects a raw message. A new mail has none yet, so it gets a minimal one: a
        // From line with the standard account's address and the blank line that ends the headers.
        const QString html = picker(w, QByteArray("From: ") + StandardKontoAddress(true).toUtf8() + "\r\n\r\n");
        if (!html.isEmpty())
            OpenEditorWithText(w, 3, html);
    });
    QAction *resend = ensureAction(w, "aReMail", QStringLiteral("Erneut versenden"));
    QObject::connect(resend, &QAction::triggered, w, [w] { OpenResend(w); });
    QAction *asAttachment = ensureAction(w, "aSendAsAttachment", QStringLiteral("Als Anhang versenden"));
    QObject::connect(asAttachment, &QAction::triggered, w, [w] { OpenForwardAsAttachment(w); });
    QAction *newTo = ensureAction(w, "aNewMailTo", QStringLiteral("Neue E-Mail an diese Adresse"));
    QObject::connect(newTo, &QAction::triggered, w, [w] {
        const Selected s = selectedMessage(w);
        const MailAddressList from = ParseAddressList(s.item && s.item->IndexEntry ? s.item->IndexEntry->textString(TMIdx::From) : QString());
        // Only the first sender is used. If there is none, the editor opens with an empty
        // recipient.
        OpenNewMail(w, from.isEmpty() ? QString() : FormatRecipient(from.first()));
    });
    QAction *edit = ensureAction(w, "aEditStoredMail", QStringLiteral("Bearbeiten"));
    QObject::connect(edit, &QAction::triggered, w, [w] {
        TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
        EditStoredMail(w, node && (node == NodeOutbox || node == NodeDrafts));
    });
    // Comes after the ensureAction calls, so the actions exist by the time they are placed.
    PlaceEditorActions(w);
    if (TMailListPane *list = w->listPane()) {
        // The view gets a new selection model with each model: follow whichever is current.
        auto *follower = new QObject(w);
        follower->setObjectName(QStringLiteral("EditorOpeners"));
        // Holds the selection model being followed, shared by all runs of the update. As a
        // QPointer it turns null when the view's old model is deleted.
        auto followed = std::make_shared<QPointer<QItemSelectionModel>>();
        auto update = std::make_shared<std::function<void()>>();
        *update = [w, list, follower, followed, weak = std::weak_ptr<std::function<void()>>(update)] {
            // The function holds only a weak pointer to itself: a strong one would form a cycle
            // that keeps it alive for good. Following again on each run is how a replaced
            // selection model gets noticed.
            if (auto self = weak.lock())
                FollowListSelection(list, follower, *followed, *self);
            updateActions(w);
        };
        QObject::connect(list, &TMailListPane::selectedMailChanged, follower, [update] { (*update)(); });
        // Rows refilled, added or given their local copy change what is selected and shown without a
        // selection signal (a receive run, a fetched server message): once per turn of the loop.
        auto pending = std::make_shared<bool>(false);
        // Gathers bursts of model signals into one update. If 200 rows are inserted one by one,
        // the first signal sets the flag and starts the timer, and the other 199 return at once.
        // The flag is cleared before the update runs, so a change made during it starts a new
        // round.
        auto later = [follower, update, pending] {
            if (*pending)
                return;
            *pending = true;
            QTimer::singleShot(0, follower, [update, pending] {
                *pending = false;
                if (*update)
                    (*update)();
            });
        };
        TMailListModel &rows = list->list().model();
        QObject::connect(&rows, &QAbstractItemModel::modelReset, follower, later);
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, follower, later);
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, follower, later);
        QObject::connect(&rows, &QAbstractItemModel::layoutChanged, follower, later);
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, follower, later);
        if (TFolderTreePane *pane = w->treePane())
            QObject::connect(pane, &TFolderTreePane::folderChanged, follower, [update] { (*update)(); });
        QObject::connect(follower, &QObject::destroyed, [update] { *update = nullptr; });
        (*update)();
        // A double click on a draft or an outbox message opens it for editing; without the preview a
        // single click does.
        if (QTreeView *view = list->view()) {
            const auto editStored = [w] {
                TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
                if (node && (node == NodeOutbox || node == NodeDrafts))
                    EditStoredMail(w, true);
            };
            QObject::connect(view, &QAbstractItemView::doubleClicked, w, editStored);
            QObject::connect(view, &QAbstractItemView::clicked, w, [editStored] {
                // The setting is read at each click, so switching the preview on or off takes
                // effect without connecting again.
                if (!States.PreviewWindow)
                    editStored();
            });
        }
    }
    updateActions(w);

    // Codes of the message hub.
    TMessageHub *hub = w->hub();
    hub->on(WM_MAINCOMMAND, 119, [w](const Message &m) {
        const QString text = m.text();
        OpenEditorWithText(w, 0, text);
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 137, [w](const Message &m) {
        const QString file = m.text();
        OpenEditorWithText(w, 1, file);
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 141, [w](const Message &m) {
        const QString file = m.text();
        OpenEditorWithText(w, 4, file);
        return 0;
    });
    hub->on(WM_OPENFILECOMMAND, 414, [w](const Message &m) {
        const QString file = m.text();
        if (IsRegularFile(file))
            OpenEditorWithFiles(w, {file});
        return 0;
    });
    hub->on(WM_OPENFILECOMMAND, 415, [w](const Message &m) {
        QString text = m.text();
        // Turns a quoted pair into a link mail. "A","B" becomes A?subject=B once the separator is
        // replaced and the quotes are removed; it is then split at the marker, and the editor
        // receives mailto:?subject=B&body=Link: A.
        text.replace(QStringLiteral("\",\""), QStringLiteral("?subject="));
        text.remove(QLatin1Char('"'));
        const qsizetype at = text.indexOf(QStringLiteral("?subject="));
        const QString address = at < 0 ? text : text.left(at);
        const QString subject = at < 0 ? QString() : text.mid(at);
        OpenEditorWithText(w, 0, QStringLiteral("mailto:") + subject + QStringLiteral("&body=Link: ") + address);
        return 0;
    });
    hub->on(WM_MAPIREQUEST, 0, [w](const Message &m) {
        // Only a regular file inside the program's own hand-over folder is read (and then deleted).
        const QString file = MapiRequestFile(m.text(), HandOverFolder());
        if (!file.isEmpty())
            OpenEditorWithText(w, 2, file);
        return 0;
    });
    // 521: a send failed, the editor comes back; 522: the editor closes.
    auto editorOf = [](const Message &m) -> TfmMainWrite7 * {
        // The message carries a window handle, not a pointer. Looking it up among the open editors
        // means a handle whose editor has already closed gives null, and both codes then do
        // nothing.
        const WindowHandle h = WindowHandle(m.value());
        for (int n = 1; n <= TfmMainWrite7::MailWriteCount; ++n)
            if (TfmMainWrite7 *e = TfmMainWrite7::FindMailWriteWindow(n); e && e->handle() == h)
                return e;
        return nullptr;
    };
    hub->on(WM_MAINCOMMAND, 521, [editorOf](const Message &m) {
        if (TfmMainWrite7 *e = editorOf(m)) {
            e->setEnabled(true);
            e->showNormal();
        }
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 522, [editorOf](const Message &m) {
        if (TfmMainWrite7 *e = editorOf(m))
            e->close();
        return 0;
    });
    QObject::connect(w, &TfmBrisel::closingEditors, w, [] { TfmMainWrite7::CloseAllEditors(); });
    QObject::connect(w, &TfmBrisel::otherFilesDropped, w, [w](const QStringList &files) { OpenEditorWithFiles(w, files); });
}

void ConnectEditorOpenersToPreview(TfmBrisel *w)
{
    TPreviewPane *preview = w->Preview;
    // The preview has to exist before this is called; otherwise nothing is connected and no
    // receipt question appears.
    if (!preview)
        return;
    QObject::connect(preview, &TPreviewPane::messageShowing, w, [](TTreeNode *, THeadersData *item) {
        // Emptied for each message, so it holds one item at most. The pointer is only compared
        // later and not followed, so an item deleted in the meantime does no harm here.
        g_newWhenShown.clear();
        if (item && IsMailNew(item))
            g_newWhenShown.insert(item);
    });
    QObject::connect(preview, &TPreviewPane::messageShown, w, [w, preview](THeadersData *item) {
        TTreeNode *node = preview->currentNode();
        // Taken out before the other checks, so the entry is used up whatever they decide. The
        // result tells whether this very item was still new when its display began.
        const bool wasNew = g_newWhenShown.remove(item);
        if (!item || !node || !States.ReceiptRecipientIgnore || !wasNew)
            return;
        // These folders hold the user's own or discarded mails, for which no receipt is offered.
        if (node == NodeOutbox || node == NodeSent || node == NodeDeleted || node == NodeDrafts)
            return;
        const QByteArray raw = messageLines(node, item);
        const QString address = receiptAddress(raw);
        if (address.isEmpty())
            return;
        const QString key = item->Key + QString::number(item->Position);
        if (g_askedReceipts.contains(key))
            return;
        // Noted before the question is put, so the same message shown again while the dialog is
        // open does not ask twice. The key joins the item's Key and its position: "abc" at 120
        // gives "abc120".
        g_askedReceipts.insert(key);
        const int choice = g_receiptQuestion ? g_receiptQuestion(address) : AskReadReceipt(address, w);
        if (choice == 3) {
            // Going by the check above, true is the value that lets the question appear, whatever
            // the name suggests. Setting it to false stops it at once, and the value is also
            // written to the current user's options if they are loaded.
            States.ReceiptRecipientIgnore = false;
            if (OptionsIni) {
                OptionsIni->writeBool(CurrentUser, QStringLiteral("Receipt Recipient Ignore"), false);
                OptionsIni->updateFile();
            }
        } else if (choice == 1 || choice == 2) {
            SendReceiptFor(w, node, item, choice);
        }
    });
}
