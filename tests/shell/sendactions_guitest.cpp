// "Einzeln senden" and its enabled rule, the receive actions switched by a run, the progress bar that
// brings the receive window back, the greeting message of a first start, and the reminder checks that
// the main window's timers run.
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"

#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MainTimers.h"
#include "shell/app/ShellServices.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FollowUpReminders.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/TfmXEDialogMarkRememb.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The tests drive the main window through its actions, its timers and WM_MAINCOMMAND messages,
// then check widgets, files and globals such as MailList, Konten and CalDM. Each test calls open()
// first, which builds the window on a folder tree, and TearDown() takes both apart in a fixed
// order and resets the globals the tests changed. Mails built here get a Message-ID made from
// their subject, which the reminder test uses to find them again.
QByteArray message(const QByteArray &subject)
{
    return "From: ich@example.org\r\nTo: du@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject
        + "@example.org>\r\n\r\nText\r\n";
}

// Hidden windows that still exist are left out, so an empty list means that none is on show, not
// that none was created. The pointers stay owned by their windows.
template <class T> QList<T *> shownTopLevel()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    return found;
}

// env is declared first and so destroyed last, after the window and the tree that work on its
// files. TearDown() has normally emptied w and tree by then, because they need an order of their
// own.
class SendActions : public ::testing::Test
{
protected:
    void open(const QByteArray &options = "DoLastNode=0\r\n", const QByteArray &more = {})
    {
        // Questions are answered with OK, so no box waits for a user. A test that wants to see the
        // questions has to set its own hook after open(), or this one replaces it.
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
        ASSERT_TRUE(openWindowOnTree(env, options, w, tree, more));
        ASSERT_TRUE(NodeInbox && NodeOutbox);
    }
    void TearDown() override
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TfmXEDialogMarkRememb *>(top))
                top->close();
        // Both globals may be null when a test opened neither window; delete then does nothing.
        // They go before the main window, which is the parent given to the receive window.
        delete fmXEDialogCalAlarm;
        delete fmMainReceiptWindow;
        // The window lets go of the tree first, then the tree is freed, then the window. In
        // another order the tree pane could still refer to freed nodes.
        detachTree(w.get());
        tree.reset();
        w.reset(); // frees the calendar data too
        Konten.clear();
        LanguageIndex = 0;
        NkDlg::setTestHook({});
    }
    // Null when the window has no action of that name.
    QAction *action(const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
};

} // namespace

TEST_F(SendActions, SendOneFollowsReceiveWindowOutboxAndSelection)
{
    open();
    // One message in each folder, so every case below finds exactly one row and a missing
    // selection is never due to an empty list.
    AddMailToOrdner(OrdnerDataOf(NodeOutbox), message("Raus"), QStringLiteral("K"), -1, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), message("Rein"), QStringLiteral("K"), -1, nullptr, 0);
    QAction *one = action("cSendMailOut");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->text(), QStringLiteral("Einzeln senden"));
    QToolBar *start = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageStart")));
    ASSERT_TRUE(start);
    const QList<QAction *> onPage = start->actions();
    // The button must stand directly behind "cSendMailOutAll": index 3 there asks for 4 here. A
    // missing button gives -1 and fails, even if both are missing (-1 against 0).
    EXPECT_EQ(onPage.indexOf(one), onPage.indexOf(action("cSendMailOutAll")) + 1);

    enum Window { None, Shown, Hidden };
    struct Case
    {
        Window receiveWindow;
        bool outbox;
        bool item;
        bool enabled;
    };
    // Only a hidden receive window, the outbox and a selected message together enable the action.
    // The next four cases each break one of these conditions, the last breaks all three.
    const Case cases[] = {
        {Hidden, true, true, true},   {None, true, true, false},   {Shown, true, true, false},
        {Hidden, true, false, false}, {Hidden, false, true, false}, {Shown, false, false, false},
    };
    for (const Case &c : cases) {
        const auto where = ::testing::Message() << "window " << c.receiveWindow << " outbox " << c.outbox << " item " << c.item;
        // This has to leave the global null: the None case creates no new window, and the next
        // pass deletes again.
        delete fmMainReceiptWindow;
        if (c.receiveWindow != None) {
            fmMainReceiptWindow = new TfmMainReceiptWindow(w->handle(), w.get());
            fmMainReceiptWindow->setVisible(c.receiveWindow == Shown);
        }
        // The first four cases all end in the outbox; without this detour, cases two to four would
        // select a folder that is already selected.
        ASSERT_TRUE(w->treePane()->selectNode(c.outbox ? NodeInbox : NodeOutbox)) << where; // a real change
        ASSERT_TRUE(w->treePane()->selectNode(c.outbox ? NodeOutbox : NodeInbox)) << where;
        ASSERT_EQ(MailList->count(), 1) << where;
        if (c.item)
            w->listPane()->SelectMailItem(0);
        else
            w->listPane()->view()->clearSelection();
        // Pending events run first, so an update of the action that waits in the queue is counted
        // too.
        QApplication::processEvents();
        EXPECT_EQ(one->isEnabled(), c.enabled) << where;
    }

    // The receive window closing after a run switches the action on without any other change.
    ASSERT_TRUE(w->treePane()->selectNode(NodeOutbox));
    w->listPane()->SelectMailItem(0);
    // The window of the last case is still there, since the loop deletes it only at the start of a
    // pass. Folder and selection already fit, so only its visibility decides here.
    fmMainReceiptWindow->show();
    QApplication::processEvents();
    EXPECT_FALSE(one->isEnabled());
    fmMainReceiptWindow->hide();
    QApplication::processEvents();
    EXPECT_TRUE(one->isEnabled());

    // "Alle empfangen und senden" follows "Alle senden".
    QAction *all = action("cSendMailOutAll");
    QAction *both = action("cSendAndReceive");
    // No events are processed between the switch and the check: the second action has to follow at
    // once.
    all->setEnabled(false);
    EXPECT_FALSE(both->isEnabled());
    all->setEnabled(true);
    EXPECT_TRUE(both->isEnabled());
}

