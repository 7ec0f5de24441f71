#include "shell/pages/ContactsPage.h"

#include "contacts/page/BookService.h"
#include "contacts/page/TfmMainContacts8.h"
#include "platform/WindowMessages.h"
#include "shell/TfmBrisel.h"

#include <QBoxLayout>
#include <QPointer>
#include <QUrl>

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
                w->PnlFolder->setVisible(number == 0);
            if (number == 1)
                shown->EnsureAddressesLoaded();
        });
        return page;
    });
}
