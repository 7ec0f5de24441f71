// The message commands of the main window besides flags, delete and archive: labels, copy and move to a
// chosen folder, "Speichern unter ...", note marks, the sender's lists, the protocol and the list's popup.
// Folder, index and saved files are read back by Python.
#include "support/TestTime.h"
#include "ActionsFixture.h"

#include "contacts/AddrDataBase.h"
#include "contacts/TfmXEDialogvCard.h"
#include "contacts/page/BookService.h"
#include "contacts/page/PickerDialogs.h"
#include "core/AddressBookService.h"
#include "message/render/MessageAttachments.h"
#include "shell/actions/DecryptedCopy.h"
#include "shell/actions/FolderActions.h"
#include "shell/actions/MessageActions.h"
#include "shell/actions/MessageRefs.h"
#include "shell/actions/SenderActions.h"
#include "shell/app/ShellServices.h"
#include "store/MailIndex.h"
#include "store/TfmXEDialogFolderSelect.h"
#include "store/TfmXEDialogNotes.h"
#include "transport/HRules.h"
#include "transport/rules/RuleFiles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include "shell/settings/OptionsBinding.h"
#include "shell/settings/TfmXESettingsOptions.h"
#include "core/UnitStates.h"
#include <QPushButton>
#include <QTreeWidget>
#include "shell/frame/ToolbarPager.h"
#include <QToolButton>
#include <QToolBar>

using namespace actions_test;

namespace {

// The marks of an index file by record position, read by Python from its bytes ("FIDX2", position,
// deleted, status, size, mark, date, nine counted strings).
std::map<qint32, int> indexMarks(const QString &path)
{
    // The format string '<iBiii' takes 17 bytes after the five of the tag: little-endian and
    // without padding, which the '<' switches off. With the eight bytes of the date that makes 30,
    // so the strings begin at pos + 30. Each of the nine is a four-byte length and that many
    // bytes. The loop ends at the first place where the tag does not stand.
    static const char *code = R"(
import json, struct, sys
b = open(sys.argv[1], 'rb').read()
out, pos = {}, 0
while pos + 30 <= len(b) and b[pos:pos+5] == b'FIDX2':
    p, d, st, sz, mark = struct.unpack('<iBiii', b[pos+5:pos+22])
    pos += 30
    for _ in range(9):
        n = struct.unpack('<i', b[pos:pos+4])[0]
        pos += 4 + n
    out[p] = mark
print(json.dumps(out))
)";
    // JSON turns the positions into string keys, hence the toInt() on the way back. A test that
    // asks this map with [] gets 0 for a position the index does not hold.
    std::map<qint32, int> out;
    const QJsonObject o = QJsonDocument::fromJson(ShellTestEnv::python(QString::fromLatin1(code), path).toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out[it.key().toInt()] = it.value().toInt();
    return out;
}

QByteArray md5Of(const QString &path)
{
    // The digest is lower-case hex, the same form QByteArray::toHex() gives, so it can be compared
    // with one computed by Qt.
    return ShellTestEnv::python(QStringLiteral("import hashlib, sys; print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())"),
                                path)
        .toLatin1();
}

// Adds the answer to the folder picker to the common window fixture. pickNext() has to be called
// before the command is triggered, because the picker is modal and the trigger does not come back
// until it is closed.
class MessageActionsWindow : public ActionsWindow
{
protected:
    // The folder picker chooses the folder with that caption.
    void pickNext(const QString &caption, std::function<void()> meanwhile = {})
    {
        // Caption and callback are captured by value, since the picker opens after pickNext() has
        // returned. A failing ASSERT in here leaves the lambda and not the test.
        onNextModal([this, caption, meanwhile](QWidget *modal) {
            auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(modal);
            ASSERT_TRUE(picker) << modal->metaObject()->className();
            pickerInfos << picker->lInfo->text();
            // Runs while the picker is open and nothing is chosen yet. What it changes in the list
            // or the folder therefore happens between the command's start and its answer.
            if (meanwhile)
                meanwhile();
            // The search goes through nested folders and compares the beginning of the caption, so
            // a text that follows the name does no harm. With several hits the first is taken.
            const QList<QTreeWidgetItem *> found = picker->ChooseOrdner->findItems(caption, Qt::MatchRecursive | Qt::MatchStartsWith);
            ASSERT_FALSE(found.isEmpty());
            picker->ChooseOrdner->setCurrentItem(found.first());
            picker->accept();
        });
    }
    // The info texts of the pickers answered by pickNext(), in the order they opened.
    QStringList pickerInfos;
};

} // namespace

