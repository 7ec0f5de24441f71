/*
 * Drives the contacts page and its dialogs as a user would and then looks at the saved XML book,
 * the widgets or the clipboard. The fixture builds the page and answers message boxes through a
 * hook; tests write records straight into the book, ask for a refill with XML_ReadAddresses() and
 * call settle(), because the fill runs later from the event loop. A modal dialog is handled by a
 * callback registered before the action that opens it, and the action returns once the callback
 * has closed the dialog. Python reads books and cards as an independent judge. Sort settings,
 * language, options file and address book service outlive a test, so SetUp() or the test that
 * changes them puts them back.
 */
#include "support/TestTime.h"
#include "support/TestShots.h"
#include "support/NextDialog.h"
#include "support/SmallDisk.h"
#include "contacts/page/BookService.h"
#include "contacts/page/ContactDialogs.h"
#include "contacts/page/ContactEditor.h"
#include "contacts/page/PickerDialogs.h"
#include "contacts/page/TfmMainContacts8.h"

#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/TfmXEDialogvCard.h"
#include "contacts/VCard.h"
#include "core/AddressBookService.h"
#include "core/CoreTestEnv.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "store/MailRootFixture.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QContextMenuEvent>
#include <QToolBar>
#include <QToolButton>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QPrintPreviewWidget>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// Only the script's standard output comes back, so a script that fails shows up as empty or short
// output in the caller's comparison.
QString runPython(const QString &script, const QStringList &args)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    finishProcess(py, {}, 30000);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// Rows of the book's file as Python's ElementTree reads them.
QStringList bookRows(const QString &file, const QString &fields = "ID,GROUP,FN,EMAIL1,IMAGELINK")
{
    // The field names travel as one comma-joined argument. An attribute missing from a row leaves
    // an empty place between its bars, so expected strings keep one place per field.
    const QString out = runPython(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                 "keys = sys.argv[2].split(',')\n"
                                                 "for r in E.parse(sys.argv[1]).getroot().iter('ROW'):\n"
                                                 "    print('|'.join(r.get(k, '') for k in keys))\n"),
                                  {file, fields});
    // An empty book must give no rows at all, while split() on an empty text would give one empty
    // row.
    return out.isEmpty() ? QStringList() : out.split('\n');
}

// Compares files by content and not by size or time. A file that cannot be opened yields the hash
// of no bytes, so two missing files would compare equal; check that the file exists where this
// matters.
QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

// Turns the event loop until no fill is pending, at least twice and at most 50 times. The two
// rounds let events that follow a fill arrive; the limit keeps a fill that does not finish from
// hanging the test, whose own checks then fail.
void settle(TfmMainContacts8 *page)
{
    for (int i = 0; i < 50 && (page->Model->fillPending() || i < 2); ++i)
        QApplication::processEvents();
}

void writeJpeg(const QString &path, QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "JPEG");
}

// page is owned here and deleted in TearDown(), so a test that deletes it must store a new page or
// null in the same member.
class ContactsPageGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The page works with these settings, and a click on a list header changes them, so they
        // are set before the page is made.
        States.GlobalAddressBook = false;
        States.SortAddrColumn = 0;
        States.SortAddrDirection = true;
        // Each question is noted and answered with yes, except the one about correcting an
        // address, where no keeps the text as typed. inputText serves as the typed answer, for
        // instance a file path. The hook holds this, so TearDown() has to take it out before the
        // fixture goes.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            DialogAnswer a;
            a.result = q.text.contains(QStringLiteral("korrigieren")) ? mrNo : mrYes;
            a.text = inputText;
            return a;
        });
        host.resize(1100, 640);
        page = ShowContactsWindow(true, &host, &nav);
        page->resize(1100, 640);
        host.show();
        settle(page);
        file = GetOwnContactsFile();
    }
    void TearDown() override
    {
        // The page goes first, while the hook can still answer it and the book it works on is
        // still open.
        delete page;
        NkDlg::setTestHook({});
        FreeAddressBook();
    }
    // Writes past the page, so the model shows the contact only after a refill. A phone also
    // yields a mobile number from its last four characters: "030 1234" gives "0171 1234".
    qint32 addContact(const QString &fn, const QString &mail, const QString &group, const QString &phone = {})
    {
        TAddrItem item;
        item.FN = fn;
        item.SAVEAS = fn;
        item.EMAIL1 = mail;
        item.GROUP = group;
        item.HOMEVOICE = phone;
        item.HOMECELL = phone.isEmpty() ? QString() : "0171 " + phone.right(4);
        const qint32 id = NextContactId(AddrDataBase);
        WriteContactRecord(AddrDataBase, &item, true, true);
        return id;
    }
    // Selects whole rows by contact id, since row numbers change with each sort. The ids must be
    // in the filled model and the list must not be empty, because its first id becomes the current
    // row.
    void selectIds(const QList<qint32> &ids)
    {
        page->lvAddresses->clearSelection();
        for (qint32 id : ids)
            page->lvAddresses->selectionModel()->select(page->Model->index(page->Model->rowOfId(id), 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection just made.
        page->lvAddresses->selectionModel()->setCurrentIndex(page->Model->index(page->Model->rowOfId(ids.first()), 0),
                                                             QItemSelectionModel::NoUpdate);
    }

    CoreTestEnv env;
    QWidget host, nav;
    TfmMainContacts8 *page = nullptr;
    QString file;
    QStringList questions;
    QString inputText;
};

} // namespace

// Follows one contact from creation to deletion. Each stage builds on the one before, so ids and
// the picture path depend on the order of the steps.
TEST_F(ContactsPageGui, CreateEditPictureGroupAndDeleteReadBackByElementTree)
{
    QTemporaryDir pictures;
    const QString red = pictures.filePath("rot.jpg"), blue = pictures.filePath("blau.jpg");
    writeJpeg(red, Qt::red, {400, 200});
    writeJpeg(blue, Qt::blue, {300, 300});

    // A new contact with a picture: nothing is written before OK.
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        d->eMail->setText("anna@x.de");
        d->FirstName->setText("Anna");
        d->N1->setText("Weber");
        d->BuildDisplayName();
        d->ChangePicture(red);
        // Id 1 is what the first contact of an empty book will get, so this is the very file that
        // OK is going to create.
        EXPECT_FALSE(QFile::exists(GetContactImageFile(1, "92x92", ".jpg")));
        d->OkBtn->click();
    });
    page->cNeu->trigger();
    settle(page);
    const QString picture = GetContactImageFile(1, "92x92", ".jpg");
    // "Allgemein" is the group stored when none was chosen in the dialog.
    EXPECT_EQ(bookRows(file), QStringList{"1|Allgemein|Anna Weber|anna@x.de|" + picture});
    // The picture is fitted into 92 by 92 with its proportions kept: 400 by 200 becomes 92 by 46.
    EXPECT_EQ(QImage(picture).size(), QSize(92, 46));
    ASSERT_EQ(page->Model->rowCount(), 1);
    const QByteArray redDigest = digest(picture);

    // Another picture, then Cancel: the stored one stays as it was.
    selectIds({1});
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        d->ChangePicture(blue);
        d->CancelBtn->click();
    });
    page->cProperty->trigger();
    EXPECT_EQ(digest(picture), redDigest);

    // "Bild entfernen" with Cancel keeps the file; with OK the file and the link go.
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        d->RemovePicture();
        d->CancelBtn->click();
    });
    page->cProperty->trigger();
    EXPECT_TRUE(QFile::exists(picture));
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        d->RemovePicture();
        d->HOMEVOICE->setText("030 1234");
        d->OkBtn->click();
    });
    page->cProperty->trigger();
    settle(page);
    EXPECT_FALSE(QFile::exists(picture));
    EXPECT_EQ(bookRows(file, "ID,FN,HOMEVOICE,IMAGELINK"), QStringList{"1|Anna Weber|030 1234|"});

    // Groups: from "Allgemein" to "Verein" and "Privat".
    addContact("Bernd", "bernd@x.de", "Privat");
    page->XML_ReadAddresses({}, true);
    settle(page);
    selectIds({1});
    onNextDialog<TfmXEDialogAddrBookGroup>([&](TfmXEDialogAddrBookGroup *d) {
        EXPECT_EQ(d->Assigned(), QStringList{"Allgemein"});
        // Empties the assigned side first; InsertGroup() then assigns the typed "Verein", and
        // "Privat" is moved over from the source list.
        d->MoveAll(false);
        d->Edit1->setText("Verein");
        d->InsertGroup();
        // MoveSelected() takes whatever is selected in the source list, so rows still selected
        // from before would be assigned along with "Privat".
        d->SrcList->clearSelection();
        for (QListWidgetItem *i : d->SrcList->findItems("Privat", Qt::MatchExactly))
            i->setSelected(true);
        d->MoveSelected(true);
        d->OkBtn->click();
    });
    page->cGroups->trigger();
    settle(page);
    // Record 1 has gone with its group "Allgemein"; the two new groups got copies with the new ids
    // 3 and 4.
    EXPECT_EQ(bookRows(file, "ID,GROUP,FN"), (QStringList{"2|Privat|Bernd", "3|Verein|Anna Weber", "4|Privat|Anna Weber"}));
    QStringList tree;
    for (int i = 0; i < page->tvGruppe->topLevelItemCount(); ++i)
        tree << page->tvGruppe->topLevelItem(i)->text(0);
    // The first entry stands for all contacts. "Allgemein" is no longer listed because no contact
    // is left in it.
    EXPECT_EQ(tree, (QStringList{"(Alle)", "Privat", "Verein"}));

    // Deleting needs the list's focus; then every selected row goes in one step.
    page->setCardPage(false);
    selectIds({2, 3});
    page->cDelete->trigger();
    EXPECT_EQ(bookRows(file, "ID").size(), 3); // the list had no focus
    // A widget gets the keyboard focus only in an active window, so the window is activated first;
    // the event loop then delivers the change.
    QApplication::setActiveWindow(&host);
    page->lvAddresses->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(page->DeleteSelected());
    settle(page);
    EXPECT_EQ(bookRows(file, "ID,GROUP,FN"), QStringList{"4|Privat|Anna Weber"});
    EXPECT_EQ(page->Model->rowCount(), 1);
    EXPECT_EQ(page->tvGruppe->topLevelItemCount(), 2); // "Verein" has gone with its last contact
}

