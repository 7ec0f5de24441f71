// Online contacts as a user meets them: the main window, its contacts page and the page's ribbon button
// "Google Kontakte" against the stand-in service (tests/servers/oauthserver.py); the checked contacts land
// in the book, a local contact of the same name in another group is updated and moved, never doubled.
#include "ShellTestEnv.h"
#include "support/BookRows.h"
#include "support/TestShots.h"
#include "support/TestTime.h"

#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/online/TfmXESyncOnlineContacts.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AddressBookService.h"
#include "core/ServiceHook.h"
#include "servers/TestServers.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/pages/ContactsPage.h"
#include "support/StandInService.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>


TEST(ShellOnlineContacts, GoogleContactsFromTheContactsPageRibbon)
{
    TOLVAR_REQUIRE_SERVERS(info);
    ShellTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    StandInService standIn;
    ASSERT_FALSE(standIn.start(info->address, info->root, info->caFile, dir.path()).isEmpty());
    ASSERT_FALSE(standInSignIn().isEmpty()); // a stored sign-in: the dialog connects without the browser
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallContactsPage(w.get());
    w->resize(1400, 860); // the ribbon's buttons all in the row, none in its overflow
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->SetContentPage(1);
    ASSERT_TRUE(waitScaled([] { return fmMainContacts8 && fmMainContacts8->isVisible(); }, 10000));
    TAddrItem own;
    own.FN = QStringLiteral("Anna Alt");
    own.GROUP = QStringLiteral("Familie");
    own.EMAIL1 = QStringLiteral("anna@familie.example");
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &own, true, true));

    // The ribbon's page "Import", its button "Google Kontakte", clicked.
    auto *import = fmMainContacts8->findChild<QToolBar *>(QStringLiteral("Import"));
    ASSERT_TRUE(import);
    fmMainContacts8->MenuPager->setCurrentWidget(import);
    QWidget *button = import->widgetForAction(fmMainContacts8->cSyncGoogleContacts);
    ASSERT_TRUE(button);
    ASSERT_TRUE(waitScaled([&] { return button->isVisible(); }, 5000, QStringLiteral("the ribbon button")))
        << import->width() << " px for the import page's buttons";
    QTest::mouseClick(button, Qt::LeftButton);
    const auto shown = [] { return qobject_cast<TfmXESyncOnlineContacts *>(QApplication::activeModalWidget()); };
    ASSERT_TRUE(waitScaled([&] { return shown() && shown()->connected() && !shown()->busy() && shown()->lvContacts->count() == 8; },
                           20000, QStringLiteral("the connected dialog with the service's eight contacts")));
    TfmXESyncOnlineContacts *dialog = shown();
    dialog->grab().save(TestShots::path(QStringLiteral("tolvar_google_contacts_from_page.png")));
    QTest::mouseClick(dialog->bImport, Qt::LeftButton);
    ASSERT_TRUE(waitScaled([&] { return !shown(); }, 20000, QStringLiteral("the dialog closed after the import")));
    EXPECT_EQ(BookGroupAndNameRows(), (QStringList{"Google|Anna Alt", "Google|Bernd Berg", "Google|Clara Chen", "Google|Dora Dahl",
                                       "Google|Emil Eck", "Google|Emil Eck", "Google|Fritz Falk", "Google|Gerda Graf"}));
    // The page shows the service's group with its contacts.
    EXPECT_TRUE(waitScaled([] { return fmMainContacts8->Model->rowCount() == 8; }, 10000, QStringLiteral("eight rows on the page")));
    w->grab().save(TestShots::path(QStringLiteral("tolvar_google_contacts_on_page.png")));
    w->close();
    w.reset();
    SetAddressBookService(nullptr);
    FreeAddressBook();
}
