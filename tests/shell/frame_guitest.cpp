/*
 * Drives the mail program's main window through its widgets, actions and window messages, and
 * checks that what is on screen agrees with what is written to the user's files. A test first
 * makes a ShellTestEnv, then writes whatever option files it needs, and only then opens the
 * window, which is expected to start from them. Where a setting has to survive a restart, the
 * first window lives in a block of its own, so it is gone before openOptions() and the second
 * window. Some effects are complete when trigger() returns and are checked directly; others come
 * through posted messages or timers and need EXPECT_EVENTUALLY or waitEventLoopIdle. Window,
 * options and style share the globals fmDataModule, States and OptionsIni, so the order of steps
 * within a test matters.
 */
#include "support/Eventually.h"
#include "ShellTestEnv.h"
#include "core/uToolsCompStyle.h"

#include "shell/frame/NavBar.h"
#include "shell/frame/QuickBand.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/frame/ViewOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// The names of the band's buttons, left to right.
QStringList bandButtons(TfmBrisel &w)
{
    // Layout order is taken as screen order. Layout items without a widget, such as spacers, give
    // null and are passed over, and isHidden() leaves out only buttons that were hidden
    // themselves, not those whose parent is not showing yet.
    QStringList names;
    QLayout *layout = w.PnlQuickButtons->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *b = layout->itemAt(i)->widget(); b && !b->isHidden())
            names << b->objectName();
    return names;
}

// A button is named "gb" plus its action, so "cSend" gives "gbcSend"; the menu entries use "me"
// and the action copies "ac" in the same way. The last name is the band's own menu button, not a
// command, which is why loops over the commands stop one short.
const QStringList kDefaultButtons = {"gbcSend",          "gbcAnswer",  "gbaImapReceiveshort", "gbcDelete",
                                     "gbcInFolderArchiv9", "gbcShowRaw", "gbaSaveMail",         "gb_aQuickband"};

// Looks only at the menu's direct entries and returns null when none has the name. Tests that
// trigger the result at once therefore depend on the entry being there.
QAction *menuEntry(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// The file's top-level member order, item count, enabled actions and each item's member order, read by Python.
const char *kBandSummary = R"PY(
import json, sys
pairs = json.load(open(sys.argv[1], encoding="utf-8"), object_pairs_hook=lambda p: p)
top = [k for k, _ in pairs]
items = dict(pairs)["items"]
orders = set(",".join(k for k, _ in it) for it in items)
enabled = [dict(it)["sAction"] for it in items if dict(it)["Enabled"] is True]
print("|".join([",".join(top), str(len(items)), ",".join(enabled), ";".join(sorted(orders))]))
)PY";

} // namespace

