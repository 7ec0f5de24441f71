/*
 * Builds the actions for the message chosen in the list (label, copy, move, reminder, note, save,
 * account log) and carries them out on the selected folder. The constructor creates or adopts the
 * window's named actions, places them in ribbon and menus, and subscribes to the hub, the tree and
 * the list; changes there lead back to UpdateActions, which enables or disables the actions.
 * Handlers that open a dialog or wait let events run meanwhile, so they capture the selection
 * first and resolve folder and messages again afterwards. Open note windows are shared state, kept
 * by message key, and are closed before the list rows they point to go away.
 */
#include "shell/actions/MessageActions.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include <QFileDialog>
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/MessageRefs.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ListSelection.h"
#include "shell/actions/FlagActions.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/actions/SenderActions.h"
#include "shell/app/MessageHub.h"
#include "shell/tree/FolderTreePane.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"
#include "store/TfmXEDialogFolderSelect.h"
#include "store/TfmXEDialogMark.h"
#include "store/TfmXEDialogNotes.h"
#include "transport/HRules.h"
#include "transport/rules/RuleFiles.h"
#include "transport/imap/IMAPSettings.h"

#include <QAction>
#include <QTabWidget>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Platform;

namespace {

TTreeNode *selectedNode()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

// The two collecting nodes for archives and backups are shut out even if they carry folder data,
// so no message action works on them.
bool mailFolder(const TTreeNode *node)
{
    return OrdnerDataOf(node) && node != NodeArchivedFolders && node != NodeBackupFolders;
}

// The current row's item of the shown folder, or null.
THeadersData *currentItem(TfmBrisel *w)
{
    TMailListPane *list = w->listPane();
    const int row = list ? list->currentRow() : -1;
    // The list may still hold another folder than the tree's selection. The item is then withheld,
    // so that no action pairs a message of one folder with the data of another.
    return row >= 0 && MailList && MailList->folder() == selectedNode() ? MailList->item(row) : nullptr;
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The largest prefix of text whose UTF-8 form has at most `bytes` bytes.
QString capUtf8(const QString &text, int bytes)
{
    QString out = text;
    // The limit counts bytes but the cut goes by characters, so the text is encoded again after
    // each one dropped. With a limit of 3, "ääa" has 5 bytes, then 4, then 2, and "ä" remains.
    while (out.toUtf8().size() > bytes)
        out.chop(1);
    return out;
}

// The record of the item's message in the folder file: the item's, or one fetched meanwhile into its
// index entry; -1 for none.
qint32 localPosition(const THeadersData *item)
{
    // Zero is a valid position, the first record. Every negative value counts as no local copy,
    // including the -2 that SaveMailExecute waits on during a fetch.
    if (item->Position >= 0)
        return item->Position;
    return item->IndexEntry && item->IndexEntry->Position >= 0 ? item->IndexEntry->Position : -1;
}

} // namespace

// Sets up the parts of a save dialog that do not depend on the format: overwrite prompt, start
// folder and proposed name. The folder is the one last saved to, or the home directory when that
// is unset or no longer exists. The directory is set before the name, since the bare name is meant
// within it.
void PrepareMailSaveDialog(TMySaveDialog &dialog, const QString &subject)
{
    dialog.setOverwritePrompt(true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QString start = States.PathInsertText;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    dialog.setDirectory(start);
    dialog.selectFile(ProposedMailFileName(subject));
}

// Turns a subject into a file name that can be proposed as it stands. After the invalid characters
// are dealt with, "-.Bericht..2." becomes "-.Bericht.2.", loses its leading hyphen and dot, then
// its last dot, and ends as "Bericht.2"; with the extension "eml" the result is "Bericht.2.eml".
QString ProposedMailFileName(const QString &subject, const QString &extension)
{
    QString name = MakeValidFileName(subject).simplified();
    // One pass is not enough for longer runs: four dots become two, and only the second pass
    // leaves one.
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("."));
    // A leading dot would hide the file on Unix systems and a leading hyphen reads like a command
    // option. At the end only dots and spaces go, which Windows does not keep there; a hyphen may
    // stay.
    auto edge = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('-') || c.isSpace(); };
    while (!name.isEmpty() && edge(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    // A subject made only of dots, hyphens or spaces is used up by now, and the dialog still needs
    // a name.
    if (name.isEmpty())
        name = QStringLiteral("Tolvar");
    const QString ext = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    // Common file systems allow 255 bytes for a name, and the extension must fit in them: ".eml"
    // takes 4, so the stem gets at most 251. The cut may fall just behind a space, hence the
    // trimming before the extension is added.
    return capUtf8(name, 255 - int(ext.toUtf8().size())).trimmed() + ext;
}

// Builds the HTML page for a saved message, as UTF-8: the header lines, a rule, then the body. The
// header values are escaped here but the body goes in as it is, so the caller must pass HTML or
// text it has already escaped.
QByteArray MailHtmlFile(const QString &subject, const QString &from, const QString &to, const QString &date,
                        const QString &received, const QString &cc, const QString &body)
{
    QString html = QStringLiteral("<html><head><title>Tolvar</title></head>");
    const std::pair<const char *, QString> lines[] = {{"Betreff", subject}, {"Von", from},       {"An", to},
                                                       {"Datum", date},      {"Empfangen", received}, {"Kopie", cc}};
    // A subject "A & B" gives the bold label "Betreff: " followed by "A &amp; B". Label and value
    // are filled in by one call, so a "%1" or "%2" inside a subject is left alone. An empty value
    // still gets its line.
    for (const auto &[label, value] : lines)
        html += QStringLiteral("<b>%1: </b><IND x=\"70\">%2<br>").arg(QString::fromUtf8(label), htmlEscaped(value));
    html += QStringLiteral("<hr>");
    html += QStringLiteral("<body>%1</body></html>").arg(body);
    return html.toUtf8();
}

// The order matters: the actions must exist before ribbon and menu take them, and the label menu
// must be built before the ribbon button is given it. UpdateActions comes last, when everything it
// looks up by name is there.
TMessageActions::TMessageActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("MessageActions"));
    // An action already present under this name is reused with its caption and gains the slot;
    // otherwise one is created as the window's child. Both start disabled until UpdateActions has
    // looked at the selection.
    auto make = [this](const char *name, const QString &caption, auto slot) {
        QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(name));
        if (!a) {
            a = new QAction(caption, m_window);
            a->setObjectName(QString::fromLatin1(name));
        }
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction *label = make("aHighlight", QStringLiteral("Etikett"), [this] {
        // The menu is built further down, so the pointer is read when the action fires, not here.
        // It opens 14 pixels below the mouse pointer.
        if (m_labelMenu)
            m_labelMenu->popup(QCursor::pos() + QPoint(0, 14));
    });
    QAction *copy = make("cMailCopy", QStringLiteral("Nachricht kopieren"), [this] { MailCopyMove(true); });
    QAction *move = make("cMailMove", QStringLiteral("Nachricht verschieben"), [this] { MailCopyMove(false); });
    QAction *remind = make("cMarked", QStringLiteral("Erinnern"), [this] { MarkedExecute(); });
    QAction *note = make("aNotesMail", QStringLiteral("Anmerkung"), [this] { NotesMailExecute(); });
    make("aSaveMail", QStringLiteral("Speichern unter ..."), [this] { SaveMailExecute(); });
    QAction *protocol = make("aProtocolShow", QStringLiteral("Protokoll"), [this] { ProtocolShow(); });
    // "Protokoll" of the IMAP account properties names the account by its node.
    m_window->hub()->onNode(WM_MAINCOMMAND, 686, [this](TTreeNode *node, const Message &) -> MessageResult {
        ShowAccountProtocol(GetAccountNameOfNode(node));
        return 0;
    });
    QAction *editCopy = make("EditCopy1", QStringLiteral("&Kopieren"), [this] { EditCopy(); });
    // This action and the closing one depend on no message. UpdateActions does not touch them, so
    // they must be enabled here to undo what the helper set.
    editCopy->setEnabled(true);
    QAction *close = make("aClosePreView", QStringLiteral("Beenden"), [this] { m_window->close(); });
    close->setEnabled(true);
    BuildLabelMenus();

