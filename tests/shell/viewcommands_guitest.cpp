// The quick search box and the main window's view and help commands, driven through the window on a
// fresh user: the selected row, the settings and column files read back by Python, the notes store, the
// addresses handed to the system.
#include "support/FakeBrowser.h"
#include "support/TestShots.h"
#include "support/TestTime.h"
#include "ActionsFixture.h"

#include "calendar/NotesStore.h"
#include "calendar/notes/TfmMainNotes8.h"
#include "contacts/page/ContactDialogs.h"
#include "core/FindDialog.h"
#include "core/UnitMainIni.h"
#include "shell/actions/QuickSearch.h"
#include "shell/actions/ViewCommands.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/frame/ViewOptions.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/TfmXESettingsProtocols.h"
#include "store/MailIndex.h"
#include "support/Eventually.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QRadioButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace actions_test;

namespace {

// Takes the addresses the program hands to the system's browser.
using UrlCatcher = FakeBrowser;

QByteArray mail(const QByteArray &from, const QByteArray &to, const QByteArray &subject, int id)
{
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject + "\r\nMessage-ID: <q" + QByteArray::number(id)
        + "@example.org>\r\nDate: " + QDateTime(QDate(2026, 12, 14), QTime(10, 0)).addSecs(-60 * id).toString(Qt::RFC2822Date).toLatin1()
        + "\r\n\r\nText " + QByteArray::number(id) + "\r\n";
}

class ViewCommands : public ActionsWindow
{
protected:
    // A folder of n plain messages with the given ones at those rows (as listed: row 0 the newest).
    TTreeNode *searchFolder(int n, const std::map<int, QByteArray> &special)
    {
        TTreeNode *node = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Suche"));
        for (int i = n - 1; i >= 0; --i) {
            const auto it = special.find(i);
            const QByteArray raw = it != special.end() ? it->second
                                                        : mail("Otto Normal <otto@example.org>", "ich@example.org",
                                                               "Betreff " + QByteArray::number(i), i);
            AddMailToOrdner(OrdnerDataOf(node), raw, QStringLiteral("K"), 0, nullptr, 1);
        }
        return node;
    }
    // Enter in the box with that text; the "not found" boxes it showed.
    int enter(const QString &text)
    {
        const size_t before = questions.size();
        w->EditBtnSearch->setText(text);
        emit w->EditBtnSearch->returnPressed();
        int boxes = 0;
        for (size_t i = before; i < questions.size(); ++i)
            boxes += questions[i].text == QLatin1String("Text in Liste nicht gefunden");
        return boxes;
    }
    QString currentSubject()
    {
        const int row = list()->currentRow();
        return row >= 0 ? MailList->model().entryAt(row)->textString(TMIdx::Subject) : QString();
    }
    bool rowVisible(int row)
    {
        const QModelIndex idx = list()->proxy()->mapFromSource(MailList->model().index(row, 0));
        return list()->view()->viewport()->rect().intersects(list()->view()->visualRect(idx));
    }
};

} // namespace

// "Köln" in an encoded sender name and in a Latin-1 subject far below the visible rows: each Enter goes
// to the next hit (selected, scrolled to, shown), in any letter case; after the last one the box says so.
TEST_F(ViewCommands, QuickSearchFindsNonAsciiTextBeyondTheVisibleRowsAndSaysWhenNoneIsLeft)
{
    w->resize(900, 500);
    w->show();
    TTreeNode *node = searchFolder(300, {{120, mail("=?UTF-8?Q?K=C3=B6ln_Verlag?= <verlag@example.org>", "ich@example.org",
                                                    "Katalog", 120)},
                                         {260, mail("Otto <otto@example.org>", "ich@example.org",
                                                    QString::fromUtf8("Reise nach KÖLN").toLatin1(), 260)},
                                         {280, mail("Otto <otto@example.org>", "Kölner Freunde <koeln@example.org>",
                                                    "Treffen", 280)}});
    ASSERT_TRUE(select(node));
    ASSERT_EQ(MailList->count(), 300);
    ASSERT_FALSE(rowVisible(list()->shownRows().at(120)));

    EXPECT_EQ(enter(QString::fromUtf8("köln")), 0);
    EXPECT_EQ(currentSubject(), "Katalog");
    EXPECT_EQ(list()->selectedRows().size(), 1);
    EXPECT_TRUE(rowVisible(list()->currentRow()));
    EXPECT_EQ(w->BtnSearch->toolTip(), "Beenden"); // the button closes the search now

    EXPECT_EQ(enter(QString::fromUtf8("KöLn")), 0);
    EXPECT_EQ(currentSubject(), QString::fromUtf8("Reise nach KÖLN"));
    EXPECT_TRUE(rowVisible(list()->currentRow()));
    EXPECT_EQ(enter(QString::fromUtf8("köln")), 0); // the recipient's name
    EXPECT_EQ(currentSubject(), "Treffen");

    EXPECT_EQ(enter(QString::fromUtf8("köln")), 1);
    EXPECT_EQ(currentSubject(), "Treffen"); // the selection stays
    EXPECT_EQ(enter(QStringLiteral("gibt es nicht")), 1);

    // The button in its closing state empties the box and gives the list the focus.
    w->BtnSearch->click();
    EXPECT_TRUE(w->EditBtnSearch->text().isEmpty());
    EXPECT_EQ(w->BtnSearch->toolTip(), "Suchen");
}