TEST_F(MessageActionsWindow, LabelsLiveInTheIndexOnlyAndSurviveARebuild)
{
    const QString file = path(NodeInbox);
    // The digest of the folder file before any label is set. The two comparisons with it below
    // show that setting, re-indexing and clearing labels leave the messages' file byte for byte as
    // it was.
    const QByteArray before = md5Of(file);
    selectPositions({inboxPositions[0], inboxPositions[2]});
    QMenu *labels = menu("PMLabel");
    ASSERT_TRUE(labels);
    QStringList captions;
    for (QAction *a : labels->actions())
        captions << a->text();
    // The order matters: the tests reach a label by its place in the menu, so actions()[2] has to
    // be label 2, "2 Geschäftlich".
    EXPECT_EQ(captions, (QStringList{"0 Keine", "1 Wichtig", "2 Geschäftlich", "3 Privat", "4 Später", "5 zu erledigen",
                                     "6 erledigt"}));
    labels->actions()[2]->trigger();
    // Messages one and three were selected and get mark 2. The second lies between them and must
    // stay 0, which shows that the selection is taken row by row and not as a range.
    std::map<qint32, int> marks = indexMarks(path(NodeInbox, ".idx"));
    EXPECT_EQ(marks[inboxPositions[0]], 2);
    EXPECT_EQ(marks[inboxPositions[1]], 0);
    EXPECT_EQ(marks[inboxPositions[2]], 2);
    EXPECT_EQ(md5Of(file), before);
    // The popup of the list checks the current message's label.
    QMenu *listLabels = menu("PMListLabel");
    ASSERT_TRUE(listLabels);
    // The menu is not really opened here, so the signal that brings its check marks up to date is
    // sent by hand.
    emit listLabels->aboutToShow();
    EXPECT_TRUE(listLabels->actions()[2]->isChecked());

    // "Neu Indizieren" keeps them; label 0 takes one away.
    action("cIdxRefresh")->trigger();
    marks = indexMarks(path(NodeInbox, ".idx"));
    EXPECT_EQ(marks[inboxPositions[0]], 2);
    EXPECT_EQ(marks[inboxPositions[2]], 2);
    // The selection is narrowed to the third message, so label 0 clears that one alone.
    selectPositions({inboxPositions[2]});
    labels->actions()[0]->trigger();
    EXPECT_EQ(indexMarks(path(NodeInbox, ".idx"))[inboxPositions[2]], 0);
    EXPECT_EQ(md5Of(file), before);
}

// The colours chosen in "Optionen" are those the list and the label menus draw.
TEST_F(MessageActionsWindow, LabelsTakeTheColoursOfTheOptions)
{
    selectPositions({inboxPositions[1]});
    // Label 1 goes to the second message; list and swatch are then both asked for the colour of
    // label 1.
    menu("PMLabel")->actions()[1]->trigger();
    const int row = MailList->model().rowOfPosition(inboxPositions[1]);
    // Asks the model anew on each call, so the same lambda serves before and after the colour is
    // changed.
    const auto listColour = [&] { return MailList->model().index(row, 0).data(Qt::ForegroundRole).value<QColor>(); };
    const auto swatch = [&] {
        QMenu *labels = menu("PMListLabel");
        emit labels->aboutToShow();
        // The pixel at 6, 6 is the middle of the 12 by 12 icon, away from a possible border. The
        // icon is fetched again after aboutToShow, as the menu may build it there.
        return QColor(labels->actions()[1]->icon().pixmap(12, 12).toImage().pixel(6, 6));
    };
    EXPECT_EQ(listColour(), QColor(0, 0, 0x66)); // the built-in dark blue
    EXPECT_EQ(swatch(), QColor(0, 0, 0x66));
    {
        // The dialog lives in a block of its own and is gone before the colours are looked at
        // again.
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.AdvPL->setCurrentRow(3); // "Lesen"
        // Has to be set up before the click on the colour button, because the colour dialog is
        // modal and the click waits for it.
        onNextModal([](QWidget *modal) {
            auto *picker = qobject_cast<QColorDialog *>(modal);
            ASSERT_TRUE(picker);
            picker->setCurrentColor(QColor(0xff, 0, 0));
            picker->accept();
        });
        auto *colour = dialog.findChild<QPushButton *>(QStringLiteral("AdvCS1"));
        ASSERT_TRUE(colour);
        colour->click();
        // The button must be enabled by the new colour alone, as nothing else in the dialog was
        // changed.
        ASSERT_TRUE(dialog.BtnU->isEnabled());
        dialog.BtnU->click();
    }
    // Neither the folder nor the selection was touched since the dialog: the row and the menu take
    // the new colour from the applied options.
    EXPECT_EQ(listColour(), QColor(0xff, 0, 0));
    EXPECT_EQ(swatch(), QColor(0xff, 0, 0));
    // And so after a start: the stored colour is read with the other options.
    States = TStates{};
    // The line above puts the states back to their defaults, dark blue included. Red can therefore
    // come from nowhere but the stored options.
    LoadStates(*OptionsIni);
    EXPECT_EQ(listColour(), QColor(0xff, 0, 0));
}

