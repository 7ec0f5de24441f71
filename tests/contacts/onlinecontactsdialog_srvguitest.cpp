// The online contact dialog as a user drives it against the stand-in service (tests/servers/oauthserver.py):
// the list read page by page, a failing page 3 reported with the book untouched, the checked contacts
// imported once (a second import updates them by the service's ID), and the page's actions off while
// no service is set up.
#include "support/TestTime.h"
#include "support/TestShots.h"
#include <gtest/gtest.h>

#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/online/TfmXESyncOnlineContacts.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"
#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "support/BookRows.h"
#include "support/StandInService.h"
#include "support/FakeBrowser.h"

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QTreeWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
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
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QUrlQuery>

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
    return BookGroupAndNameRows();
}

QStringList listed(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The dialog as a user sees it, kept when TOLVAR_SCREENSHOT_DIR names a folder.
void keepScreenshot(QWidget *w, const QString &name)
{
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty())
        w->grab().save(QDir(keep).filePath(name));
}

// A Python one-liner's output for the file or text given as its argument.
QString python(const QString &script, const QString &argument)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, argument});
    finishProcess(py, {}, 30000);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// A row's attribute of the book's file, as ElementTree reads it: "GROUP|FN" selects the row.
QString bookAttribute(const QString &groupAndName, const QString &attribute)
{
    return python(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                 "for r in E.parse(sys.argv[1]).getroot().iter('ROW'):\n"
                                 "    if r.get('GROUP', '') + '|' + r.get('FN', '') == '%1': print(r.get('%2', ''))\n")
                      .arg(groupAndName, attribute),
                  GetContactsFile());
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
        dialog.grab().save(TestShots::path(QStringLiteral("tolvar_online_contacts.png")));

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
    // The local "Anna Alt" of another group is the service's Anna Alt now: updated and moved, not doubled.
    EXPECT_EQ(contactsDialogBook(), (QStringList{"Google|Anna Alt", "Google|Clara Chen", "Google|Dora Dahl", "Google|Emil Eck",
                                                 "Google|Emil Eck"}));

    standInGet(net, QUrl(base + QStringLiteral("/control?fail_page=0")))->deleteLater();
    // Closing the dialog forgot the sign-in: the next one signs in anew.
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());
    ASSERT_FALSE(standInSignIn().isEmpty());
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
              (QStringList{"Google|Anna Alt", "Google|Bernd Berg", "Google|Clara Chen", "Google|Dora Dahl", "Google|Emil Eck",
                           "Google|Emil Eck", "Google|Fritz Falk", "Google|Gerda Graf"}));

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
    // Facebook has no ribbon button; its command is in the page's menu.
    for (QToolBar *bar : page->MenuPager->findChildren<QToolBar *>())
        EXPECT_FALSE(bar->actions().contains(page->cSyncFaceBookContacts)) << bar->objectName().toStdString();
    bool inMenu = false;
    for (QMenu *m : page->PMMainMenu->findChildren<QMenu *>())
        inMenu = inMenu || m->actions().contains(page->cSyncFaceBookContacts);
    EXPECT_TRUE(inMenu);
    delete page;
    FreeAddressBook();
    setOnlineSettingsFile({});
}

// "Google Kontakte" of the contacts page: the dialog shows only once "Verbinden" has connected it; closing it
// forgets the sign-in, so the next opening asks the browser for a new one, and a refused sign-in shows nothing.
TEST(OnlineContactsDialog, PageShowsTheDialogOnlyConnectedAndClosingForgetsTheSignIn)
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
    TfmMainContacts8 *page = ShowContactsWindow(false, nullptr, nullptr);
    ASSERT_TRUE(page);
    FakeBrowser browser; // the sign-ins the page starts come here
    const auto shownDialog = [] { return qobject_cast<TfmXESyncOnlineContacts *>(QApplication::activeModalWidget()); };

    // A stored sign-in: connected without the browser, then shown.
    page->cSyncGoogleContacts->trigger();
    ASSERT_TRUE(waitUntil([&] { return shownDialog() && shownDialog()->connected(); })) << "the connected dialog";
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_FALSE(loadTokens(QStringLiteral("GTokens")).isEmpty());
    shownDialog()->bClose->click();
    ASSERT_TRUE(waitUntil([&] { return !shownDialog(); }));
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty()) << "closing keeps the stored sign-in";

    // Opened again: a new sign-in in the browser, and no dialog until the service answers.
    QNetworkAccessManager net;
    page->cSyncGoogleContacts->trigger();
    ASSERT_TRUE(waitUntil([&] { return !browser.urls.isEmpty(); })) << "a new sign-in";
    EXPECT_FALSE(shownDialog());
    {
        // The user refuses: the service sends the browser back without a code.
        const QUrl authorize(browser.urls.takeFirst());
        const QUrlQuery query(authorize);
        QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("error=access_denied&state=") + query.queryItemValue(QStringLiteral("state")));
        standInGet(net, back)->deleteLater();
    }
    ASSERT_TRUE(waitUntil([&] { return !services->callsOf(QStringLiteral("msg")).isEmpty(); })) << "the refusal reported";
    QApplication::processEvents();
    EXPECT_FALSE(shownDialog()) << "a dialog without a connection";
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());

    // Once more, consented this time: signed in, the dialog shows connected with the service's contacts.
    page->cSyncGoogleContacts->trigger();
    ASSERT_TRUE(waitUntil([&] { return !browser.urls.isEmpty(); })) << "a new sign-in";
    {
        QNetworkReply *consent = standInGet(net, QUrl(browser.urls.takeFirst()));
        const QUrl back(QString::fromUtf8(consent->rawHeader("Location")));
        consent->deleteLater();
        standInGet(net, back)->deleteLater();
    }
    ASSERT_TRUE(waitUntil([&] { return shownDialog() && shownDialog()->connected() && shownDialog()->lvContacts->count() == 8; }))
        << "the dialog with eight contacts";
    EXPECT_FALSE(loadTokens(QStringLiteral("GTokens")).isEmpty());
    shownDialog()->close(); // the window closed by its title bar
    ASSERT_TRUE(waitUntil([&] { return !shownDialog(); }));
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());
    delete page;
    FreeAddressBook();
}