TEST_F(SendActions, RunSwitchesReceiveActionsAndProgressBarShowsTheWindow)
{
    open();
    QAction *all = action("cPopThread");
    auto *one = w->findChild<QMenu *>(QStringLiteral("PMReceiveOne1"));
    ASSERT_TRUE(all && one);
    // A single wait cursor is pushed, so a null override cursor below proves that the message took
    // it away again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With 0 the message switches both receive entries off, with 1 on again. It is handled before
    // sendMessage() returns, so the checks need no event loop.
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 0);
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(one->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1);
    EXPECT_TRUE(all->isEnabled());
    EXPECT_TRUE(one->isEnabled());

    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 138, 1);
    ASSERT_TRUE(w->ProgressBar1->isVisible());
    QTest::mouseClick(w->ProgressBar1, Qt::LeftButton); // no receive window yet: nothing happens
    fmMainReceiptWindow = new TfmMainReceiptWindow(w->handle(), w.get());
    // Creating the window does not show it, so the click that follows is what brings it up.
    EXPECT_FALSE(fmMainReceiptWindow->isVisible());
    QTest::mouseClick(w->ProgressBar1, Qt::LeftButton);
    EXPECT_TRUE(fmMainReceiptWindow->isVisible());
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 138, 0);
}

// A first start needs both an empty account table and no inbox file. The same message is sent
// three times: with an account nothing is written, without one the greeting is stored and
// selected, and with the file in place nothing is added.
TEST_F(SendActions, GreetingOnAFirstStartOnlyParsesAsMail)
{
    open();
    const QString inboxFile = GetMailFilePath(OrdnerDataOf(NodeInbox)->sFileName + QStringLiteral(".ms1"));
    // If the file existed already, the checks that follow could not tell who wrote it.
    ASSERT_FALSE(QFileInfo::exists(inboxFile));
    // An account in the table: not a first start.
    Konten.push_back(TKonto{});
    Konten.back().AccountName = QStringLiteral("Pop");
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 512);
    EXPECT_FALSE(QFileInfo::exists(inboxFile));
    Konten.clear();

    // A mail date holds whole seconds, so both ends get two seconds of play: a greeting written at
    // 10:00:05 may be dated from about 10:00:03 to 10:00:07.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 512);
    ASSERT_TRUE(QFileInfo::exists(inboxFile));
    EXPECT_EQ(FolderTree->selected(), NodeInbox);
    ASSERT_EQ(MailList->count(), 1);
    EXPECT_EQ(w->listPane()->currentRow(), 0);
    const THeadersData *item = MailList->item(0);
    ASSERT_TRUE(item && item->IndexEntry);
    EXPECT_FALSE(item->Flags & 1); // unread
    const QByteArray stored = ReadMailTextLocked(OrdnerDataOf(NodeInbox), item->Position);

    // Python's email package reads what was stored.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("greeting.eml"));
    {
        // The inner block closes the file, which flushes it, before Python opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    const QString parsed = ShellTestEnv::python(QStringLiteral(R"(
import sys, email, email.policy, email.utils
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
body = m.get_content()
print(m['Subject'])
print(m.get_content_type(), m.get_content_charset(), m['MIME-Version'])
print(email.utils.parseaddr(m['From'])[1])
print(int(email.utils.parsedate_to_datetime(m['Date']).timestamp()))
print('Posteingang' in body, 'regelmäßig' in body, len(m.defects))
)"),
                                                path);
    const QStringList lines = parsed.split(QLatin1Char('\n'));
    // Five prints give five lines, and the checks below index them, so a short answer must stop
    // here. A line break left at the end would count as a sixth, empty entry.
    ASSERT_EQ(lines.size(), 5) << parsed.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Willkommen bei Tolvar"));
    EXPECT_EQ(lines[1], QStringLiteral("text/plain utf-8 1.0"));
    EXPECT_EQ(lines[2], QStringLiteral("tolvar@localhost"));
    // Text that is no number gives 0 and fails the lower bound.
    const qint64 date = lines[3].toLongLong();
    EXPECT_GE(date, before.toSecsSinceEpoch());
    EXPECT_LE(date, QDateTime::currentSecsSinceEpoch() + 2);
    // Both German words are in the decoded body, which proves the charset for the umlaut, and the
    // parser met no defects.
    EXPECT_EQ(lines[4], QStringLiteral("True True 0"));

    // A second start finds the inbox file and adds nothing.
    const qint64 size = QFileInfo(inboxFile).size();
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 512);
    EXPECT_EQ(QFileInfo(inboxFile).size(), size);
    EXPECT_EQ(MailList->count(), 1);
}