TEST_F(MessageActionsWindow, CopyAndMoveTakeTheMessagesChosenBeforeTheDialog)
{
    selectPositions({inboxPositions[0]});
    pickNext(QStringLiteral("Projekt"));
    action("cMailCopy")->trigger();
    // The copy is not taken as finished when trigger() returns, so the folders are read after this
    // wait.
    waitForCopies();
    // The project folder starts with two messages, so one copy makes three. The inbox keeps its
    // three, as copying takes nothing away.
    EXPECT_EQ(liveTexts(project).size(), 3u);
    EXPECT_EQ(liveTexts(NodeInbox).size(), 3u);

    // While the picker is open the list is read again with a new message on top: the move still takes
    // the two messages that were selected, found again by their records.
    selectPositions({inboxPositions[1], inboxPositions[2]});
    pickNext(QStringLiteral("Projekt"), [this] {
        // Four steps that would mislead a command remembering row numbers: a new message comes in,
        // the list is read again, the old selection is dropped and row 0, the new message, is
        // selected instead.
        AddMailToOrdner(OrdnerDataOf(NodeInbox), datedMessage("Neu", 9), QStringLiteral("K"), 0, nullptr, 1);
        w->treePane()->OrdnerChange(NodeInbox);
        MailList->selection().clearSelection();
        list()->SelectMailItem(0);
    });
    action("cMailMove")->trigger();
    waitForCopies();
    // "Zwei" and "Drei" have left the inbox. "Neu" was the selected row when the picker closed,
    // yet it stays, because the choice was made before the dialog.
    EXPECT_EQ(liveTexts(NodeInbox), (QList<QByteArray>{datedMessage("Eins", 0), datedMessage("Neu", 9)}));
    const QList<QByteArray> moved = liveTexts(project);
    // Three from before and the two moved ones.
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_TRUE(moved.contains(datedMessage("Zwei", 1)));
    EXPECT_TRUE(moved.contains(datedMessage("Drei", 2)));
    EXPECT_FALSE(moved.contains(datedMessage("Neu", 9)));

    // A folder rewritten meanwhile: nothing is moved, and the person is told so.
    selectPositions({inboxPositions[0]});
    // A new generation tells the command that the positions it noted may no longer fit the folder
    // file. It has to give up rather than move whatever stands there now.
    pickNext(QStringLiteral("Projekt"), [] { AdvanceFolderGeneration(OrdnerDataOf(NodeInbox)); });
    // Emptied first, so the message looked for below can come from this move alone.
    questions.clear();
    action("cMailMove")->trigger();
    waitForCopies();
    EXPECT_TRUE(asked(QStringLiteral("Die Nachricht kann nicht verschoben oder kopiert werden.")));
    // Both counts are those from before the refused move: two in the inbox, five in the project
    // folder.
    EXPECT_EQ(liveTexts(NodeInbox).size(), 2u);
    EXPECT_EQ(liveTexts(project).size(), 5u);
    // One copy and two moves. The refused move is among them: its picker opened as usual, and the
    // refusal came after the folder was chosen.
    EXPECT_EQ(pickerInfos, (QStringList{"Nachricht kopieren", "Nachricht verschieben", "Nachricht verschieben"}));
}

// "Nachricht kopieren" and "Nachricht verschieben" offer the IMAP accounts' mailboxes beside the local folders.
TEST_F(MessageActionsWindow, ThePickerOffersTheServersMailboxes)
{
    // The nodes are added to the common folder tree, so the test has to take them out again at its
    // end.
    const ImapNodes server = addImapInboxNodes(FolderTree, QStringLiteral("Server"));
    SaveTreeToXml(FolderTree);
    selectPositions({inboxPositions[0]});
    QStringList offered;
    // pickNext() is not used, since this test chooses no folder: it notes what hangs below the
    // account and cancels.
    onNextModal([&offered](QWidget *modal) {
        auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(modal);
        ASSERT_TRUE(picker);
        // Without the recursive flag the search stays on the top level, where the account stands
        // beside the local folders.
        const QList<QTreeWidgetItem *> accounts = picker->ChooseOrdner->findItems(QStringLiteral("Server"), Qt::MatchExactly);
        for (QTreeWidgetItem *a : accounts)
            for (int i = 0; i < a->childCount(); ++i)
                offered << a->child(i)->text(0);
        picker->reject();
    });
    action("cMailCopy")->trigger();
    // The whole list is compared, so a mailbox offered twice would fail as well as a missing one.
    EXPECT_EQ(offered, QStringList{QStringLiteral("Posteingang")});
    // The mailbox goes before the account it hangs under, while both pointers are still valid. The
    // tree is then saved again without them.
    server.inbox->deleteNode();
    server.account->deleteNode();
    SaveTreeToXml(FolderTree);
}

