// The windows of reminders, notes, the advanced search and the folder synchronisation, driven offscreen.
#include "StoreFixture.h"
#include "platform/WindowMessages.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MessageNotes.h"
#include "store/TfmXEDialogFolderSelectSync.h"
#include "store/TfmXEDialogMark.h"
#include "store/TfmXEDialogMarkRememb.h"
#include "store/TfmXEDialogNotes.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "store/TfmXEDialogSyncFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Builds a raw message with CRLF line ends. A null id leaves the Message-ID header out altogether,
// which is how the tests get a message that cannot be identified by one. The sender is an encoded
// word that decodes to "Jörg", and the subject goes in as given, so a caller that wants umlauts
// must encode them itself.
QByteArray mail(const char *id, const char *subject)
{
    QByteArray text;
    if (id)
        text += QByteArray("Message-ID: ") + id + "\r\n";
    return text + "From: =?UTF-8?Q?J=C3=B6rg?= <j@x>\r\nTo: a@x\r\nSubject: " + subject + "\r\n\r\nText\r\n";
}

// Windows opened by the code under test are not handed back to the test, so they are looked up
// among the application's top-level widgets. Hidden ones are skipped, so a window that was closed
// but not yet deleted is not found.
template <class T> QList<T *> topLevel()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    return found;
}

// Gives each test one selected folder with two messages, one with a Message-ID and one without.
// The globals FolderTree and MailList point at objects of the fixture while a test runs, and a
// plain QObject registered under the main window's name records the messages sent to it. Tests can
// therefore click through real dialogs and then check the reminder file, the notes, the index and
// the recorded messages.
class FollowUpUi : public StoreFixture
{
protected:
    // Sets the globals and connects the handlers before anything is selected, because selecting
    // the folder is what loads the list.
    void SetUp() override
    {
        StoreFixture::SetUp();
        FolderTree = &tree;
        list = std::make_unique<TMailList>();
        MailList = list.get();
        folder = addFolder(nullptr, "Ablage", "Ablage");
        writeFolder(root + "Ablage.ms1", {{false, mail("<m1@x>", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?="), "k", 0},
                                           {false, mail(nullptr, "ohne Kennung"), "k", 0}});
        // The message list is filled only through this signal, so the connection has to exist
        // before setSelected() is called below.
        connect = QObject::connect(&tree, &TFolderTree::selectionChanged, [](TTreeNode *node) {
            LoadOrdnerMailList(node, true, -1);
        });
        mainWindow = std::make_unique<QObject>();
        // Records the code and the text of every message in order of arrival and answers 1. The
        // handler captures the fixture, so it must be unregistered before the fixture goes away.
        handle = Platform::registerWindow(mainWindow.get(), [this](const Platform::Message &m) {
            received.append({int(m.code()), m.text()});
            return Platform::MessageResult(1);
        }, QStringLiteral("TfmBrisel"));
        InstallNoteKeysProvider();
        // Selecting runs the lambda connected above, which loads the folder file into MailList.
        // The count of 2 proves that file, tree and list work together before a test starts.
        tree.setSelected(folder);
        ASSERT_EQ(MailList->count(), 2);
    }
    // Undoes SetUp in an order that matters: windows close first, while the list, the tree and the
    // registered handler still exist for whatever they do on closing, and the globals are reset
    // only after that.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmXEDialogMarkRememb *>(w) || qobject_cast<TfmXEDialogNotes *>(w))
                w->close();
        // Lets the work queued by closing the windows run now, before the objects it may need are
        // taken away.
        QApplication::processEvents();
        Platform::unregisterWindow(handle);
        QObject::disconnect(connect);
        // The rows carry IndexEntry pointers, so the list is emptied before the folder's index is
        // freed below.
        MailList->model().clear();
        MailList = nullptr;
        // Null when the test has already freed the index and cleared the tree itself, as the
        // search window test does.
        if (folder)
            FreeFolderIndex(folder->data());
        SetNoteKeysProvider({});
        FolderTree = nullptr;
        StoreFixture::TearDown();
    }
    // Returns the first row whose Message-ID equals id byte for byte, or null if there is none.
    // The row is searched for rather than assumed, so tests do not depend on the sort order of the
    // list.
    THeadersData *itemOf(const char *id)
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row)->IndexEntry->text(TMIdx::MsgId) == QByteArray(id))
                return MailList->item(row);
        return nullptr;
    }
    // Appends one reminder to the file. The constructor reads what is already stored, so repeated
    // calls add up. Due dates are counted in days with a fraction: now - 0.5 was due twelve hours
    // ago.
    void addMark(const QString &id, double due, const QString &sender = QStringLiteral("Jörg <j@x>"))
    {
        TVBSMarkIdx marks(GetRememberFile());
        TVBSMark mark;
        mark.MessageId = id;
        mark.FolderFile = QStringLiteral("Ablage");
        mark.Subject = QStringLiteral("Grüße");
        mark.Sender = sender;
        mark.DueDate = due;
        marks.Marks.push_back(mark);
        // There is no call to Save(): the index writes itself when it goes out of scope, but only
        // if it is flagged as changed. Without this line the reminder would be lost.
        marks.Dirty = true;
    }

    std::unique_ptr<TMailList> list;
    // Belongs to the tree. A test that clears the tree must set this to null, or TearDown would
    // use a deleted node.
    TTreeNode *folder = nullptr;
    QMetaObject::Connection connect;
    std::unique_ptr<QObject> mainWindow;
    Platform::WindowHandle handle = 0;
    // Message code and text, oldest first. It is not emptied during a test, so the expected sizes
    // count from the start of the test.
    QList<QPair<int, QString>> received;
};

} // namespace