// The search works on the index alone, as the rows are shown (sorted), and only ASCII letters are folded
// in plain bytes: the table pins the matching rules against hand-made entries.
TEST_F(ViewCommands, QuickSearchRowsMatchesSubjectSenderAndRecipientsCaseInsensitively)
{
    TTreeNode *node = searchFolder(4, {{0, mail("Anna <anna@example.org>", "Bernd <b@example.org>", "Hallo Welt", 0)},
                                       {1, mail("=?ISO-8859-1?Q?J=F6rg?= <j@example.org>", "x@example.org", "Re: Angebot", 1)},
                                       {2, mail("c@example.org", "d@example.org", "=?UTF-8?B?w5xiZXJzaWNodA==?=", 2)},
                                       {3, mail("e@example.org", "f@example.org", "STRASSE", 3)}});
    ASSERT_TRUE(select(node));
    const QList<int> order = list()->shownRows();
    auto hit = [&](const char *text, int start = 0) {
        const int row = QuickSearchRows(MailList->model(), order, start, QString::fromUtf8(text));
        return row < 0 ? -1 : int(order.indexOf(row));
    };
    EXPECT_EQ(hit("welt"), 0);
    EXPECT_EQ(hit("BERND"), 0);      // recipient
    EXPECT_EQ(hit("jÖrg"), 1);       // Latin-1 encoded sender
    EXPECT_EQ(hit("übersicht"), 2);  // base64 UTF-8 subject
    EXPECT_EQ(hit("strasse"), 3);
    EXPECT_EQ(hit("angebot", 2), -1); // starts after the row given
    EXPECT_EQ(hit(""), -1);
    EXPECT_EQ(hit("example.org", 3), 3);
}

