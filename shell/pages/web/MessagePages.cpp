/*
 * Opens messages as extra tabs in the window's PagerShow, beside the mail page that holds index 0.
 * InstallMessagePages wires the window: tab closing, zoom and picture options, the services of the
 * message windows, double clicks, code 703 and Escape. ShowMailInPage is where a tab is added and
 * closePage where one is removed; both call updateTabRow, so the tab row comes and goes with the
 * second tab. The row is visible only on content page 0, which ShowMailInPage therefore switches
 * to.
 */
#include "shell/pages/web/MessagePages.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "message/window/web/TfmMainFormEML.h"
#include "platform/MessageNumbers.h"
#include "platform/web/WebView.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/preview/web/PreviewPane.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/uToolsCompStyle.h"
#include "message/write/web/TfmMainWrite7.h"
#include "transport/HRules.h"
#include "transport/rules/RuleDialogs.h"
#include <QApplication>
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/actions/SearchResults.h"
#include "shell/actions/web/MessageOutput.h"
#include "shell/actions/web/ViewerCommands.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "shell/base/TfmDataModule.h"

#include <QAction>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Platform;

namespace {

TfmMainFormEML *pageWindow(QWidget *page)
{
    return page ? page->findChild<TfmMainFormEML *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void updateTabRow(TfmBrisel *window)
{
    QTabWidget *pager = window->PagerShow;
    // Only the mail page: no tab row; nor over the other content pages (calendar, settings ...), which
    // show in the mail page's place. The mail page never shows a close button.
    pager->tabBar()->setVisible(pager->count() > 1 && window->currentContentPage() == 0);
    // setTabsClosable gives every tab a button, the first one too. It is hidden again on each
    // update because closePage refuses index 0 and the button would do nothing.
    if (QWidget *button = pager->tabBar()->tabButton(0, QTabBar::RightSide))
        button->hide();
}

void closePage(TfmBrisel *window, int index)
{
    QTabWidget *pager = window->PagerShow;
    if (index <= 0 || index >= pager->count())
        return;
    // Fetched before removeTab, which shifts the later tabs down and does not delete the widget.
    // Deleting the page then takes its layout and message window along.
    QWidget *page = pager->widget(index);
    pager->removeTab(index);
    delete page;
    updateTabRow(window);
}

// The message's picture in the list (new, read, answered, forwarded ...), which its page shows on its tab.
QIcon listPicture(THeadersData *item)
{
    if (!item || !MailList || !fmDataModule)
        return {};
    TMailListModel &model = MailList->model();
    const int row = model.rowOfPosition(item->Position);
    // A position alone could match a record of another folder, so the row counts only when the
    // list holds this very item there.
    if (row < 0 || MailList->item(row) != item)
        return {};
    const int image = model.data(model.index(row, 0), TMailListModel::ImageRole).toInt();
    return image >= 0 && fmDataModule->MailListImages.has(image) ? fmDataModule->MailListImages.icon(image) : QIcon();
}

} // namespace

TfmMainFormEML *ActiveMessagePage(TfmBrisel *window)
{
    return window->PagerShow->currentIndex() > 0 ? pageWindow(window->PagerShow->currentWidget()) : nullptr;
}

bool CloseActiveMessagePage(TfmBrisel *window)
{
    const int index = window->PagerShow->currentIndex();
    if (index <= 0)
        return false;
    closePage(window, index);
    return true;
}

void CloseAllMessagePages(TfmBrisel *window)
{
    // Counts down because each removal moves the later tabs one place left. With pages 1, 2 and 3
    // it closes 3, 2, 1; counting up, closing 1 would turn 2 into the new 1 and skip it.
    for (int i = window->PagerShow->count() - 1; i >= 1; --i)
        closePage(window, i);
}

TfmMainFormEML *ShowMailInPage(TfmBrisel *window, TTreeNode *node, THeadersData *item, const QByteArray &text)
{
    QTabWidget *pager = window->PagerShow;
    if (item) {
        TOrdnerData *data = OrdnerDataOf(node);
        if (!data)
            return nullptr;
        LoadMailMessage(data, item);
        // Tested only after the load: lines still empty mean there is nothing to show, and
        // returning here leaves the current content page as it was.
        if (item->Lines.isEmpty())
            return nullptr;
        const TMessageRef ref = MakeMessageRef(node, item->Position, QString());
        for (int i = 1; i < pager->count(); ++i) {
            TfmMainFormEML *open = pageWindow(pager->widget(i));
            // Folder file, position and generation must all agree for a page to count as the same
            // record. Pages opened from a bare text are not searched for, so the same text sent
            // twice gets two pages.
            if (open && open->messageRef().isStored() && open->messageRef().folderFile == ref.folderFile
                && open->messageRef().position == ref.position && open->messageRef().generation == ref.generation) {
                if (window->currentContentPage() != 0)
                    window->SetContentPage(0);
                pager->setCurrentIndex(i);
                return open;
            }
        }
    } else if (text.isEmpty()) {
        return nullptr;
    }
    // A message page belongs beside the mail page: another content page gives way.
    if (window->currentContentPage() != 0)
        window->SetContentPage(0);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("MessagePage"));
    auto *eml = new TfmMainFormEML(window->handle(), page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eml);
    const int index = pager->addTab(page, listPicture(item), QStringLiteral("Tolvar Viewer"));
    pager->setCurrentIndex(index);
    updateTabRow(window);
    // Connected before ShowMessageItem so that a title emitted while loading already reaches the
    // tab. The index is looked up each time, since closing a page further left moves this one;
    // after removal indexOf gives -1 and the caption is ignored.
    QObject::connect(eml, &TfmMainFormEML::titleChanged, pager, [pager, page](const QString &caption) {
        const int at = pager->indexOf(page);
        if (at > 0) {
            // A tab reads a single & as a shortcut mark, so "R&D" is set as "R&&D" and shows as
            // R&D. The tool tip takes the caption unchanged.
            pager->setTabText(at, QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
            pager->setTabToolTip(at, caption);
        }
    });
    eml->ShowMessageItem(node, item, text);
    // zoomChanged reports only later changes, so a new page takes the present zoom here.
    eml->ZoomMessageViews(window->zoom());
    return eml;
}

void InstallMessagePages(TfmBrisel *window)
{
    InstallMessageOutput(window);
    InstallSearchResults(window);
    QTabWidget *pager = window->PagerShow;
    pager->setTabsClosable(true);
    pager->setDocumentMode(true);
    updateTabRow(window);
    QObject::connect(pager, &QTabWidget::tabCloseRequested, window, [window](int index) { closePage(window, index); });
    QObject::connect(window, &TfmBrisel::contentPageChanged, pager, [window] { updateTabRow(window); });
    // The zoom commands zoom the message pages as well as the preview.
    QObject::connect(window, &TfmBrisel::zoomChanged, pager, [pager](int percent) {
        for (int i = 1; i < pager->count(); ++i)
            if (TfmMainFormEML *eml = pageWindow(pager->widget(i)))
                eml->ZoomMessageViews(percent);
    });
    // "Bilder anzeigen" of the preview holds for the open pages too.
    if (window->Preview)
        QObject::connect(window->Preview, &TPreviewPane::imageOptionChanged, pager, [pager](bool on) {
            for (int i = 1; i < pager->count(); ++i)
                if (TfmMainFormEML *eml = pageWindow(pager->widget(i)))
                    eml->ApplyImageOption(on);
        });

    // Works on a copy and fills only the services still empty, so handlers set earlier stay in
    // force. The additions count only once SetMessageWindowServices stores the copy below.
    TMessageWindowServices services = MessageWindowServices();
    if (!services.selectedIsSentLike)
        services.selectedIsSentLike = [] {
            TTreeNode *selected = FolderTree ? FolderTree->selected() : nullptr;
            // A null selection is refused first: it would otherwise equal a folder node that is
            // null too.
            return selected && (selected == NodeOutbox || selected == NodeSent || selected == NodeDrafts);
        };
    if (!services.checkAccountsExist)
        services.checkAccountsExist = [] {
            if (!Konten.empty())
                return true;
            NkDlg::Msg(QStringLiteral("Es ist noch kein Konto eingerichtet.\nBitte legen Sie zuerst ein Konto an."),
                       MsgDlgType::Information, mbOK);
            return false;
        };
    if (!services.openAnswer)
        services.openAnswer = [](const TMessageWindowAnswer &a) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            auto *editor = new TfmMainWrite7(nullptr);
            editor->SourceRef.stored = false;
            editor->SourceRef.recordPosition = a.ref.position;
            editor->SourceRef.setFolder(a.node);
            editor->SourceRef.mode = a.kind;
            editor->SourceRef.listImage = a.kind == 3 ? 49 : 36;
            editor->LoadReply(a.rawLines, a.activePage != 0, QString(), a.ref.account);
            editor->InitWindow(false, true);
            editor->show();
            editor->raise();
            editor->activateWindow();
            QApplication::restoreOverrideCursor();
        };
    if (!services.addContact)
        services.addContact = [](const QString &name, const QString &address) {
            if (TfmMainContacts8 *contacts = ShowContactsWindow(false)) {
                // Lives on the stack for this call only; the contacts window gets a pointer to it,
                // not ownership.
                const MailAddress item{name, address};
                contacts->AddContactFromAddress(&item);
            }
        };
    if (!services.addRule)
        services.addRule = [window](const QString &address) {
            TfmXEDialogRuleAdd wizard(-2, true, address, window);
            if (wizard.exec() == QDialog::Accepted)
                RulesChanged = true; // the next receive run reads the rules again
        };
    if (!services.toolbarPicture)
        services.toolbarPicture = [](int image) { return EnsureDataModule()->ToolbarImages.icon(image); };
    SetMessageWindowServices(services);