// Follows three due reminders through the different answers: one is opened, one cannot be opened
// and is removed, and one is postponed twice. What the windows did is checked by reading the file
// again, not by asking the windows.
TEST_F(FollowUpUi, DueRemindersOpenOffsetWindowsThatOpenPostponeAndRemind)
{
    // Taken once, so that the stored due date can later be compared with now - 0.5 exactly.
    const double now = DateTimeToDays(QDateTime::currentDateTime());
    addMark("<m1@x>", now - 1);
    addMark("<gone@x>", now - 1, QString());
    addMark("<later@x>", now - 0.5);
    EXPECT_EQ(CheckDueReminders(), 3);
    auto windows = topLevel<TfmXEDialogMarkRememb>();
    ASSERT_EQ(windows.size(), 3);
    // The order of the top-level widgets says nothing about the order of opening, so the windows
    // are sorted from left to right before their offsets are compared. Each lies 24 pixels right
    // of and below the one before, which puts the third at 48.
    std::sort(windows.begin(), windows.end(), [](auto *a, auto *b) { return a->pos().x() < b->pos().x(); });
    EXPECT_EQ(windows[1]->pos() - windows[0]->pos(), QPoint(24, 24));
    EXPECT_EQ(windows[2]->pos() - windows[0]->pos(), QPoint(48, 48));
    windows[0]->grab().save(QDir(qEnvironmentVariable("TOLVAR_SCREENSHOTS", mailRoot.dir.path())).filePath("reminder.png"));
    EXPECT_EQ(CheckDueReminders(), 0); // shown ones wait for an answer

    TfmXEDialogMarkRememb *m1 = nullptr, *gone = nullptr, *later = nullptr;
    // The nested condition picks which of the three pointers is assigned. Any ID other than the
    // first two lands in later.
    for (auto *w : windows)
        (w->mark().MessageId == "<m1@x>" ? m1 : w->mark().MessageId == "<gone@x>" ? gone : later) = w;
    EXPECT_EQ(m1->lFromCaption->text(), QStringLiteral("Von"));
    EXPECT_TRUE(gone->lFromCaption->text().isEmpty());

    // "Öffnen" finds the message by its Message-ID and has the main window show it.
    QPointer<TfmXEDialogMarkRememb> openWindow = m1;
    // The window deletes itself after a successful open, so m1 dangles once the events have run.
    // The QPointer turns null by itself and is the only pointer that may still be asked.
    m1->btnOpen->click();
    QApplication::processEvents();
    EXPECT_TRUE(openWindow.isNull());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].first, 427);
    // isSelected() takes a row number, and with two messages the wanted one is in row 0 or row 1,
    // whichever itemOf() finds it in.
    EXPECT_TRUE(MailList->isSelected(MailList->item(0) == itemOf("<m1@x>") ? 0 : 1));
    // A message that is not in the folder: the window stays with the error.
    gone->btnOpen->click();
    EXPECT_TRUE(gone->isVisible());
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_EQ(services->callsOf("msg")[0].text, QStringLiteral("Kann Nachricht nicht finden."));

    // Done only when the message was shown: the one not found stays due.
    EXPECT_TRUE(TVBSMarkIdx(GetRememberFile()).FindMark("<m1@x>")->Done);
    EXPECT_FALSE(TVBSMarkIdx(GetRememberFile()).FindMark("<gone@x>")->Done);

    // "Später erinnern" brings the reminder back at the next check, with the same date.
    later->btnLater->click();
    // Only the postponed reminder counts: the first is done, and the window of the second is still
    // open and waiting for its answer.
    EXPECT_EQ(CheckDueReminders(), 1);
    windows = topLevel<TfmXEDialogMarkRememb>();
    TfmXEDialogMarkRememb *again = nullptr;
    for (auto *w : windows)
        if (w->mark().MessageId == "<later@x>")
            again = w;
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->mark().DueDate, now - 0.5);
    EXPECT_TRUE(again->windowTitle().startsWith(QStringLiteral("Erinnerung ")));
    // "Erneut erinnern" with "1 Woche" stores now + 7 days.
    again->cbSpan->setCurrentText(QStringLiteral("1 Woche"));
    again->btnAgain->click();
    // The window computes its own "now" a little earlier than this line does. The tolerance of
    // 0.001 day is about 86 seconds.
    EXPECT_NEAR(TVBSMarkIdx(GetRememberFile()).FindMark("<later@x>")->DueDate,
                DateTimeToDays(QDateTime::currentDateTime()) + 7, 0.001);
    EXPECT_EQ(CheckDueReminders(), 0);
    gone->btnRemove->click();
    EXPECT_FALSE(TVBSMarkIdx(GetRememberFile()).FindMark("<gone@x>"));
}