// The symbol sizes and captions are written to the main settings file and every tool bar follows;
// "Fensterlayout" offers them with their check marks.
TEST_F(ViewCommands, SymbolSizesAreWrittenAndTheToolBarsFollow)
{
    QMenu *layout = menu("PMToolBarLayout");
    ASSERT_TRUE(layout);
    emit layout->aboutToShow();
    QStringList captions;
    for (QAction *a : layout->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_TRUE(captions.contains("Sehr groß")) << captions.join('|').toStdString();
    EXPECT_TRUE(captions.contains("Textunterschrift"));

    action("aSymbolVeryLarge")->trigger();
    action("aSymbolShowCaption")->trigger();
    const QString ini = GetMainIniName();
    EXPECT_EQ(ShellTestEnv::python("import configparser, sys\nc = configparser.ConfigParser()\nc.read(sys.argv[1], encoding='latin-1')\n"
                                   "print(c['Symbol']['SymbolIndex'], c['Symbol']['SymbolCaption'])",
                                   ini),
              "32 1");
    EXPECT_TRUE(action("aSymbolVeryLarge")->isChecked());
    EXPECT_FALSE(action("aSymbolLarge")->isChecked());
    // A page with room for its commands in two rows shows the chosen size ("Start" at this width takes
    // small buttons in three rows instead).
    QToolBar *start = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageExtras")));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->iconSize(), QSize(32, 32));
    EXPECT_EQ(start->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    action("aSymbolStandard")->trigger();
    EXPECT_EQ(start->iconSize(), QSize(16, 16));
    action("aSymbolShowCaption")->trigger();
    action("aSymbolLarge")->trigger();
}

// "Spalten editieren" in the classic layout: a column hidden in the dialog is saved as width 0.
TEST_F(ViewCommands, ColumnsEditedInTheClassicLayoutAreSaved)
{
    InstallViewOptions(w.get());
    QAction *detail = action("aDetailView");
    if (States.DetailView)
        detail->trigger();
    ASSERT_FALSE(States.DetailView);
    ASSERT_TRUE(select(project)); // the list is read again in the classic layout
    ASSERT_TRUE(select(NodeInbox));
    QMenu *columns = menu("PMColumn");
    ASSERT_TRUE(columns);
    emit columns->aboutToShow();
    ASSERT_TRUE(action("aColumnsShow")->isEnabled());
    ASSERT_TRUE(columns->actions().contains(action("aColumnsShow")));
    const QString caption = w->Mails->model()->headerData(2, Qt::Horizontal).toString();
    ASSERT_FALSE(caption.isEmpty()) << w->Mails->model()->columnCount() << " " << list()->columnCaptions().join(QLatin1Char('|')).toStdString();
    onNextModal([caption](QWidget *modal) {
        auto *dialog = qobject_cast<TfmColumns *>(modal);
        ASSERT_TRUE(dialog);
        const QList<QListWidgetItem *> found = dialog->clb->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.first()->setCheckState(Qt::Unchecked);
        dialog->clb->setCurrentItem(found.first());
        dialog->aListHideExecute();
        dialog->aOk->click();
    });
    action("aColumnsShow")->trigger();
    const QString file = GetMailRootFolder() + QStringLiteral("Columns7.ini");
    const QString widths = ShellTestEnv::python("import configparser, sys\nc = configparser.ConfigParser()\nc.optionxform = str\n"
                                                "c.read(sys.argv[1], encoding='latin-1')\n"
                                                "s = c['MainDetailViewNone']\nprint(s.get('col2'), int(s.get('col3', '0')) > 0)",
                                                file);
    EXPECT_EQ(widths, "0 True");
    EXPECT_TRUE(w->Mails->header()->isSectionHidden(2));
    detail->trigger();
}

// "Nachrichten-Liste links" on the ribbon rebuilds the shown list in the new layout at once, without
// another folder being selected: its columns, their captions and the height of its rows.
TEST_F(ViewCommands, ListLayoutSwitchRebuildsTheShownListAtOnce)
{
    InstallViewOptions(w.get());
    w->resize(1100, 720);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const int page = w->MenuPager->pageIndex(QStringLiteral("PageView"));
    ASSERT_GE(page, 0);
    w->MenuPager->setCurrentPage(page);
    auto *button = qobject_cast<QToolButton *>(w->MenuPager->page(page)->widgetForAction(action("aDetailView")));
    ASSERT_TRUE(button);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button));
    QTreeView *view = list()->view();
    // What the list shows: its visible column captions and the height of its first message row.
    const auto shown = [&] {
        QStringList captions;
        for (int i = 0; i < view->header()->count(); ++i)
            if (!view->header()->isSectionHidden(i))
                captions << view->model()->headerData(i, Qt::Horizontal).toString();
        const int row = MailList->model().rowOfPosition(inboxPositions[0]);
        const QModelIndex index = list()->proxy()->mapFromSource(MailList->model().index(row, 0));
        return captions.join(u'|') + QStringLiteral(" %1").arg(view->visualRect(index).height());
    };
    const QString classic = QStringLiteral("Konto|Von|An|Betreff|Gesendet|Grösse 21");
    for (int i = 0; i < 6; ++i) {
        const bool toCompact = !States.DetailView;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(States.DetailView, toCompact);
        if (toCompact)
            EXPECT_EVENTUALLY(view->header()->count() - view->header()->hiddenSectionCount() == 2
                              && shown().endsWith(QStringLiteral(" 50")))
                << "switch " << i << ": " << shown().toStdString();
        else
            EXPECT_EVENTUALLY_EQ(shown(), classic);
        w->grab().save(TestShots::path(QStringLiteral("list_layout_switch_%1.png").arg(i)));
    }
}

// "Notiz erstellen": the selected message becomes a note of the notes store, the notes page shown.
TEST_F(ViewCommands, MessageToNoteLandsInTheNotesStore)
{
    InstallNotesPage(w.get());
    w->show();
    selectPositions({inboxPositions[1]});
    ASSERT_TRUE(action("aMessage2Note")->isEnabled());
    action("aMessage2Note")->trigger();
    EXPECT_EQ(w->currentContentPage(), 3);
    ASSERT_TRUE(fmMainNotes8);
    EXPECT_EQ(ShellTestEnv::python("import sys, os, xml.etree.ElementTree as E\n"
                                   "idx = sys.argv[1]\n"
                                   "items = E.parse(idx).getroot().findall('item')\n"
                                   "b = os.path.join(os.path.dirname(idx), 'Notes.%s.%s.rte' % (items[0].get('Group'), items[0].get('ID')))\n"
                                   "print(len(items), items[0].get('Title'), 'Text Zwei' in open(b, encoding='utf-8').read())",
                                   GetNotesIndexFile()),
              "1 Zwei True");
}

