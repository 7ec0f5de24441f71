// The commands on the shown message that need the browser views, through the window: the quick search's
// marks in the message, "HTML-Nachricht" (the file parsed by Python's html.parser), "In neue Aufgabe
// kopieren" (the task in the calendar store), the find dialog's "Weitersuchen" and "Öffnen im neuen
// Fenster".
#include "support/WebScript.h"
#include "PreviewFixture.h"

#include "calendar/CalDM.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/AddrDataBase.h"
#include "contacts/page/ContactDialogs.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/FindDialog.h"
#include "core/UnitStates.h"
#include "shell/actions/web/ViewerCommands.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/web/MessagePages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMenu>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ViewerCommandsTest : public PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        InstallViewerCommands(window.get());
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{mrOk, false, savePath};
        });
    }
    QAction *action(const char *name) { return window->findChild<QAction *>(QString::fromLatin1(name)); }
    // Selects the message's row and shows it in the preview.
    bool select(qint32 position)
    {
        FolderTree->setSelected(NodeInbox);
        window->listPane()->ensureModel();
        window->listPane()->SelectMailItem(list().model().rowOfPosition(position));
        return show(itemAt(position));
    }
    int marks(Platform::WebView *view)
    {
        return scriptResult(view, QStringLiteral("document.querySelectorAll('span[style*=\"Yellow\"]').length")).toInt();
    }
    QStringList questions;
    QString savePath;
};

} // namespace

// Enter in the search box marks "Köln" in the message shown (any case) and selects the next message
// holding it; "HTML-Nachricht" then writes the HTML view's document.
TEST_F(ViewerCommandsTest, QuickSearchMarksTheShownMessageAndHtmlIsSaved)
{
    const qint32 first = add(htmlMail("=?utf-8?q?Stadtplan_f=C3=BCr_Bonn?=", "<p>Gr\xc3\xbc\xc3\x9f" "e aus <b>K\xc3\xb6ln</b> und k\xc3\xb6ln</p>"));
    add(textMail("Zweite", "nichts"));
    ASSERT_GT(fill(), 0);
    ASSERT_TRUE(select(first));
    ASSERT_EQ(pane->pctext->currentWidget(), pane->EWBMSHTML);

    window->EditBtnSearch->setText(QString::fromUtf8("KÖLN"));
    emit window->EditBtnSearch->returnPressed();
    EXPECT_TRUE(pumpUntil([&] { return marks(pane->EWBMSHTML) == 2; }, 5000)) << marks(pane->EWBMSHTML);
    // Only the shown message holds it, not in its subject or sender: the list says so.
    EXPECT_TRUE(questions.contains("Text in Liste nicht gefunden")) << questions.join('|').toStdString();

    ASSERT_TRUE(select(first));
    QTemporaryDir dir;
    savePath = dir.filePath("nachricht.html");
    ASSERT_TRUE(action("cSaveHTML")->isEnabled());
    // The file name proposed is the subject as a person reads it.
    QString proposed;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        if (auto *d = window->findChild<QFileDialog *>(); d && !d->selectedFiles().isEmpty())
            proposed = QFileInfo(d->selectedFiles().constFirst()).fileName();
        questions << q.text;
        return DialogAnswer{mrOk, false, savePath};
    });
    action("cSaveHTML")->trigger();
    EXPECT_EQ(proposed, QStringLiteral("Stadtplan für Bonn.html"));
    const QString parsed = ShellTestEnv::python(
        "import sys\nfrom html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(s):\n        super().__init__(); s.tags = []; s.text = ''\n"
        "    def handle_starttag(s, t, a): s.tags.append(t)\n"
        "    def handle_data(s, d): s.text += d\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print('b' in p.tags, 'body' in p.tags, 'meta' in p.tags, ' '.join(p.text.split()))",
        savePath);
    // The picture rule the view put into the shown document is not the message's: it is not saved.
    EXPECT_EQ(parsed, QString::fromUtf8("True True False Grüße aus Köln und köln")) << parsed.toStdString();
}