    // The ribbon's start page: label, copy, move, reminder and note after the archive button.
    if (TToolbarPager *pager = m_window->MenuPager) {
        if (QToolBar *start = pager->insertAfter(QStringLiteral("PageStart"),
                                                 m_window->findChild<QAction *>(QStringLiteral("cInFolderArchiv9")),
                                                 {label, copy, move, remind, note})) {
            if (auto *button = qobject_cast<QToolButton *>(start->widgetForAction(label))) {
                button->setMenu(m_labelMenu);
                // The arrow opens the menu under the button, while a click on the button itself
                // triggers the action, which pops the same menu up at the mouse.
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
    }
    if (QMenu *main = m_window->PMMainMenu) {
        // Both actions go in front of the entry that was first, so saving stands above the log. In
        // an empty menu this is null, and Qt then appends.
        QAction *before = main->actions().value(0);
        main->insertAction(before, m_window->findChild<QAction *>(QStringLiteral("aSaveMail")));
        main->insertAction(before, protocol);
    }

    TMessageHub *hub = m_window->hub();
    // Messages 420 and 421 report that a note was set or removed. Their text is the message key
    // under which NotesMailExecute keeps the window.
    hub->on(WM_MAINCOMMAND, 420, [this](const Message &m) {
        NoteMark(m.text(), true);
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 421, [this](const Message &m) {
        NoteMark(m.text(), false);
        return 0;
    });
    if (TFolderTreePane *pane = window->treePane())
        connect(pane, &TFolderTreePane::folderChanged, this, [this] {
            closeNoteWindows();
            UpdateActions();
        });
    if (TMailListPane *list = window->listPane()) {
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
        // A note window points at its row's item: it closes (and saves) before the rows go.
        connect(&list->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { closeNoteWindows(); });
    }
    UpdateActions();
}

// Works everything out afresh from the tree and the list, so callers need not say what changed and
// may call it at any time. Names without an action in the window are skipped.
void TMessageActions::UpdateActions()
{
    FollowListSelection(m_window->listPane(), this, m_selection, [this] { UpdateActions(); });
    TTreeNode *node = selectedNode();
    // True only if the list shows the folder selected in the tree and has a selection. The tests
    // run from the outside in, because the pane and the view's selection model may each be
    // missing. The log action below needs only a folder, not a message.
    const bool message = mailFolder(node) && MailList && MailList->folder() == node && m_window->listPane()
                         && m_window->listPane()->view()->selectionModel()
                         && m_window->listPane()->view()->selectionModel()->hasSelection();
    auto set = [this](const char *name, bool enabled, bool visible = true) {
        if (QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(name))) {
            a->setEnabled(enabled);
            a->setVisible(visible);
        }
    };
    set("aHighlight", message);
    set("cMailCopy", message);
    set("cMailMove", message);
    set("cMarked", message);
    set("aNotesMail", message);
    set("aSaveMail", message);
    UpdateSenderActions(m_window);
    set("aProtocolShow", OrdnerDataOf(node) != nullptr);
}

// ---- labels ----

void TMessageActions::BuildLabelMenus()
{
    // The names must be loaded first, since the captions below are read from them.
    LoadMarkNames();
    // Fills a menu and can run again when the names have changed: the menu object stays, so
    // buttons holding it remain valid, and only its entries are replaced. The pointer comes by
    // reference so that the first run can set the member.
    auto fill = [this](QMenu *&menu, const char *name) {
        if (!menu) {
            menu = new QMenu(QStringLiteral("Etikett"), m_window);
            menu->setObjectName(QString::fromLatin1(name));
            // Connected once, at creation; a connection made on each refill would repeat the check
            // every time the menu opens.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { checkLabelMenu(menu); });
        }
        menu->clear();
        auto *group = new QActionGroup(menu);
        for (int i = 0; i < 7; ++i) {
            QAction *a = menu->addAction(QString::number(i) + QLatin1Char(' ') + States.MarkNames[size_t(i)]);
            // The number stored here is the label itself. The tick and the colour square are
            // chosen by it, not by the entry's place or caption.
            a->setData(i);
            a->setCheckable(true);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, i] { doActionHighLight(i); });
        }
    };
    fill(m_labelMenu, "PMLabel");
    fill(m_listLabelMenu, "PMListLabel");
    paintLabelSwatches(m_labelMenu);
    paintLabelSwatches(m_listLabelMenu);
}

