// The English interface: "Sprache → English" on a fresh user with the main window up turns every text of
// the window's pages English (ribbon pages, menus, list headers, the tree's special folders, the status
// bar, the contacts, calendar, notes and settings pages), and "Deutsch" brings the German texts back.
#include "ActionsFixture.h"
#include "support/TestShots.h"

#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "platform/WindowMessages.h"
#include "shell/frame/NavBar.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/SettingsPage.h"
#include "shell/settings/TfmXESettingsOptions.h"
#include "support/Eventually.h"
#include "support/GermanText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QScopeGuard>

using namespace actions_test;

using namespace german_text;

namespace {

// The main window's own texts: its widgets but the preview (it shows the message itself), its actions,
// the tree's special folders and the navigation bar.
QStringList shownTexts(TfmBrisel *w)
{
    QStringList out = widgetTexts(w, w->PnlPreview);
    out.prepend(QStringLiteral("title: ") + w->windowTitle());
    auto add = [&out](const QString &where, const QString &text) {
        const QString t = plain(text).simplified();
        if (!t.isEmpty())
            out << where + QStringLiteral(": ") + t;
    };
    for (QAction *a : w->findChildren<QAction *>()) {
        if (a->isSeparator())
            continue;
        add(QStringLiteral("action/") + a->objectName(), a->text());
        if (a->toolTip() != QString(a->text()).remove(u'&'))
            add(QStringLiteral("action tip/") + a->objectName(), a->toolTip());
    }
    for (int i = 0; i < 7; ++i) {
        TTreeNode *node = nullptr;
        switch (i) {
        case 0: node = FolderTree->getFirstNode(); break;
        case 1: node = NodeInbox; break;
        case 2: node = NodeOutbox; break;
        case 3: node = NodeSent; break;
        case 4: node = NodeDeleted; break;
        case 5: node = NodeDrafts; break;
        case 6: node = NodeAblage; break;
        }
        if (node)
            add(QStringLiteral("tree"), node->text());
    }
    for (int i = 0; i < w->AdvNavBar1->panelCount(); ++i)
        add(QStringLiteral("navigation"), w->AdvNavBar1->panelCaption(i));
    return out;
}

// The window title names the program as the application does (the test program's name here).
QString title(const QString &folders)
{
    return QStringLiteral("title: %1 - %2").arg(QCoreApplication::applicationName(), folders);
}

class EnglishWindow : public ActionsWindow
{
protected:
    // Every content page once, ending on the mail page; with a name, each page's picture is kept.
    void showAllPages(const QString &shots = QString())
    {
        for (int page : {1, 2, 3, 4, 0}) {
            w->findChild<QToolButton *>(QStringLiteral("NavPanel%1").arg(page))->click();
            EXPECT_EVENTUALLY_EQ(w->currentContentPage(), page);
            if (!shots.isEmpty() && QDir().mkpath(TestShots::path(QStringLiteral("tolvar_shots"))))
                w->grab().save(TestShots::path(QStringLiteral("tolvar_shots/%1_page%2.png")).arg(shots).arg(page));
        }
    }
    void language(const char *name)
    {
        action(name)->trigger();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(EnglishWindow, EveryPageSwitchesToEnglishAndBack)
{
    ASSERT_TRUE(startInGermanWithTheCatalogue());
    // The catalogue folder and the language are the process's: the next test starts German, without it.
    const auto backToGerman = qScopeGuard([] {
        ApplyLanguage(0);
        SetCatalogueFolder({});
    });

    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());
    InstallNotesPage(w.get());
    InstallSettingsPage(w.get());
    showAllPages();
    w->StatusLabel1->setText(QStringLiteral("In Textdatei: 3 von 10"));
    const QStringList german = shownTexts(w.get());
    ASSERT_GT(germanOf(german).size(), 100) << "the check must see the German texts first";
    EXPECT_TRUE(german.contains(title(QStringLiteral("Posteingang - lokale Ordner"))));

    language("aLanguageEnglish");
    ASSERT_EQ(LanguageIndex, 1);
    showAllPages(QStringLiteral("english"));
    // A status text the program sends while English is in force.
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 106, QStringLiteral("In Textdatei: 3 von 10"));
    const QStringList english = shownTexts(w.get());
    EXPECT_EQ(germanOf(english), QStringList());
    {
        QFile dump(TestShots::path(QStringLiteral("tolvar_shots/english_walk.txt")));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(germanOf(english).join(u'\n').toUtf8() + "\n--\n" + english.join(u'\n').toUtf8());
    }
    EXPECT_TRUE(english.contains(title(QStringLiteral("Inbox - Local Folders")))) << english.first().toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("tree: Inbox")));
    EXPECT_EQ(w->StatusLabel1->text(), QStringLiteral("To text file: 3 of 10"));
    QDir().mkpath(TestShots::path(QStringLiteral("tolvar_shots")));
    w->grab().save(TestShots::path(QStringLiteral("tolvar_shots/english_mainwindow.png")));

    // A message box of the program: its title, text and buttons.
    NkDlg::setTestHook({});
    QStringList box;
    onNextModal([&box](QWidget *modal) {
        box << modal->windowTitle();
        for (const char *name : {"lblInstruction", "btnYes", "btnNo"}) {
            if (auto *label = modal->findChild<QLabel *>(QString::fromLatin1(name)))
                box << label->text();
            else if (auto *button = modal->findChild<QPushButton *>(QString::fromLatin1(name)))
                box << button->text();
        }
        modal->grab().save(TestShots::path(QStringLiteral("tolvar_shots/english_question.png")));
        if (auto *no = modal->findChild<QPushButton *>(QStringLiteral("btnNo")))
            no->click();
    });
    EXPECT_EQ(NkDlg::Msg(QStringLiteral("Wollen Sie das Programm beenden?"), MsgDlgType::Confirmation, mbYesNo), mrNo);
    EXPECT_EQ(box, QStringList({"Confirmation", "Do you want to exit the program?", "&Yes", "&No"}));

    // The options dialog, page by page.
    QStringList options;
    QTimer::singleShot(0, [&options] {
        auto *dialog = qobject_cast<TfmXESettingsOptions *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        for (int i = 0; i < dialog->AdvPL->count(); ++i) {
            dialog->AdvPL->setCurrentRow(i);
            dialog->grab().save(TestShots::path(QStringLiteral("tolvar_shots/english_options%1.png")).arg(i));
        }
        options = widgetTexts(dialog);
        dialog->BtnCancel->click();
    });
    ShowOptionsDialog(w.get());
    ASSERT_FALSE(options.isEmpty());
    EXPECT_EQ(germanOf(options), QStringList());

    language("aLanguageGerman");
    ASSERT_EQ(LanguageIndex, 0);
    showAllPages();
    QStringList back = shownTexts(w.get());
    back.removeAll(QStringLiteral("StatusLabel1/StatusLabel1: To text file: 3 of 10"));
    EXPECT_TRUE(back.contains(title(QStringLiteral("Posteingang - lokale Ordner"))));
    EXPECT_TRUE(back.contains(QStringLiteral("tree: Posteingang")));
    // Every German text is back where it was.
    QStringList missing;
    for (const QString &t : germanOf(german))
        if (!back.contains(t) && !t.startsWith(QLatin1String("QLabel/StatusLabel1")))
            missing << t;
    EXPECT_EQ(missing, QStringList());
}