// Google's form: the service's groups, the clicked contact's groups and picture; "Bild..." sends a picture
// that the service stores byte for byte and that the next import takes into the book.
TEST(OnlineContactsDialog, GoogleShowsGroupsAndPictureAndSendsAPictureBack)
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

    TfmXESyncOnlineContacts dialog(TOnlineContactService::Google);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.connected() && !dialog.busy() && !dialog.busyDetails() && dialog.lvContacts->count() == 8; }))
        << "connected, eight contacts and the groups listed";
    EXPECT_EQ(listed(dialog.lvGroups), (QStringList{"Familie", "Kollegen", "Chor Üben"}));
    EXPECT_FALSE(dialog.bPicture->isEnabled()); // no contact clicked yet

    // A contact's groups by their titles; an ID the service does not list is left out.
    const struct
    {
        int row;
        QStringList groups;
        QSize picture;
    } cases[] = {{0, {"Familie", "Chor Üben"}, {}}, {1, {"Kollegen"}, {}}, {3, {}, {4, 3}}, {4, {}, {}}};
    for (const auto &c : cases) {
        dialog.lvContacts->setCurrentRow(c.row);
        ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails(); })) << "picture of row " << c.row;
        EXPECT_EQ(listed(dialog.lvContactGroups), c.groups) << c.row;
        EXPECT_EQ(dialog.pictureSize(), c.picture) << c.row; // row 4's picture is no image: the box stays empty
    }
    dialog.lvContacts->setCurrentRow(3);
    ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails() && dialog.pictureSize() == QSize(4, 3); }));
    keepScreenshot(&dialog, QStringLiteral("online_google.png"));

    // "Aktualisiere Gruppen" lists them again, once each.
    dialog.bUpdateGroups->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails(); }));
    EXPECT_EQ(listed(dialog.lvGroups), (QStringList{"Familie", "Kollegen", "Chor Üben"}));

    // A file that is no picture is refused before anything is sent.
    const QString fake = dir.filePath(QStringLiteral("kein Bild.png"));
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\nkein Bild");
    }
    dialog.lvContacts->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails(); }));
    ASSERT_TRUE(dialog.bPicture->isEnabled());
    services->clear();
    EXPECT_FALSE(dialog.UploadPicture(fake));
    ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).at(0).text.contains(QLatin1String("kein Bild")));

    QNetworkAccessManager net;
    const auto received = [&] {
        QNetworkReply *reply = standInGet(net, QUrl(base + QStringLiteral("/received")));
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return o;
    };
    EXPECT_TRUE(received().isEmpty());

    // A real picture for Anna: the service gets the file's bytes as they are, the list is read again and
    // her new picture is shown.
    const QString picture = dir.filePath(QStringLiteral("anna.png"));
    QImage image(5, 7, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    ASSERT_TRUE(image.save(picture, "PNG"));
    QFile pictureFile(picture);
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray pictureBytes = pictureFile.readAll();
    ASSERT_TRUE(dialog.UploadPicture(picture));
    ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails() && !dialog.busy() && dialog.lvContacts->count() == 8; }))
        << "the upload and the new list";
    EXPECT_EQ(dialog.lastMessage(), QStringLiteral("Bild für Anna Alt übertragen"));
    const QJsonObject got = received();
    ASSERT_EQ(got.keys(), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(got.value(QStringLiteral("c1"))[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
    EXPECT_EQ(QByteArray::fromBase64(got.value(QStringLiteral("c1"))[QStringLiteral("data")].toString().toLatin1()), pictureBytes);
    dialog.lvContacts->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails() && dialog.pictureSize() == QSize(5, 7); })) << "Anna's new picture";

    // Importing Anna takes the new picture into the book: the stored file is a 5 x 7 PNG.
    dialog.bNone->click();
    dialog.lvContacts->item(0)->setCheckState(Qt::Checked);
    dialog.bImport->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    const QString link = bookAttribute(QStringLiteral("Google|Anna Alt"), QStringLiteral("IMAGELINK"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_EQ(python(QStringLiteral("import sys, struct\n"
                                    "b = open(sys.argv[1], 'rb').read()\n"
                                    "assert b[:8] == b'\\x89PNG\\r\\n\\x1a\\n' and b[12:16] == b'IHDR'\n"
                                    "print('%d x %d' % struct.unpack('>II', b[16:24]))\n"),
                     link),
              QStringLiteral("5 x 7"));
    FreeAddressBook();
}

// Facebook's form: the local contacts with their group tree, and a clicked friend's profile.
TEST(OnlineContactsDialog, FacebookShowsProfileAndLocalContactsByGroup)
{
    TOLVAR_REQUIRE_SERVERS(info);
    CoreTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    const QString token = standInSignIn();
    ASSERT_FALSE(token.isEmpty());
    {
        // Facebook is the same stand-in under its own section, signed in already.
        QFile ini(dir.filePath(QStringLiteral("Online.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("[FTokens]\r\nClientId=tolvar-test\r\nAuthorizeUrl=%1/authorize\r\nTokenUrl=%1/token\r\nApiUrl=%1\r\n")
                      .arg(base)
                      .toUtf8());
    }
    OnlineTokens tokens;
    tokens.accessToken = token;
    ASSERT_TRUE(saveTokens(QStringLiteral("FTokens"), tokens));

    States.GlobalAddressBook = false;
    EnsureAddressBook();
    for (const auto &[group, name] : {std::pair{"Familie", "Anna Alt"}, std::pair{"Arbeit", "Xaver Xylo"}}) {
        TAddrItem item;
        item.FN = QString::fromUtf8(name);
        item.GROUP = QString::fromUtf8(group);
        ASSERT_TRUE(WriteContactRecord(AddrDataBase, &item, true, true));
    }

    TfmXESyncOnlineContacts dialog(TOnlineContactService::Facebook);
    dialog.show();
    const auto local = [&] {
        QStringList names;
        for (int r = 0; r < dialog.localModel->rowCount(); ++r)
            names << dialog.localModel->index(r, 0).data().toString();
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { return dialog.connected() && !dialog.busy() && dialog.lvContacts->count() == 8 && local().size() == 2; }));
    EXPECT_EQ(dialog.tvLocalGroups->headerItem()->text(0), QStringLiteral("Tolvar Kontakte"));
    QStringList groups;
    for (int i = 0; i < dialog.tvLocalGroups->topLevelItemCount(); ++i)
        groups << dialog.tvLocalGroups->topLevelItem(i)->text(0);
    EXPECT_EQ(groups, (QStringList{"(Alle)", "Arbeit", "Familie"}));

    // A click on a group shows its contacts, "(Alle)" all of them.
    for (const auto &[index, expected] : {std::pair{1, QStringList{"Xaver Xylo"}}, std::pair{0, QStringList{"Anna Alt", "Xaver Xylo"}}}) {
        QTreeWidgetItem *item = dialog.tvLocalGroups->topLevelItem(index);
        dialog.tvLocalGroups->setCurrentItem(item);
        emit dialog.tvLocalGroups->itemClicked(item, 0);
        ASSERT_TRUE(waitUntil([&] { return local() == expected; })) << item->text(0).toStdString();
    }

    // A clicked friend's profile.
    const struct
    {
        int row;
        QString name, birthday, location, gender, website;
        bool updated;
        QSize picture;
    } cases[] = {
        {0, "Anna Alt", "14.07.1985", "Hamburg", "Weiblich", "https://anna.example.org", true, {}},
        {1, "Bernd Berg", "", "", "Männlich", "", false, {}},
        {3, "", "", "", "Männlich", "", false, {4, 3}},
    };
    for (const auto &c : cases) {
        dialog.lvContacts->setCurrentRow(c.row);
        ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails() && !dialog.lGender->text().isEmpty(); })) << "profile of row " << c.row;
        EXPECT_EQ(dialog.lName->text(), c.name);
        EXPECT_EQ(dialog.lBirthday->text(), c.birthday);
        EXPECT_EQ(dialog.lLocation->text(), c.location);
        EXPECT_EQ(dialog.lGender->text(), c.gender);
        EXPECT_EQ(dialog.lWebsite->text(), c.website);
        // 10:15 UTC on 1 March, in the local time zone
        EXPECT_EQ(dialog.lUpdated->text(), c.updated ? QDateTime(QDate(2026, 3, 1), QTime(10, 15), Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString());
        EXPECT_EQ(dialog.pictureSize(), c.picture);
    }
    dialog.lvContacts->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return !dialog.busyDetails() && dialog.lGender->text() == QLatin1String("Weiblich"); }));
    keepScreenshot(&dialog, QStringLiteral("online_facebook.png"));

    // "<---" only says that the way back is not built.
    services->clear();
    dialog.bExport->click();
    ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
    EXPECT_EQ(services->callsOf(QStringLiteral("msg")).at(0).text, QStringLiteral("Übertragung von Tolvar nach Facebook nicht implementiert"));

    // "--->" with Anna: written into "Facebook", and the local list then shows that group.
    dialog.bNone->click();
    dialog.lvContacts->item(0)->setCheckState(Qt::Checked);
    dialog.bImport->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible() && local() == QStringList{"Anna Alt"}; }));
    EXPECT_EQ(dialog.tvLocalGroups->currentItem()->text(0), QStringLiteral("Facebook"));
    EXPECT_EQ(bookAttribute(QStringLiteral("Facebook|Anna Alt"), QStringLiteral("FN")), QStringLiteral("Anna Alt"));
    // The local Anna of "Familie" was the one updated: moved, not doubled.
    EXPECT_EQ(bookAttribute(QStringLiteral("Familie|Anna Alt"), QStringLiteral("FN")), QString());
    FreeAddressBook();
}