TEST_F(MessageActionsWindow, DraftsAreNeitherCopiedNorMoved)
{
    ASSERT_TRUE(NodeDrafts);
    AddMailToOrdner(OrdnerDataOf(NodeDrafts), datedMessage("Entwurf", 7), QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(w->treePane()->selectNode(NodeDrafts));
    // One row, so SelectMailItem(0) below surely takes the draft just added.
    ASSERT_EQ(MailList->count(), 1);
    list()->SelectMailItem(0);
    for (const char *name : {"cMailCopy", "cMailMove"}) {
        // Emptied for each command, so the second cannot pass on the message the first one left
        // behind.
        questions.clear();
        action(name)->trigger();
        EXPECT_TRUE(asked(QStringLiteral("Nachrichten im Entwurfsordner können nicht verschoben oder kopiert werden."))) << name;
        EXPECT_TRUE(pickerInfos.isEmpty()) << name;
    }
    // Refused twice: the draft is still in its folder, and the project folder has the two messages
    // it started with.
    EXPECT_EQ(liveTexts(NodeDrafts).size(), 1u);
    EXPECT_EQ(liveTexts(project).size(), 2u);
}

TEST_F(MessageActionsWindow, SaveAsWritesTheRawMessageOrTheHtmlPage)
{
    QTemporaryDir out;
    selectPositions({inboxPositions[1]});
    // The answer to the next save dialog. Its ending decides the format: the same command writes
    // the raw message for .eml and a page for .html.
    savePath = out.filePath(QStringLiteral("zwei.eml"));
    action("aSaveMail")->trigger();
    // Equal digests mean that the file holds the message's bytes unchanged, headers and line ends
    // included.
    EXPECT_EQ(md5Of(savePath), QCryptographicHash::hash(datedMessage("Zwei", 1), QCryptographicHash::Md5).toHex());
    // The folder of the saved file is remembered in the states.
    EXPECT_EQ(States.PathInsertText, out.path());

    savePath = out.filePath(QStringLiteral("zwei.html"));
    action("aSaveMail")->trigger();
    // Python's own HTML parser splits the page into bold text, the field names, and the rest. Any
    // start tag other than b ends the bold state. The output has two lines, each joined with '|';
    // empty pieces are left out of the second.
    const QString parsed = ShellTestEnv::python(QStringLiteral(R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(); s.bold = []; s.text = []; s.inb = False
    def handle_starttag(s, t, a):
        s.inb = t == 'b'
    def handle_endtag(s, t):
        s.inb = False
    def handle_data(s, d):
        (s.bold if s.inb else s.text).append(d)
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())
print('|'.join(x.strip() for x in p.bold)); print('|'.join(x.strip() for x in p.text if x.strip()))
)"),
                                                savePath);
    const QStringList lines = parsed.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << parsed.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Betreff:|Von:|An:|Datum:|Empfangen:|Kopie:"));
    // The beginning and the end of the text are compared, while the dates between them are not, so
    // their format is left open here.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Tolvar|Zwei|a@example.org|ich@example.org|"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Text Zwei"))) << lines[1].toStdString();
}

TEST(MailFileNames, ProposedNamesAreSafeAndShort)
{
    // Characters that cannot stand in file names are dropped and not replaced, then leading dots
    // and dashes go too: "../../etc/passwd" loses its slashes to become "....etcpasswd" and then
    // its dots, which leaves "etcpasswd". When nothing is left, the name is "Tolvar". Blanks
    // inside the name stay.
    const struct
    {
        QString subject;
        QString name;
    } cases[] = {
        {QStringLiteral("Angebot 2027"), QStringLiteral("Angebot 2027.eml")},
        {QStringLiteral("\\/:*?\"<>|"), QStringLiteral("Tolvar.eml")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("etcpasswd.eml")},
        {QStringLiteral("..."), QStringLiteral("Tolvar.eml")},
        {QStringLiteral("-rf Bericht"), QStringLiteral("rf Bericht.eml")},
        {QStringLiteral(".versteckt"), QStringLiteral("versteckt.eml")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProposedMailFileName(c.subject, QStringLiteral("eml")), c.name) << c.subject.toStdString();
    // The letter ä takes two bytes in UTF-8, so 300 of them make 600. The usual limit of 255 for a
    // file name counts bytes, which a cut by characters would miss. The ending has to survive the
    // cut.
    const QString longName = ProposedMailFileName(QString(300, QChar(0x00e4)), QStringLiteral("eml"));
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(QStringLiteral(".eml")));
}