// Looks at the actions at three moments: with a fill pending, after it with nothing selected, and
// with one contact selected.
TEST_F(ContactsPageGui, ActionsFollowSelectionAndFills)
{
    const qint32 a = addContact("Anna", "anna@x.de", "Privat");
    addContact("Team", "anna@x.de, b@x.de", "Privat");
    page->XML_ReadAddresses({}, true);
    EXPECT_FALSE(page->cNeu->isEnabled()); // a fill is pending
    settle(page);
    EXPECT_TRUE(page->cNeu->isEnabled());
    EXPECT_FALSE(page->cProperty->isEnabled());
    selectIds({a});
    EXPECT_TRUE(page->cProperty->isEnabled());
    EXPECT_TRUE(page->cGroups->isEnabled());
    // Anna is a single contact, so the properties action for distribution lists stays off.
    EXPECT_FALSE(page->cPropertyAddrList->isEnabled());
    EXPECT_FALSE(page->aEditColumns->isEnabled()); // cards shown
    page->setCardPage(false);
    EXPECT_TRUE(page->aEditColumns->isEnabled());
}

// The card view selects a card as a user clicks it: its first cell only, not the whole row.
TEST_F(ContactsPageGui, ACardClickedEnablesItsActions)
{
    const qint32 a = addContact("Anna", "anna@x.de", "Privat");
    page->XML_ReadAddresses({}, true);
    settle(page);
    page->setCardPage(true);
    host.resize(900, 600);
    host.show();
    // The view has to be laid out at its new size before visualRect() can say where the card lies.
    QApplication::processEvents();
    EXPECT_FALSE(page->cProperty->isEnabled());
    const QModelIndex card = page->Model->index(page->Model->rowOfId(a), 0);
    const QRect rect = page->CLAddresses->visualRect(card);
    ASSERT_TRUE(rect.isValid());
    // An item view takes mouse events on its viewport, and visualRect() is given in the viewport's
    // coordinates.
    QTest::mouseClick(page->CLAddresses->viewport(), Qt::LeftButton, {}, rect.center());
    for (QAction *action : {page->cProperty, page->cDelete, page->cNewMail, page->cGroups})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // One selected cell must still lead to the contact's id, and to no more than one entry.
    EXPECT_EQ(page->selectedIds(), QList<qint32>{a});
}

// In English the page's own "(Alle)" reads "(All)" in the tree and the card list, at the switch and after
// a refill; a group the person named "Privat" keeps its name, and choosing "(All)" still shows everyone.
TEST_F(ContactsPageGui, InEnglishTheOwnEntryFollowsTheLanguageAndGroupsKeepTheirNames)
{
    addContact("Anna", "anna@x.de", "Privat");
    addContact("Bernd", "bernd@x.de", "Verein");
    page->XML_ReadAddresses({}, true);
    settle(page);
    // Reads both places that list the groups, the tree first and the card list second, each in the
    // order shown.
    const auto entries = [this] {
        QStringList tree, cards;
        for (int i = 0; i < page->tvGruppe->topLevelItemCount(); ++i)
            tree << page->tvGruppe->topLevelItem(i)->text(0);
        for (int i = 0; i < page->AdvPL->count(); ++i)
            cards << page->AdvPL->item(i)->text();
        return std::pair{tree, cards};
    };
    ASSERT_EQ(entries().first, (QStringList{"(Alle)", "Privat", "Verein"}));
    // The folder has to be known before the language is switched, since the switch looks for its
    // texts there.
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    ApplyLanguage(1);
    // German and the empty folder come back however the test ends, a failed ASSERT included; other
    // tests compare German texts.
    const auto german = qScopeGuard([] {
        ApplyLanguage(0);
        SetCatalogueFolder({});
    });
    // Shows that the catalogue would turn "Privat" into "Home". Without this check, an unchanged
    // group name below could simply mean that no translation was loaded.
    ASSERT_EQ(Translated("Privat"), QStringLiteral("Home"));
    QApplication::processEvents(); // the language change reaches the page
    const QStringList english{"(All)", "Privat", "Verein"};
    EXPECT_EQ(entries().first, english);
    EXPECT_EQ(entries().second, english);
    page->XML_ReadAddresses({}, true);
    settle(page);
    EXPECT_EQ(entries().first, english);
    EXPECT_EQ(entries().second, english);

    // The group "Privat" shows its contact; "(All)" everyone again.
    page->setCardPage(false);
    // Entry 1 is the group "Privat", entry 0 the page's own entry. Its caption is English by now,
    // and choosing it must still mean no filter.
    QTest::mouseClick(page->tvGruppe->viewport(), Qt::LeftButton, {},
                      page->tvGruppe->visualItemRect(page->tvGruppe->topLevelItem(1)).center());
    settle(page);
    EXPECT_EQ(page->Model->rowCount(), 1);
    QTest::mouseClick(page->tvGruppe->viewport(), Qt::LeftButton, {},
                      page->tvGruppe->visualItemRect(page->tvGruppe->topLevelItem(0)).center());
    settle(page);
    EXPECT_EQ(page->Model->rowCount(), 2);
}

// "In Zwischenablage kopieren" hands on the name and the first address, from a card as from a list row.
TEST_F(ContactsPageGui, CopyingAContactGivesItsNameAndFirstAddress)
{
    TAddrItem item;
    item.FN = item.SAVEAS = "Eva Lang";
    item.EMAIL1 = "eva@x.de";
    item.EMAIL2 = "eva@privat.de";
    const qint32 id = NextContactId(AddrDataBase);
    WriteContactRecord(AddrDataBase, &item, true, true);
    page->XML_ReadAddresses({}, true);
    settle(page);
    page->setCardPage(true);
    QApplication::processEvents();
    const QRect rect = page->CLAddresses->visualRect(page->Model->index(page->Model->rowOfId(id), 0));
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(page->CLAddresses->viewport(), Qt::LeftButton, {}, rect.center());
    // Cleared first, so that a text left by an earlier copy cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(page->cCopyAdress->isEnabled());
    page->cCopyAdress->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Eva Lang<eva@x.de>");

    // The list row shows both addresses; one recipient is handed on all the same.
    page->setCardPage(false);
    selectIds({id});
    QGuiApplication::clipboard()->clear();
    page->cCopyAdress->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Eva Lang<eva@x.de>");
}