TEST_F(SendActions, GreetingSpeaksEnglishWithTheInterface)
{
    open();
    // Set after the window is built and before the message, so the language counts at the moment
    // the greeting is written. TearDown() sets it back to 0.
    LanguageIndex = 1;
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 512);
    ASSERT_EQ(MailList->count(), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("greeting.eml"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ReadMailTextLocked(OrdnerDataOf(NodeInbox), MailList->item(0)->Position));
    }
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys, email, email.policy\n"
                                                  "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), "
                                                  "policy=email.policy.default)\n"
                                                  "print(m['Subject'], 'inbox' in m.get_content())"),
                                   path),
              QStringLiteral("Welcome to Tolvar True"));
}

// Both reminders are put into their files first, then the window's timers have to find them there.
// The follow-up check comes at 5 seconds and the calendar check by 15, on a clock the test moves
// by hand, so nothing really waits.
TEST_F(SendActions, TimersOpenDueFollowUpAndCalendarReminders)
{
    // A due to-do in the calendar's file, written before the start.
    env.writeOptions("DoLastNode=0\r\n", "[Calendar]\r\nCalendarSoundPlay=0\r\n");
    env.openOptions();
    EnsureCalDM();
    const int t = CalDM->CDSToDo.appendRow();
    CalDM->CDSToDo.setValue(t, "KEY", "{T}");
    CalDM->CDSToDo.setValue(t, "SUBJECT", "Steuer");
    CalDM->CDSToDo.setValue(t, "DUEDATE", QDateTime::currentDateTime().addDays(-1));
    ASSERT_TRUE(CalDM->SaveAll());
    // The calendar data is dropped from memory, so CalDM is null until the window's own timer
    // loads it from the file.
    FreeCalDM();
    {
        // Nothing here calls a save: the entry reaches the file when marks leaves the block with
        // Dirty set. That has to happen before the window looks for due reminders.
        TVBSMarkIdx marks(GetRememberFile());
        TVBSMark mark;
        mark.MessageId = QStringLiteral("<r@x>");
        mark.FolderFile = QStringLiteral("Posteingang");
        mark.Subject = QStringLiteral("Angebot nachfassen");
        mark.Sender = QStringLiteral("Kunde <k@x>");
        // The due date is counted in days, so one minute overdue is 1/1440 of a day in the past.
        mark.DueDate = DateTimeToDays(QDateTime::currentDateTime().addSecs(-60));
        marks.Marks.push_back(mark);
        marks.Dirty = true;
    }

    TTimerClock clock; // before the window: its timers run on this clock
    open("DoLastNode=0\r\n", "[Calendar]\r\nCalendarSoundPlay=0\r\n");
    w->timers()->StartAtFirstIdle();
    // 4999 ms must show nothing and one more must open the window, which pins the first check to
    // exactly 5000 ms.
    clock.advance(4999);
    EXPECT_TRUE(shownTopLevel<TfmXEDialogMarkRememb>().isEmpty());
    clock.advance(1);
    const auto reminders = shownTopLevel<TfmXEDialogMarkRememb>();
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders[0]->lSubject->text(), QStringLiteral("Angebot nachfassen"));
    EXPECT_EQ(CalDM, nullptr); // the calendar waits for its own timer

    // Ten seconds later the calendar data is opened without a page and its due to-do shown.
    clock.advance(10000);
    ASSERT_NE(CalDM, nullptr);
    ASSERT_NE(fmXEDialogCalAlarm, nullptr);
    EXPECT_TRUE(fmXEDialogCalAlarm->isVisible());
    ASSERT_EQ(fmXEDialogCalAlarm->LV->topLevelItemCount(), 1);
    EXPECT_EQ(fmXEDialogCalAlarm->LV->topLevelItem(0)->text(0), QStringLiteral("Steuer"));

    // The reminder was taken: the next check opens no second window.
    clock.advance(240000);
    EXPECT_EQ(shownTopLevel<TfmXEDialogMarkRememb>().size(), 1);
}