TEST(Frame, OpensWithItsPanesAndTheDefaultBand)
{
    // Declared before the window so that it is destroyed after it: the window may still use the
    // test's files while closing.
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tolvar 9"));
    for (const char *name : {"MenuPager", "AdvNavBar1", "PagerShow", "Ordner", "Mails", "PnlPreview", "PnlQuickBand",
                             "EditBtnSearch", "StatusLabel1", "StatusLabel2", "BtnZoom", "ProgressBar1"})
        EXPECT_TRUE(w->findChild<QWidget *>(QString::fromLatin1(name))) << name;
    EXPECT_EQ(w->EditBtnSearch->toolTip(), QStringLiteral("Suche im aktueller Nachricht und Nachrichtenliste"));
    EXPECT_TRUE(w->PnlPreview->isVisible());
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_EQ(w->BtnZoom->text(), QStringLiteral("100 %"));

    // Only the pages that exist are offered: so far the mail page.
    ASSERT_EQ(w->AdvNavBar1->panelCount(), 1);
    EXPECT_EQ(w->AdvNavBar1->panelCaption(0), QStringLiteral("Nachrichten"));
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("aMainWindowCalendar"))->isVisible());

    // The ribbon: first page shown, "Ordner" hidden, "Benutzer wechseln" only with several users.
    EXPECT_TRUE(w->MenuPager->isExpanded());
    EXPECT_EQ(w->MenuPager->currentPage(), 0);
    EXPECT_FALSE(w->MenuPager->isPageVisible(w->MenuPager->pageIndex(QStringLiteral("PageFolder"))));
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("cUserChange"))->isVisible());
    // The flag has to be set before UpdateMenu(), so that the entry's visibility is worked out
    // with several users in place.
    w->setMultiUser(true);
    w->UpdateMenu();
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("cUserChange"))->isVisible());

    // A fresh user: seven buttons in order, the band 26 pixels high, eleven menu entries before the fixed five.
    EXPECT_EQ(bandButtons(*w), kDefaultButtons);
    EXPECT_EQ(w->PnlQuickBand->height(), 26);
    EXPECT_EQ(w->findChild<QToolButton *>(QStringLiteral("gbcSend"))->width(), 27);
    // The same 11 appears as the item count in QuickBand.json below: the menu lists commands that
    // are switched off too, while the band shows just the seven enabled ones.
    EXPECT_EQ(w->PMQuickBand->actions().size(), 11 + 5);
    EXPECT_TRUE(menuEntry(w->PMQuickBand, QStringLiteral("mecPrint")));
    EXPECT_FALSE(menuEntry(w->PMQuickBand, QStringLiteral("mecPrint"))->isChecked());
    // The script prints four fields parted by "|": top-level keys, item count, enabled actions,
    // and the distinct key orders of the items. Those orders pass through a set, so one single
    // "sAction,Enabled,ItemIndex" at the end proves that all 11 items are written alike. Reading
    // the JSON as pairs is what lets the order be checked at all.
    EXPECT_EQ(ShellTestEnv::python(QString::fromLatin1(kBandSummary), env.mailFile(QStringLiteral("QuickBand.json"))),
              QStringLiteral("Name,Version,Date,Time,Component,items|11|cSend,cAnswer,aImapReceiveshort,cDelete,"
                             "cInFolderArchiv9,cShowRaw,aSaveMail|sAction,Enabled,ItemIndex"));
    // Each button of the band shows a picture of its own: two commands side by side are told apart.
    for (int i = 0; i + 1 < kDefaultButtons.size(); ++i)
        for (int j = i + 1; j + 1 < kDefaultButtons.size(); ++j) {
            auto *a = w->findChild<QToolButton *>(kDefaultButtons[i]);
            auto *b = w->findChild<QToolButton *>(kDefaultButtons[j]);
            ASSERT_TRUE(a && b);
            // Compares the drawn 24-pixel images, as two icon objects can differ and still look
            // the same. Leaving out the menu button, seven commands make 21 pairs.
            EXPECT_NE(a->icon().pixmap(24).toImage(), b->icon().pixmap(24).toImage())
                << qPrintable(kDefaultButtons[i]) << " and " << qPrintable(kDefaultButtons[j]);
        }
    // The copies follow the state of their actions (710).
    auto *send = w->findChild<QAction *>(QStringLiteral("cSend"));
    // Only cSend is switched on before the message. With accDelete still expected to be off, a
    // handler that simply enabled all copies would fail here.
    send->setEnabled(true);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 710);
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("accSend"))->isEnabled());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("accDelete"))->isEnabled());
}