// "Visitenkarte importieren" → "In Adressbuch kopieren" stores a card as fully as the contact dialog
// stores a typed one: the display name the editor's contact list shows, the sort text and which order
// it is in, the creation time. Two cards: one made by vobject with its own display name, one without.
TEST_F(ContactsPageGui, ImportedCardsAreStoredLikeTypedContacts)
{
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        // The typed contact becomes the file's first row and the measure for the imported ones:
        // the script at the end compares their filled fields with its own.
        d->eMail->setText("erika@x.de");
        d->FirstName->setText("Erika");
        d->N1->setText("Muster");
        d->OkBtn->click();
    });
    page->cNeu->trigger();
    settle(page);

    QTemporaryDir dir;
    const QString withName = dir.filePath("dora.vcf"), withoutName = dir.filePath("karl.vcf");
    // The display name carries a title that the name parts lack, so FN and the sort text must come
    // from different places: "Dr. Dora Dürr" from the card's FN, "Dora Dürr" from its N.
    runPython(QStringLiteral("import sys, vobject\n"
                             "def card(path, family, given, fn, mail):\n"
                             "    c = vobject.vCard()\n"
                             "    c.add('n').value = vobject.vcard.Name(family=family, given=given)\n"
                             "    c.add('fn').value = fn\n"
                             "    e = c.add('email'); e.value = mail; e.type_param = 'INTERNET'\n"
                             "    open(path, 'w', newline='').write(c.serialize())\n"
                             "card(sys.argv[1], 'Dürr', 'Dora', 'Dr. Dora Dürr', 'dora@x.de')\n"),
              {withName});
    // vobject insists on FN; a 2.1 card need not have it.
    {
        QFile f(withoutName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The two escaped bytes are an "ü" in UTF-8, as the CHARSET parameter announces. With no
        // FN in the card, the display name has to be put together from N as "Karl Kühn".
        f.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:K\xc3\xbchn;Karl\r\nEMAIL;INTERNET:karl@x.de\r\nEND:VCARD\r\n");
    }
    // Catches a script that failed, for instance because vobject is not installed, before the
    // import is blamed for it.
    ASSERT_TRUE(QFile::exists(withName) && QFile::exists(withoutName));
    // Each card chosen in the file dialog, and copied in its card's dialog.
    int copied = 0;
    // The card dialog is modal and holds up trigger(), but the event loop it runs still serves
    // this timer, which looks for a visible card dialog and presses its copy button. The callback
    // refers to the local copied, so the timer must be stopped before the test ends.
    auto *clicker = new QTimer(page);
    clicker->setInterval(10);
    QObject::connect(clicker, &QTimer::timeout, [&copied] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TfmXEDialogvCard *>(w); c && c->isVisible()) {
                ++copied;
                c->aCopyTo->click();
            }
    });
    clicker->start();
    for (const QString &card : {withName, withoutName}) {
        inputText = card; // the file dialog's answer
        page->cImportvCard->trigger();
    }
    clicker->stop();
    settle(page);
    EXPECT_EQ(copied, 2);
    // An optional picture for the eye: the variable names the folder, and without it nothing is
    // saved.
    if (qEnvironmentVariableIsSet("TOLVAR_SHOTS"))
        host.grab().save(qEnvironmentVariable("TOLVAR_SHOTS") + "/imported-cards.png");

    // SAVEASID tells which order the sort text is in: 0 goes with "Muster Erika", family name
    // first, and 1 with "Dora Dürr". Imported contacts are stored in the group "vCard".
    const QString fields = "GROUP,FN,SAVEAS,SAVEASID,FIRSTNAME,N,EMAIL1";
    EXPECT_EQ(bookRows(file, fields), (QStringList{"Allgemein|Erika Muster|Muster Erika|0|Erika|Muster|erika@x.de",
                                                   "vCard|Dr. Dora Dürr|Dora Dürr|1|Dora|Dürr|dora@x.de",
                                                   "vCard|Karl Kühn|Karl Kühn|1|Karl|Kühn|karl@x.de"}));
    // Every field the dialog fills for a typed contact is filled for the imported ones (VERSION marks
    // the file's first row only).
    const QString missing = runPython(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                     "rows = list(E.parse(sys.argv[1]).getroot().iter('ROW'))\n"
                                                     "typed = {k for k, v in rows[0].attrib.items() if v} - {'VERSION'}\n"
                                                     "for r in rows[1:]:\n"
                                                     "    print(sorted(typed - {k for k, v in r.attrib.items() if v}))\n"),
                                      {file});
    // One empty list for each of the two imported rows: no field filled for the typed contact is
    // empty in theirs.
    EXPECT_EQ(missing, "[]\n[]");

    // The editor's contact list ("Alle Kontakte" and the group "vCard") names them.
    InstallContactsBookService();
    QStringList names;
    for (const TBookEntry &e : GetAddressBookService()->entries())
        if (e.group == QLatin1String("vCard"))
            names << e.name + '|' + e.emails.join(',');
    EXPECT_EQ(names, (QStringList{"Dr. Dora Dürr|dora@x.de", "Karl Kühn|karl@x.de"}));
    // Takes the service out again, so that it does not answer for tests that follow.
    SetAddressBookService(nullptr);
}

// "Neu": what the user types first is the contact's address, not a new group.
TEST_F(ContactsPageGui, NewContactTakesTypedTextAsItsAddress)
{
    QString focused;
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        // focusWidget() gives the dialog's own focus child even if its window is not the active
        // one, so the result does not hang on the window manager.
        QWidget *target = d->focusWidget();
        focused = target ? target->objectName() : QString();
        // The keys go to whichever field has the focus. If that were the group box, the text would
        // end up in GROUP instead of EMAIL1.
        QTest::keyClicks(target, "fokus@x.de");
        d->OkBtn->click();
    });
    page->cNeu->trigger();
    settle(page);
    EXPECT_EQ(focused, "eMail");
    EXPECT_EQ(bookRows(file, "GROUP,EMAIL1"), QStringList{"Allgemein|fokus@x.de"});
}

// An older copy that cannot be written (".1" taken by a folder) costs the book nothing: the contact is
// stored and no failure is reported.
TEST_F(ContactsPageGui, AnUnwritableOlderCopyNeitherStopsNorFailsTheSave)
{
    addContact("Erste", "erste@x.de", "Allgemein");
    ASSERT_TRUE(QFile::exists(file));
    // A folder under the older copy's name keeps a file from being written there. A copy left by
    // the first save has to go first, since mkdir() fails on a name that is taken.
    QFile::remove(file + ".1");
    ASSERT_TRUE(QDir().mkdir(file + ".1"));
    // Forgets the calls recorded so far, so that the search below sees only the messages of this
    // save.
    env.services().clear();
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        d->eMail->setText("zweite@x.de");
        d->FirstName->setText("Zweite");
        d->OkBtn->click();
    });
    page->cNeu->trigger();
    settle(page);
    EXPECT_EQ(bookRows(file, "FN,EMAIL1"), (QStringList{"Erste|erste@x.de", "Zweite|zweite@x.de"}));
    for (const HeadlessServices::Call &c : env.services().callsOf("msg"))
        EXPECT_FALSE(c.text.contains("konnte nicht gespeichert")) << c.text.toStdString();
    QDir(file + ".1").removeRecursively();
}

// A file of several cards (as address books export them): each card becomes its own contact, nothing of
// one person lands in another's.
TEST_F(ContactsPageGui, EveryCardOfAFileBecomesItsOwnContact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("team.vcf");
    // Each card has something that would show if it strayed: the second alone has a street, the
    // third has no name, and the fourth carries a photo of 302 bytes.
    runPython(QStringLiteral("import sys, base64, vobject\n"
                             "out = []\n"
                             "def card(family, given, mail, street=None, photo=False):\n"
                             "    c = vobject.vCard()\n"
                             "    c.add('n').value = vobject.vcard.Name(family=family, given=given)\n"
                             "    c.add('fn').value = (given + ' ' + family).strip()\n"
                             "    e = c.add('email'); e.value = mail; e.type_param = 'INTERNET'\n"
                             "    if street:\n"
                             "        a = c.add('adr'); a.value = vobject.vcard.Address(street=street, city='Graz')\n"
                             "        a.type_param = 'HOME'\n"
                             "    if photo:\n"
                             "        p = c.add('photo'); p.value = b'\\xff\\xd8' + bytes(300); p.encoding_param = 'b'\n"
                             "        p.type_param = 'JPEG'\n"
                             "    out.append(c.serialize())\n"
                             "card('Jäger', 'Jürgen', 'juergen@x.de')\n"
                             "card('Bär', 'Bärbel', 'baerbel@x.de', street='Hauptstraße 5')\n"
                             "card('', '', 'ohne.name@x.de')\n"
                             "card('Kärtner', 'Vera', 'vera@x.de', photo=True)\n"
                             "open(sys.argv[1], 'w', newline='').write(''.join(out))\n"),
              {path});
    ASSERT_TRUE(QFile::exists(path));
    QStringList titles;
    auto *clicker = new QTimer(page);
    clicker->setInterval(10);
    QObject::connect(clicker, &QTimer::timeout, [&titles] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TfmXEDialogvCard *>(w); c && c->isVisible()) {
                // Title and address are noted before the click, because afterwards the dialog may
                // be gone or show the next card.
                titles << c->windowTitle() + '|' + c->eMail->text();
                QTest::mouseClick(c->aCopyTo, Qt::LeftButton);
            }
    });
    clicker->start();
    inputText = path; // the file dialog's answer
    // One trigger serves the whole file: the import itself goes through the four cards, and the
    // call returns after the last dialog.
    page->cImportvCard->trigger();
    clicker->stop();
    settle(page);
    EXPECT_EQ(titles, (QStringList{"Visitenkarte (vCard) - 1 von 4|juergen@x.de", "Visitenkarte (vCard) - 2 von 4|baerbel@x.de",
                                   "Visitenkarte (vCard) - 3 von 4|ohne.name@x.de", "Visitenkarte (vCard) - 4 von 4|vera@x.de"}));
    // The card without a name keeps an empty FN and takes its address as sort text. EMAIL2 is
    // asked for because an address of a neighbouring card would turn up there.
    EXPECT_EQ(bookRows(file, "GROUP,FN,SAVEAS,EMAIL1,EMAIL2,HOMESTREET"),
              (QStringList{"vCard|Jürgen Jäger|Jürgen Jäger|juergen@x.de||", "vCard|Bärbel Bär|Bärbel Bär|baerbel@x.de||Hauptstraße 5",
                           "vCard||ohne.name@x.de|ohne.name@x.de||", "vCard|Vera Kärtner|Vera Kärtner|vera@x.de||"}));
    EXPECT_EQ(page->Model->rowCount(), 4);
}

