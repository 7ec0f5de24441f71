/*
 * Gives the main window its archive, backup, import, synchronise, search and language commands.
 * The constructor makes the actions, places them on a ribbon page and in the main menu, and
 * registers two message codes with the hub. From then on UpdateActions follows the folder and list
 * selection, and each command opens its dialog and carries the result back into tree and list. The
 * slots read the selected folder afresh when they run, and checks are repeated after a dialog,
 * because its event loop lets selection and folders change. Changing the language works through
 * one message code, whoever sends it.
 */
#include "shell/actions/StoreWindows.h"

#include "message/window/MessageWindowLogic.h"

#include "calendar/page/TfmMainCalendar.h"
#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/DeleteActions.h"
#include "shell/actions/MessageActions.h"
#include "shell/actions/MessageRefs.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ListSelection.h"
#include "shell/app/MessageHub.h"
#include "shell/tree/FolderTreePane.h"
#include "store/AdvancedSearch.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/TfmXEDialogArchiveFolder.h"
#include "store/TfmXEDialogArchiveFolderRestore.h"
#include "store/TfmXEDialogBackupSelect.h"
#include "store/TfmXEDialogCDBurn.h"
#include "store/SpoolStore.h"
#include "store/TfmXEDialogImportMessages.h"
#include "store/TfmXEDialogImportMessagesOutlook.h"
#include "store/TfmXEDialogRestore.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "store/TfmXEDialogStorage.h"
#include "store/TfmXEDialogStorageDlgImport.h"
#include "store/TfmXEDialogSyncFolder.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QCalendarWidget>
#include <QLocale>
#include <QTreeView>

using namespace Platform;

namespace {

// One entry of the restore menu: object name, caption and the part number given to
// RestoreBackupPart. The numbers have gaps (2, 5 and 8 are absent), so they are stored here and
// cannot be taken from the position in the table.
struct RestoreEntry
{
    const char *name;
    const char *caption;
    int type;
};
constexpr RestoreEntry kRestoreMenu[] = {
    {"cRestoreSelectFolder", "Nachrichtenordner", 0},      {"cRestoreSelectAccount", "Konten", 1},
    {"cRestoreSelectLocalContacts", "Lokales Adressbuch", 3}, {"cRestoreSelectGlobalContacts", "Globales Adressbuch", 4},
    {"cRestoreSelectJunkList", "Junkliste", 6},            {"cRestoreSelectWhiteList", "Whiteliste", 7},
    {"cRestoreSelectRules", "Filterregeln", 9},            {"cRestoreSelectFreeText", "Textbausteine", 10},
    {"cRestoreSelectSignature", "Signaturen", 11},         {"cRestoreSelectCalendar", "Kalender und Aufgaben", 12},
    {"cRestoreSelectTemplates", "Vorlagen", 13},
};

// Null while there is no tree or nothing is selected; callers have to allow for both.
TTreeNode *selectedNode()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

} // namespace