TEST(Frame, QuickBandMenuSizesAndReset)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);

    // Unticking "cDelete" writes false for that item only and drops its button.
    QAction *entry = menuEntry(w->PMQuickBand, QStringLiteral("mecDelete"));
    ASSERT_TRUE(entry);
    // The menu is rebuilt as a result of this, so the entry pointer must not be used afterwards;
    // look the action up again by name instead.
    entry->trigger();
    EXPECT_EVENTUALLY(!w->findChild<QToolButton *>(QStringLiteral("gbcDelete")));
    // Sections count from zero, so 2 picks the third field, the enabled actions. The remaining six
    // must keep their order, with just cDelete gone.
    EXPECT_EQ(ShellTestEnv::python(QString::fromLatin1(kBandSummary), env.mailFile(QStringLiteral("QuickBand.json")))
                  .section('|', 2, 2),
              QStringLiteral("cSend,cAnswer,aImapReceiveshort,cInFolderArchiv9,cShowRaw,aSaveMail"));
    EXPECT_EQ(w->PMQuickBand->actions().size(), 11 + 5); // rebuilt, not added twice

    // Large: 34 pixels, 35-pixel buttons, the option written; normal again.
    w->findChild<QAction *>(QStringLiteral("aQuickbandLarge"))->trigger();
    // There is no wait here, unlike after the unticking above: the new height, the button width,
    // the option and the ticks must all be in place when trigger() returns.
    EXPECT_EQ(w->PnlQuickBand->height(), 34);
    EXPECT_EQ(w->findChild<QToolButton *>(QStringLiteral("gbcSend"))->width(), 35);
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("QuickBandNormal9=0"));
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("aQuickbandLarge"))->isChecked());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("aQuickbandNormal"))->isChecked());
    w->findChild<QAction *>(QStringLiteral("aQuickbandNormal"))->trigger();
    EXPECT_EQ(w->PnlQuickBand->height(), 26);
    EXPECT_EQ(w->findChild<QToolButton *>(QStringLiteral("gbcSend"))->width(), 27);
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("QuickBandNormal9=1"));

    // Reset deletes the file; the band shows its defaults again.
    w->findChild<QAction *>(QStringLiteral("aQuickbandReset"))->trigger();
    EXPECT_EQ(bandButtons(*w), kDefaultButtons);
    // The band's rebuilding makes the action copies anew. Exactly one accSend shows that the old
    // copies were removed and did not pile up over the steps above.
    EXPECT_EQ(w->findChildren<QAction *>(QStringLiteral("accSend")).size(), 1);
}

// Covers two kinds of bad input: a file that is no valid JSON, which is left untouched while the
// defaults are shown, and a valid file with odd items, of which the usable part counts.
TEST(Frame, DamagedOrOddQuickBandFile)
{
    ShellTestEnv env;
    // Cut off in the middle of an item, so the whole text fails to parse, although "cSend" can be
    // read in it.
    const QByteArray damaged = "{\"items\": [ {\"sAction\": \"cSend\", ";
    env.writeFile(QStringLiteral("QuickBand.json"), damaged);
    {
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(bandButtons(*w), kDefaultButtons);
        // Ticking an entry does not overwrite the user's file.
        menuEntry(w->PMQuickBand, QStringLiteral("mecPrint"))->trigger();
        // The next check is that something did not happen. Without letting the queued work run
        // first, it would pass even if a write were still to come.
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the ticked entry to be handled")));
        EXPECT_EQ(env.readFile(QStringLiteral("QuickBand.json")), damaged);
    }
    // Unknown actions and entries that are no items are skipped; the rest keeps the file's order.
    env.writeFile(QStringLiteral("QuickBand.json"), R"({"Name":"Tolvar","items":[
        {"sAction":"cNoSuchAction","Enabled":true,"ItemIndex":3}, 42, {"Enabled":true},
        {"sAction":"cPrint","Enabled":true,"ItemIndex":15}, {"sAction":"cSend","Enabled":false,"ItemIndex":270}],
        "Extra":{"kept":1}})");
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    // Of the five items, the unknown action, the 42 and the object without sAction drop out.
    // cPrint and cSend remain as menu entries, hence 2 + 5, but cSend is disabled, so the band has
    // only gbcPrint and the menu button.
    EXPECT_EQ(bandButtons(*w), (QStringList{"gbcPrint", "gb_aQuickband"}));
    EXPECT_EQ(w->PMQuickBand->actions().size(), 2 + 5);
    EXPECT_FALSE(menuEntry(w->PMQuickBand, QStringLiteral("mecNoSuchAction")));
    // Writing back keeps what it does not know.
    menuEntry(w->PMQuickBand, QStringLiteral("mecSend"))->trigger();
    EXPECT_EVENTUALLY(w->findChild<QToolButton *>(QStringLiteral("gbcSend")));
    // Read only once the new button is there, which relies on the file being written by then. Both
    // the foreign "Extra" member and the skipped cNoSuchAction item must still be in it.
    const QByteArray text = env.readFile(QStringLiteral("QuickBand.json"));
    EXPECT_TRUE(text.contains("\"kept\": 1"));
    EXPECT_TRUE(text.contains("\"cNoSuchAction\""));
}

