/*
 * Runs the contacts page through its whole life in a real main window: installed, filled with one
 * contact, opened from the navigation bar, left again and destroyed with the window. Opening it
 * must swap the folder tree for the page's own left panel, and leaving it must swap them back. The
 * page and the address book service are reached through globals, so the order of the teardown at
 * the end matters.
 */
#include "ShellTestEnv.h"
#include "support/TestShots.h"
#include "support/Eventually.h"

#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AddressBookService.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/NavBar.h"
#include "shell/pages/ContactsPage.h"

#include <QAction>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(ShellContactsPage, NavigationBarOffersThePageAndItTakesTheNavigationColumn)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallContactsPage(w.get());
    ASSERT_NE(GetAddressBookService(), nullptr);
    // The contact goes in before the page is first opened, so the model has to pick it up from the
    // address book.
    EXPECT_TRUE(GetAddressBookService()->addContact("Anna Weber", "anna@x.de"));
    ASSERT_EQ(w->AdvNavBar1->panelCount(), 2);
    EXPECT_EQ(w->AdvNavBar1->panelCaption(1), QStringLiteral("Kontakte"));

    // The number in the button's name is that of the page, not the position of the panel; the two
    // merely agree here because contacts are page 1 and also the second panel.
    w->findChild<QToolButton *>(QStringLiteral("NavPanel1"))->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 1);
    ASSERT_TRUE(fmMainContacts8);
    EXPECT_EQ(w->PnlClient->currentWidget(), fmMainContacts8);
    EXPECT_TRUE(w->PnlNav->isAncestorOf(fmMainContacts8->PanelLeft));
    EXPECT_TRUE(fmMainContacts8->PanelLeft->isVisible());
    EXPECT_FALSE(w->PnlFolder->isVisible());
    // The row may arrive after the page has changed, so this waits before row(0) is read.
    EXPECT_EVENTUALLY_EQ(fmMainContacts8->Model->rowCount(), 1);
    EXPECT_EQ(fmMainContacts8->Model->row(0).name, QStringLiteral("Anna Weber"));
    EXPECT_EQ(GetAddressBookService()->find(QStringLiteral("web"), 5).size(), 1);
    EXPECT_TRUE(w->grab().save(TestShots::path(QStringLiteral("contacts_mainwindow.png"))));
    // "Neue Mail" shows the picture the mail page shows for it, not a question mark.
    auto *newMail = qobject_cast<QToolButton *>(
        fmMainContacts8->findChild<QToolBar *>(QStringLiteral("Start"))->widgetForAction(fmMainContacts8->cNewMail));
    ASSERT_TRUE(newMail);
    // Icons have no comparison of their own, so both are drawn at the same size and compared as
    // images.
    const QImage shown = newMail->icon().pixmap(24).toImage();
    EXPECT_NE(shown, newMail->style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(24).toImage());
    EXPECT_EQ(shown, w->findChild<QAction *>(QStringLiteral("cSend"))->icon().pixmap(24).toImage());

    w->findChild<QToolButton *>(QStringLiteral("NavPanel0"))->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 0);
    EXPECT_TRUE(w->PnlFolder->isVisible());
    EXPECT_FALSE(fmMainContacts8->PanelLeft->isVisible());
    w->close();
    w.reset();
    // Destroying the window has to take the page along and clear the global pointer.
    EXPECT_EQ(fmMainContacts8, nullptr);
    // The service pointer is global too and is cleared before the address book is freed.
    SetAddressBookService(nullptr);
    FreeAddressBook();
}