// "In neue Aufgabe kopieren" on the text page: the sender as the task's subject, the selected text (or
// the whole body) as its notes, stored in the calendar's to-do file.
TEST_F(ViewerCommandsTest, MessageCopiedIntoANewTask)
{
    InstallCalendarPage(window.get());
    const qint32 pos = add(textMail("Aufgabe", "Bitte den Bericht bis Freitag pr\xc3\xbc" "fen."));
    ASSERT_GT(fill(), 0);
    ASSERT_TRUE(select(pos));
    ASSERT_EQ(pane->pctext->currentWidget(), pane->EWBText);
    QAction *toTask = action("cNotizCopyMail");
    emit window->findChild<QMenu *>("PMMessage")->aboutToShow();
    ASSERT_TRUE(toTask->isEnabled());
    bool accepted = false;
    auto *timer = new QTimer(window.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            accepted = true;
            timer->stop();
            dialog->accept();
        }
    });
    timer->start(20);
    toTask->trigger();
    EXPECT_TRUE(accepted);
    ASSERT_FALSE(StatesCal.TodoFile.isEmpty());
    const QString found = ShellTestEnv::python(
        "import sys\nt = open(sys.argv[1], encoding='utf-8').read()\n"
        "print('Anna Berg' in t, 'Bericht bis Freitag pr\\u00fcfen.' in t)",
        StatesCal.TodoFile);
    EXPECT_EQ(found, "True True");
}

// The find dialog's "Weitersuchen" marks every hit of the shown view, with match case and whole word;
// "Öffnen im neuen Fenster" opens the same message in a page.
TEST_F(ViewerCommandsTest, FindDialogMarksHitsAndTheMessageOpensInAPage)
{
    const qint32 pos = add(textMail("Suche", "Haus Hausboot haus"));
    ASSERT_GT(fill(), 0);
    ASSERT_TRUE(select(pos));
    TFindDialog *dialog = MessageFindDialog(window.get());
    action("aFindDialog")->trigger();
    EXPECT_TRUE(dialog->isVisible());
    dialog->setFindText("Haus");
    dialog->CheckWholeWord->setChecked(true);
    dialog->CheckMatchCase->setChecked(true);
    dialog->BtnFindNext->click();
    EXPECT_TRUE(pumpUntil([&] { return marks(pane->EWBText) == 1; }, 5000)) << marks(pane->EWBText);
    dialog->close();

    action("cOpenMail")->trigger();
    EXPECT_TRUE(pumpUntil([&] { return window->PagerShow->count() == 2; }, 15000));
    EXPECT_NE(ActiveMessagePage(window.get()), nullptr);
}

// "Im Adressbuch" with an address selected in the message: a new search with that address only, even
// when the finder still holds a name from an earlier search.
TEST_F(ViewerCommandsTest, InTheAddressBookSearchesTheSelectionAlone)
{
    States.GlobalAddressBook = false;
    EnsureAddressBook();
    for (const auto &[name, address] : {std::pair{"Anna Umlaut", "anna@example.org"}, std::pair{"Bernd Berg", "bernd@example.org"}}) {
        TAddrItem item;
        item.FN = QString::fromUtf8(name);
        item.N = item.FN.section(u' ', 1);
        item.EMAIL1 = QString::fromLatin1(address);
        item.GROUP = QStringLiteral("Privat");
        ASSERT_TRUE(WriteContactRecord(AddrDataBase, &item, true, true));
    }
    TfmMainContacts8 *contacts = ShowContactsWindow(false);
    ASSERT_TRUE(contacts);
    if (!fmXEDialogAddrBookFinder)
        fmXEDialogAddrBookFinder = new TfmXEDialogAddrBookFinder(contacts);
    fmXEDialogAddrBookFinder->cbName->setEditText(QStringLiteral("Umlaut")); // an earlier search

    const qint32 pos = add(textMail("Adresse", "bernd@example.org"));
    ASSERT_GT(fill(), 0);
    ASSERT_TRUE(select(pos));
    scriptResult(pane->EWBText, QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.body);"
                                               "getSelection().removeAllRanges(); getSelection().addRange(r); 1"));
    QStringList found;
    bool answered = false;
    auto *timer = new QTimer(window.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        TfmXEDialogAddrBookFinder *finder = fmXEDialogAddrBookFinder;
        if (!finder || !finder->isVisible() || !finder->lOrdner->text().startsWith(QStringLiteral("Suche beendet")))
            return;
        timer->stop();
        answered = true;
        for (int i = 0; i < finder->lvFindAdr->topLevelItemCount(); ++i)
            found << finder->lvFindAdr->topLevelItem(i)->text(1);
        finder->reject();
    });
    timer->start(20);
    QAction *inBook = action("cSearchAddrInBook");
    emit window->findChild<QMenu *>("PMMessage")->aboutToShow();
    ASSERT_TRUE(inBook->isEnabled()) << "a selection in the message";
    inBook->trigger();
    EXPECT_TRUE(answered) << "the finder's search";
    EXPECT_EQ(found, QStringList{"Bernd Berg"});
    EXPECT_TRUE(fmXEDialogAddrBookFinder->cbName->currentText().isEmpty());
    delete contacts;
    FreeAddressBook();
}