TEST(Frame, EveryColourSchemeAndTheStoredIndex)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    // The 8 is a number for paletteOf(), not a position in the menu, where 8 is "Office Olive".
    // The loop expects this palette's window colour for "Standard", menu position 0.
    const QPalette desktop = fmDataModule->paletteOf(8);
    ASSERT_EQ(w->PMAppStyle->actions().size(), 12);
    const QStringList captions = {"Standard",       "Windows 7",         "Windows 8",        "Windows 10",
                                  "Office 2016 White", "Office 2016 Gray", "Office Blue",      "Office Silver",
                                  "Office Olive",   "Office Classic",    "Office Luna",      "Office Obsidian"};
    QSet<QString> schemeColours;
    // Index 0 comes last so that "Standard" is chosen as a real change from 11: picking an item
    // that is already checked does nothing, and then no option would be written.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}) {
        QAction *item = w->PMAppStyle->actions().at(i);
        EXPECT_EQ(item->text(), captions.at(i));
        item->trigger();
        EXPECT_EQ(States.AppStyleIndex, i);
        EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("AppStyleIndex=" + QByteArray::number(i)));
        // The schemes are offered in two menus with the same order. Whichever one is used, both
        // must end up with exactly one tick, at the same position.
        for (QMenu *menu : {w->PMAppStyle, w->AppStyle1}) {
            int checked = 0;
            for (QAction *a : menu->actions())
                checked += a->isChecked();
            EXPECT_EQ(checked, 1);
            EXPECT_TRUE(menu->actions().at(i)->isChecked());
        }
        // Every styled widget takes the scheme at once.
        const QRgb window = w->Mails->palette().color(QPalette::Window).rgb();
        EXPECT_EQ(window, QApplication::palette().color(QPalette::Window).rgb());
        if (i == 0) {
            EXPECT_EQ(window, desktop.color(QPalette::Window).rgb());
        }
        const QPalette p = QApplication::palette();
        // Four colours joined form one key. Two schemes that agree in all four would fall together
        // in the set and leave fewer than 12 entries; sharing one or two colours is allowed.
        schemeColours.insert(p.color(QPalette::Window).name() + p.color(QPalette::Base).name()
                             + p.color(QPalette::Highlight).name() + p.color(QPalette::Button).name());
    }
    EXPECT_EQ(schemeColours.size(), 12); // twelve schemes that look different
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    // Choosing the checked item again does nothing.
    w->PMAppStyle->actions().at(10)->trigger();
    int changes = 0;
    // Connected only after the change to 10 in the line above, so that the counter sees nothing
    // but the repeated choice from the other menu.
    QObject::connect(fmDataModule, &TfmDataModule::appStyleChanged, w.get(), [&] { ++changes; });
    w->AppStyle1->actions().at(10)->trigger();
    EXPECT_EQ(changes, 0);
    // Triggering a checkable action flips its tick unless it is in an exclusive group, so a
    // repeated choice could leave the menu with no tick at all.
    EXPECT_TRUE(w->AppStyle1->actions().at(10)->isChecked());
    // 620 applies the stored scheme.
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 620);
    // Unlike a repeated choice in the menu, the message applies the scheme even though it has not
    // changed, and signals it exactly once.
    EXPECT_EQ(changes, 1);
}

