// Del, Shift+Del and Enter pressed on the contacts, calendar and notes pages of the main window: they act
// on the page shown and its selection; the message selected on the hidden mail page stays where it is
// (its folder files read by Python).
#include "ActionsFixture.h"
#include "support/TestShots.h"

#include "calendar/CalDM.h"
#include "calendar/editor/TfmXEDialogCalAdd.h"
#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/page/PlannerViews.h"
#include "calendar/page/SmallMonthCalendar.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AddressBookService.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/NotesPage.h"
#include "support/Eventually.h"

#include <QCalendarWidget>
#include <QListView>
#include <QPushButton>
#include <QLineEdit>
#include <QTreeView>
#include <QTreeWidget>

using namespace actions_test;

namespace {

// Puts the contacts, calendar and notes pages into the window and leaves one mail selected on the
// mail page. A key that wrongly reached that hidden page would thus have a message to act on, and
// expectMailUntouched would notice it.
class PageKeys : public ActionsWindow
{
protected:
    void SetUp() override
    {
        ActionsWindow::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is asked for
        // here before the window is used.
        if (HasFatalFailure())
            return;
        InstallContactsPage(w.get());
        InstallCalendarPage(w.get());
        InstallNotesPage(w.get());
        // The message the person last looked at on the mail page.
        selectPositions({inboxPositions[1]});
        // Shows that the hidden page really could delete; otherwise the later checks on the mail
        // would prove nothing.
        ASSERT_TRUE(action("cDelete")->isEnabled());
    }
    void TearDown() override
    {
        w->SetContentPage(0);
        ActionsWindow::TearDown();
        // The service is unset before the address book behind it is freed, so nothing can fetch it
        // once its data is gone.
        SetAddressBookService(nullptr);
        FreeAddressBook();
    }

    // Page numbers as used here: 0 mail, 1 contacts, 2 calendar, 3 notes. The window has to be
    // active before a widget on the page can take the keyboard focus.
    void showPage(int number)
    {
        w->SetContentPage(number);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QCoreApplication::processEvents();
    }
    // The key goes straight to the given widget, so callers must name the one that holds the focus
    // in real use. Waiting for the copies at the end lets them read the folder files right after
    // the call.
    void press(QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        target->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(target, Qt::Key(key), mods);
        waitForCopies();
    }
    // The hidden mail page kept its three messages, none went to "gelöschte Mails".
    void expectMailUntouched()
    {
        EXPECT_EQ(liveTexts(NodeInbox).size(), 3);
        // A record may stand in the file as long as it is marked deleted; a folder without records
        // passes too.
        for (const FolderFileRecord &r : records(NodeDeleted))
            EXPECT_NE(r.deleted, 0) << r.text.toStdString();
        EXPECT_EQ(MailList->count(), 3);
    }
};

} // namespace