// AddMessageReminder() runs a modal dialog, so the test queues its answers before each call. The
// first message is refused, the second gets a new reminder, and the same reminder is then changed
// to a past date.
TEST_F(FollowUpUi, MarkDialogStoresAReminderAndRefusesAMessageWithoutId)
{
    THeadersData *withoutId = itemOf("");
    ASSERT_TRUE(withoutId);
    LoadMailMessage(folder->data(), withoutId);
    // No answer is queued for this call, because the refusal has to come as an error box before
    // any dialog opens.
    EXPECT_FALSE(AddMessageReminder(nullptr, withoutId, "Ablage"));
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_EQ(services->callsOf("msg")[0].code, int(MsgKind::Error));

    THeadersData *item = itemOf("<m1@x>");
    LoadMailMessage(folder->data(), item);
    const QDateTime due = QDateTime::currentDateTime().addDays(2);
    // The call below blocks until the dialog is closed. A timer of 0 ms fires inside the dialog's
    // own event loop, where the dialog is the active modal widget and can be filled in and
    // accepted.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmXEDialogMark *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->btnRemove->isEnabled());
        dialog->btnNote->click();
        dialog->RE->setPlainText(QStringLiteral("zurückrufen"));
        dialog->setDueDays(DateTimeToDays(due));
        dialog->btnOk->click();
    });
    // Set beforehand so that the check after the call can show that adding a reminder clears this
    // flag.
    item->Flags = msMarked;
    EXPECT_TRUE(AddMessageReminder(nullptr, item, "Ablage"));
    EXPECT_EQ(item->Flags & msMarked, 0);
    TVBSMarkIdx marks(GetRememberFile());
    const TVBSMark *mark = marks.FindMark("<m1@x>");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->Note, QStringLiteral("zurückrufen"));
    EXPECT_EQ(mark->Subject, QStringLiteral("Grüße"));
    EXPECT_TRUE(mark->Sender.contains(QStringLiteral("Jörg")));
    EXPECT_EQ(mark->Recipients, QStringLiteral("a@x"));
    EXPECT_EQ(mark->FolderFile, QStringLiteral("Ablage"));
    // 1/1440 of a day is one minute, so seconds lost in the dialog's date field do not fail the
    // test.
    EXPECT_NEAR(mark->DueDate, DateTimeToDays(due), 1.0 / 1440);

    // A date in the past: agreed to, the reminder is stored done.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmXEDialogMark *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // The message now has a stored reminder, so there is something to remove. In the first
        // dialog the same button was disabled.
        EXPECT_TRUE(dialog->btnRemove->isEnabled());
        dialog->setDueDays(DateTimeToDays(QDateTime::currentDateTime().addDays(-1)));
        dialog->btnOk->click();
    });
    EXPECT_TRUE(AddMessageReminder(nullptr, item, "Ablage"));
    EXPECT_TRUE(TVBSMarkIdx(GetRememberFile()).FindMark("<m1@x>")->Done);
}