// A scheme chosen in the main menu's "Farbschema" repaints the ribbon and the quick band at once: read
// from the window's pixels, both change colour, and the band shows the ribbon's background.
TEST(Frame, ASchemeFromTheMenuRepaintsTheRibbonAndTheQuickBand)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    // The scheme belongs to the whole application and would carry over into later tests. The guard
    // also runs when an ASSERT leaves early, and, being declared after the window, it runs while
    // the window still exists.
    const auto back = qScopeGuard([&w] { w->AppStyle1->actions().at(0)->trigger(); });
    // The colour most pixels of the widget show on the screen.
    const auto shown = [&w](QWidget *part) {
        // The part's corner is turned into window coordinates, because grabWindow() counts from
        // the corner of the window whose id it gets.
        const QPoint at = part->mapTo(w.get(), QPoint(0, 0));
        const QImage image = w->screen()->grabWindow(w->winId(), at.x(), at.y(), part->width(), part->height()).toImage();
        QHash<QRgb, int> counts;
        // Counting all pixels finds the background in spite of text and icons: with 900 grey
        // pixels and 60 blue ones, grey wins. The mask drops the alpha byte, so equal colours are
        // counted together.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) & 0xFFFFFF];
        // Black as the start value is harmless: value() gives 0 for a colour that was not counted,
        // so the first counted colour replaces it.
        QRgb most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(most))
                most = it.key();
        return QColor(most).name();
    };
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window to be laid out")));
    // The reference for the first round. Later rounds compare with the scheme just before, so 11
    // is compared with 10, and 0 with 11.
    QString ribbon = shown(w->MenuPager), band = shown(w->PnlQuickBand);
    for (int i : {10, 11, 0}) { // "Office Luna", "Office Obsidian", "Standard"
        QMenu *menu = w->AppStyle1;
        SCOPED_TRACE(menu->actions().at(i)->text().toStdString());
        menu->actions().at(i)->trigger();
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the style to be applied")));
        const QString newRibbon = shown(w->MenuPager), newBand = shown(w->PnlQuickBand);
        EXPECT_NE(newRibbon, ribbon) << "the ribbon kept its colour";
        EXPECT_NE(newBand, band) << "the quick band kept its colour";
        EXPECT_EQ(newBand, newRibbon);
        ribbon = newRibbon;
        band = newBand;
    }
}

// An index beyond the twelve schemes must neither crash nor tick a wrong entry: style 8 is applied
// and no item is checked until the user chooses one. The 12 is the nearest bad value, as the last
// valid index is 11.
TEST(Frame, StoredSchemeOutsideTheList)
{
    for (const char *index : {"12", "99", "-4"}) {
        ShellTestEnv env;
        env.writeOptions({}, QByteArray("[AppStyle]\r\nAppStyleIndex=") + index + "\r\n");
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(TfmDataModule::GetAppStyle(), 8) << index;
        EXPECT_EQ(fmDataModule->appliedStyle(), 8);
        for (QAction *a : w->PMAppStyle->actions())
            EXPECT_FALSE(a->isChecked()) << index;
        w->PMAppStyle->actions().at(0)->trigger(); // choosing "Standard" stores a valid index
        EXPECT_EQ(States.AppStyleIndex, 0);
    }
}

TEST(Frame, ColumnLayoutsAndPreviewSizes)
{
    ShellTestEnv env;
    // The two sections belong to the two list layouts, and the same key can hold a different width
    // in each: col1 is 90 in the first and 111 in the second. The sixth column's key is "co5",
    // without the l, both when read and when written.
    env.writeFile(QStringLiteral("Columns7.ini"),
                  "[MainDetailView]\r\ncol0=300\r\ncol1=90\r\n[MainDetailViewNone]\r\ncol1=111\r\nco5=77\r\n");
    env.writeOptions("Splitter Header Width=60\r\n");
    {
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        QHeaderView *h = w->Mails->header();
        ASSERT_EQ(h->count(), 2);
        EXPECT_EQ(w->Mails->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Betreff"));
        EXPECT_EQ(w->Mails->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Gesendet"));
        EXPECT_EQ(h->sectionSize(1), 90);
        EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Stretch);
        EXPECT_EQ(w->SplitterHeader->orientation(), Qt::Horizontal);
        // A stored 60 is too narrow: the default 380, as far as the preview's minimum width leaves room.
        const int room = w->SplitterHeader->width() - w->SplitterHeader->handleWidth() - w->PnlPreview->minimumWidth();
        // With room for 500 pixels the list gets its 380; with room for only 310 it gets 310, so
        // the check holds for different window sizes.
        EXPECT_EQ(w->SplitterHeader->sizes().first(), std::min(380, room));
        // 643 stores the widths under the layout's keys.
        h->resizeSection(1, 133);
        EXPECT_EVENTUALLY(env.readFile(QStringLiteral("Columns7.ini")).contains("col1=133"));
    }
    // Classic: six columns, the list above the preview; a height leaving less than 100 pixels gives 140.
    env.writeOptions("DetailView=0\r\nSplitter Header Height=5000\r\n");
    // The options read for the first window have to be opened again, or the change to DetailView
    // would not reach the second one.
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    QHeaderView *h = w->Mails->header();
    ASSERT_EQ(h->count(), 6);
    QStringList captions;
    for (int i = 0; i < 6; ++i)
        captions << w->Mails->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Konto", "Von", "An", "Betreff", "Gesendet", "Grösse"}));
    // The section has no width for column 0, so 70 is the layout's own default. The 111 and 77
    // below come from the file.
    EXPECT_EQ(h->sectionSize(0), 70);
    EXPECT_EQ(h->sectionSize(1), 111);
    EXPECT_EQ(h->sectionSize(5), 77);
    EXPECT_EQ(h->sectionResizeMode(3), QHeaderView::Stretch);
    EXPECT_EQ(w->Mails->model()->headerData(5, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              int(Qt::AlignRight));
    EXPECT_EQ(w->SplitterHeader->orientation(), Qt::Vertical);
    EXPECT_EQ(w->SplitterHeader->sizes().first(), 140);
    h->resizeSection(4, 150);
    h->resizeSection(5, 66);
    // Waits for the later of the two changes; the file is then read once, and the width of column
    // 4 must be in it as well.
    EXPECT_EVENTUALLY(env.readFile(QStringLiteral("Columns7.ini")).contains("co5=66"));
    const QByteArray columns = env.readFile(QStringLiteral("Columns7.ini"));
    EXPECT_TRUE(columns.contains("co5=66"));
    EXPECT_TRUE(columns.contains("col4=150"));
    // Moving the splitter stores the list height.
    w->SplitterHeader->setSizes({200, 300});
    // QSplitter does not emit this signal for setSizes(), only when the handle is moved, so the
    // test sends it by hand.
    emit w->SplitterHeader->splitterMoved(200, 1);
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("Splitter Header Height=200"));
}

TEST(Frame, NoPreviewFillsTheMailPageWithTheList)
{
    ShellTestEnv env;
    env.writeOptions("PreviewWindow=0\r\n");
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->PnlPreview->isVisible());
    // With the preview hidden this entry is expected to be unticked, so its tick must not be
    // worked out from its name.
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("cNoPreview"))->isChecked());
    EXPECT_GE(w->PnlList->width(), w->SplitterHeader->width() - 1);
}

