// The online contact dialog as a user drives it against the stand-in service (tests/servers/oauthserver.py):
// the list read page by page, a failing page 3 reported with the book untouched, the checked contacts
// imported once (a second import updates them by the service's ID), and the page's actions off while
// no service is set up.
#include "support/TestTime.h"
#include <gtest/gtest.h>

#include "contacts/AddrDataBase.h"
#include "contacts/online/TfmXESyncOnlineContacts.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"
#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "support/StandInService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

using namespace Platform;

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < scaledMs(ms))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// "GROUP|FN" of every row of the book's file, as Python's ElementTree reads it.
QStringList contactsDialogBook()
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                             "for r in E.parse(sys.argv[1]).getroot().iter('ROW'):\n"
                             "    print(r.get('GROUP', '') + '|' + r.get('FN', ''))\n"),
              GetContactsFile()});
    finishProcess(py, {}, 30000);
    QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rows.sort();
    return rows;
}

QStringList listed(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

TEST(OnlineContactsDialog, ListsPagesReportsPageThreeAndImportsTheCheckedOnesOnce)
{
    TOLVAR_REQUIRE_SERVERS(info);
    CoreTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    ASSERT_FALSE(standInSignIn().isEmpty());

    States.GlobalAddressBook = false;
    EnsureAddressBook();
    TAddrItem own;
    own.FN = QStringLiteral("Anna Alt");
    own.GROUP = QStringLiteral("Familie");
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &own, true, true));
    const QStringList before = contactsDialogBook();
    ASSERT_EQ(before, QStringList{QStringLiteral("Familie|Anna Alt")});

    QNetworkAccessManager net;
    standInGet(net, QUrl(base + QStringLiteral("/control?fail_page=3")))->deleteLater();
    {
        // Page 3 fails while listing: the message names it, the two pages read stay listed, the book is untouched.
        TfmXESyncOnlineContacts dialog(TOnlineContactService::Google);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tolvar Kontakte mit Google Kontakten synchronisieren"));
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return dialog.connected() && !dialog.busy() && !dialog.lastMessage().isEmpty(); }));
        EXPECT_TRUE(dialog.lastMessage().contains(QLatin1String("Seite 3")) && dialog.lastMessage().contains(QLatin1String("HTTP 500")))
            << dialog.lastMessage().toStdString();
        ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
        EXPECT_EQ(listed(dialog.lvContacts),
                  (QStringList{"Anna Alt", "Bernd Berg", "Clara Chen", "Dora Dahl", "Emil Eck", "Emil Eck"}));
        EXPECT_EQ(contactsDialogBook(), before);
        dialog.grab().save(QStringLiteral("/tmp/tolvar_online_contacts.png"));

        // The six listed ones, less one unchecked, are imported; the dialog says how many were written.
        dialog.lvContacts->item(1)->setCheckState(Qt::Unchecked);
        ASSERT_TRUE(dialog.bImport->isEnabled());
        // "Abbrechen" before the first batch is written: nothing in the book, the dialog stays, no error box.
        services->clear();
        dialog.bImport->click();
        ASSERT_TRUE(dialog.bCancel->isEnabled());
        dialog.bCancel->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog.busy(); }));
        EXPECT_EQ(dialog.lastMessage(), QStringLiteral("0 von 5 Kontakten übertragen. Abgebrochen."));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
        EXPECT_EQ(contactsDialogBook(), before);
        services->clear();
        dialog.bImport->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.Imported);
        EXPECT_EQ(dialog.lastMessage(), QStringLiteral("5 Kontakte übertragen.Import-Dialog wird geschlossen"));
    }
    EXPECT_EQ(contactsDialogBook(), (QStringList{"Familie|Anna Alt", "Google|Anna Alt", "Google|Clara Chen", "Google|Dora Dahl",
                                                 "Google|Emil Eck", "Google|Emil Eck"}));

    standInGet(net, QUrl(base + QStringLiteral("/control?fail_page=0")))->deleteLater();
    {
        // All eight now: the five known ones are found again by their IDs, nothing twice.
        TfmXESyncOnlineContacts dialog(TOnlineContactService::Google);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return dialog.connected() && !dialog.busy() && dialog.lvContacts->count() == 8; }));
        dialog.bImport->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.lastMessage(), QStringLiteral("8 Kontakte übertragen.Import-Dialog wird geschlossen"));
    }
    EXPECT_EQ(contactsDialogBook(),
              (QStringList{"Familie|Anna Alt", "Google|Anna Alt", "Google|Bernd Berg", "Google|Clara Chen", "Google|Dora Dahl",
                           "Google|Emil Eck", "Google|Emil Eck", "Google|Fritz Falk", "Google|Gerda Graf"}));

    // Windows Live is not set up here: no connection, its actions off, the German reason shown.
    {
        TfmXESyncOnlineContacts live(TOnlineContactService::Live);
        live.show();
        QApplication::processEvents();
        EXPECT_FALSE(live.bConnect->isEnabled());
        EXPECT_FALSE(live.bImport->isEnabled());
        EXPECT_EQ(live.lInfo->text(), QStringLiteral("Kann mit der Anwendungs-IDs keine Verbindung vornehmen"));
    }

    FreeAddressBook();
}

TEST(OnlineContactsDialog, PageActionsAreOffWithoutServiceSettings)
{
    CoreTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    setOnlineSettingsFile(dir.filePath(QStringLiteral("Online.ini"))); // missing: no service set up
    States.GlobalAddressBook = false;
    TfmMainContacts8 *page = ShowContactsWindow(false, nullptr, nullptr);
    ASSERT_TRUE(page);
    for (QAction *a : {page->cSyncGoogleContacts, page->cSyncLiveContacts}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_EQ(a->toolTip(), QStringLiteral("Kann mit der Anwendungs-IDs keine Verbindung vornehmen"));
    }
    EXPECT_EQ(page->cSyncGoogleContacts->text(), QStringLiteral("Google Kontakte"));
    EXPECT_FALSE(page->cSyncFaceBookContacts->isVisible());
    delete page;
    FreeAddressBook();
    setOnlineSettingsFile({});
}