// Shows the current message's label just before the menu opens. A mark of 3 ticks the entry
// carrying 3; no message, 0 or a value outside 1 to 6 ticks nothing, so the "0" entry is not
// ticked for an unlabelled message.
void TMessageActions::checkLabelMenu(QMenu *menu)
{
    THeadersData *item = currentItem(m_window);
    const TMIdx *e = item ? item->IndexEntry : nullptr;
    const int mark = e ? e->Mark : 0;
    for (QAction *a : menu->actions())
        a->setChecked(mark >= 1 && mark <= 6 && a->data().toInt() == mark);
    paintLabelSwatches(menu);
}

void TMessageActions::paintLabelSwatches(QMenu *menu)
{
    // The colours may have changed in the options since the menu was built.
    for (QAction *a : menu->actions()) {
        const int label = a->data().toInt();
        // Label 0 has no colour and keeps its entry without a square.
        if (label < 1 || label > 6)
            continue;
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(States.MarkColor[size_t(label)]));
        a->setIcon(QIcon(swatch));
    }
}

// Gives the label to every selected message, 0 taking it away.
void TMessageActions::doActionHighLight(int label)
{
    TTreeNode *node = selectedNode();
    TOrdnerData *data = OrdnerDataOf(node);
    TMailListPane *list = m_window->listPane();
    // The label is used as an index elsewhere, so it must lie in 0 to 6. The list must also show
    // the selected folder, because the rows are looked up in the list while the marks are written
    // to that folder's index.
    if (!mailFolder(node) || !list || !MailList || MailList->folder() != node || label < 0 || label > 6)
        return;
    TMailIndex *index = MailIndexOf(data);
    if (!index)
        return;
    const TSelectionRefs refs = CaptureSelection(list);
    for (const int row : ResolveRows(refs)) {
        TMIdx *e = MailList->model().entryAt(row);
        if (!e)
            continue;
        // The label is held twice, in the index entry and in the loaded list item. Both are set
        // before the row is refreshed, so that they agree when it is drawn.
        index->SetEntryMark(e, label);
        if (THeadersData *item = MailList->item(row))
            item->Mark = label;
        MailList->model().refreshEntry(e);
    }
    // Labels live in the index only: it is written, the folder file and the server stay as they are.
    index->setChanged();
    // Written once after the loop, however many messages were labelled.
    index->Flush();
}