// "Vorschau" of the contacts table: Qt's preview shows its zoom as "38.8%"; here German numbers, and a
// zoom chosen in its German form still reaches the preview.
TEST_F(ContactsPageGui, PrintPreviewZoomIsGerman)
{
    addContact("Anna Weber", "anna@x.de", "Allgemein", "030 1234");
    page->XML_ReadAddresses({}, true);
    settle(page);
    QString shown, afterChoice;
    QStringList items;
    qreal zoom = 0;
    onNextDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        // The dialog is Qt's own and offers no accessor for its zoom box, so the box is picked out
        // as the editable one among the combo boxes.
        QComboBox *box = nullptr;
        for (QComboBox *b : d->findChildren<QComboBox *>())
            if (b->isEditable())
                box = b;
        auto *view = d->findChild<QPrintPreviewWidget *>();
        if (box && view) {
            // The zoom text may appear only after the preview has been laid out. If it is still
            // empty after five seconds, shown stays empty and the pattern below does not match.
            if (QTest::qWaitFor([box] { return !box->currentText().isEmpty(); }, 5000))
                shown = box->currentText();
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            const int eighth = box->findText(QStringLiteral("12,5 %"));
            // Selecting the entry that is already current sends no change signal, hence the step
            // over another entry before this one is chosen.
            if (eighth >= 0) {
                box->setCurrentIndex(eighth == 0 ? 1 : 0); // a change of the choice, then the one with a comma
                box->setCurrentIndex(eighth);
                zoom = view->zoomFactor();
                afterChoice = box->currentText();
            }
            d->grab().save(TestShots::path(QStringLiteral("tolvar-contacts-preview.png")));
        }
        // Stands outside the condition, so the modal preview closes even if the box or the view
        // was not found; otherwise trigger() would not return.
        d->reject();
    });
    page->cPrintPreview->trigger();
    // Whole numbers or one decimal after a comma: "38,8 %" fits, "38.8%" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(,\\d)? %$")).match(shown).hasMatch()) << shown.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("12,5 %"))) << items.join('|').toStdString();
    EXPECT_FALSE(items.join(' ').contains('.')) << items.join('|').toStdString();
    // 12.5 divided by 100: the preview has understood the number with the comma and did not stay
    // at its former zoom.
    EXPECT_DOUBLE_EQ(zoom, 0.125);
    EXPECT_EQ(afterChoice, QStringLiteral("12,5 %"));
}

TEST_F(ContactsPageGui, ExportedVCardReadsInVobject)
{
    TAddrItem item;
    item.FN = "Jörg Müller";
    item.N = "Müller";
    item.FIRSTNAME = "Jörg";
    item.EMAIL1 = "jm@x.de";
    item.HOMEVOICE = "030 123";
    WriteContactRecord(AddrDataBase, &item, true, true);
    // The card is made from the record as the book returns it, not from the local item, so the way
    // through the book is tested too. Id 1 is the first record of the empty book.
    const TmsVCard card = CardFromContact(*FindContactById(AddrDataBase, 1, false));
    QTemporaryDir dir;
    const QString vcf = dir.filePath("jm.vcf");
    ASSERT_TRUE(card.SaveToFile(vcf));
    // vobject gives the first entry of each kind for c.email and c.tel. Text it cannot parse
    // raises an error before the print, and the output is then empty.
    const QString out = runPython(QStringLiteral("import sys, vobject\n"
                                                 "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                                                 "print(c.fn.value, c.email.value, c.tel.value, sep='|')\n"),
                                  {vcf});
    EXPECT_EQ(out, "Jörg Müller|jm@x.de|030 123");
}

TEST_F(ContactsPageGui, HiddenColumnStaysHiddenAfterRestartAndChooserShowsItAgain)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Columns7.ini");
    page->setCardPage(false);
    onNextDialog<TfmColumns>([](TfmColumns *d) {
        // Row 2 of the chooser and section 2 of the list's header are the same column here, which
        // the check after the dialog relies on.
        d->clb->setCurrentRow(2); // "Name"
        d->aListHide->click();
        d->aOk->click();
    });
    ASSERT_TRUE(ShowColumnsDialog(page->lvAddresses, page));
    EXPECT_TRUE(page->lvAddresses->header()->isSectionHidden(2));
    // With true the binding stores the view's columns in the ini file; with false, as below, it
    // applies the stored ones to a view.
    BindListViewColumns(page->lvAddresses, ini, "ContactColumns", true);

    QTreeView again;
    TContactListModel model(TContactLayout::PageList);
    // A view of its own plays the program after a restart, with the ini file as the one link
    // between the two. The model is set before the binding because a header without a model has no
    // sections to hide.
    again.setModel(&model);
    BindListViewColumns(&again, ini, "ContactColumns", false);
    EXPECT_TRUE(again.header()->isSectionHidden(2));
    onNextDialog<TfmColumns>([](TfmColumns *d) {
        // The reset brings back the hidden column without touching its entry by hand; OK then
        // applies it to the header with a width of 100.
        d->aResetExecute();
        d->aOk->click();
    });
    ASSERT_TRUE(ShowColumnsDialog(&again));
    EXPECT_FALSE(again.header()->isSectionHidden(2));
    EXPECT_EQ(again.header()->sectionSize(2), 100);
}

TEST_F(ContactsPageGui, RecipientPickerJoinsWithTheOneFormatter)
{
    addContact("Weber, Anna", "anna@x.de", "Privat");
    addContact("Bernd", "", "Privat");
    TfmXEDialogAddrFromBook picker;
    // Number 0 is the list for "To". Move(0) and setAdress(0) below work on the same list.
    picker.SetList(0, "c@x.de");
    picker.show();
    QApplication::processEvents();
    ASSERT_EQ(picker.Book->rowCount(), 2);
    picker.lv0->selectAll();
    picker.Move(0);
    // Both contacts were selected. Bernd has no address and causes the one message, while Anna
    // moves over.
    EXPECT_EQ(questions.count("Die E-Mail-Adresse fehlt. Kein Eintrag."), 1);
    picker.lv0->selectAll();
    picker.Move(0); // already there: nothing more
    // Despite its name, setAdress() returns the list's text. The comma in the name has become a
    // blank beside the existing one, and the double blank needs the quotes.
    EXPECT_EQ(picker.setAdress(0), "c@x.de, \"Weber  Anna\" <anna@x.de>");
    picker.close();
}