// "Ordnerfenster anzeigen" is written at once; the folder pane follows it when the layout is next built,
// also at the next start.
TEST(Frame, FolderPaneFollowsItsOptionWhenTheLayoutIsBuilt)
{
    ShellTestEnv env;
    {
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        // Called by the test itself for both windows, before the toggle is looked up and its tick
        // is read.
        InstallViewOptions(w.get());
        QAction *toggle = w->findChild<QAction *>(QStringLiteral("cToggleFolderWindow"));
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_TRUE(w->Ordner->isVisible());
        toggle->trigger();
        EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("PreViewFolder=0"));
        // Choosing a view rebuilds the layout, and the pane disappears only then. The navigation
        // bar beside it must stay.
        w->findChild<QAction *>(QStringLiteral("aDetailView"))->trigger();
        EXPECT_FALSE(w->Ordner->isVisible());
        EXPECT_TRUE(w->AdvNavBar1->isVisible());
    }
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallViewOptions(w.get());
    QAction *toggle = w->findChild<QAction *>(QStringLiteral("cToggleFolderWindow"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(w->Ordner->isVisible());
    if (const QString folder = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !folder.isEmpty())
        w->grab().save(QDir(folder).filePath(QStringLiteral("nofolderpane.png")));
    toggle->trigger();
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("PreViewFolder=1"));
    w->findChild<QAction *>(QStringLiteral("cNoPreview"))->trigger();
    EXPECT_TRUE(w->Ordner->isVisible());
}