    // A double click on a message opens it in a page of its own.
    if (window->Mails && window->listPane())
        QObject::connect(window->Mails, &QTreeView::doubleClicked, window, [window] {
            TMailListPane *pane = window->listPane();
            if (!MailList || !pane || pane->currentRow() < 0)
                return;
            // Drafts and the outbox open in the editor, not in a page.
            if (MailList->folder() == NodeOutbox || MailList->folder() == NodeDrafts)
                return;
            OpenMailInWindow(window);
        });

    window->hub()->on(WM_MAINCOMMAND, 703, [window](const Message &m) {
        // A message file comes as its bytes, read as the mail says; a text (a decrypted message, an
        // item without its file) as text.
        const QByteArray bytes = m.bytes();
        // Without node and item ShowMailInPage takes its text branch: no search for an open page,
        // and empty content opens nothing. The bytes go first, the text as UTF-8 only when there
        // are none.
        ShowMailInPage(window, nullptr, nullptr, bytes.isEmpty() ? m.text().toUtf8() : bytes);
        return 0;
    });

    auto *closeAll = new QAction(QStringLiteral("Alle Register schliessen"), window);
    closeAll->setObjectName(QStringLiteral("aPLCloseAll"));
    QObject::connect(closeAll, &QAction::triggered, window, [window] { CloseAllMessagePages(window); });

    // Escape on the mail page closes the message page shown; nothing else when none is.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, [window] {
        // The conditions run left to right, with one effect per key press. With a message page in
        // front and the full image visible, the first Escape closes the page; once the mail page
        // is in front, the next one toggles the full image. On other content pages Escape does
        // nothing here.
        if (window->currentContentPage() == 0 && !CloseActiveMessagePage(window) && FullImageVisible())
            ToggleFullImage(window);
    });
}