// Takes one note through its whole life: written, reopened without a change, emptied. Closing the
// window is what saves, and the text left in it decides whether the note is stored or deleted.
TEST_F(FollowUpUi, NoteWindowSavesMarksAndDeletes)
{
    THeadersData *item = itemOf("<m1@x>");
    auto *window = new TfmXEDialogNotes(nullptr, item, folder);
    EXPECT_TRUE(window->isNew());
    window->show();
    // The tool bar is laid out when the window is shown, so asking for its overflow button earlier
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << "the note window was not shown";
    // All six commands of its bar in view, none behind the bar's "»".
    auto *more = window->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    // Qt gives the overflow button of a tool bar this object name. It must be found first,
    // otherwise the visibility check below would have nothing to look at.
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isVisible()) << "commands behind the bar's overflow at " << window->width() << " pixels";
    window->RE->insertPlainText(QStringLiteral("Rückruf am Montag"));
    window->close();
    QApplication::processEvents();
    auto note = DBNotes().ReadNote("<m1@x>");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Note, QStringLiteral("Rückruf am Montag"));
    EXPECT_EQ(note->Subject, QStringLiteral("Grüße"));
    // The index entry carries -1 while the message has a note and goes back to 0 when the note is
    // deleted. The main window hears of the same two changes as messages 420 and 421, with the
    // Message-ID as text.
    EXPECT_EQ(MailIndexOf(folder->data())->FindEntryByMessageId("<m1@x>")->Mark, -1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], qMakePair(420, QStringLiteral("<m1@x>")));

    // Unchanged and unmoved: nothing written, the mark set again.
    const QByteArray before = [] { QFile f(GetNotesFile()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    window = new TfmXEDialogNotes(nullptr, item, folder);
    EXPECT_FALSE(window->isNew());
    EXPECT_EQ(window->RE->toPlainText(), QStringLiteral("Rückruf am Montag"));
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(GetNotesFile() + ".2"));
    QFile file(GetNotesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].first, 420);

    // Emptied: the note goes, and so do both marks.
    window = new TfmXEDialogNotes(nullptr, item, folder);
    window->RE->clear();
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(DBNotes().ReadNote("<m1@x>"));
    EXPECT_EQ(MailIndexOf(folder->data())->FindEntryByMessageId("<m1@x>")->Mark, 0);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[2], qMakePair(421, QStringLiteral("<m1@x>")));

    // A message without Message-ID is keyed by the hash of its header and found again.
    THeadersData *other = itemOf("");
    window = new TfmXEDialogNotes(nullptr, other, folder);
    EXPECT_TRUE(window->key().startsWith('$'));
    window->RE->insertPlainText(QStringLiteral("ohne"));
    // Copied while the window is open, so that the lookup after closing does not need the window.
    const QString key = window->key();
    window->close();
    EXPECT_TRUE(DBNotes().ReadNote(key));
}