TEST_F(MessageActionsWindow, NoteWindowIsOneAndTheMarksFollowItsMessages)
{
    selectPositions({inboxPositions[0]});
    action("aNotesMail")->trigger();
    action("aNotesMail")->trigger();
    // isVisible() counts as 0 or 1. The command ran twice, so a second window would make this 2.
    int shown = 0;
    for (TfmXEDialogNotes *n : w->findChildren<TfmXEDialogNotes *>())
        shown += n->isVisible();
    EXPECT_EQ(shown, 1);
    // Hidden so that no note window stays open during the mark messages below.
    for (TfmXEDialogNotes *n : w->findChildren<TfmXEDialogNotes *>())
        n->hide();

    // 420 and 421 with a message's key mark its row (and no other).
    const int row = MailList->model().rowOfPosition(inboxPositions[1]);
    // The messages name the mail by its key and not by its row, so the window has to find the row
    // itself.
    const QString key = QString::fromLatin1(MailList->model().entryAt(row)->markKey());
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 420, key);
    // 420 sets the mark to -1 and 421 puts it back to 0. The third message is looked at in between
    // to see that it keeps its 0.
    EXPECT_EQ(MailList->item(row)->Mark, -1);
    EXPECT_EQ(MailList->item(MailList->model().rowOfPosition(inboxPositions[2]))->Mark, 0);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 421, key);
    EXPECT_EQ(MailList->item(row)->Mark, 0);
}

TEST_F(MessageActionsWindow, SenderListsProtocolAndTheListPopup)
{
    // The rules object is global. The test creates it because it needs its JunkListPath, and frees
    // it again after reading the file.
    HRules = std::make_unique<THRules>();
    selectPositions({inboxPositions[0]});
    action("cToJunkList")->trigger();
    // Latin-1 can decode any byte, so Python does not fail on the content whatever it is.
    const QString junk = ShellTestEnv::python(QStringLiteral("import sys; print(open(sys.argv[1], encoding='latin-1').read())"),
                                              HRules->JunkListPath);
    EXPECT_TRUE(junk.startsWith(QStringLiteral("@example.org=0"))) << junk.toStdString();
    HRules.reset();

    questions.clear();
    action("aProtocolShow")->trigger();
    // Without a log file for account K the command answers with one message and opens no viewer.
    // Once K.log is written, the same command shows it.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Protokoll für Konto: K nicht vorhanden."));
    env.writeFile(QStringLiteral("K.log"), "14.12.2026 10:00 Verbindung\r\n");
    action("aProtocolShow")->trigger();
    QWidget *viewer = w->findChild<QWidget *>(QStringLiteral("TfmProtocolView"));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    viewer->close();

    // A right click on a row that is not selected selects it; the popup offers the commands.
    QMenu *popup = menu("PMMails");
    ASSERT_TRUE(popup);
    // The view shows the proxy's order, while positions lead to rows of the source model. The row
    // has to be mapped before its place on the screen can be asked for.
    const QModelIndex idx = list()->proxy()->mapFromSource(MailList->model().index(MailList->model().rowOfPosition(inboxPositions[2]), 0));
    // Scrolled into sight first, since the centre of the row's rectangle serves as the point of
    // the click. Message one is still selected here, so the selection has to change.
    list()->view()->scrollTo(idx);
    emit list()->view()->customContextMenuRequested(list()->view()->visualRect(idx).center());
    EXPECT_EQ(list()->selectedRows(), (QList<int>{MailList->model().rowOfPosition(inboxPositions[2])}));
    EXPECT_TRUE(popup->isVisible());
    // The popup must hold the very same actions and not others with equal captions, so their state
    // is shared with the rest of the window.
    for (const char *name : {"cMailCopy", "cMailMove", "cDelete", "cMarked", "aNotesMail", "aSaveMail", "cBlockAbsAdd"})
        EXPECT_TRUE(popup->actions().contains(action(name))) << name;
    // The archive command bears its one name in the popup and on the ribbon's start page.
    QStringList entries;
    for (QAction *a : popup->actions())
        entries << a->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("In Archivordner"))) << entries.join(u'|').toStdString();
    popup->hide();
    QToolBar *start = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageStart")));
    ASSERT_TRUE(start);
    auto *archive = qobject_cast<QToolButton *>(start->widgetForAction(action("cInFolderArchiv9")));
    ASSERT_TRUE(archive);
    // simplified() turns line breaks into blanks, so a caption wrapped on the button still
    // compares equal.
    EXPECT_EQ(archive->text().simplified(), QStringLiteral("In Archivordner"));
}