// The recipient picker as the editor opens it: "Eigenschaften" and the pop-up menus of its lists, and
// its size kept for the next time.
TEST_F(ContactsPageGui, RecipientPickerShowsPropertiesMenusAndKeepsItsSize)
{
    ScopedMailRoot mail; // the picker keeps its size in the mail folder
    addContact("Anna Weber", "anna@x.de", "Privat");
    InstallContactsBookService();
    QStringList bookMenu, toMenu;
    QString shownAddress;
    bool shownReadOnly = false;
    onNextDialog<TfmXEDialogAddrFromBook>([&](TfmXEDialogAddrFromBook *picker) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        EXPECT_FALSE(picker->aShowProperty->isEnabled());
        picker->lv0->selectionModel()->select(picker->Book->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        picker->lv0->setCurrentIndex(picker->Book->index(0, 0));
        picker->Move(0);
        // The contact is selected anew after the move, because "Eigenschaften" is off without a
        // selection, as the check at the start shows.
        picker->lv0->selectionModel()->select(picker->Book->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Sends the event of a right click to a list's viewport and lists the texts of its menu,
        // marking disabled entries with "(aus)". The menu is hidden again so that it does not stay
        // open over the next step.
        const auto menuOf = [](QWidget *list, QMenu *menu) {
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
            QApplication::sendEvent(list, &click);
            QStringList items;
            for (QAction *a : menu->actions())
                items << a->text() + (a->isEnabled() ? "" : " (aus)");
            menu->hide();
            return items;
        };
        bookMenu = menuOf(picker->lv0->viewport(), picker->menuBook);
        toMenu = menuOf(picker->lv[0]->viewport(), picker->menuTo);
        // Registered from inside the outer callback, since the properties view opens while the
        // picker is still running. The values are copied to outer variables and compared after
        // both dialogs have closed.
        onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *view) {
            shownAddress = view->eMail->text();
            shownReadOnly = view->eMail->isReadOnly();
            view->reject();
        });
        // Goes through the menu's own entry and not the picker's action directly, so a menu wired
        // to something else would show.
        for (QAction *a : picker->menuBook->actions())
            if (a->text() == "Eigenschaften")
                a->trigger();
        // A size given by hand, so that finding 700 by 450 at the second opening means it was
        // stored and read back.
        picker->resize(700, 450);
        picker->move(40, 50);
        picker->aOk->click();
    });
    QString to, cc, bcc;
    ASSERT_TRUE(GetAddressBookService()->pickRecipients(&host, to, cc, bcc));
    EXPECT_EQ(to, "Anna Weber <anna@x.de>");
    EXPECT_EQ(bookMenu, (QStringList{"&Neu", "&Bearbeiten", "Alle auswählen", "Eigenschaften"}));
    EXPECT_EQ(toMenu, QStringList{"&Entfernen (aus)"});
    EXPECT_EQ(shownAddress, "anna@x.de");
    EXPECT_TRUE(shownReadOnly);

    QSize again;
    onNextDialog<TfmXEDialogAddrFromBook>([&](TfmXEDialogAddrFromBook *picker) {
        again = picker->size();
        picker->aCancel->click();
    });
    EXPECT_FALSE(GetAddressBookService()->pickRecipients(&host, to, cc, bcc));
    EXPECT_EQ(again, QSize(700, 450));
    SetAddressBookService(nullptr);
}

// The ribbon folds to its tab row and stays so after a restart; its corner names the book in use.
TEST_F(ContactsPageGui, RibbonFoldsKeepsItsStateAndNamesTheBook)
{
    Platform::IniFile ini(env.rootPath() + "/Options9.ini");
    // The global points to a local object, so it is set back to null at the end. TearDown()
    // deletes the page after ini has gone.
    OptionsIni = &ini;
    EXPECT_EQ(page->BookCaption->text(), "Adressbuch");
    EXPECT_TRUE(page->BookCaption->isVisible());
    page->cBookGlobal->trigger();
    EXPECT_EQ(page->BookCaption->text(), "Globales Adressbuch");
    page->cBookOwn->trigger();
    EXPECT_EQ(page->BookCaption->text(), "Adressbuch");

    // The arrow shows whole in the tab row's corner.
    ASSERT_TRUE(page->PagerToggle->isVisible());
    // mapTo() gives the arrow's corner in the pager's coordinates, so contains() fails as soon as
    // a part of the arrow sticks out.
    const QRect arrow(page->PagerToggle->mapTo(page->MenuPager, QPoint(0, 0)), page->PagerToggle->size());
    EXPECT_TRUE(page->MenuPager->rect().contains(arrow)) << arrow.x() << "," << arrow.y() << " in " << page->MenuPager->width();
    // The open height is the measure for both folded checks. Heights depend on font and style, so
    // the test asks for less and not for a fixed number.
    const int unfolded = page->MenuPager->height();
    page->MenuPager->grab().save(TestShots::path("tolvar_contacts_ribbon.png"));
    QTest::mouseClick(page->PagerToggle, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_LT(page->MenuPager->height(), unfolded);
    // The default passed here is the opposite of the expected value, and so it is in the check at
    // the end. A key that was not written therefore fails the test.
    EXPECT_FALSE(ini.readBool("ToolbarPagerExpanded", "fmMainContacts8", true));

    delete page; // the program ends and starts again
    // The new page takes the place of the deleted one in the member, so TearDown() deletes this
    // one.
    page = ShowContactsWindow(true, &host, &nav);
    settle(page);
    QApplication::processEvents();
    EXPECT_FALSE(page->ribbonExpanded());
    EXPECT_LT(page->MenuPager->height(), unfolded);
    QTabBar *tabs = page->MenuPager->tabBar();
    // A folded ribbon opens on a click on one of its tabs too, not just on the arrow.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QApplication::processEvents();
    EXPECT_TRUE(page->ribbonExpanded());
    EXPECT_TRUE(ini.readBool("ToolbarPagerExpanded", "fmMainContacts8", false));
    OptionsIni = nullptr;
}

TEST_F(ContactsPageGui, ScreenshotsOfBothViews)
{
    const QStringList names{"Anna Weber", "Bernd Krüger", "Carla Öztürk", "Dieter Schäfer", "Eva Lang", "Familie Brandt",
                            "Günther Maier", "Hanna Zeller"};
    // The index spreads the contacts over three groups and gives each another phone. For i = 1
    // this is Bernd Krüger in "Geschäft" with 030 551037 and id 2, the contact selected and opened
    // in the editor below.
    for (int i = 0; i < names.size(); ++i)
        addContact(names[i], names[i].section(' ', 0, 0).toLower() + "@beispiel.de", i % 3 == 0 ? "Privat" : i % 3 == 1 ? "Geschäft" : "Verein",
                   QStringLiteral("030 55%1").arg(1000 + i * 37));
    TAddrItem list;
    list.FN = "Skatrunde";
    list.EMAIL1 = "anna@beispiel.de, bernd@beispiel.de";
    list.DLIST = 1;
    list.GROUP = "Verein";
    WriteContactRecord(AddrDataBase, &list, true, true);
    page->XML_ReadAddresses({}, true);
    settle(page);
    selectIds({2});
    // Puts the navigation panel and the page side by side in one frame, 200 + 1100 = 1300 pixels
    // wide, as nav is otherwise not shown with the page.
    auto shot = [&](const QString &path) {
        QWidget frame;
        frame.resize(1300, 640);
        nav.setParent(&frame);
        nav.setGeometry(0, 0, 200, 640);
        nav.show();
        page->PanelLeft->setParent(&nav);
        page->PanelLeft->setGeometry(0, 0, 200, 640);
        page->PanelLeft->show();
        host.setParent(&frame);
        host.setGeometry(200, 0, 1100, 640);
        host.show();
        frame.show();
        QApplication::processEvents();
        EXPECT_TRUE(frame.grab().save(path));
        // A widget deletes its children. host and nav are members of the fixture, so they have to
        // leave the local frame before it is destroyed.
        host.setParent(nullptr);
        nav.setParent(nullptr);
    };
    shot(TestShots::path(QStringLiteral("contacts_cards.png")));
    page->setCardPage(false);
    shot(TestShots::path(QStringLiteral("contacts_list.png")));
    TfmXEDialogAddrBookAdd editor;
    editor.SetDialogAddr(*FindContactById(AddrDataBase, 2, false));
    editor.show();
    QApplication::processEvents();
    EXPECT_TRUE(editor.grab().save(TestShots::path(QStringLiteral("contacts_editor.png"))));
}

TEST_F(ContactsPageGui, EditorNamesSlotsChecksAndDates)
{
    // One row of the name table. choice is the index in the sort text box: 0 puts the family name
    // first, 1 the first name.
    struct NameCase {
        QString title, first, family;
        int choice;
        QString fn, saveas;
    };
    // The title goes into the display name but not into the sort text. With choice 0 and no family
    // name, as in the third row, the address takes the place of the sort text.
    const QList<NameCase> cases = {
        {"Dr.", "Eva", "Lang", 0, "Dr. Eva Lang", "Lang Eva"},
        {"", "Eva", "Lang", 1, "Eva Lang", "Eva Lang"},
        {"", "Eva", "", 0, "Eva", "eva@x.de"},
        {"", "", "Lang", 0, "Lang", "Lang"},
    };
    for (const NameCase &c : cases) {
        TfmXEDialogAddrBookAdd editor;
        editor.NameDialog->Title->setText(c.title);
        editor.FirstName->setText(c.first);
        editor.N1->setText(c.family);
        editor.eMail->setText("eva@x.de");
        editor.BuildDisplayName();
        editor.cbSaveAs->setCurrentIndex(c.choice);
        TAddrItem item;
        // SetAdrBookString() carries the editor's fields into the record; SetDialogAddr() further
        // down goes the other way.
        editor.SetAdrBookString(item);
        EXPECT_EQ(item.FN, c.fn);
        EXPECT_EQ(item.SAVEAS, c.saveas) << c.fn.toStdString();
    }

    // An address typed in "Mail 2" is stored there without switching back; a comma puts the name in
    // parentheses; an emptied date keeps the stored one.
    TAddrItem stored;
    stored.FN = "Lang, Eva";
    stored.EMAIL1 = "eva@x.de";
    stored.BIRTHDAY = QDateTime(QDate(1980, 2, 3), QTime(0, 0));
    TfmXEDialogAddrBookAdd editor;
    editor.SetDialogAddr(stored);
    // One input field serves several addresses, and slot 1 stands for EMAIL2. The address shown
    // before the switch must survive it.
    editor.SelectSlot(1);
    editor.eMail->setText("eva@privat.de");
    // A date field cannot be blank, so its minimum date stands for no date.
    editor.DTPBirthday->setDate(editor.DTPBirthday->minimumDate());
    ASSERT_TRUE(editor.CheckAccept());
    // Starts from the stored record, so whatever the editor does not write keeps its old value,
    // the birthday among it.
    TAddrItem out = stored;
    editor.SetAdrBookString(out);
    EXPECT_EQ(out.EMAIL1, "eva@x.de");
    EXPECT_EQ(out.EMAIL2, "eva@privat.de");
    EXPECT_EQ(out.FN, "(Lang, Eva)");
    EXPECT_EQ(out.BIRTHDAY, stored.BIRTHDAY);

    // A new contact whose address is in the chosen group already is refused; another group is fine.
    addContact("Eva", "eva@x.de", "Privat");
    TfmXEDialogAddrBookAdd fresh;
    fresh.NewContact = true;
    fresh.ResetDialogAddr({"Privat"});
    // The book has the address in lower case; the comparison must ignore case.
    fresh.eMail->setText("EVA@x.de");
    fresh.cbGruppe->setCurrentText("Privat");
    EXPECT_FALSE(fresh.CheckAccept());
    fresh.cbGruppe->setCurrentText("Geschäft");
    EXPECT_TRUE(fresh.CheckAccept());
    // A doubtful address asks; "No" (do not correct) keeps it.
    fresh.eMail->setText("eva müller@x.de");
    // Drops the texts noted by the checks above, so that the count below belongs to this address
    // alone.
    questions.clear();
    EXPECT_TRUE(fresh.CheckAccept());
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(ContactsPageGui, PicturesAreBoundedAndForeignFilesNeverDeleted)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath("riesig.png");
    // 13000 by 4 is only 52000 pixels, but one side is very long. A limit on the pixel count alone
    // would let it through.
    QImage wide(13000, 4, QImage::Format_RGB32);
    wide.fill(Qt::green);
    ASSERT_TRUE(wide.save(huge, "PNG"));
    EXPECT_TRUE(LoadContactPicture(huge, ContactPictureSide).isNull());
    const QString notAPicture = dir.filePath("text.jpg");
    QFile text(notAPicture);
    text.open(QIODevice::WriteOnly);
    text.write("kein Bild");
    text.close();

    const QString foreign = dir.filePath("mein.jpg");
    // A real picture outside the book's folder: the contact links to it, but the file is not the
    // book's to delete.
    writeJpeg(foreign, Qt::yellow, {50, 50});
    TAddrItem item;
    item.FN = "Eva";
    item.EMAIL1 = "eva@x.de";
    item.IMAGELINK = foreign;
    WriteContactRecord(AddrDataBase, &item, true, true);
    page->XML_ReadAddresses({}, true);
    settle(page);
    selectIds({1});
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        EXPECT_TRUE(d->Image1->property("hasPicture").toBool());
        d->ChangePicture(notAPicture); // refused: the old picture stays
        // A choice that could not be loaded leaves the stage as it was, so OK would neither
        // replace the picture nor drop it.
        EXPECT_EQ(d->Picture.state(), TContactPictureStage::State::Unchanged);
        d->RemovePicture();
        d->OkBtn->click();
    });
    page->cProperty->trigger();
    EXPECT_TRUE(QFile::exists(foreign));
    // The link has gone from the record although the file it named is still there.
    EXPECT_EQ(bookRows(file, "ID,IMAGELINK"), QStringList{"1|"});
}