// Runs the same search twice with the same settings. The first run moves the selection to its
// result folder, and that alone makes the second run fail.
TEST_F(FollowUpUi, SearchWindowRefusesASearchFolderAndFindsByDecodedSubject)
{
    TfmXEDialogSearchAdvanced window;
    window.show();
    EXPECT_FALSE(window.btnStart->isEnabled());
    // The subject is stored as an encoded word with a capital G, so a hit for this text needs both
    // decoding and a comparison that ignores case.
    window.cbSubject->setEditText(QStringLiteral("grüße"));
    EXPECT_TRUE(window.btnStart->isEnabled());
    window.cbFolderSelect->setChecked(true);
    window.btnStart->click();
    EXPECT_TRUE(services->callsOf("msg").isEmpty());
    ASSERT_TRUE(window.search().ResultNode);
    EXPECT_EQ(MailIndexOf(window.search().ResultNode->data())->count(), 1);
    EXPECT_FALSE(window.progress->isVisible());
    // The text just searched for has become the first entry of the drop-down list.
    EXPECT_EQ(window.cbSubject->findText(QStringLiteral("grüße")), 0);
    window.grab().save(QDir(qEnvironmentVariable("TOLVAR_SCREENSHOTS", mailRoot.dir.path())).filePath("search.png"));

    // The result folder is selected now: searching "in the selected folder" is refused.
    EXPECT_EQ(tree.selected(), window.search().ResultNode);
    window.btnStart->click();
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_EQ(services->callsOf("msg")[0].text,
              QStringLiteral("Dieser Ordner ist ein temporärer Suchordner.\r\nBitte wählen Sie einen anderen Ordner"));
    EXPECT_FALSE(window.progress->isVisible());

    window.cNewSearchExecute();
    EXPECT_TRUE(window.cbSubject->currentText().isEmpty());
    // Both indexes are freed while their nodes still exist, because tree.clear() deletes the nodes
    // whose data is passed here.
    FreeFolderIndex(window.search().ResultNode->data());
    FreeFolderIndex(folder->data());
    folder = nullptr; // the clear below deletes it
    tree.clear();
    EXPECT_FALSE(SearchRootNode);
}