// Windows Live's form: the contacts with birthday, favourite and gender in columns, and the clicked one
// in "New Contact".
TEST(OnlineContactsDialog, LiveListsColumnsAndShowsTheClickedContact)
{
    TOLVAR_REQUIRE_SERVERS(info);
    CoreTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    const QString token = standInSignIn();
    ASSERT_FALSE(token.isEmpty());
    {
        QFile ini(dir.filePath(QStringLiteral("Online.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("[LTokens]\r\nClientId=tolvar-test\r\nAuthorizeUrl=%1/authorize\r\nTokenUrl=%1/token\r\nApiUrl=%1\r\n")
                      .arg(base)
                      .toUtf8());
    }
    OnlineTokens tokens;
    tokens.accessToken = token;
    ASSERT_TRUE(saveTokens(QStringLiteral("LTokens"), tokens));
    States.GlobalAddressBook = false;
    EnsureAddressBook();

    TfmXESyncOnlineContacts dialog(TOnlineContactService::Live);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.connected() && !dialog.busy() && dialog.lvContacts->count() == 8; }))
        << "eight contacts listed";
    QTreeView *view = dialog.tvLiveContacts;
    ASSERT_TRUE(view && view->isVisible());
    QAbstractItemModel *m = view->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Name", "Birthday", "Favorite", "Gender"}));
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << m->index(r, c).data().toString();
        return cells;
    };
    // As the stand-in holds them: Anna born 14 July, a favourite, female; Bernd male; Clara born 28 February.
    EXPECT_EQ(row(0), (QStringList{"Anna Alt", "14/7", "Ja", "weiblich"}));
    EXPECT_EQ(row(1), (QStringList{"Bernd Berg", "", "Nein", "männlich"}));
    EXPECT_EQ(row(2), (QStringList{"Clara Chen", "28/2", "Nein", ""}));

    // A click on a row fills "New Contact"; the check box of the list goes with the row.
    const struct
    {
        int row;
        QString first, last, gender, birthday;
    } cases[] = {{0, "Anna", "Alt", "Weiblich", "14.07"}, {2, "", "", "Nicht angegeben", "28.02"}, {1, "Bernd", "Berg", "Männlich", ""}};
    for (const auto &c : cases) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(c.row, 1)).center());
        EXPECT_EQ(dialog.eFirstName->text(), c.first) << c.row;
        EXPECT_EQ(dialog.eLastName->text(), c.last) << c.row;
        EXPECT_EQ(dialog.cbGender->currentText(), c.gender) << c.row;
        EXPECT_EQ(dialog.eBirthday->text(), c.birthday) << c.row;
    }
    dialog.bNone->click();
    EXPECT_EQ(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(dialog.lvContacts->item(2)->checkState(), Qt::Checked);
    keepScreenshot(&dialog, QStringLiteral("online_live.png"));

    // The checked one is imported into "Windows Live".
    dialog.bImport->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); })) << "the import to end";
    EXPECT_EQ(contactsDialogBook(), QStringList{"Windows Live|Clara Chen"});
    FreeAddressBook();
}