// ---- copy and move ----

void TMessageActions::MailCopyMove(bool copy)
{
    TTreeNode *node = selectedNode();
    TMailListPane *list = m_window->listPane();
    if (!mailFolder(node) || !list || !m_window->treePane())
        return;
    // Copying is refused here as well as moving, before the folder dialog is opened.
    if (node == NodeDrafts) {
        NkDlg::Msg(QStringLiteral("Nachrichten im Entwurfsordner können nicht verschoben oder kopiert werden."),
                   MsgDlgType::Information, mbOK);
        return;
    }
    // Taken before the dialog, since folder and list can change while it is open. Everything after
    // it works from these references.
    const TSelectionRefs refs = CaptureSelection(list);
    if (refs.empty())
        return;
    bool missing = false;
    // Messages go to a server's mailbox as they go to a local folder (dragged onto the tree alike).
    TTreeNode *target = SelectFolder(copy ? QStringLiteral("Nachricht kopieren") : QStringLiteral("Nachricht verschieben"),
                                     &missing, true);
    auto refuse = [] {
        NkDlg::Msg(QStringLiteral("Die Nachricht kann nicht verschoben oder kopiert werden."), MsgDlgType::Error, mbOK);
    };
    if (missing)
        refuse();
    if (!target)
        return;
    // The target is reduced to its file name and looked up again, and the source is resolved from
    // the references, so both nodes belong to the tree as it is now.
    const QString targetBase = OrdnerDataOf(target) ? OrdnerDataOf(target)->sFileName : QString();
    // What the dialog left standing: the same folder shown, unchanged, the same messages selected. A
    // request that cannot be carried out says so rather than doing nothing.
    TTreeNode *source = ResolveFolder(refs);
    target = NodeOfFolderBase(targetBase);
    // Choosing the folder the messages are already in ends quietly, without the refusal below.
    if (source && source == target)
        return;
    // MoveMails is told source and target but not which messages. The source must therefore still
    // be the folder shown, and at least one of the captured messages must be selected again before
    // the call.
    if (!source || !target || selectedNode() != source || ReselectRows(list, refs) == 0) {
        refuse();
        return;
    }
    m_window->treePane()->MoveMails(source, target, copy);
}