TStoreWindows::TStoreWindows(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("StoreWindows"));
    // The window owns the action, so it is found there by name, while this object is the context
    // of the connection: the slot is cut off when this object goes, even if the action lives on.
    auto make = [this](const char *name, const QString &caption, auto slot) {
        auto *a = new QAction(caption, m_window);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction *storageExport = make("cStorageExport", QStringLiteral("Einzelne Nachrichten archivieren"),
                                  [this] { StorageExportExecute(); });
    QAction *storageImport = make("cStorageImport", QStringLiteral("Einzelne Nachrichten wiederherstellen"),
                                  [this] { StorageImportExecute(); });
    QAction *archive = make("aArchiveFolder", QStringLiteral("Vollständige lokale Ordner archivieren"),
                            [this] { ArchiveFolderExecute(); });
    QAction *archiveRestore = make("aArchiveFolderRestore", QStringLiteral("Vollständige lokale Ordner wiederherstellen"),
                                   [this] { ArchiveFolderRestoreExecute(); });
    QAction *backup = make("cBackup", QStringLiteral("Alle Daten archivieren"), [this] { BackupExecute(); });
    QAction *import = make("cImportMails", QStringLiteral("Nachrichten\nimportieren"), [this] { ImportMailsExecute(); });
    QAction *importOutlook = make("cImportOutlook", QStringLiteral("Outlook\nimportieren"), [this] { ImportOutlookExecute(); });
    QAction *sync = make("aSyncFolder", QStringLiteral("Synchronisieren"), [this] { SyncFolderExecute(); });
    QAction *search = make("cSearchAdvanced", QStringLiteral("Erweiterte Suche"), [this] { SearchAdvanced(0); });
    make("cSearchAdvancedAddress", QStringLiteral("Mit diesem Absender"), [this] { SearchAdvanced(1); });
    make("cSearchAdvancedSubject", QStringLiteral("Mit diesem Betreff"), [this] { SearchAdvanced(2); });

    auto *restoreMenu = new QMenu(QStringLiteral("Wiederherstellen"), m_window);
    restoreMenu->setObjectName(QStringLiteral("PMRestore"));
    // The type is copied into the slot, which runs long after this loop has ended.
    for (const RestoreEntry &e : kRestoreMenu)
        restoreMenu->addAction(make(e.name, QString::fromUtf8(e.caption), [this, type = e.type] { RestoreSelect(type); }));

    auto *language = new QMenu(QStringLiteral("Sprache"), m_window);
    language->setObjectName(QStringLiteral("PMLanguage"));
    // A QActionGroup is exclusive by default, so checking one language clears the other.
    auto *languages = new QActionGroup(language);
    for (const auto &[name, caption, index] : {std::tuple{"aLanguageGerman", "Deutsch", 0}, std::tuple{"aLanguageEnglish", "English", 1}}) {
        // The choice goes through the hub's code 524 instead of calling ChangeLanguage directly,
        // so the menu and other senders of that code share one path. The handler is registered
        // further down, in time for the first click.
        QAction *a = make(name, QString::fromUtf8(caption), [this, i = index] {
            sendMessage(m_window->handle(), WM_MAINCOMMAND, 524, qintptr(i));
        });
        a->setCheckable(true);
        a->setChecked(LanguageIndex == index);
        languages->addAction(a);
        language->addAction(a);
    }

    // The ribbon page "Archiv".
    if (TToolbarPager *pager = m_window->MenuPager) {
        QToolBar *page = pager->addPage(QStringLiteral("PageArchive"), QStringLiteral("Archiv"));
        for (QAction *a : {storageExport, storageImport, archive, archiveRestore, backup})
            page->addAction(a);
        auto *restoreButton = new QToolButton(page);
        restoreButton->setObjectName(QStringLiteral("BtnRestore"));
        restoreButton->setText(QStringLiteral("Wiederherstellen"));
        restoreButton->setMenu(restoreMenu);
        restoreButton->setPopupMode(QToolButton::InstantPopup);
        page->addWidget(restoreButton);
        page->addSeparator();
        for (QAction *a : {import, importOutlook, sync, search})
            page->addAction(a);
        if (pager->pageCount() > 1)
            page->setToolButtonStyle(pager->page(0)->toolButtonStyle());
    }
    // The main menu: the same before its closing entries.
    if (QMenu *main = m_window->PMMainMenu) {
        // Everything is inserted before the entry that was first until now, so the order of the
        // calls is the order in the menu: imports, backup, restore, search, language, separator.
        // In an empty menu value(0) gives null, and inserting before null appends.
        QAction *before = main->actions().value(0);
        for (QAction *a : {import, importOutlook, backup})
            main->insertAction(before, a);
        main->insertMenu(before, restoreMenu);
        main->insertAction(before, search);
        main->insertMenu(before, language);
        main->insertSeparator(before);
    }

    TMessageHub *hub = m_window->hub();
    // The text of the message is the folder to burn. The answer is 1 when BurnFilesToCD succeeds
    // and 0 when it fails or the text is empty.
    hub->on(WM_MAINCOMMAND, 416, [](const Message &m) {
        const QString folder = m.text();
        return MessageResult(!folder.isEmpty() && BurnFilesToCD(folder));
    });
    hub->on(WM_MAINCOMMAND, 524, [this](const Message &m) {
        ChangeLanguage(int(m.value()));
        return 0;
    });
    if (TFolderTreePane *pane = window->treePane())
        connect(pane, &TFolderTreePane::folderChanged, this, [this] { UpdateActions(); });
    if (TMailListPane *list = window->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Works out the state from the selected folder and the list each time, keeping nothing of the
// state before. It runs at the end of the constructor and again when the folder or the selected
// mail changes.
void TStoreWindows::UpdateActions()
{
    FollowListSelection(m_window->listPane(), this, m_selection, [this] { UpdateActions(); });
    TTreeNode *node = selectedNode();
    const TOrdnerData *data = OrdnerDataOf(node);
    const bool imap = data && data->bImap;
    // Each condition includes the one before: a folder that holds mail, then one the list already
    // shows with at least one message, then one with a message selected. Example: a folder just
    // chosen whose list still shows the previous one is a mailFolder but not yet listed, so the
    // export stays disabled.
    const bool mailFolder = data && node != NodeArchivedFolders && node != NodeBackupFolders;
    const bool listed = mailFolder && MailList && MailList->folder() == node && MailList->count() > 0;
    const bool message = listed && MessageSelectedInMailFolder(m_window->listPane(), node) && m_window->listPane()->currentRow() >= 0;
    // Names without an action are skipped. Visibility defaults to true, so an action hidden for an
    // IMAP folder comes back with the next local one.
    auto set = [this](const char *name, bool enabled, bool visible = true) {
        if (QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(name))) {
            a->setEnabled(enabled);
            a->setVisible(visible);
        }
    };
    set("cStorageExport", listed && !imap, !imap);
    set("cStorageImport", true);
    set("aArchiveFolder", !imap);
    set("aArchiveFolderRestore", true);
    set("cBackup", true);
    set("cImportMails", true);
    set("aSyncFolder", true);
    set("cSearchAdvanced", node != nullptr);
    set("cSearchAdvancedAddress", node != nullptr && message);
    set("cSearchAdvancedSubject", node != nullptr && message);
}

// Writes the selected messages of a local folder to a storage file and, if the user agrees,
// removes from the folder those that were written. With nothing selected it offers the whole
// folder and selects all rows. Each later step depends on the one before, and a refusal or a
// changed folder ends the method without deleting.
void TStoreWindows::StorageExportExecute()
{
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = selectedNode();
    if (!list || !OrdnerDataOf(node) || OrdnerDataOf(node)->bImap)
        return;
    TSelectionRefs refs = CaptureSelection(list);
    if (refs.empty()) {
        const QString name = m_window->treePane() ? m_window->treePane()->displayName(node) : node->text();
        if (NkDlg::Msg(QStringLiteral("Sie haben keine Nachrichten selektiert.\nWollen Sie alle Nachrichten des Datenordners\n\"%1\" exportieren?")
                           .arg(name),
                       MsgDlgType::Confirmation, mbYesNo) != mrYes)
            return;
        list->view()->selectAll();
        refs = CaptureSelection(list, true);
    }
    // References without a position in the folder (below 0) cannot be handed to the dialog and are
    // left out; if none remains there is nothing to export.
    QList<qint32> positions;
    for (const TSelectedMessage &r : refs.messages)
        if (r.position >= 0)
            positions << r.position;
    if (positions.isEmpty())
        return;
    TfmXEDialogStorage dialog(m_window, node, positions);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The write has reached the disk before the question: only what the file holds is offered for removal.
    const StorageFiles::WriteResult result = dialog.result();
    if (!StorageFiles::AskRemoval(node, result, dialog.storageFile()) || !StorageFiles::StillTheWrittenFolder(node, result))
        return;
    // Yes: they go as the delete action takes them (into "gelöschte Mails"), their rows with them.
    auto *deletes = m_window->findChild<TDeleteActions *>();
    // The dialogs ran their own event loops, so the tree or the list may show another folder by
    // now. Deleting works on the list's selection and would then hit messages of the wrong folder.
    if (!deletes || selectedNode() != node || !MailList || MailList->folder() != node)
        return;
    // The selection is rebuilt from the write result, not from what was selected at the start.
    // Example: of 5 exported messages the result names 4 as removable; just those 4 are looked for
    // in the list, and the fifth stays. The generation belongs to the folder state the positions
    // were taken from.
    TSelectionRefs stored;
    stored.folderBase = OrdnerDataOf(node)->sFileName;
    stored.generation = result.generation;
    for (const qint32 position : result.removable)
        stored.messages.push_back({position, {}});
    // Without a row found again nothing is deleted, since the selection would not stand for the
    // stored messages.
    if (ReselectRows(list, stored) > 0)
        deletes->DeleteSelectedMail(false);
}

void TStoreWindows::StorageImportExecute()
{
    TfmXEDialogStorageDlgImport dialog(m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A target that is the shown folder is listed again.
    const QString base = OrdnerDataOf(dialog.target()) ? OrdnerDataOf(dialog.target())->sFileName : QString();
    TTreeNode *node = NodeOfFolderBase(base);
    // The null test comes first because an unknown target and an empty tree selection would
    // otherwise compare equal.
    if (node && node == selectedNode() && m_window->treePane())
        m_window->treePane()->OrdnerChange(node);
}

void TStoreWindows::ArchiveFolderExecute()
{
    TfmXEDialogArchiveFolder dialog(m_window, FolderTree, selectedNode());
    dialog.exec();
}

void TStoreWindows::ArchiveFolderRestoreExecute()
{
    TfmXEDialogArchiveFolderRestore dialog(m_window);
    dialog.exec();
}

void TStoreWindows::BackupExecute()
{
    CreateBackup(CurrentUser, GetMailRootFolder(), true, m_window);
}

void TStoreWindows::RestoreSelect(int type)
{
    RestoreBackupPart(type);
}

void TStoreWindows::ImportMailsExecute()
{
    TfmXEDialogImportMessages dialog(m_window);
    dialog.exec();
}

// Files the messages the dialog has written and then reports how many reached their folder. The
// filing must come before the count, which looks at the files left on disk.
void TStoreWindows::ImportOutlookExecute()
{
    TfmXEDialogImportMessagesOutlook dialog(m_window);
    const int answer = dialog.exec();
    // Also after a cancel: the messages written until then are whole and are filed.
    const QStringList read = dialog.readFiles();
    // The read files are passed as a set of paths, so that StoreImportFiles can tell them from
    // unread ones.
    StoreImportFiles(FolderTree, QSet<QString>(read.cbegin(), read.cend()));
    if (answer != QDialog::Accepted)
        return;
    // The closing word counts what is filed, read or unread: a spool file goes only once its message is
    // in its folder.
    const QStringList written = dialog.importResult().files;
    // A path that no longer exists counts as filed. Example: 12 files written and 3 still on disk
    // give 9, and the warning says "9 von 12". With no files at all 0 equals 0, and the plain
    // message reports 0 messages.
    int filed = 0;
    for (const QString &path : written)
        filed += !QFileInfo::exists(path);
    if (filed == int(written.size()))
        NkDlg::Msg(QStringLiteral("Der Import ist beendet: %1 Nachrichten wurden übernommen.").arg(filed),
                   MsgDlgType::Information, mbOK, 0, m_window);
    else
        NkDlg::Msg(QStringLiteral("Der Import ist beendet: %1 von %2 Nachrichten wurden übernommen.")
                       .arg(filed)
                       .arg(written.size()),
                   MsgDlgType::Warning, mbOK, 0, m_window);
}

void TStoreWindows::SyncFolderExecute()
{
    TfmXEDialogSyncFolder dialog(m_window);
    dialog.exec();
}

// Kind 0 opens the dialog as it stands, 1 searches for the sender and 2 for the subject of the
// current row. For 1 and 2 a missing row or index entry ends the method before the dialog is
// touched.
void TStoreWindows::SearchAdvanced(int kind)
{
    QString from, subject;
    if (kind != 0) {
        TMailListPane *list = m_window->listPane();
        const int row = list ? list->currentRow() : -1;
        const TMIdx *e = row >= 0 && MailList ? MailList->model().entryAt(row) : nullptr;
        if (!e)
            return;
        if (kind == 1) {
            // The sender's address: the index holds the field as the mail has it, names still encoded.
            const MailAddressList sender = ParseAddressList(e->textString(TMIdx::From));
            // A sender field without a readable address leaves this empty; the dialog then still
            // opens, but no search starts.
            if (!sender.isEmpty())
                from = sender.first().address;
        } else {
            // Every reply or forward prefix goes, wherever it stands in the subject.
            subject = SubjectSearchText(e->headerText(TMIdx::Subject));
        }
    }
    // The dialog is made at first use and kept in a member, so later calls find the fields of the
    // previous search in it.
    if (!m_search) {
        m_search = new TfmXEDialogSearchAdvanced(m_window);
        m_search->setObjectName(QStringLiteral("TfmXEDialogSearchAdvanced"));
    }
    m_search->cbMarked->setChecked(false);
    m_search->cbAttach->setChecked(false);
    m_search->show();
    m_search->cbFrom->setFocus();
    // A search with this sender or this subject asks for that alone.
    if (!from.isEmpty() || !subject.isEmpty()) {
        // Both fields are set though one text is empty: that clears what the search before left in
        // the other field, which would narrow this search.
        m_search->cbFrom->setCurrentText(from);
        m_search->cbSubject->setCurrentText(subject);
    }
    m_search->raise();
    m_search->activateWindow();
    // Started last, when the fields are filled and the dialog is in front.
    if (!from.isEmpty() || !subject.isEmpty())
        m_search->cStartExecute();
}

// The index is stored first because the texts fetched afterwards depend on it. RetranslateAllForms
// then resets captions to the forms' own texts, so the steps after it put back what was set at run
// time: folder names, page title, tab text and label menus. Moving them before it would lose them
// again.
void TStoreWindows::ChangeLanguage(int index)
{
    LanguageIndex = index;
    SaveLanguage();
    RetranslateAllForms();
    // The title names the shown folder or page; the form's translation put back the form's own title.
    if (TFolderTreePane *tree = m_window->treePane())
        tree->SetSpecialFolderNames();
    m_window->ShowPageTitle();
    // The first tab carries the name of the selected folder, which may be a translated special
    // folder.
    if (m_window->PagerShow && FolderTree && FolderTree->selected() && m_window->treePane())
        m_window->PagerShow->setTabText(0, m_window->treePane()->displayName(FolderTree->selected()));
    // The small month calendars name days and months in the new language.
    for (QCalendarWidget *calendar : m_window->findChildren<QCalendarWidget *>())
        calendar->setLocale(index == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                       : QLocale(QLocale::German, QLocale::Germany));
    // The calendar's own captions (to-do columns, categories) follow the language.
    if (fmMainCalendar)
        sendMessage(fmMainCalendar->handle(), WM_CALENDARCOMMAND, 402);
    // The label menus name the labels in the new language.
    if (auto *messages = m_window->findChild<TMessageActions *>())
        messages->BuildLabelMenus();
    // The list's column captions and date groups are asked for again.
    if (TMailListPane *list = m_window->listPane())
        list->RenewCaptions();
    // An action is checked when both comparisons agree: for index 0 "aLanguageGerman" gives false
    // == false and is checked, "aLanguageEnglish" gives false == true and is not. The menu has to
    // be set here because the change can also arrive as a message. setChecked does not emit
    // triggered, so this does not start another change.
    for (const char *name : {"aLanguageGerman", "aLanguageEnglish"})
        if (QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(name)))
            a->setChecked((index == 1) == (QByteArray(name) == "aLanguageEnglish"));
}