// Before any receive run or rule window: "Absender blockieren" writes its rule, "Zur Whiteliste" its
// entry, and each says so in the status bar.
TEST_F(MessageActionsWindow, SenderCommandsWorkBeforeAnyReceiveRun)
{
    // Lives to the end of the test, so both commands below find the services in place.
    ScopedShellServices services; // questions and status texts as in the program
    HRules.reset();
    selectPositions({inboxPositions[0]});
    action("cBlockAbsAdd")->trigger();
    // Read back from the stored rules, not from an object in memory: HRules was reset just before.
    const std::vector<TRuleRecord> rules = ReadRuleRecords();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].Rule.Text, QStringLiteral("a@example.org"));
    EXPECT_EQ(rules[0].Rule.Kind, 1);
    EXPECT_EQ(rules[0].Rule.Action, 2);
    // The status text may appear after trigger() has returned, so it is waited for instead of read
    // once.
    EXPECT_TRUE(waitScaled([this] { return w->StatusLabel1->text().contains(QStringLiteral("a@example.org")); }, 5000))
        << "no status text for the rule; shown: " << w->StatusLabel1->text().toStdString();
    EXPECT_TRUE(w->StatusLabel1->text().contains(QStringLiteral("blockiert")));

    action("cToWhitelist")->trigger();
    // The test set HRules to null, so the commands themselves must have created it. The path of
    // the white list is then taken from it.
    ASSERT_TRUE(HRules);
    const QString white = ShellTestEnv::python(QStringLiteral("import sys; print(open(sys.argv[1], encoding='latin-1').read())"),
                                               HRules->WhiteListPath);
    // Here the full address is entered, unlike the junk list, which takes the domain. Comparing
    // the whole file shows that it is the sole entry.
    EXPECT_EQ(white.trimmed(), QStringLiteral("a@example.org"));
    EXPECT_TRUE(waitScaled([this] { return w->StatusLabel1->text().contains(QStringLiteral("Whiteliste")); }, 5000))
        << "no status text for the white list; shown: " << w->StatusLabel1->text().toStdString();
    // Freed so that the global does not carry this test's lists into the next one.
    HRules.reset();
}

TEST(DecryptedCopies, KeepTheOriginalHeadersAndTakeTheDecryptedContent)
{
    // The Content-Type is folded over two lines and followed by a base64 transfer encoding. Both
    // describe the encrypted body and would make the copy unreadable if a part of them stayed.
    const QByteArray original = "From: Anna <anna@tolvar.test>\r\nSubject: Geheim\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: application/pkcs7-mime; smime-type=enveloped-data;\r\n name=smime.p7m\r\n"
                                "Content-Transfer-Encoding: base64\r\nMessage-ID: <g@tolvar.test>\r\n\r\nMIAGCSqGSIb3DQEHA6CAMIACAQAx\r\n";
    // The decrypted part brings its own Content-Type and bare line feeds, while the original has
    // CRLF.
    const QByteArray copy = BuildDecryptedCopy(original, "Content-Type: text/plain; charset=utf-8\n\nVertraulich\n");
    // Subject and Message-ID must come from the original, type and text from the decrypted part.
    // The count of Content-Type headers must be 1: the new one replaces the old and is not put
    // beside it.
    const QString parsed = ShellTestEnv::python(QStringLiteral(R"(
import sys, email
m = email.message_from_bytes(open(sys.argv[1], "rb").read())
print('|'.join([m['Subject'], m['Message-ID'], m.get_content_type(), str(len(m.get_all('Content-Type'))), m.get_payload().strip()]))
)"),
                                                [&] {
                                                    // Static, so the directory outlives the lambda and
                                                    // the file is still there when Python opens it. The
                                                    // QFile is closed, and so written out, when the
                                                    // lambda returns.
                                                    static QTemporaryDir dir;
                                                    QFile f(dir.filePath(QStringLiteral("copy.eml")));
                                                    f.open(QIODevice::WriteOnly);
                                                    f.write(copy);
                                                    return f.fileName();
                                                }());
    EXPECT_EQ(parsed, QStringLiteral("Geheim|<g@tolvar.test>|text/plain|1|Vertraulich"));
    // No content gives no copy at all, rather than a message with headers and an empty body.
    EXPECT_TRUE(BuildDecryptedCopy(original, QByteArray()).isEmpty());
}

TEST_F(MessageActionsWindow, DecryptedCopyReplacesTheOriginalOnlyWhenDecrypted)
{
    const QByteArray encrypted = "From: Anna <anna@tolvar.test>\r\nSubject: Geheim\r\nMIME-Version: 1.0\r\n"
                                 "Content-Type: application/pkcs7-mime; smime-type=enveloped-data\r\n"
                                 "Message-ID: <g@tolvar.test>\r\nDate: Mon, 14 Dec 2026 11:00:00 +0100\r\n\r\nMIAGCSqG\r\n";
    // The position of the encrypted message, kept to select it now and to tell it from its copy at
    // the end.
    const qint32 at = AddMailToOrdner(OrdnerDataOf(NodeInbox), encrypted, QStringLiteral("K"), 0, nullptr, 1);
    w->treePane()->OrdnerChange(NodeInbox);
    selectPositions({at});
    // A failed decryption (a cancelled password) stores nothing and keeps the original.
    TDecryptedCopy::setDecryptor([](const QByteArray &) { return QByteArray(); });
    action("cDecryptMailSaveLocal")->trigger();
    waitForCopies();
    // The three messages of the fixture and the encrypted one.
    EXPECT_EQ(liveTexts(NodeInbox).size(), 4u);
    EXPECT_TRUE(liveTexts(NodeInbox).contains(encrypted));
    EXPECT_TRUE(records(NodeDeleted).empty());
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back().type, MsgDlgType::Error);

    TDecryptedCopy::setDecryptor([](const QByteArray &) { return QByteArray("Content-Type: text/plain\r\n\r\nVertraulich\r\n"); });
    selectPositions({at});
    action("cDecryptMailSaveLocal")->trigger();
    waitForCopies();
    // The decryptor is static and would stay for later tests. It is taken out before the checks,
    // so a failing ASSERT cannot leave it behind.
    TDecryptedCopy::setDecryptor({});
    const QList<QByteArray> live = liveTexts(NodeInbox);
    // Still four: the copy came in and the original went out.
    EXPECT_EQ(live.size(), 4u);
    EXPECT_FALSE(live.contains(encrypted));
    bool decrypted = false;
    // Subject from the original, text from the decryptor and no trace of the pkcs7 type: all three
    // must hold for the same message.
    for (const QByteArray &t : live)
        decrypted = decrypted || (t.contains("Subject: Geheim") && t.contains("Vertraulich") && !t.contains("pkcs7"));
    EXPECT_TRUE(decrypted);
    // The original is not lost but lies unchanged in the deleted folder.
    EXPECT_EQ(liveTexts(NodeDeleted), (QList<QByteArray>{encrypted}));
    // The list shows the new copy, selected.
    const int row = list()->currentRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(MailList->model().entryAt(row)->textString(TMIdx::Subject), QStringLiteral("Geheim"));
    // The subject is the same for both, so the position is what proves that the selected row is
    // the copy.
    EXPECT_NE(MailList->model().entryAt(row)->Position, at);
}