// ---- reminder and note ----

void TMessageActions::MarkedExecute()
{
    // Asks for the reminder first and flags the message for follow-up only once one was made; a
    // cancelled dialog changes nothing.
    TTreeNode *node = selectedNode();
    TMailListPane *list = m_window->listPane();
    THeadersData *item = currentItem(m_window);
    if (!item || !list || !mailFolder(node))
        return;
    const TSelectionRefs refs = CaptureSelection(list);
    if (!AddMessageReminder(m_window, item, OrdnerDataOf(node)->sFileName))
        return;
    // SetFlag receives the list and no message, so the captured rows must be selected again in the
    // same folder. If they cannot be, the reminder stays without a flag rather than flagging some
    // other message.
    if (!ResolveFolder(refs) || selectedNode() != ResolveFolder(refs) || ReselectRows(list, refs) == 0)
        return;
    if (TFlagActions *flags = m_window->flagActions())
        flags->SetFlag(MailList, FlagFollowUp, false);
}

// Opens the note of the current message, with at most one window per message: a second call brings
// the open one to the front.
void TMessageActions::NotesMailExecute()
{
    TTreeNode *node = selectedNode();
    THeadersData *item = currentItem(m_window);
    if (!item || !mailFolder(node))
        return;
    const QString key = NoteKeyOf(item);
    // The map entry is held by reference, so a new window is stored simply by assigning it. Closed
    // windows delete themselves and their QPointer then reads null, which leads to a new one being
    // made.
    QPointer<TfmXEDialogNotes> &window = m_notes[key];
    if (!window) {
        window = new TfmXEDialogNotes(m_window, item, node);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Set for a reused window too, since the list may have built a new item for the same message
    // since it was opened.
    item->NoteWindow = window;
    if (window->isVisible())
        window->raise();
    else
        window->show();
    window->activateWindow();
}

void TMessageActions::closeNoteWindows()
{
    // NoteMark also removes entries from this map and may be called while a window closes. The
    // loop therefore runs over a copy, and the map is emptied beforehand.
    const auto windows = m_notes;
    m_notes.clear();
    for (const QPointer<TfmXEDialogNotes> &w : windows)
        if (w)
            w->close();
}

// Records in the list that a message has gained or lost its note. The window is forgotten first,
// even when the key is empty or no list is there; a message not among the rows needs nothing more.
void TMessageActions::NoteMark(const QString &key, bool on)
{
    m_notes.remove(key);
    if (!MailList || key.isEmpty())
        return;
    TMailListModel &model = MailList->model();
    const QByteArray bytes = key.toLatin1();
    for (int row = 0; row < model.rowCount(); ++row) {
        TMIdx *e = model.entryAt(row);
        if (!e || (QString::fromLatin1(e->markKey()) != key && e->markKey() != bytes))
            continue;
        if (THeadersData *item = MailList->item(row)) {
            // In the loaded item -1 stands for a note, outside the label range of 1 to 6. The item
            // has one field for both, so the note displaces a label there, and removing the note
            // leaves 0.
            item->Mark = on ? -1 : 0;
            item->NoteWindow = nullptr;
        }
        model.refreshEntry(e);
        return;
    }
}

// ---- save ----

void TMessageActions::SaveMailExecute()
{
    TTreeNode *node = selectedNode();
    TOrdnerData *data = OrdnerDataOf(node);
    TMailListPane *list = m_window->listPane();
    THeadersData *item = currentItem(m_window);
    if (!item || !data || !list)
        return;
    // Only a server message can be fetched, and the server knows it by its Uid. Anything else
    // without a record falls through to the notice below.
    if (localPosition(item) < 0 && data->bImap && !item->Uid.isEmpty()) {
        // A server message without a local copy is loaded first, as showing it loads it (with its events
        // flowing; the fetch's own time limit ends the wait at the latest).
        const QString uid = item->Uid;
        // Looks the entry up anew on each call instead of keeping a pointer, because events run
        // during the wait and the folder or its index entry may vanish. The node is checked
        // against the tree before its data is touched.
        const auto entry = [node, uid]() -> const TMIdx * {
            TMailIndex *index = NodeInTree(node) ? MailIndexOf(OrdnerDataOf(node)) : nullptr;
            return index ? index->FindEntryByUid(uid) : nullptr;
        };
        constexpr qint32 kFetching = -2;
        // A fetch already under way is joined, not requested a second time.
        if (!entry() || entry()->Position != kFetching)
            Platform::sendMessage(m_window->handle(), Platform::WM_MAINCOMMAND, 427);
        if (entry() && entry()->Position == kFetching) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Ends when the position is no longer -2, when the entry is gone, or after 120000 ms,
            // which is two minutes. None of these proves success, so the position is tested again
            // below.
            Platform::waitWithMessages([&] { return !entry() || entry()->Position != kFetching; }, 120000);
            QApplication::restoreOverrideCursor();
        }
        // What the wait left: the same message still chosen, now with its copy.
        node = selectedNode();
        data = OrdnerDataOf(node);
        item = currentItem(m_window);
        if (!item || !data || item->Uid != uid)
            return;
    }
    if (localPosition(item) < 0) {
        // A server message without a local copy: nothing to write yet.
        NkDlg::Msg(QStringLiteral("Die Nachricht ist noch nicht geladen. Bitte laden Sie die Nachricht zuerst."),
                   MsgDlgType::Information, mbOK);
        return;
    }
    // A message fetched after its item was built has its position only in the index entry. It is
    // copied to the item before the selection is captured, as the later read goes by the position
    // in that reference.
    item->Position = localPosition(item);
    const TSelectionRefs refs = CaptureSelection(list);
    const TSelectedMessage ref = refs.current;
    const QString subject = item->IndexEntry ? item->IndexEntry->headerText(TMIdx::Subject) : QString();
    TMySaveDialog dialog(m_window);
    dialog.setWindowTitle(QStringLiteral("Speichern unter ..."));
    dialog.setNameFilters({QStringLiteral("Standard Mail Format (*.eml)"), QStringLiteral("Textdatei (*.txt)"),
                           QStringLiteral("Html Format (*.html)"), QStringLiteral("Alle Dateien (*.*)")});
    // A name typed without an extension takes the chosen format's ("txt" with "Alle Dateien").
    const auto suffixOf = [](const QString &filter) {
        // The closing bracket belongs to the match, so an extension must be complete. "Html Format
        // (*.html)" gives "html", while "(*.*)" matches none of the three and falls to "txt".
        for (const char *ext : {"eml", "txt", "html"})
            if (filter.contains(QStringLiteral("*.") + QLatin1String(ext) + QLatin1Char(')')))
                return QString::fromLatin1(ext);
        return QStringLiteral("txt");
    };
    // The signal below reports only later choices, so the format selected at the start is handled
    // here.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixOf](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    PrepareMailSaveDialog(dialog, subject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.fileName();
    if (path.isEmpty())
        return;
    // The message again by its reference: the list may have changed while the dialog was open.
    node = ResolveFolder(refs);
    data = OrdnerDataOf(node);
    if (!data)
        return;
    // An empty result is treated as a failed read, so no empty file is written.
    const QByteArray raw = ReadMailTextLocked(data, ref.position);
    if (raw.isEmpty()) {
        NkDlg::Msg(QStringLiteral("Die Nachricht kann nicht gelesen werden."), MsgDlgType::Error, mbOK);
        return;
    }
    // Mail and text files get the record's bytes unchanged; only the HTML form below replaces
    // them.
    QByteArray bytes = raw;
    if (path.contains(QStringLiteral(".html"), Qt::CaseInsensitive)) {
        TIdMessage msg;
        LoadMessageFromRecord(data, ref.position, msg);
        // The index entry, where there is one, supplies the header texts already decoded. Without
        // it they are decoded from the message itself.
        const TMIdx *e = MailIndexOf(data) ? MailIndexOf(data)->FindEntryByPosition(ref.position) : nullptr;
        QString received = msg.header(QStringLiteral("X-TOLVAR-RECEIVED"));
        // The body in the form the preview shows: its HTML page, else the text.
        const auto *pages = m_window->findChild<QTabWidget *>(QStringLiteral("pctext"));
        QString body = pages && pages->currentIndex() == 1 ? GetMessageHtmlText(msg) : QString();
        if (body.isEmpty()) {
            // Escaping comes before the line breaks, or the inserted tags would be escaped too.
            // "\r\n" is replaced before the single "\n"; the other way round each break would
            // leave a stray "\r" behind.
            body = htmlEscaped(GetMessagePlainText(msg));
            body.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
            body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        }
        auto shown = [e](TMIdx::Text t, const QString &header) { return e ? e->headerText(t) : DecodeHeaderValue(header); };
        bytes = MailHtmlFile(shown(TMIdx::Subject, msg.Subject()), shown(TMIdx::From, msg.From()),
                             shown(TMIdx::To, msg.Recipients()),
                             e ? QLocale().toString(DaysToDateTime(e->Date), QLocale::ShortFormat) : msg.Date(), received,
                             shown(TMIdx::Cc, msg.CCList()), body);
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure at any of
    // these steps leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        NkDlg::Msg(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path), MsgDlgType::Error, mbOK);
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // The folder becomes the next dialog's start, and the settings are written only when it
    // differs. Without a settings file it is remembered just for this run.
    if (folder.compare(States.PathInsertText, Qt::CaseInsensitive) != 0) {
        States.PathInsertText = folder;
        if (OptionsIni) {
            OptionsIni->writeString(CurrentUser, QStringLiteral("Path Insert Text"), folder);
            OptionsIni->updateFile();
        }
    }
}

// ---- sender lists, protocol, copy ----

void TMessageActions::ProtocolShow()
{
    // Finds the account whose log is wanted. An IMAP folder names it by its node; for a local
    // folder, or if the node gives no name, the current message's account is used. With neither,
    // the name stays empty and ShowAccountProtocol reports that there is no log.
    TTreeNode *node = selectedNode();
    if (!OrdnerDataOf(node))
        return;
    QString account = OrdnerDataOf(node)->bImap ? GetAccountNameOfNode(node) : QString();
    if (account.isEmpty())
        if (THeadersData *item = currentItem(m_window); item && item->IndexEntry)
            account = item->IndexEntry->textString(TMIdx::Account);
    ShowAccountProtocol(account);
}

void TMessageActions::ShowAccountProtocol(const QString &account)
{
    // The account name comes from the user's data: it names a file in the mail folder, nothing else.
    const QString path = AccountFilePath(QString(), account, QStringLiteral(".log"));
    if (account.isEmpty() || !QFileInfo::exists(path)) {
        NkDlg::Msg(QStringLiteral("Protokoll für Konto: %1 nicht vorhanden.").arg(account), MsgDlgType::Custom, mbOK);
        return;
    }
    // The viewer shows what the file holds now; a running connection goes on appending to it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    constexpr qint64 kShown = 4 * 1024 * 1024; // the end of a long log
    // A log of 10 MiB is read from 6 MiB on, so the text may begin in the middle of a line.
    if (file.size() > kShown)
        file.seek(file.size() - kShown);
    const QString text = QString::fromUtf8(file.readAll());
    auto *viewer = new QDialog(m_window);
    viewer->setObjectName(QStringLiteral("TfmProtocolView"));
    // The viewer is not modal and nobody keeps a pointer to it: it deletes itself when closed, and
    // each call opens another one.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(QStringLiteral("Protokoll: %1").arg(account));
    auto *layout = new QVBoxLayout(viewer);
    auto *edit = new QPlainTextEdit(viewer);
    edit->setObjectName(QStringLiteral("ProtocolText"));
    edit->setReadOnly(true);
    edit->setPlainText(text);
    layout->addWidget(edit);
    viewer->resize(700, 500);
    viewer->show();
}

// Copies from whichever text field has the focus, including the read-only log viewer. QTextEdit
// and QPlainTextEdit are unrelated classes and need a test each. With another widget focused, or
// none, nothing happens and the clipboard keeps its content.
void TMessageActions::EditCopy()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        line->copy();
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        text->copy();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        plain->copy();
}