// The menus of the view page, the period choice and the status bar's mark button.
TEST_F(ViewCommands, MenusOfferTheirCommandsAndThePeriodButtonFiltersTheList)
{
    InstallViewOptions(w.get());
    auto entries = [this](const char *name) {
        QMenu *m = menu(name);
        if (!m)
            return QStringList{QStringLiteral("no menu")};
        emit m->aboutToShow();
        QStringList out;
        for (QAction *a : m->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    EXPECT_EQ(entries("PMTextSize"), QStringList({"Kleiner", "Normal", "Grösser"}));
    EXPECT_EQ(entries("PMMark"), QStringList({"Gelesen", "Ungelesen", "Beantwortet", "Weitergeleitet", "Alle als gelesen",
                                              "Alle als ungelesen"}));
    EXPECT_EQ(entries("PMColumn"), QStringList({"Nachrichten-Liste links", "Nachrichten gruppieren", "Spalten editieren"}));
    EXPECT_EQ(entries("PMToolbarPeriod"), QStringList({"Alle", "Heute", "1 Tag", "3 Tage", "1 Woche", "4 Wochen"}));
    for (const char *button : {"BtnColumn", "BtnToolBarLayout", "BtnTextSize", "BtnPeriod"})
        EXPECT_TRUE(w->MenuPager->findChild<QToolButton *>(button)) << button;
    auto *mark = w->statusBar()->findChild<QToolButton *>("BtnMark");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->menu(), menu("PMMark"));

    // "1 Woche" is kept with the folder and checked when the menu opens again; "Alle" takes it back.
    QMenu *period = menu("PMToolbarPeriod");
    period->actions().at(4)->trigger();
    EXPECT_EQ(OrdnerDataOf(NodeInbox)->iIPeriod, 4);
    emit period->aboutToShow();
    EXPECT_TRUE(period->actions().at(4)->isChecked());
    EXPECT_FALSE(period->actions().at(0)->isChecked());
    period->actions().at(0)->trigger();
    EXPECT_EQ(OrdnerDataOf(NodeInbox)->iIPeriod, 0);
    EXPECT_EQ(MailList->count(), 3);

    // "Textgröße": the choice is written.
    menu("PMTextSize")->actions().at(2)->trigger();
    EXPECT_EQ(States.DefaultFontSize, 3);
    menu("PMTextSize")->actions().at(1)->trigger();
}

// "Hilfe Online", "FAQ Online" and "Tolvar im Web" hand the maker's addresses to the system.
TEST_F(ViewCommands, HelpFaqAndWebOpenTheirAddresses)
{
    UrlCatcher catcher;
    action("cHelp")->trigger();
    action("cFAQ")->trigger();
    action("cBriselImWeb")->trigger();
    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_TRUE(catcher.urls[0].startsWith("https://") && catcher.urls[0].contains("/hilfe")) << catcher.urls[0].toStdString();
    EXPECT_TRUE(catcher.urls[1].endsWith("/faq"));
    EXPECT_FALSE(catcher.urls[2].contains("/faq"));
    EXPECT_EQ(action("cInfo")->text(), QString::fromUtf8("Info über..."));
    EXPECT_EQ(action("aSaveMail")->text(), "Speichern unter ...");
}

// Without a program for web addresses "FAQ Online" and "Tolvar im Web" say which page could not be
// opened, as the help does; nothing is handed to the system's opener, which would fail without a word.
TEST_F(ViewCommands, FaqAndWebWithoutABrowserSaySo)
{
    UrlCatcher none(false);
    const size_t before = questions.size();
    action("cFAQ")->trigger();
    action("cBriselImWeb")->trigger();
    EXPECT_TRUE(none.urls.isEmpty());
    ASSERT_EQ(questions.size(), before + 2);
    for (size_t i = before; i < questions.size(); ++i)
        EXPECT_TRUE(questions[i].text.startsWith(QString::fromUtf8("Die Seite kann nicht geöffnet werden: Es ist kein Programm "
                                                                   "eingerichtet, das die Adresse\nhttps://")))
            << questions[i].text.toStdString();
    EXPECT_TRUE(questions[before].text.contains("/faq\n"));
    EXPECT_FALSE(questions[before + 1].text.contains("/faq"));
}

// "Alle markieren" selects the focused field's text or all rows of the focused list, only while the main
// window is the active one.
TEST_F(ViewCommands, SelectAllActsOnTheFocusedControl)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(eventuallyTrue([&] { return QApplication::activeWindow() == w.get(); }, scaledMs(3000)));
    w->EditBtnSearch->setText("Suchtext");
    w->EditBtnSearch->setFocus();
    w->EditBtnSearch->deselect();
    ASSERT_TRUE(eventuallyTrue([&] { return QApplication::focusWidget() == w->EditBtnSearch; }, scaledMs(3000)));
    action("cSelectAll")->trigger();
    EXPECT_EQ(w->EditBtnSearch->selectedText(), "Suchtext");

    list()->view()->setFocus();
    ASSERT_TRUE(eventuallyTrue([&] { return QApplication::focusWidget() == list()->view(); }, scaledMs(3000)));
    action("cSelectAll")->trigger();
    EXPECT_EQ(list()->selectedRows().size(), 3);
}