TEST(Frame, GeometryFromFormSizeIsBounded)
{
    ShellTestEnv env;
    // Breaks all the limits at once: a position far off the screen, a width larger than any usual
    // screen and a height of 3, which must be raised to at least 300.
    env.writeFile(QStringLiteral("FormSize9.ini"), "[fmMain]\r\nLeft=-9000\r\nTop=-9000\r\nWidth=90000\r\nHeight=3\r\n");
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole window on the screen, give or take the frame the platform adds.
    EXPECT_TRUE(screen.adjusted(-8, -8, 8, 8).contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " "
                                                << w->width() << "x" << w->height() << " on " << screen.width() << "x"
                                                << screen.height();
    EXPECT_GE(w->height(), 300);
    // Closing keeps the geometry for the next start.
    w->move(screen.topLeft() + QPoint(10, 10));
    w->close();
    EXPECT_TRUE(env.readFile(QStringLiteral("FormSize9.ini")).contains("Width="));
}

// A content page can be reached once a creator is registered for it. Registering brings the
// navigation panel and the menu action; the page itself is made by the creator at its first
// showing and then reused.
TEST(Frame, ContentPagesAreMadeOnceAndOnlyWhenOffered)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    using namespace Platform;
    sendMessage(w->handle(), WM_MAINCOMMAND, 664, 2); // no calendar yet: nothing happens
    EXPECT_EQ(w->currentContentPage(), 0);

    int made = 0;
    // The creator returns its page without a parent. PnlClient is a QStackedWidget, which takes
    // ownership of the pages put into it.
    w->setPageCreator(2, [&](const TContentContainers &c) {
        ++made;
        EXPECT_EQ(c.clientPanel, w->PnlClient);
        EXPECT_EQ(c.mainWindow, w.get());
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("fmMainCalendar"));
        return page;
    });
    ASSERT_EQ(w->AdvNavBar1->panelCount(), 2);
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("aMainWindowCalendar"))->isVisible());
    w->findChild<QAction *>(QStringLiteral("aMainWindowCalendar"))->trigger();
    // Asks for the page that is already open, this time by message. The counter must stay at 1.
    sendMessage(w->handle(), WM_MAINCOMMAND, 664, 2);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(w->currentContentPage(), 2);
    EXPECT_EQ(w->PnlClient->currentWidget()->objectName(), QStringLiteral("fmMainCalendar"));
    EXPECT_FALSE(w->MenuPager->isVisible()); // the pager belongs to the mail page
    // activePanel() is the position in the bar, here 1, while the page number is 2. The buttons
    // NavPanel0 and NavPanel2 are named after the page number.
    EXPECT_EQ(w->AdvNavBar1->activePanel(), 1);

    // Back by the navigation bar (posted 664).
    w->findChild<QToolButton *>(QStringLiteral("NavPanel0"))->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 0);
    EXPECT_TRUE(w->MenuPager->isVisible());
    EXPECT_EQ(w->PnlClient->currentWidget(), w->PnlMail);
    w->findChild<QToolButton *>(QStringLiteral("NavPanel2"))->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 2);
    EXPECT_EQ(made, 1);
}

TEST(Frame, PagerStateAndNavBarButtonsAreKept)
{
    ShellTestEnv env;
    {
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->MenuPager->isExpanded()); // never stored: as designed
        w->findChild<QToolButton *>(QStringLiteral("PagerToggle"))->click();
        EXPECT_FALSE(w->MenuPager->isExpanded());
        EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("[ToolbarPagerExpanded]\r\nfmBrisel=0"));
        w->findChild<QAction *>(QStringLiteral("aNavHideAll"))->trigger();
        EXPECT_EQ(w->AdvNavBar1->largeButtonCount(), 0);
        EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("aNavHideAll"))->isChecked());
        EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("NavBarIndex=0"));
    }
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->MenuPager->isExpanded());
    EXPECT_EQ(w->AdvNavBar1->largeButtonCount(), 0);
    // Expanding posts 702, which anchors the main-menu button 77 pixels left of the right edge.
    w->findChild<QToolButton *>(QStringLiteral("PagerToggle"))->click();
    // QRect::right() is the last pixel inside, hence the + 1: in a pager 1000 wide, right() must
    // be 922, as 923 is 1000 - 77.
    EXPECT_EVENTUALLY_EQ(w->MenuPager->mainMenuButton()->geometry().right() + 1, w->MenuPager->width() - 77);
    // Without the option file nothing is read or written.
    OptionsIni = nullptr;
    SaveToolbarPagerState(w->MenuPager, w.get());
    LoadToolbarPagerState(w->MenuPager, w.get());
    EXPECT_TRUE(w->MenuPager->isExpanded());
}