TEST_F(PageKeys, DelOnTheNotesPageDeletesTheNoteNotTheMail)
{
    showPage(3);
    ASSERT_TRUE(fmMainNotes8);
    fmMainNotes8->AddNote("Einkauf", QString(), "Milch");
    fmMainNotes8->AddNote("Termine", QString(), "Zahnarzt");
    ASSERT_EQ(fmMainNotes8->LVNotes->topLevelItemCount(), 2);
    const QString folder = QFileInfo(GetNotesIndexFile()).absolutePath();
    // Reads the index from disk, not from the list, and sorts the titles so that their order in
    // the file does not matter.
    const auto noteTitles = [&] {
        return ShellTestEnv::python("import sys, xml.etree.ElementTree as E\n"
                                    "print(','.join(sorted(e.get('Title') for e in E.parse(sys.argv[1]).getroot().findall('item'))))",
                                    GetNotesIndexFile());
    };
    ASSERT_EQ(noteTitles(), "Einkauf,Termine");

    // Del in the note's title line edits the title.
    QTreeWidgetItem *termine = fmMainNotes8->LVNotes->findItems("Termine", Qt::MatchContains, 0).value(0);
    ASSERT_TRUE(termine);
    fmMainNotes8->LVNotes->setCurrentItem(termine);
    // With the cursor in front of the first letter Del turns "Termine" into "ermine"; the count of
    // two shows that the key was not taken as "delete this note".
    fmMainNotes8->eTitle->setCursorPosition(0);
    press(fmMainNotes8->eTitle, Qt::Key_Delete);
    EXPECT_EQ(fmMainNotes8->eTitle->text(), "ermine");
    EXPECT_EQ(fmMainNotes8->LVNotes->topLevelItemCount(), 2);

    // Shift+Del in the list does nothing here, and never "Sofort löschen" on the hidden page.
    press(fmMainNotes8->LVNotes, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(fmMainNotes8->LVNotes->topLevelItemCount(), 2);
    expectMailUntouched();

    // Del in the list deletes the selected note.
    QTreeWidgetItem *einkauf = fmMainNotes8->LVNotes->findItems("Einkauf", Qt::MatchContains, 0).value(0);
    ASSERT_TRUE(einkauf);
    fmMainNotes8->LVNotes->setCurrentItem(einkauf);
    press(fmMainNotes8->LVNotes, Qt::Key_Delete);
    // One value checks two things: "Einkauf" is gone from the index, and the title edited above
    // has been stored there.
    EXPECT_EQ(noteTitles(), "ermine");
    expectMailUntouched();
    w->grab().save(TestShots::path(QStringLiteral("notes_after_del.png")));

    // Back on the mail page Del deletes the selected message again.
    w->SetContentPage(0);
    QCoreApplication::processEvents();
    // The message selected in SetUp is still the target, so the inbox goes from three to two.
    press(list()->view(), Qt::Key_Delete);
    EXPECT_EQ(liveTexts(NodeInbox).size(), 2);
}

TEST_F(PageKeys, DelAndEnterOnTheCalendarPageActOnItsAppointments)
{
    showPage(2);
    ASSERT_TRUE(fmMainCalendar);
    const QDate day(2026, 12, 17);
    fmMainCalendar->SetDate(QDateTime(day, QTime(9, 0)));
    fmMainCalendar->action("cModeDay")->trigger();
    // Enter wherever the focus is on the page opens "Neuer Termin": the day view and the small month too.
    int editors = 0;
    QString caption;
    // The zero timer leaves the click to the event loop, after this callback has returned. With
    // the dialog as context Qt drops the click if the dialog is destroyed first. The caption is
    // copied because the dialog is not looked at afterwards.
    fmMainCalendar->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        ++editors;
        caption = e.windowTitle();
        QTest::keyClicks(e.EdSubject, "Zahnarzt");
        QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
    };
    press(fmMainCalendar->MainPlanner->canvas(), Qt::Key_Return);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(caption, "Neuer Termin");
    // The second editor is cancelled, so the calendar holds one appointment although two editors
    // were opened.
    fmMainCalendar->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        ++editors;
        QTimer::singleShot(0, &e, [&e] { e.aCancel->click(); });
    };
    // If the small month hands its focus on to an inner widget, the key must go to that one, as it
    // would when typed.
    QWidget *month = fmMainCalendar->PlannerCalendar->focusProxy() ? fmMainCalendar->PlannerCalendar->focusProxy()
                                                                   : fmMainCalendar->PlannerCalendar;
    // Qt::Key_Enter is the keypad's key, Qt::Key_Return above the main one; both are covered.
    press(month, Qt::Key_Enter);
    EXPECT_EQ(editors, 2);
    // The callback refers to local variables of this test, and the page is still there during
    // TearDown.
    fmMainCalendar->beforeEditor = nullptr;

    QFile file(StatesCal.CalendarFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.readAll().contains("Zahnarzt"));
    // Closed so that the same object can be opened again below to read the file after the
    // deletion.
    file.close();

    fmMainCalendar->SetDate(QDateTime(day, QTime(9, 0)));
    ASSERT_EQ(fmMainCalendar->MainPlanner->itemCount(), 1);
    const TOccurrence shown = fmMainCalendar->MainPlanner->dayOccurrences(0).value(0);
    // The occurrence carries only an item number; the query turns it into the record whose key
    // selects the appointment.
    ASSERT_TRUE(fmMainCalendar->MainPlanner->selectKey(fmMainCalendar->query().item(shown.item).Key));
    press(fmMainCalendar->MainPlanner->canvas(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 1);
    expectMailUntouched();
    press(fmMainCalendar->MainPlanner->canvas(), Qt::Key_Delete);
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Zahnarzt"));
    expectMailUntouched();
}

TEST_F(PageKeys, DelOnTheContactsPageDeletesTheSelectedContact)
{
    ASSERT_NE(GetAddressBookService(), nullptr);
    ASSERT_TRUE(GetAddressBookService()->addContact("Anna Weber", "anna@example.org"));
    ASSERT_TRUE(GetAddressBookService()->addContact("Bert Kurz", "bert@example.org"));
    showPage(1);
    ASSERT_TRUE(fmMainContacts8);
    EXPECT_EVENTUALLY_EQ(fmMainContacts8->Model->rowCount(), 2);
    const QString book = AddrDataBase->fileName();
    // Opens the book anew on each call. It is also false if the file cannot be opened, so both
    // names must be found once before a missing one means anything.
    const auto bookHas = [&](const QByteArray &name) {
        QFile f(book);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(name);
    };
    ASSERT_TRUE(bookHas("Anna Weber") && bookHas("Bert Kurz"));

    // The contacts can be shown in either of two views; the key goes to the visible one, while the
    // selection is set through lvAddresses in both cases.
    QWidget *view = fmMainContacts8->lvAddresses->isVisible() ? static_cast<QWidget *>(fmMainContacts8->lvAddresses)
                                                              : static_cast<QWidget *>(fmMainContacts8->CLAddresses);
    fmMainContacts8->lvAddresses->selectionModel()->setCurrentIndex(
        fmMainContacts8->lvAddresses->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Read before the row disappears, so the test need not know which of the two contacts comes
    // first.
    const QString first = fmMainContacts8->Model->row(0).name;
    press(view, Qt::Key_Delete);
    EXPECT_TRUE(asked("Soll der markierte Eintrag gelöscht werden?"));
    EXPECT_EVENTUALLY_EQ(fmMainContacts8->Model->rowCount(), 1);
    EXPECT_FALSE(bookHas(first.toUtf8()));
    expectMailUntouched();
}