// A picture whose file went missing shows the default picture and can still be removed from the contact.
TEST_F(ContactsPageGui, AMissingPicturesPathCanBeRemoved)
{
    TAddrItem item;
    item.FN = "Eva";
    item.EMAIL1 = "eva@x.de";
    // The path that a picture of contact 1 would have, with no file behind it.
    item.IMAGELINK = GetContactImageFile(1, "92x92", ".jpg");
    ASSERT_FALSE(item.IMAGELINK.isEmpty());
    ASSERT_FALSE(QFile::exists(item.IMAGELINK));
    WriteContactRecord(AddrDataBase, &item, true, true);
    page->XML_ReadAddresses({}, true);
    settle(page);
    selectIds({1});
    // The start values are the opposite of what is expected, so the checks fail if the callback
    // does not run.
    bool shownDefault = false, removable = false, removableAfter = true;
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        // The label shows a picture although the contact has none of its own that could be loaded:
        // this is the default one.
        shownDefault = !d->Image1->property("hasPicture").toBool() && !d->Image1->pixmap().isNull();
        removable = d->aRemovePicture->isEnabled();
        d->aRemovePicture->trigger();
        removableAfter = d->aRemovePicture->isEnabled();
        d->OkBtn->click();
    });
    page->cProperty->trigger();
    EXPECT_TRUE(shownDefault);
    EXPECT_TRUE(removable);
    EXPECT_FALSE(removableAfter);
    EXPECT_EQ(bookRows(file, "ID,IMAGELINK"), QStringList{"1|"});
}

// "Eigenschaften" shows every field greyed, the contact with its cancel button, and stores nothing.
TEST_F(ContactsPageGui, PropertiesViewGreysEveryFieldAndStoresNothing)
{
    TAddrItem item;
    item.FN = "Eva Lang";
    item.EMAIL1 = "eva@x.de";
    item.GROUP = "Privat";
    item.NOTE = "Notiz";
    item.BIRTHDAY = QDateTime(QDate(1980, 2, 3), QTime(0, 0));
    WriteContactRecord(AddrDataBase, &item, true, true);
    TAddrItem list;
    list.FN = "Skatrunde";
    list.EMAIL1 = "eva@x.de, bernd@x.de";
    list.DLIST = 1;
    list.GROUP = "Privat";
    WriteContactRecord(AddrDataBase, &list, true, true);
    page->XML_ReadAddresses({}, true);
    settle(page);
    // The hash covers the whole book file, so even a save that kept the contacts but changed a
    // byte would show.
    const QByteArray before = digest(file);
    // Grey means that the field's base colour equals its button colour. The second half guards
    // against a colour scheme in which the two are equal anyway, where the first half would say
    // nothing.
    const auto grey = [](QWidget *w) {
        return w->palette().color(QPalette::Base) == w->palette().color(QPalette::Button)
               && w->palette().color(QPalette::Base) != QApplication::palette().color(QPalette::Base);
    };

    selectIds({1});
    QStringList notGrey;
    bool cancelShown = false, extrasHidden = false;
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        const QList<QWidget *> fields{d->eMail, d->FN, d->HOMEVOICE, d->ORG, d->DTPBirthday, d->DTPAnniversary, d->Note};
        // Collects the names instead of stopping at the first, so one run lists all fields that
        // were left white.
        for (QWidget *w : fields)
            if (!grey(w))
                notGrey << w->objectName();
        EXPECT_EQ(d->DTPBirthday->date(), QDate(1980, 2, 3));
        EXPECT_TRUE(d->Note->isReadOnly());
        cancelShown = d->CancelBtn->isVisible();
        extrasHidden = !d->NewBtn->isVisible() && !d->NameBtn->isVisible();
        d->grab().save(TestShots::path("contacts_properties.png"));
        d->CancelBtn->click();
    });
    page->cShowProperty->trigger();
    EXPECT_EQ(notGrey, QStringList{});
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(extrasHidden);

    // Id 2 is the distribution list; the same action opens the other dialog class for it.
    selectIds({2});
    bool listGrey = false, listCancelHidden = false;
    onNextDialog<TfmXEDialogAddrListAdd>([&](TfmXEDialogAddrListAdd *d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        listGrey = grey(d->eListName) && d->eListName->isReadOnly();
        listCancelHidden = !d->ButtonCancel->isVisible() && !d->ButtonAdd->isVisible();
        // The list's view hides its cancel button, so OK closes it, and this must not write
        // anything either.
        d->OkBtn->click();
    });
    page->cShowProperty->trigger();
    EXPECT_TRUE(listGrey);
    EXPECT_TRUE(listCancelHidden);
    EXPECT_EQ(digest(file), before);
}