// The find dialog of the text viewers: German texts, and direction, letter case and whole words obeyed.
TEST(FindDialog, FindsUpDownByCaseAndWholeWord)
{
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
    TFindDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Suchen");
    EXPECT_EQ(dialog.RadioUp->text(), "Nach &oben");
    EXPECT_EQ(dialog.RadioDown->text(), "Nach &unten");
    EXPECT_EQ(dialog.CheckMatchCase->text(), "Gross-/Kleins&chreibung");
    EXPECT_EQ(dialog.CheckWholeWord->text(), "Nu&r ganzes Wort suchen");
    EXPECT_EQ(dialog.BtnFindNext->text(), "&Weitersuchen");
    QTextEdit edit;
    edit.setPlainText("Haus Hausboot haus HAUS");
    struct Case { bool up, matchCase, whole; int from; int expectedStart; };
    const Case cases[] = {
        {false, false, false, 0, 0}, {false, true, false, 1, 5}, {false, false, true, 1, 14},
        {false, true, true, 1, -1},  {true, false, false, 23, 19}, {true, false, true, 13, 0},
    };
    dialog.setFindText("Haus");
    for (const Case &c : cases) {
        dialog.RadioUp->setChecked(c.up);
        dialog.RadioDown->setChecked(!c.up);
        dialog.CheckMatchCase->setChecked(c.matchCase);
        dialog.CheckWholeWord->setChecked(c.whole);
        // Down from the end of a one-letter selection, up from the caret.
        QTextCursor cursor(edit.document());
        cursor.setPosition(c.up || c.from == 0 ? c.from : c.from - 1);
        cursor.setPosition(c.from, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        if (c.expectedStart < 0) // "Suche beendet"
            onNextModal([](QWidget *modal) { modal->close(); });
        const bool found = RichEditFindNext(dialog, &edit);
        EXPECT_EQ(found, c.expectedStart >= 0) << c.up << c.matchCase << c.whole << c.from;
        if (found) {
            EXPECT_EQ(edit.textCursor().selectionStart(), c.expectedStart) << c.up << c.matchCase << c.whole << c.from;
        }
    }
    NkDlg::setTestHook({});
}


// The log viewer's "Suchen..." opens the find dialog (not a prompt); "Weitersuchen" with match case
// selects the hit in the page shown.
TEST_F(ViewCommands, LogViewerFindsThroughTheFindDialog)
{
    TfmXESettingsProtocols viewer;
    viewer.AdvOP->setCurrentIndex(0);
    viewer.AOPMemo[0]->setPlainText("+OK bereit\nUSER anna\n-ERR user falsch\nUser ende");
    viewer.Find();
    ASSERT_TRUE(viewer.FindDialog1);
    EXPECT_TRUE(viewer.FindDialog1->isVisible());
    EXPECT_EQ(viewer.FindDialog1->CheckMatchCase->text(), "Gross-/Kleins&chreibung");
    viewer.FindDialog1->setFindText("User");
    viewer.FindDialog1->CheckMatchCase->setChecked(true);
    viewer.FindDialog1->BtnFindNext->click();
    const QTextCursor hit = viewer.AOPMemo[0]->textCursor();
    EXPECT_EQ(hit.selectedText(), "User");
    EXPECT_EQ(hit.selectionStart(), viewer.AOPMemo[0]->toPlainText().lastIndexOf("User"));
    viewer.FindDialog1->close();
}