// Goes from choosing folders to the synchronisation itself, with a source that has its own tree
// file. One of the two files cannot be written at the destination, so the run has to end with an
// error although the other one succeeds.
TEST_F(FollowUpUi, SyncWizardChoosesFoldersAndReportsAnErrorAsSuch)
{
    // A second mail folder with its tree: positions 0 to 6 the special folders, then an account.
    const QString source = mailRoot.dir.path() + "/Stick/";
    QDir().mkpath(source);
    {
        // This tree only serves to write Folder7.xml and is gone at the end of the block. The
        // dialogs below work from the files in the source directory.
        TFolderTree other;
        const char *names[] = {"lokale Ordner", "Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails",
                               "Entwurf", "Ablage"};
        TTreeNode *top = nullptr;
        for (const char *name : names) {
            // The first name becomes the top node and the other six its children, so "Ablage" ends
            // up as child 5.
            TTreeNode *node = top ? top->addChild(name) : other.addTop(name);
            TOrdnerData *data = NewOrdnerData();
            data->sFileName = data->sOrgText = QString::fromUtf8(name);
            node->setData(data);
            if (!top)
                top = node;
        }
        TTreeNode *account = other.addTop("Konto");
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = data->sOrgText = QStringLiteral("Konto");
        data->bImap = true;
        account->setData(data);
        ASSERT_TRUE(SaveTreeToXml(&other, source + "Folder7.xml"));
    }
    writeFolder(source + "Posteingang.msc", {}, "geheim"); // encrypted: not ticked
    TfmXEDialogFolderSelectSync choice(nullptr, 0, source);
    EXPECT_EQ(choice.ChooseOrdner->topLevelItemCount(), 1); // the account is left out
    // Five of the six children are ticked, the encrypted one being left out. Removing the source
    // path from the joined text strips it from every entry, so only file names are compared.
    EXPECT_EQ(choice.SyncCheckedFolderFiles().join('|').remove(source),
              QStringLiteral("Postausgang.ms1|gesendete Mails.ms1|gelöschte Mails.ms1|Entwurf.ms1|Ablage.ms1"));
    choice.setAll(false);
    QTreeWidgetItem *ablage = choice.ChooseOrdner->topLevelItem(0)->child(5);
    ablage->setCheckState(0, Qt::Checked);
    EXPECT_EQ(choice.SyncCheckedFolderFiles().join('|').remove(source), QStringLiteral("Ablage.ms1"));

    TfmXEDialogSyncFolder wizard;
    wizard.show();
    wizard.AdvDESource->setText(source);
    // Queued before the click, because the click opens the choice as a modal dialog and does not
    // return until it is closed.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfmXEDialogFolderSelectSync *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->btnOk->click();
    });
    wizard.btnNext->click(); // no folders chosen: the choice opens
    EXPECT_EQ(wizard.chosenFiles().size(), 5);
    wizard.pages->setCurrentIndex(2);
    wizard.AdvDEDest->clear();
    EXPECT_FALSE(wizard.btnFinish->isEnabled());
    // Called directly because the disabled button would swallow a click. finish() checks its input
    // itself and reports what is missing.
    wizard.finish();
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_EQ(services->callsOf("msg")[0].text, QStringLiteral("Keine Quell-Ordner oder kein Zielverzeichnis ausgewählt"));

    writeFolder(source + "Ablage.ms1", {{false, mail("<s@x>", "vom Stick"), "q", 0}});
    // A directory with the name of the file to be created makes writing it impossible, which
    // forces the error expected below.
    QDir().mkpath(root + "Neu.ms1");
    writeFolder(source + "Neu.ms1", {{false, mail("<n@x>", "neu"), "q", 0}});
    wizard.setChosenFiles({source + "Ablage.ms1", source + "Neu.ms1"});
    wizard.AdvDEDest->setText(root);
    services->clear();
    wizard.RunFolderSync();
    const auto boxes = services->callsOf("msg");
    // The first box asks whether the file missing at the destination should be created, the second
    // reports the failure. The message from Ablage.ms1 is copied all the same.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Datei Neu.ms1 \r\nist im Zielverzeichnis nicht enthalten. \r\nSoll diese Datei am "
                                            "Ziel neu angelegt werden?"));
    EXPECT_EQ(boxes[1].code, int(MsgKind::Error)); // never "Fertig"
    EXPECT_TRUE(wizard.RE->toPlainText().contains(QStringLiteral("   1 Nachrichten von Ordner Ablage.ms1 synchronisiert")));
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last().first, 129);
    // The two messages of the fixture plus the one from the source: the index of the folder
    // already open in the program has taken in the new message.
    EXPECT_EQ(MailIndexOf(folder->data())->count(), 3);
}

// The sync wizard's intro keeps all its lines above the path, however narrow the window is made.
TEST_F(FollowUpUi, SyncWizardIntroNeverCoveredByThePath)
{
    TfmXEDialogSyncFolder wizard;
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    // The narrower the window, the more lines the intro wraps into and the more height it needs.
    for (int width : {900, 520, 380}) {
        wizard.resize(width, wizard.minimumHeight());
        // Each layout passes its new minimum up one level per round.
        for (int round = 0; round < 6; ++round)
            QApplication::processEvents();
        const QRect intro = wizard.lIntro->geometry(), path = wizard.AdvDESource->geometry();
        // heightForWidth() gives the height the wrapped text needs at the label's present width. A
        // smaller label would cut off lines.
        EXPECT_GE(wizard.lIntro->height(), wizard.lIntro->heightForWidth(wizard.lIntro->width())) << width;
        // QRect::bottom() is the last row inside the rectangle, so an intro from 0 to 49 and a
        // path starting at 50 do not overlap.
        EXPECT_LE(intro.bottom(), path.top()) << width << " dialog " << wizard.width() << "x" << wizard.height() << " min " << wizard.minimumHeight()
                                              << " intro " << wizard.lIntro->width() << "x" << wizard.lIntro->height() << " hfw "
                                              << wizard.lIntro->heightForWidth(wizard.lIntro->width()) << " minH " << wizard.lIntro->minimumHeight()
                                              << " page " << wizard.pages->height();
    }
}