TEST_F(ContactsPageGui, ServiceDialogsAnswerTheMailCode)
{
    addContact("Anna Weber", "anna@x.de", "Privat");
    addContact("Bernd", "bernd@web.de", "Geschäft");
    // Used as a local object and not installed, so there is no global to put back.
    TContactsBookService service;

    // Anna is in "Bcc" already, in capitals. The three texts are input and output at once.
    QString to = "c@x.de", cc, bcc = "\"Weber, Anna\" <ANNA@x.de>";
    onNextDialog<TfmXEDialogAddrFromBook>([](TfmXEDialogAddrFromBook *d) {
        ASSERT_EQ(d->Book->rowCount(), 2);
        d->lv0->selectAll();
        // Number 1 is the "Cc" list. Anna is added to it although she is in "Bcc", so a pick is
        // compared with its own list and not with the others.
        d->Move(1);
        d->aOk->click();
    });
    ASSERT_TRUE(service.pickRecipients(nullptr, to, cc, bcc));
    EXPECT_EQ(to, "c@x.de");
    EXPECT_EQ(cc, "Anna Weber <anna@x.de>, Bernd <bernd@web.de>");
    EXPECT_EQ(bcc, "\"Weber, Anna\" <ANNA@x.de>");

    onNextDialog<TfmXEDialogAddrSearch>([](TfmXEDialogAddrSearch *d) {
        EXPECT_EQ(d->lvSuch->topLevelItemCount(), 2); // "web" in a name and in an address
        d->lvSuch->setCurrentItem(d->lvSuch->topLevelItem(1));
        d->aOk->click();
    });
    // The second hit is Bernd, found through his domain web.de, and the answer is his name with
    // the address.
    EXPECT_EQ(service.checkNames(nullptr, "WEB"), "Bernd <bernd@web.de>");

    onNextDialog<TfmXEDialogAddrToBook>([](TfmXEDialogAddrToBook *d) {
        ASSERT_EQ(d->LV->topLevelItemCount(), 3); // "(Alle)", "Geschäft", "Privat"
        EXPECT_FALSE(d->aOk->isEnabled());
        d->LV->topLevelItem(1)->setCheckState(0, Qt::Checked);
        d->LV->topLevelItem(2)->setCheckState(0, Qt::Checked);
        d->aOk->click();
    });
    ASSERT_TRUE(service.addAddresses(nullptr, "Neu <neu@x.de>, anna@x.de, \"Zwei, Z\" <z@x.de>"));
    EXPECT_EQ(bookRows(file, "GROUP,FN,EMAIL1").mid(2), (QStringList{"Geschäft|Neu|neu@x.de", "Geschäft|Zwei, Z|z@x.de"}));
    // The contact just added is found by the start of its name, so the search takes in records
    // written after the service was made.
    EXPECT_EQ(service.find("zwe", 5).size(), 1);
}

// A click on a group row ticks or unticks it, on its box as on its name, and "OK" follows.
TEST_F(ContactsPageGui, AddToBookGroupsTickByClick)
{
    addContact("Anna Weber", "anna@x.de", "Privat");
    addContact("Bernd", "bernd@web.de", "Geschäft");
    TContactsBookService service;
    QList<bool> ticks, ok;
    onNextDialog<TfmXEDialogAddrToBook>([&](TfmXEDialogAddrToBook *d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        ASSERT_EQ(d->LV->topLevelItemCount(), 3); // "(Alle)", "Geschäft", "Privat"
        QTreeWidgetItem *privat = d->LV->topLevelItem(2);
        const QRect row = d->LV->visualItemRect(privat);
        // Two points in the same row: 10 pixels from its left edge lies on the check box, 60 on
        // the name.
        const QPoint box(row.left() + 10, row.center().y()), name(row.left() + 60, row.center().y());
        // Five clicks from the unticked state give on, off, on, off, on. The odd number leaves the
        // group ticked, so that OK can be pressed at the end.
        for (const QPoint &at : {box, box, name, name, box}) {
            QTest::mouseClick(d->LV->viewport(), Qt::LeftButton, {}, at);
            QApplication::processEvents();
            ticks << (privat->checkState(0) == Qt::Checked);
            ok << d->aOk->isEnabled();
        }
        d->aOk->click();
    });
    ASSERT_TRUE(service.addAddresses(nullptr, "Neu <neu@x.de>"));
    EXPECT_EQ(ticks, (QList<bool>{true, false, true, false, true}));
    EXPECT_EQ(ok, ticks);
    EXPECT_EQ(bookRows(file, "GROUP,FN,EMAIL1").mid(2), QStringList{"Privat|Neu|neu@x.de"});
}

TEST_F(ContactsPageGui, NewDistributionListAndSearchFromThePage)
{
    addContact("Anna Weber", "anna@x.de", "Privat", "030 1111");
    addContact("Bernd", "bernd@x.de", "Verein", "030 2222");
    page->XML_ReadAddresses({}, true);
    settle(page);

    // "Neue Liste" with two members chosen in the member chooser (the second pick of Anna adds nothing).
    onNextDialog<TfmXEDialogAddrListAdd>([](TfmXEDialogAddrListAdd *d) {
        EXPECT_FALSE(d->ButtonAdd->isEnabled());
        d->eListName->setText("Skat");
        d->SetGroup("Verein");
        // Registered inside the outer callback, because ButtonAddClick() opens the chooser and
        // returns only after it has closed.
        onNextDialog<TfmXEDialogAddrList>([](TfmXEDialogAddrList *chooser) {
            ASSERT_EQ(chooser->Source->rowCount(), 2);
            chooser->lvSource->selectAll();
            chooser->AddSelected();
            chooser->lvSource->selectAll();
            chooser->AddSelected();
            EXPECT_EQ(chooser->lvDest->topLevelItemCount(), 2);
            chooser->OkBtn->click();
        });
        d->ButtonAddClick();
        EXPECT_TRUE(d->OkBtn->isEnabled());
        d->OkBtn->click();
    });
    page->cNeuAddrList->trigger();
    settle(page);
    // A distribution list is one row: its members stand in EMAIL1 as recipient text, and DLIST is
    // 1.
    EXPECT_EQ(bookRows(file, "GROUP,FN,EMAIL1,DLIST").last(), "Verein|Skat|Anna Weber <anna@x.de>, Bernd <bernd@x.de>|1");

    // The search form finds by the private phone only and the page selects the row it opened.
    onNextDialog<TfmXEDialogAddrBookFinder>([](TfmXEDialogAddrBookFinder *f) {
        // "2222" occurs in Bernd's numbers and not in Anna's, so one hit is expected.
        f->cbVoice->setEditText("2222");
        f->aStartExecute();
        ASSERT_EQ(f->lvFindAdr->topLevelItemCount(), 1);
        EXPECT_EQ(f->lOrdner->text(), "Suche beendet. Adressen gefunden: 1");
        f->lvFindAdr->setCurrentItem(f->lvFindAdr->topLevelItem(0));
        f->aOpenExecute();
    });
    page->cSearchExecute();
    settle(page);
    // Opening the hit brings the page to the contact's group, where its row can be selected.
    EXPECT_EQ(page->Model->group(), "Verein");
    EXPECT_EQ(page->currentId(), 2);

    // The search dialog is a window of its own and goes with its page: the next page makes a new one.
    ASSERT_TRUE(fmXEDialogAddrBookFinder);
    // The page is the dialog's parent, so deleting the page destroys the dialog as well, and the
    // global pointer must be null afterwards.
    EXPECT_EQ(fmXEDialogAddrBookFinder->parent(), page);
    delete page;
    // TearDown() deletes page again, which does nothing for a null pointer.
    page = nullptr;
    EXPECT_FALSE(fmXEDialogAddrBookFinder) << "a pointer to the search dialog outlived it";
}