namespace {
// Drags the handle of the folder splitter with the mouse until the left panel is that wide.
void dragFolderSplitter(TfmBrisel &w, int left)
{
    // Handle 1 lies between the first and the second pane; handle 0 exists in a QSplitter but is
    // always hidden.
    QSplitterHandle *handle = w.SplitterFolder->handle(1);
    const QPoint grip = handle->rect().center();
    const int dx = left - w.SplitterFolder->sizes().first();
    auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // Sent straight to the handle, so the drag works without the real mouse pointer and has
        // been dealt with when sendEvent() returns.
        QMouseEvent e(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(dx / 2, 0), Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPoint(dx, 0), Qt::NoButton);
}
} // namespace

// The folder pane keeps the width the user dragged it to; the calendar page keeps its bar wide enough.
TEST(Frame, FolderPaneWidthIsKeptAndTheCalendarBarStaysWide)
{
    ShellTestEnv env;
    int dragged = 0;
    {
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        // The pane fits itself to its folder names after opening. Measured earlier, the starting
        // width could still change under the drag.
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the pane's first fit to its folder names")));
        const int before = w->SplitterFolder->sizes().first();
        dragFolderSplitter(*w, before + 160);
        // The width really reached is read back rather than assumed, since the splitter's limits
        // also decide where the handle stops. The checks below use this value.
        dragged = w->SplitterFolder->sizes().first();
        ASSERT_GT(dragged, before + 100);
        EXPECT_EVENTUALLY(env.readFile(QStringLiteral("Options9.ini")).contains("Splitter Folder=" + QByteArray::number(dragged)));
    }
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SplitterFolder->sizes().first(), dragged);

    w->setPageCreator(2, [](const TContentContainers &) { return new QWidget; });
    w->SetContentPage(2);
    ASSERT_EQ(w->currentContentPage(), 2);
    dragFolderSplitter(*w, 120);
    // 120 was asked for, but on this page the bar stops at 190. That width belongs to the calendar
    // page only and must not replace the one the user chose for the folders.
    EXPECT_EQ(w->SplitterFolder->sizes().first(), 190);
    // Written once the drag rests: the pending write, if any, has run.
    auto *store = w->findChild<QTimer *>(QStringLiteral("storeFolderWidth"));
    ASSERT_TRUE(store);
    // The file check below is about a write that must not happen, so the delay timer has to run
    // out first and its queued work has to finish. If the drag started no timer, this returns at
    // once.
    ASSERT_TRUE(waitScaled([store] { return !store->isActive(); }, 5000, QStringLiteral("the resting drag's write")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the write to be handled")));
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("Splitter Folder=" + QByteArray::number(dragged)));
}

TEST(Frame, SearchBoxButtonStates)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->BtnSearch->toolTip(), QStringLiteral("Suchen"));
    w->BtnSearch->click(); // an empty box starts nothing
    EXPECT_EQ(w->BtnSearch->toolTip(), QStringLiteral("Suchen"));
    QStringList boxes; // the empty list holds no "Rechnung"
    // Answers the message box in the test's place, as an open modal box would stop the test. The
    // hook holds a reference to boxes, so it is removed again before the checks and must not
    // outlive that list.
    NkDlg::setTestHook([&boxes](const DialogQuestion &q) {
        boxes << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    QTest::keyClicks(w->EditBtnSearch, QStringLiteral("Rechnung"));
    QTest::keyClick(w->EditBtnSearch, Qt::Key_Return);
    NkDlg::setTestHook({});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Text in Liste nicht gefunden")});
    // The button turns into "Beenden" even though nothing was found. The next click then ends the
    // search, empties the box and brings back "Suchen".
    EXPECT_EQ(w->BtnSearch->toolTip(), QStringLiteral("Beenden"));
    w->BtnSearch->click();
    EXPECT_TRUE(w->EditBtnSearch->text().isEmpty());
    EXPECT_EQ(w->BtnSearch->toolTip(), QStringLiteral("Suchen"));
}

// Not a check: saves a picture of the window when TOLVAR_SCREENSHOT names a file.
TEST(Frame, Screenshot)
{
    // Looked up before the environment is made, so a normal run skips the test without opening a
    // window.
    const QString target = qEnvironmentVariable("TOLVAR_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "TOLVAR_SCREENSHOT not set";
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    w->resize(1100, 700);
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window to be laid out")));
    EXPECT_TRUE(w->grab().save(target));
}
