#include "shell/pages/ContactsPage.h"

#include "contacts/page/BookService.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/ServiceHook.h"
#include "platform/OnlineAuth.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/app/MessageHub.h"

#include <QBoxLayout>
#include <QPointer>
#include <QUrl>

namespace {

// The page made (not shown) once.
TfmMainContacts8 *ensureContactsPage(TfmBrisel *window)
{
    if (!window->contentPage(1)) {
        const int current = window->currentContentPage();
        window->SetContentPage(1);
        if (current != 1)
            window->SetContentPage(current);
    }
    return fmMainContacts8;
}

} // namespace

void InstallContactsPage(TfmBrisel *w)
{
    InstallContactsBookService();
    // "Neue Mail" from a contact: the main window's mail-link command opens the editor.
    const QPointer<TfmBrisel> window(w);
    TfmMainContacts8::setNewMailHandler([window](const QString &to) {
        if (window)
            Platform::postMessage(window->handle(), Platform::WM_MAINCOMMAND, 119,
                                  QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(to, "@")));
    });
    w->setPageCreator(1, [w](const TContentContainers &c) -> QWidget * {
        TfmMainContacts8 *page = ShowContactsWindow(true, c.clientPanel, c.navPanel);
        if (!page)
            return nullptr;
        // The page's mail command shows the mail page's picture of the same command.
        SetActionImage(page->cNewMail, 270);
        // The group panel sits in the navigation column above the bar, in place of the folder pane.
        if (auto *column = qobject_cast<QBoxLayout *>(c.navPanel->layout()))
            column->insertWidget(0, page->PanelLeft, 1);
        page->PanelLeft->setVisible(true);
        if (w->PnlFolder)
            w->PnlFolder->setVisible(false);
        const QPointer<TfmMainContacts8> shown(page);
        QObject::connect(w, &TfmBrisel::contentPageChanged, page, [w, shown](int number) {
            if (!shown)
                return;
            shown->PanelLeft->setVisible(number == 1);
            if (w->PnlFolder)
                w->PnlFolder->setVisible(number == 0 && w->folderPaneShown());
            if (number == 1)
                shown->EnsureAddressesLoaded();
        });
        return page;
    });
    // The main window's online and Outlook contact actions run the page's own, the page made but not shown.
    for (auto [code, name] : {std::pair{675, "cSyncGoogleContacts"}, std::pair{676, "cImportOutlook"},
                              std::pair{677, "cSyncLiveContacts"}, std::pair{678, "cSyncFaceBookContacts"}})
        w->hub()->on(Platform::WM_SHOWPAGE, quintptr(code), [w, name = QString::fromLatin1(name)](const Platform::Message &) -> Platform::MessageResult {
            TfmMainContacts8 *page = ensureContactsPage(w);
            QAction *action = page ? page->findChild<QAction *>(name) : nullptr;
            if (!action)
                return 0;
            if (!action->isEnabled()) {
                Services().messageBox(action->toolTip(), MsgKind::Warning, mbOK);
                return 0;
            }
            action->trigger();
            return 1;
        });
}