// "Menü" opens the ribbon's commands as a menu, Facebook among the imports though its ribbon button is
// not shown; Enter in the list or the group tree starts a new contact, Shift+Enter does not.
TEST_F(ContactsPageGui, MenuButtonHoldsFacebookAndEnterStartsANewContact)
{
    ASSERT_TRUE(page->MainMenuButton);
    EXPECT_EQ(page->MainMenuButton->text(), QStringLiteral("Menü"));
    EXPECT_TRUE(page->MainMenuButton->isVisible());
    QTest::mouseClick(page->MainMenuButton, Qt::LeftButton);
    // The menu may need a turn of the event loop before it is on the screen, so the test waits for
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->PMMainMenu->isVisible(); }, scaledMs(5000))) << "the menu to open";
    QStringList pages;
    QMenu *import = nullptr;
    // An action with a submenu is one of the ribbon's pages; separators and plain commands are
    // passed over.
    for (QAction *a : page->PMMainMenu->actions())
        if (a->menu()) {
            pages << a->text();
            if (a->text() == QLatin1String("Import"))
                import = a->menu();
        }
    page->PMMainMenu->close();
    EXPECT_EQ(pages, (QStringList{"Datei", "Start", "Kontakt", "Ansicht", "Import", "Extra"}));
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->actions().contains(page->cSyncFaceBookContacts));
    EXPECT_TRUE(page->cSyncFaceBookContacts->isVisible());
    for (QToolBar *bar : page->MenuPager->findChildren<QToolBar *>())
        EXPECT_FALSE(bar->actions().contains(page->cSyncFaceBookContacts)) << bar->objectName().toStdString();

    const qint32 a = addContact("Anna", "anna@x.de", "Privat");
    page->XML_ReadAddresses({}, true);
    settle(page);
    QApplication::setActiveWindow(&host);
    // Enter on the number pad arrives with KeypadModifier, which must not block the command as
    // Shift does.
    const struct
    {
        QWidget *target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {page->CLAddresses, Qt::Key_Return, {}, true},
        {page->tvGruppe, Qt::Key_Enter, Qt::KeypadModifier, true},
        {page->CLAddresses, Qt::Key_Return, Qt::ShiftModifier, false},
    };
    for (const auto &c : cases) {
        // Anna is selected for each key press, so an Enter that opened the selected contact would
        // show her name in the editor.
        selectIds({a});
        c.target->setFocus();
        bool opened = false;
        onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
            opened = true;
            EXPECT_TRUE(d->FN->text().isEmpty()) << "a new contact, not Anna's";
            d->CancelBtn->click();
        });
        // The editor is modal: it has come and gone when the key press returns. The case without it is
        // last, so its unused watcher meets no later dialog.
        QTest::keyClick(c.target, c.key, c.modifiers);
        EXPECT_EQ(opened, c.opens) << c.target->objectName().toStdString() << " " << int(c.modifiers);
    }
    // Both editors that opened were cancelled, so the book still holds Anna alone.
    EXPECT_EQ(bookRows(file, "FN"), QStringList{"Anna"});
}

// A card shows a usual address whole: two cards that differ only in the address's last character look
// different (a cut address ends in the same "…" on both).
TEST_F(ContactsPageGui, CardsShowUsualAddressesWhole)
{
    const QStringList addresses = {QStringLiteral("dora@beispiel.de"), QStringLiteral("dora.berg@example.org"),
                                   QStringLiteral("dora.bergmann@beispiel-firma.de")};
    QList<QPair<qint32, qint32>> pairs;
    for (const QString &address : addresses)
        pairs.append({addContact(QStringLiteral("Dora Berg"), address, QStringLiteral("Privat")),
                      addContact(QStringLiteral("Dora Berg"), address.chopped(1) + u'x', QStringLiteral("Privat"))});
    page->XML_ReadAddresses({}, true);
    settle(page);
    page->setCardPage(true);
    host.resize(1100, 640);
    QApplication::processEvents();
    QListView *cards = page->CLAddresses;
    // A highlight or a focus frame on one card of a pair would make the pictures differ by itself
    // and hide a cut address.
    cards->selectionModel()->clear();
    cards->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    for (int i = 0; i < pairs.size(); ++i) {
        auto look = [&](qint32 id) {
            const QModelIndex idx = page->Model->index(page->Model->rowOfId(id), 0);
            // A card outside the viewport would not be in the grabbed picture, so it is scrolled
            // into view and its place is read after that.
            cards->scrollTo(idx);
            QApplication::processEvents();
            const QRect r = cards->visualRect(idx);
            return cards->viewport()->grab(r).toImage();
        };
        const QImage one = look(pairs[i].first), other = look(pairs[i].second);
        ASSERT_FALSE(one.isNull());
        EXPECT_NE(one, other) << addresses[i].toStdString() << " is cut";
    }
}

// The list page's sort column is the list's own: after the list was sorted by "Adresse", a refill of the
// card page still shows the cards in the order the card sort box names ("Anzeige": by caption).
TEST_F(ContactsPageGui, CardsFollowTheCardSortBoxAfterTheListWasSortedByAnotherColumn)
{
    // The addresses run against the names: sorted by address the order is Bert, Carl, Anna, and
    // backwards Anna, Carl, Bert. Neither can be taken for the order by caption.
    addContact("Anna", "zz@x.de", "Privat");
    addContact("Bert", "aa@x.de", "Privat");
    addContact("Carl", "mm@x.de", "Privat");
    page->setCardPage(false);
    page->XML_ReadAddresses({}, true);
    settle(page);
    emit page->lvAddresses->header()->sectionClicked(3); // "Adresse", as a click on its header
    ASSERT_EQ(States.SortAddrColumn, 3);
    // The click may set or turn the direction, so it is read back and the expected order follows
    // it.
    const bool ascending = States.SortAddrDirection;

    page->setCardPage(true);
    auto *box = page->findChild<QComboBox *>("AdvCBSort");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentText(), "Anzeige");
    const QStringList byCaption = ascending ? QStringList{"Anna", "Bert", "Carl"} : QStringList{"Carl", "Bert", "Anna"};
    auto shownCards = [&] {
        // What the card view shows, in the order of its places on the screen.
        QList<QPair<QPoint, QString>> cards;
        QAbstractItemModel *m = page->CLAddresses->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, 0);
            const QRect place = page->CLAddresses->visualRect(i);
            cards.append({QPoint(place.left(), place.top()), i.data().toString()});
        }
        // Reading order: from the top down, and from left to right within a line of cards.
        std::sort(cards.begin(), cards.end(), [](const auto &a, const auto &b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        QStringList names;
        for (const auto &c : cards)
            names << c.second;
        return names;
    };
    page->XML_ReadAddresses({}, true);
    settle(page);
    EXPECT_EQ(shownCards(), byCaption);

    // A new start with the stored list sort shows the cards the same way.
    delete page;
    // States keeps sort column 3 while the page is deleted, so the new page starts with the list's
    // sort as after a restart.
    page = ShowContactsWindow(true, &host, &nav);
    page->resize(1100, 640);
    page->setCardPage(true);
    page->XML_ReadAddresses({}, true);
    settle(page);
    EXPECT_EQ(States.SortAddrColumn, 3);
    EXPECT_EQ(shownCards(), byCaption);
}

// A book that cannot be written says so once, and its writer hears of it.
TEST_F(ContactsPageGui, AFailedWriteIsSaidOnceAndReportedToItsCaller)
{
    addContact("Erste", "erste@x.de", "Allgemein");
    QFile book(file);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // Read before the small disk is mounted over the folder, since a mount hides the files beneath
    // it.
    const QByteArray stored = book.readAll();
    book.close();
    // The contacts folder on a disk that is full: the book is there, nothing more can be written.
    SmallDisk disk(QFileInfo(file).absolutePath(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString()
                     << "; needs root or the private mount namespace of tests/servers/private-net.sh)";
    // Puts the book back under the same path, now on the small disk. This has to happen before the
    // disk is filled.
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    ASSERT_EQ(book.write(stored), stored.size());
    book.close();
    ASSERT_TRUE(disk.fillLeaving(0));
    env.services().clear();
    // Counts the recorded messages about a failed save and ignores others. The record is not
    // cleared between the two writes, so the numbers add up.
    auto saveFailures = [&] {
        int n = 0;
        for (const HeadlessServices::Call &c : env.services().callsOf("msg"))
            n += c.text.contains("konnte nicht gespeichert werden") ? 1 : 0;
        return n;
    };
    onNextDialog<TfmXEDialogAddrBookAdd>([&](TfmXEDialogAddrBookAdd *d) {
        d->eMail->setText("zweite@x.de");
        d->FirstName->setText("Zweite");
        d->OkBtn->click();
    });
    page->cNeu->trigger();
    settle(page);
    EXPECT_EQ(saveFailures(), 1);

    TAddrItem item;
    item.FN = item.SAVEAS = "Dritte";
    item.EMAIL1 = "dritte@x.de";
    EXPECT_FALSE(WriteContactRecord(AddrDataBase, &item, true, true));
    // One more than before: the direct write returned false to its caller and raised a single
    // message, not two.
    EXPECT_EQ(saveFailures(), 2);
    // The book on the disk is the one from before: nothing half written.
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.readAll(), stored);
}