// "Öffnen" of a reminder for a message in another folder: the folder is changed as a click does (its
// list filled), the message selected, and only then is the reminder done; a message that is not there
// leaves the reminder as it was.
TEST_F(SendActions, ReminderOpensItsMessageInAnotherFolder)
{
    ScopedShellServices services; // message boxes through the dialogs, as in the program
    open();
    ASSERT_NE(NodeSent, nullptr);
    QStringList boxes;
    // Set after open(), which installs a hook of its own. Each box's text is kept, so the test can
    // tell silence from the one expected message.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        boxes << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    // Two messages, so selecting the right one differs from merely filling the list.
    AddMailToOrdner(OrdnerDataOf(NodeSent), message("Vorher"), QStringLiteral("K"), -1, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeSent), message("Angebot"), QStringLiteral("K"), -1, nullptr, 0);
    // The folder change is part of what is tested, so the message's folder must not be selected
    // yet.
    ASSERT_NE(tree->selected(), NodeSent);
    // The same reminder goes into the file and into a window, because the window has to find the
    // entry in the file to mark it done. The index is closed before the window appears, and
    // openMessage() stands in for the click on "Öffnen". The window is left for TearDown() to
    // close.
    auto remind = [&](const QString &id) {
        TVBSMark mark;
        mark.MessageId = id;
        mark.FolderFile = OrdnerDataOf(NodeSent)->sFileName;
        mark.Subject = QStringLiteral("Angebot");
        mark.DueDate = DateTimeToDays(QDateTime::currentDateTime().addSecs(-60));
        {
            TVBSMarkIdx marks(GetRememberFile());
            marks.Marks.push_back(mark);
            marks.Dirty = true;
        }
        auto *window = new TfmXEDialogMarkRememb(w.get());
        window->setMark(mark);
        window->show();
        window->openMessage();
    };
    // Reads the file anew each time, so a reminder marked done only in memory does not count. An
    // id that is not in the file gives false as well.
    auto done = [](const QString &id) {
        TVBSMarkIdx marks(GetRememberFile());
        for (const TVBSMark &m : marks.Marks)
            if (m.MessageId == id)
                return m.Done;
        return false;
    };

    QList<qint32> announced; // what the preview is told to show
    QObject::connect(w->listPane(), &TMailListPane::selectedMailChanged, w.get(),
                     [&announced](TTreeNode *, int, qint32 position) { announced << position; });
    // message("Angebot") gave the stored mail exactly this id; no stored mail has the id used in
    // the second call.
    remind(QStringLiteral("<Angebot@example.org>"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // The list's view shows the row selected and current, and the preview was told of it.
    const QList<int> shown = w->listPane()->selectedRows();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(MailList->item(shown[0])->IndexEntry->text(TMIdx::MsgId), QByteArray("<Angebot@example.org>"));
    EXPECT_EQ(w->listPane()->currentRow(), shown[0]);
    // Changing the folder may announce other messages first; what counts is the last one, since
    // that is what the preview ends up with.
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(announced.last(), MailList->item(shown[0])->Position);
    EXPECT_EQ(tree->selected(), NodeSent);
    ASSERT_NE(MailList, nullptr);
    EXPECT_EQ(MailList->count(), 2);
    // The list data keeps its own selection besides the view's, and both must name the same single
    // message.
    QList<QByteArray> selected;
    for (int row = 0; row < MailList->count(); ++row)
        if (MailList->isSelected(row))
            selected << MailList->item(row)->IndexEntry->text(TMIdx::MsgId);
    EXPECT_EQ(selected, QList<QByteArray>{"<Angebot@example.org>"});
    EXPECT_TRUE(done(QStringLiteral("<Angebot@example.org>")));

    // The folder is selected already, so only the search for the message can fail. It gives
    // exactly one box, and the reminder stays open in the file.
    remind(QStringLiteral("<fehlt@example.org>"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Kann Nachricht nicht finden.")});
    EXPECT_FALSE(done(QStringLiteral("<fehlt@example.org>")));
}