// Where the list shows recipients the sender is the user: "Zum Adressbuch hinzufügen" is not offered
// there (drafts included), the other sender commands are.
TEST_F(MessageActionsWindow, NoAddressBookEntryFromTheUsersOwnFolders)
{
    InstallSenderActions(w.get());
    AddMailToOrdner(OrdnerDataOf(NodeDrafts), datedMessage("Entwurf", 7), QStringLiteral("K"), 0, nullptr, 1);
    // The same steps in both folders, with the inbox as the counterpart: the entry has to be
    // enabled there and disabled in the drafts.
    for (TTreeNode *folder : {NodeInbox, NodeDrafts}) {
        SCOPED_TRACE(folder->text().toStdString());
        ASSERT_TRUE(select(folder));
        list()->SelectMailItem(0);
        QMenu *sender = menu("PMAddr");
        ASSERT_TRUE(sender);
        // Brings the actions up to date with the folder and the selection, as opening the menu
        // would.
        emit sender->aboutToShow();
        EXPECT_EQ(action("cAddAddr")->isEnabled(), folder == NodeInbox);
        EXPECT_TRUE(action("cCopyAddress")->isEnabled());
    }
}

// Each sender command is one entry wherever it stands (Menü → "Absender", the list's popup), and that
// entry follows the selection and the folder: off without a message, "Adresse kopieren" off in
// "Postausgang", the address book not where the list shows recipients.
TEST_F(MessageActionsWindow, SenderCommandsAreOneEntryEachThatFollowsTheSelection)
{
    InstallSenderActions(w.get());
    AddMailToOrdner(OrdnerDataOf(NodeOutbox), datedMessage("Raus", 8), QStringLiteral("K"), 0, nullptr, 1);
    QMenu *sender = menu("PMAddr");
    QMenu *popup = menu("PMMails");
    ASSERT_TRUE(sender && popup);
    // The order is used below: mid(2) leaves out the address book and "Adresse kopieren", and
    // mid(2, 3) names the three entries compared between the menu and the popup.
    const QStringList captions = {"Zum Adressbuch hinzufügen", "Adresse kopieren", "Zur Whiteliste", "Domain zur Junkliste",
                                  "Absender blockieren", "Filterregel für Adresse erstellen"};
    // What the person sees in a menu: the entry of that caption, or null.
    const auto entry = [](QMenu *m, const QString &caption) -> QAction * {
        for (QAction *a : m->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    };
    // The captions that are visible and enabled, in the order of the list above, so the result can
    // be compared with a part of that list directly.
    const auto states = [&] {
        emit sender->aboutToShow();
        QStringList on;
        for (const QString &caption : captions)
            if (QAction *a = entry(sender, caption); a && a->isVisible() && a->isEnabled())
                on << caption;
        return on;
    };
    for (const QString &caption : captions.mid(2, 3)) {
        ASSERT_TRUE(entry(sender, caption)) << caption.toStdString();
        // Compares pointers: two actions with the same caption would look alike but could differ
        // in state.
        EXPECT_EQ(entry(sender, caption), entry(popup, caption)) << caption.toStdString() << " stands twice";
    }

    list()->view()->clearSelection();
    // Lets events still waiting in the queue run before the menu is asked.
    QApplication::processEvents();
    EXPECT_EQ(states(), QStringList());
    selectPositions({inboxPositions[1]});
    EXPECT_EQ(states(), captions);
    ASSERT_TRUE(select(NodeOutbox));
    list()->SelectMailItem(0);
    // Four of six remain in the outbox, though a message is selected there.
    EXPECT_EQ(states(), captions.mid(2));
    list()->view()->clearSelection();
    QApplication::processEvents();
    EXPECT_EQ(states(), QStringList());
}

// "Zum Adressbuch hinzufügen" with two senders: the book's group dialog lists them; both land in the
// contacts file, read back by Python.
TEST_F(MessageActionsWindow, SeveralSendersGoToTheBookThroughItsGroupDialog)
{
    InstallContactsBookService();
    InstallSenderActions(w.get());
    const qint32 berta = AddMailToOrdner(OrdnerDataOf(NodeInbox),
                                         "From: Berta Beispiel <berta@example.net>\r\nTo: ich@example.org\r\nSubject: B\r\n"
                                         "Message-ID: <b@example.net>\r\nDate: Mon, 14 Dec 2026 11:00:00 +0100\r\n\r\nText\r\n",
                                         QStringLiteral("K"), 0, nullptr, 1);
    w->treePane()->OrdnerChange(NodeInbox);
    // Two different senders are what leads to the group dialog.
    selectPositions({inboxPositions[0], berta});
    QString shown;
    onNextModal([&shown](QWidget *modal) {
        auto *d = qobject_cast<TfmXEDialogAddrToBook *>(modal);
        ASSERT_TRUE(d) << modal->metaObject()->className();
        shown = d->Label1->text();
        ASSERT_GE(d->LV->topLevelItemCount(), 1);
        // A group has to be checked before the dialog is confirmed; the first one will do, as the
        // test does not look at groups.
        d->LV->topLevelItem(0)->setCheckState(0, Qt::Checked);
        d->aOk->click();
    });
    action("cAddAddr")->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("berta@example.net"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("a@example.org"))) << shown.toStdString();
    // Sorted, so the order in which the two are stored does not matter. Comparing the full list
    // also rules out a double entry.
    const QString rows = ShellTestEnv::python(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                             "print(sorted(r.get('EMAIL1') for r in E.parse(sys.argv[1]).getroot().iter('ROW')))"),
                                              GetOwnContactsFile());
    EXPECT_EQ(rows, QStringLiteral("['a@example.org', 'berta@example.net']"));
    // The service is global as well. It is taken out first and the book freed after it, so no
    // service is left that would work on a freed book.
    SetAddressBookService(nullptr);
    FreeAddressBook();
}

// An attached business card (made by vobject) opened from a message's attachment list: the book's card
// dialog shows it read-only, "In Adressbuch kopieren" stores it; the contacts file is read back by Python.
TEST_F(MessageActionsWindow, AttachedCardOpensTheBookDialog)
{
    InstallContactsBookService();
    const QString card = GetMailRootFolder() + QStringLiteral("karte.vcf");
    // The empty newline argument keeps the line ends exactly as vobject wrote them; Python would
    // otherwise translate them for the platform.
    ShellTestEnv::python(QStringLiteral("import sys, vobject\n"
                                        "c = vobject.vCard()\n"
                                        "c.add('n').value = vobject.vcard.Name(family='Kraus', given='Karla')\n"
                                        "c.add('fn').value = 'Karla Kraus'\n"
                                        "e = c.add('email'); e.value = 'karla@example.net'; e.type_param = 'INTERNET'\n"
                                        "open(sys.argv[1], 'w', newline='').write(c.serialize())\n"),
                         card);
    // If Python or vobject failed, the test ends here, before a dialog is waited for.
    ASSERT_TRUE(QFileInfo::exists(card));
    QString shownName;
    bool readOnly = false;
    onNextModal([&](QWidget *modal) {
        auto *d = qobject_cast<TfmXEDialogvCard *>(modal);
        ASSERT_TRUE(d) << modal->metaObject()->className();
        shownName = d->FN->text();
        readOnly = d->FN->isReadOnly();
        // Name and read-only state are noted before this click, which may close the dialog.
        d->aCopyTo->click();
    });
    // Returns after the modal dialog is closed, so the noted values and the contacts file can be
    // read right below.
    EXPECT_TRUE(OpenAttachmentInProgram(card));
    EXPECT_EQ(shownName, QStringLiteral("Karla Kraus"));
    EXPECT_TRUE(readOnly);
    const QString rows = ShellTestEnv::python(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                             "print([(r.get('GROUP'), r.get('FIRSTNAME'), r.get('N'), r.get('EMAIL1')) "
                                                             "for r in E.parse(sys.argv[1]).getroot().iter('ROW')])"),
                                              GetOwnContactsFile());
    // The family name is stored under N and the given name under FIRSTNAME. The card lands in the
    // group "vCard", which the test did not choose.
    EXPECT_EQ(rows, QStringLiteral("[('vCard', 'Karla', 'Kraus', 'karla@example.net')]"));
    SetAddressBookService(nullptr);
    FreeAddressBook();
}
