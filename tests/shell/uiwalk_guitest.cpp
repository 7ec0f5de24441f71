// What a new user meets, walked: every ribbon page and menu (main menu, context menus) of the main window
// and of the contacts, calendar and notes pages on a fresh user. Every action a user can see has a caption
// or a tooltip, no English word of a known list, and is either disabled or does something a user sees:
// a window or dialog, a message, a change of state. TOLVAR_WALK_SHOTS=<folder> also saves a picture of
// every page and of every window an action opens (run under Xvfb for the real look).
#include "support/TestTime.h"
#include "support/XFrame.h"
#include "support/XTestInput.h"
#include "ShellRoadFixture.h"
#include "UiWalkWords.h"
#include "UiWalkCut.h"

#include "calendar/TfmXEDialogCalAlarm.h"
#include "store/MailIndex.h"
#include "store/FollowUpReminders.h"
#include "store/DueFollowUp.h"
#include "store/TfmXEDialogMarkRememb.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "store/TfmXEDialogNotes.h"
#include "store/TfmXEDialogStorage.h"
#include "store/MailFolder.h"
#include "platform/WindowPlacement.h"
#include "core/ToolsDeps.h"
#include "core/Translation.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "store/MailList.h"
#include "store/MailFolder.h"
#include "store/ZipBackup.h"
#include "shell/frame/NavBar.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/app/AppEvents.h"
#include "shell/app/ShellServices.h"
#include "shell/actions/SenderActions.h"
#include "shell/actions/AccountActions.h"
#include "shell/actions/FolderActions.h"
#include "shell/settings/SettingsPage.h"
#include "shell/frame/ViewOptions.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/NotesPage.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/accounts/TfmAccountAddExpress7.h"
#include "store/TfmXEDialogFolderSelect.h"
#include "store/TfmXEDialogArchiveFolder.h"
#include "store/TfmXEDialogArchiveFolderSelect.h"
#include "store/TfmXEDialogCompress.h"
#include "store/TfmXEDialogMailUndelete.h"
#include "store/TfmXEDialogProperty.h"
#include "store/TfmXEDialogStorageDlgImport.h"
#include "store/TfmXEToolsCompressForm.h"
#include "platform/MessageNumbers.h"
#include "shell/settings/PasswordDialogs.h"
#include "platform/WindowMessages.h"

#include <QLayout>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QAction>
#include <QTextDocument>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>
#include <QImage>
#include <QMap>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QActionGroup>
#include <QTabWidget>

#include <map>
#include <set>

namespace {

// The objects as pointers that turn null when a menu is refilled on the way.
template <class T>
QList<QPointer<T>> guarded(const QList<T *> &objects)
{
    QList<QPointer<T>> out;
    for (T *o : objects)
        out << QPointer<T>(o);
    return out;
}

QString shotsFolder()
{
    return qEnvironmentVariable("TOLVAR_WALK_SHOTS");
}

void shoot(QWidget *widget, const QString &name)
{
    const QString folder = shotsFolder();
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    widget->grab().save(folder + u'/' + file + QStringLiteral(".png"));
}

// The ticked entry of a choice (an exclusive group, or a menu of ticks such as the colour schemes):
// choosing it again changes nothing, by design.
bool chosen(const QAction *a)
{
    if (!a->isCheckable() || !a->isChecked())
        return false;
    if (a->actionGroup() && a->actionGroup()->isExclusive())
        return true;
    for (QObject *o : a->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            int ticks = 0;
            for (QAction *other : menu->actions())
                ticks += other->isCheckable() && other != a;
            if (ticks > 0 && ticks == int(menu->actions().size()) - 1)
                return true;
        }
    return false;
}

// The same on every page of the window's page stacks (tabs, option pages), each page shown in turn and
// the stack put back as it was.
QStringList cutControlsOnEveryPage(QWidget *root, const QString &where)
{
    QStringList out = settledCutControls(root, where);
    if (!root || !root->isVisible())
        return out;
    for (QPointer<QStackedWidget> stack : guarded(root->findChildren<QStackedWidget *>())) {
        if (!stack || !stack->isVisible())
            continue;
        const int was = stack->currentIndex();
        for (int i = 0; stack && i < stack->count(); ++i) {
            if (i == was)
                continue;
            stack->setCurrentIndex(i);
            QApplication::processEvents();
            if (!stack)
                break;
            const QString page = QStringLiteral("%1/%2[%3]").arg(where, stack->objectName()).arg(i);
            shoot(root, page);
            out << settledCutControls(stack->currentWidget(), page);
        }
        if (stack)
            stack->setCurrentIndex(was);
    }
    return out;
}

// A window the program shows lies with its whole frame in the free area of its screen; along a side
// longer than that area it starts inside it (the title bar first). Under a window manager the frame is
// waited for, and the place after it: both come through the window system.
QStringList offScreen(QWidget *shown, const QString &where)
{
    QPointer<QWidget> window = shown;
    if (!window || !window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint) || !window->screen())
        return {};
    // Qt does not always learn a frame (a second window shown at once): then the window itself is checked.
    if (qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        waitScaled([&] { return !window || window->frameGeometry() != window->geometry(); }, 3000);
    if (!window)
        return {};
    const QRect room = window->screen()->availableGeometry();
    auto inside = [&] {
        const QRect f = window->frameGeometry();
        const bool across = f.width() > room.width() ? f.left() >= room.left() : f.left() >= room.left() && f.right() <= room.right();
        const bool down = f.height() > room.height() ? f.top() >= room.top() : f.top() >= room.top() && f.bottom() <= room.bottom();
        return across && down;
    };
    waitScaled([&] { return !window || inside(); }, 2000);
    if (!window || inside())
        return {};
    const QRect f = window->frameGeometry();
    return {QStringLiteral("%1 \"%2\": frame %3,%4 %5x%6 outside the screen's free area %7,%8 %9x%10")
                .arg(where, window->windowTitle())
                .arg(f.x())
                .arg(f.y())
                .arg(f.width())
                .arg(f.height())
                .arg(room.x())
                .arg(room.y())
                .arg(room.width())
                .arg(room.height())};
}

// Counts the links the program hands to the desktop instead of opening them.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public slots:
    void open(const QUrl &) { ++count; }
};

// What a user sees of the program, in a form that tells a change.
struct Seen
{
    std::set<QWidget *> windows; // visible top-level windows
    QString title, status;
    int page = -1;
    std::map<const QAction *, std::pair<bool, bool>> actions; // checked, enabled
    std::set<QWidget *> shown;   // visible widgets of the main window
    int messages = 0;
    QWidget *focus = nullptr;
    QString clipboard;
    bool operator==(const Seen &o) const
    {
        return windows == o.windows && title == o.title && status == o.status && page == o.page
            && actions == o.actions && shown == o.shown && messages == o.messages && focus == o.focus
            && clipboard == o.clipboard;
    }
};

class UiWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureDataModule();
        failOnReplacedHandlers();
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nDoLastNode=0\r\nActivate Interval=0\r\n"
                                              "[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        SetSystemOnlineOverride(true); // as a user at a connected desktop; no account, so no server is asked
        // Every question is counted and answered "no" / "cancel"; every link goes to the recorder.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            ++questions;
            lastQuestion = q.title + u' ' + q.text;
            return DialogAnswer{q.buttons & mbNo ? int(mrNo) : int(mrCancel), false, {}};
        });
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
        ASSERT_NO_FATAL_FAILURE(start());
    }
    void start()
    {
        ShuttingDown = false;
        w = std::make_unique<TfmBrisel>();
        ASSERT_TRUE(startProgram(*w, {1280, 760}));
        // On a screen narrower than that, as a person has it there: filling the screen.
        if (smallScreen()) {
            ASSERT_TRUE(fillTheScreen(w.get()));
        }
        // As main() installs them.
        InstallAppEvents(w.get());
        InstallSenderActions(w.get());
        InstallViewOptions(w.get());
        InstallContactsPage(w.get());
        InstallCalendarPage(w.get());
        InstallNotesPage(w.get());
        InstallSettingsPage(w.get());
        LocalizeEveryFileDialog();
        w->activateWindow(); // as a user has it: the keyboard in the window
        if (!QTest::qWaitForWindowActive(w.get()))
            std::fprintf(stderr, "the window did not become active\n");
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window's start to be handled")));
    }
    // Ends the program as a person does ("Beenden") and starts it again on the same files.
    void restart()
    {
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        w.reset();
        ShuttingDown = false;
        Konten.clear();
        FolderTree = nullptr;
        ASSERT_NO_FATAL_FAILURE(start());
    }
    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        NkDlg::setTestHook({});
        if (w)
            w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        w.reset();
        // The walk clicks the symbol sizes too: they are the process's, and the next test starts with the
        // program's own (its settings file may have none).
        SymbolSize = 24;
        SymbolCaption = false;
        SetSystemOnlineOverride(std::nullopt);
        leaveStartedProgram();
    }

    Seen seen()
    {
        Seen s;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMenu *>(top))
                s.windows.insert(top);
        s.title = w->windowTitle();
        if (QStatusBar *bar = w->statusBar())
            for (QLabel *l : bar->findChildren<QLabel *>())
                s.status += l->text() + u'|';
        s.page = w->currentContentPage();
        for (const QAction *a : w->findChildren<QAction *>())
            s.actions[a] = {a->isChecked(), a->isEnabled()};
        for (QWidget *child : w->findChildren<QWidget *>())
            if (child->isVisible())
                s.shown.insert(child);
        // Messages, status texts and commands to the window all reach the user.
        s.messages = questions + int(core.services().calls().size()) + links.count;
        s.focus = QApplication::focusWidget();
        s.clipboard = QGuiApplication::clipboard()->text();
        return s;
    }

    // Triggers the action; modal windows that open are photographed and closed. True when a user saw
    // something happen.
    bool triggerSeen(QPointer<QAction> a, const QString &where)
    {
        const Seen before = seen();
        std::map<QWidget *, QImage> pictures;
        for (QWidget *window : before.windows)
            pictures[window] = window->grab().toImage();
        const QString name = a->objectName();
        const bool wasChecked = a->isChecked();
        bool modal = false, looking = false;
        QTimer closer;
        closer.setInterval(30);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (looking)
                return;
            if (QPointer<QWidget> m = QApplication::activeModalWidget()) {
                modal = true;
                // A window just mapped may still wait for the size its layout asks for: a window manager
                // grants it a moment later, on a busy machine a long one.
                looking = true;
                waitScaled([&] { return !m || (m->width() >= m->minimumWidth() && m->height() >= m->minimumHeight()); },
                           3000, where + u'-' + name + QStringLiteral(": the window getting its minimum size"));
                looking = false;
                if (!m)
                    return;
                shoot(m, where + u'-' + name);
                cut << cutControlsOnEveryPage(m, where + u'-' + name);
                cut << offScreen(m, where + u'-' + name);
                cut << cutTitle(m, where + u'-' + name);
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
                else
                    m->close();
            } else if (QWidget *popup = QApplication::activePopupWidget()) {
                modal = true;
                popup->close();
            }
        });
        closer.start();
        a->trigger();
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the action's work to be handled")));
        auto repainted = [&] {
            for (const auto &[window, image] : pictures)
                if (before.windows.count(window) && window->isVisible() && window->grab().toImage() != image)
                    return true;
            return false;
        };
        // An effect that travels through posted messages comes later on a busy machine: wait for it (with a
        // ceiling) before calling the action one that does nothing.
        if (!modal && before == seen() && !repainted())
            waitScaled([&] { return modal || !(before == seen()); }, 1500);
        closer.stop();
        const Seen after = seen();
        // Windows the action opened: photographed and closed again, so the next action starts as this one did.
        for (QWidget *top : after.windows)
            if (!before.windows.count(top)) {
                shoot(top, where + u'-' + name);
                cut << cutControlsOnEveryPage(top, where + u'-' + name);
                cut << offScreen(top, where + u'-' + name);
                cut << cutTitle(top, where + u'-' + name);
                top->close();
            }
        // Failing all else, the windows' pictures: a calendar's other view, a sorted tree, a filled-in form.
        const bool changed = modal || !(before == after) || repainted();
        if (a && a->isCheckable() && a->isChecked() != wasChecked)
            a->trigger(); // back as it was
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the action's undoing to be handled")));
        return changed;
    }

    CoreTestEnv core;
    QString base;
    std::unique_ptr<TfmBrisel> w;
    int questions = 0;
    QString lastQuestion;
    LinkRecorder links;
    QStringList cut; // controls found cut in the windows the walk opened
};

} // namespace

TEST_F(UiWalk, EveryVisibleActionIsLabelledGermanAndDoesSomething)
{
    QStringList faults;
    std::set<const QAction *> done;
    const bool verbose = qEnvironmentVariableIsSet("TOLVAR_WALK_VERBOSE");
    // TOLVAR_WALK_ENGLISH: the cuts looked for in the English interface (its English words are then no
    // fault).
    const bool english = qEnvironmentVariableIsSet("TOLVAR_WALK_ENGLISH");
    if (english) {
        SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
        w->findChild<QAction *>(QStringLiteral("aLanguageEnglish"))->trigger();
    }
    auto check = [&](QPointer<QAction> a, const QString &where, const std::function<void()> &place) {
        if (!a || a->isSeparator() || !a->isVisible() || done.count(a))
            return;
        done.insert(a);
        QString text = a->text().remove(u'&').trimmed();
        QString tip = a->toolTip().remove(u'&').trimmed();
        // A widget on a bar (a button with its own menu) speaks for its action.
        if (auto *wa = qobject_cast<QWidgetAction *>(a.data()); wa && text.isEmpty()) {
            for (QObject *o : wa->associatedObjects())
                if (auto *bar = qobject_cast<QToolBar *>(o))
                    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(wa))) {
                        text = b->text().remove(u'&').trimmed();
                        tip = b->toolTip();
                    }
        }
        const QString name = where + u'/' + (a->objectName().isEmpty() ? text : a->objectName());
        if (verbose)
            std::fprintf(stderr, "walk %s \"%s\" %s\n", qPrintable(name), qPrintable(text), a->isEnabled() ? "on" : "off");
        if (text.isEmpty() && tip.isEmpty())
            faults << name + QStringLiteral(": neither caption nor tooltip");
        for (const QString &t : {text, tip})
            if (const QString word = englishWordIn(t); !word.isEmpty() && !english)
                faults << name + QStringLiteral(": English \"") + word + QStringLiteral("\" in \"") + t + u'"';
        // A choice already made (the ticked entry of a group) and a button that only opens its menu.
        if (!a->isEnabled() || a->menu() || qobject_cast<QWidgetAction *>(a.data()) || chosen(a))
            return;
        // Actions whose effect this walk cannot see, each with the reason.
        static const QMap<QString, const char *> unseen = {
            {QStringLiteral("cClose"), "ends the program"},
            {QStringLiteral("cSend"), "the editor comes with the browser module (editoropeners_webtest)"},
            {QStringLiteral("cOrdnerRefresh"), "reads the folder again: the same rows come back"},
            {QStringLiteral("cIdxRefresh"), "builds the index again: the same rows come back"},
            {QStringLiteral("cAddAddr"), "writes the address book, seen on the contacts page"},
            {QStringLiteral("cBlockAbsAdd"), "writes a filter rule, seen in the rules"},
            {QStringLiteral("cAddRules"), "the rule editor comes with the browser module"},
            {QStringLiteral("cToJunkList"), "writes the junk list, seen in its window"},
            {QStringLiteral("cToWhitelist"), "writes the white list, seen in its window"},
            {QStringLiteral("aNotesProperty"), "puts the keyboard into the note's text, where it may be already"},
        };
        if (unseen.contains(a->objectName()) || (english && a->objectName() == QLatin1String("aLanguageGerman")))
            return;
        place();
        if (!a || !a->isEnabled() || !a->isVisible())
            return;
        if (!triggerSeen(a, where))
            faults << name + QStringLiteral(" (\"") + text + QStringLiteral("\"): enabled, but nothing happens");
    };
    auto walkMenu = [&](const QPointer<QMenu> &menu, const QString &where, const std::function<void()> &place) {
        if (!menu)
            return;
        emit menu->aboutToShow();
        for (const QPointer<QAction> &a : guarded(menu->actions()))
            check(a, where + u'/' + menu->objectName(), [&] {
                place();
                if (menu)
                    emit menu->aboutToShow();
            });
    };

    const int panels = w->AdvNavBar1->panelCount();
    ASSERT_GE(panels, 4) << "mail, contacts, calendar, notes";
    for (int p = 0; p < panels; ++p) {
        const int number = w->AdvNavBar1->panelPage(p);
        auto showPage = [&] {
            if (w->currentContentPage() != number)
                w->SetContentPage(number);
        };
        showPage();
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the page to be shown")));
        const QString pageName = QStringLiteral("page%1").arg(number);
        QWidget *client = w->PnlClient->currentWidget();
        shoot(w.get(), pageName);

        // Every tool bar a user can bring up on this page: through its pager's tab or its tab widget.
        for (const QPointer<QToolBar> &bar : guarded(w->findChildren<QToolBar *>())) {
            if (!bar)
                continue;
            std::function<void()> reveal = [] {};
            bool hidden = false;
            for (QWidget *c = bar; c && c != w.get(); c = c->parentWidget()) {
                auto *stack = qobject_cast<QStackedWidget *>(c->parentWidget());
                if (!stack)
                    continue;
                QWidget *holder = stack->parentWidget();
                if (auto *pager = qobject_cast<TToolbarPager *>(holder)) {
                    const int index = pager->pageIndex(c->objectName());
                    hidden = hidden || index < 0 || !pager->isPageVisible(index);
                    reveal = [reveal, pager, index] {
                        reveal();
                        if (pager)
                            pager->setCurrentPage(index);
                    };
                } else if (auto *tabs = qobject_cast<QTabWidget *>(holder)) {
                    const int index = tabs->indexOf(c);
                    hidden = hidden || index < 0 || !tabs->isTabVisible(index);
                    reveal = [reveal, tabs, c] {
                        reveal();
                        tabs->setCurrentWidget(c);
                    };
                }
            }
            if (hidden)
                continue;
            showPage();
            reveal();
            ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the tool bar's page to be shown")));
            if (verbose)
                std::fprintf(stderr, "bar %s on page %d: %d\n", qPrintable(bar->objectName()), number, bar->isVisible());
            if (!bar->isVisible())
                continue; // another page's
            const QString where = pageName + u'-' + bar->objectName();
            shoot(w.get(), where);
            cut << cutControls(w.get(), where);
            auto place = [&showPage, reveal] {
                showPage();
                reveal();
            };
            for (const QPointer<QAction> &a : guarded(bar->actions())) {
                if (!a || !a->isVisible() || a->isSeparator())
                    continue;
                // A button the bar shows as a bare icon needs at least a tooltip.
                // A ribbon button names what it does: a bare symbol says nothing, least of all in the
                // bar's overflow menu.
                // Except the back arrow beside "Vor": a bare arrow by design, named by its hint.
                if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                    button && button->isVisible() && !button->icon().isNull() && a->objectName() != QLatin1String("aWizardBack")
                    && (button->toolButtonStyle() == Qt::ToolButtonIconOnly || button->text().trimmed().isEmpty()))
                    faults << where + u'/' + a->objectName() + QStringLiteral(": a symbol without caption");
            }
            for (const QPointer<QAction> &a : guarded(bar->actions()))
                check(a, where, place);
            for (const QPointer<QAction> &a : guarded(bar->actions())) {
                if (!a)
                    continue;
                QMenu *menu = a->menu();
                if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)); !menu && b)
                    menu = b->menu();
                walkMenu(menu, where, place);
            }
        }
        // The page's menus: the main menu of its pager and the context menus of its views. A menu under
        // one of the pages' own widgets in the content panel belongs to that page.
        QList<QWidget *> pageWidgets;
        for (int i = 0; i < w->PnlClient->count(); ++i)
            pageWidgets << w->PnlClient->widget(i);
        for (const QPointer<QMenu> &menu : guarded(w->findChildren<QMenu *>())) {
            if (!menu || menu->objectName().isEmpty())
                continue;
            QWidget *owner = nullptr;
            for (QWidget *pw : pageWidgets)
                if (pw->isAncestorOf(menu))
                    owner = pw;
            // The mail page's menus hang on the window itself or on its own panes; a content form that is
            // made but not yet shown keeps its menus to itself.
            const bool mailMenu = menu->parentWidget() == w.get() || w->PnlMail->isAncestorOf(menu)
                               || w->PnlNav->isAncestorOf(menu);
            if (number == 0 ? (!mailMenu || (owner && owner != w->PnlMail)) : owner != client)
                continue;
            walkMenu(menu, pageName, showPage);
        }
        showPage();
        shoot(w.get(), pageName + QStringLiteral("-after"));
    }
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut controls:\n" << cut.join(u'\n').toStdString();
    EXPECT_GT(done.size(), 150u);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// The main ribbon at the narrow width of a 1024 pixel screen and at 1280: every page at most two rows of
// buttons high, as high as its own commands need (not as high as the fullest page), every command on it
// labelled and whole in sight.
TEST_F(UiWalk, TheMainRibbonTakesAtMostTwoRowsAndShowsEveryCommand)
{
    TToolbarPager *pager = w->MenuPager;
    ASSERT_TRUE(pager);
    w->showNormal();
    QStringList faults;
    for (const int width : {1024, 1280}) {
        w->resize(width, 740);
        ASSERT_TRUE(waitScaled([&] { return w->width() == width; }, 5000, QStringLiteral("the window %1 pixels wide").arg(width)));
        for (int i = 0; i < pager->pageCount(); ++i) {
            if (!pager->isPageVisible(i))
                continue;
            pager->setCurrentPage(i);
            QToolBar *bar = pager->page(i);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1 px, page %2").arg(width).arg(bar->objectName());
            // A row: as high as the page's tallest command on a button in the bar's own form.
            int rowHeight = 0;
            QList<QToolButton *> buttons;
            for (QAction *a : bar->actions())
                if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)); b && a->isVisible()) {
                    if (b->objectName().isEmpty())
                        b->setObjectName(a->objectName());
                    buttons << b;
                    QToolButton probe;
                    probe.setToolButtonStyle(bar->toolButtonStyle());
                    probe.setIconSize(bar->iconSize());
                    probe.setAutoRaise(true);
                    probe.setText(b->defaultAction() ? b->defaultAction()->iconText() : b->text());
                    probe.setIcon(b->icon());
                    rowHeight = std::max(rowHeight, probe.sizeHint().height());
                }
            const QWidget *stack = bar->parentWidget();
            const int twoRows = 2 * rowHeight + 3 * std::max(0, bar->layout()->spacing()) + bar->layout()->contentsMargins().top()
                              + bar->layout()->contentsMargins().bottom();
            if (stack->height() > twoRows)
                faults << where + QStringLiteral(": %1 px high, two rows are %2").arg(stack->height()).arg(twoRows);
            const QRect seen(QPoint(0, 0), stack->size());
            // Commands without room are one click away: under the page's button "Weitere".
            QList<QAction *> more;
            auto *moreButton = bar->findChild<QToolButton *>(QStringLiteral("RibbonMore"));
            if (moreButton && moreButton->isVisible() && moreButton->menu()) {
                more = moreButton->menu()->actions();
                buttons << moreButton;
            }
            for (QToolButton *b : buttons) {
                const QRect place(b->mapTo(stack, QPoint(0, 0)), b->size());
                const bool inMore = more.contains(b->defaultAction()) || (b->menu() && more.contains(b->menu()->menuAction()));
                if (!inMore && (!b->isVisible() || !seen.contains(place)))
                    faults << where + u'/' + b->objectName() + QStringLiteral(": not whole in sight");
                if (inMore)
                    continue;
                // The back arrow beside "Vor" is a bare arrow by design, named by its hint.
                if (b->objectName() != QLatin1String("aWizardBack")
                    && (b->text().remove(u'&').trimmed().isEmpty() || (b->toolButtonStyle() == Qt::ToolButtonIconOnly && !b->icon().isNull())))
                    faults << where + u'/' + b->objectName() + QStringLiteral(": no caption");
                // Its caption whole: as wide as it asks, and as high as its lines of text.
                const int lines = int(b->text().count(u'\n')) + 1;
                if (b->width() < b->minimumSizeHint().width() || b->height() < lines * b->fontMetrics().height())
                    faults << where + u'/' + b->objectName() + QStringLiteral(": cut");
            }
            shoot(w.get(), QStringLiteral("ribbon-%1-%2").arg(width).arg(bar->objectName()));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A folder's caption counts what its list shows: the new messages among the listed ones ("Posteingang(2)"
// beside the one greeting, "Entwurf (2)" beside one draft were faults).
TEST_F(UiWalk, FolderCountsAreWhatTheirListsShow)
{
    static const QRegularExpression count(QStringLiteral("\\((\\d+)\\)$"));
    for (TTreeNode *node = FolderTree->getFirstNode(); node; node = node->getNext()) {
        if (!OrdnerDataOf(node) || node->level() == 0)
            continue;
        const QRegularExpressionMatch m = count.match(node->text());
        const int shown = m.hasMatch() ? m.captured(1).toInt() : 0;
        ASSERT_TRUE(w->treePane()->selectNode(node));
        if (FolderTree->selected() != node)
            continue; // an empty folder gives way to "Ablage"
        int fresh = 0;
        for (int row = 0; row < MailList->count(); ++row)
            fresh += IsMailNew(MailList->item(row)) ? 1 : 0;
        EXPECT_EQ(shown, fresh) << qPrintable(node->text());
    }
}

#include "uiwalk_guitest.moc"

namespace {

// Under a real X server: the part of the screen where the window lies shows the window, not another of
// the program's windows above it. Offscreen there is no screen to look at: true.
bool seenOnScreen(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QImage screen = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                              .toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != own.size() || own.isNull())
        return false;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            same += screen.pixel(x, y) == own.pixel(x, y);
    return same * 10 >= qint64(own.width()) * own.height() * 9;
}

// Clicks a button of a window with real X input, as a person does: once the window has the keyboard, and
// once more where the first click went while the window manager was still restacking it (seen on a loaded
// X server). A window that lies below another takes neither. True when the window went away.
bool clickUntilClosed(XTestInput &input, const QPointer<QWidget> &window, const char *button, int ms)
{
    waitScaled([&] { return !window || QApplication::activeWindow() == window.data(); }, 5000);
    auto gone = [&] { return !window || !window->isVisible(); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        QPushButton *target = window ? window->findChild<QPushButton *>(QString::fromLatin1(button)) : nullptr;
        if (!target || !input.click(target->mapToGlobal(target->rect().center())))
            return gone();
        if (waitScaled(gone, attempt == 0 ? std::min(ms, 5000) : ms))
            return true;
        if (!seenOnScreen(window))
            return false;
    }
    return false;
}

} // namespace

// The first start's question ("Sie haben noch kein Internetkonto …") stays on top of the window it blocks
// when that window comes up again (shown anew, raised), with or without a window manager.
TEST_F(UiWalk, TheFirstStartQuestionStaysAboveTheWindow)
{
    NkDlg::setTestHook({}); // the question as a user gets it
    QPointer<QWidget> question;
    bool stillOnTop = false, onTopAtFirst = false, answered = false, ownedByWindow = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || question)
            return;
        question = m;
        look.stop();
        QTimer::singleShot(0, [&] {
            if (!question)
                return;
            ownedByWindow = question->parentWidget() == w.get();
            waitScaled([&] { return question && question->isVisible() && seenOnScreen(question); }, 3000);
            onTopAtFirst = question && seenOnScreen(question);
            // The window comes up again, as when it gets a new native window (the browser views do that
            // once their module is loaded) or is restored: mapped anew, on top of the stack of bare X.
            w->hide();
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get())) << "the main window was not shown again";
            waitScaled([&] { return question && seenOnScreen(question); }, 3000);
            stillOnTop = question && seenOnScreen(question);
            shoot(question, QStringLiteral("first-start-question"));
            if (auto *d = qobject_cast<QDialog *>(question.data()))
                d->done(mrNo);
            answered = true;
        });
    });
    look.start(20);
    // As at a start on bare X: nothing gives the window the keyboard, no window is active.
    QApplication::setActiveWindow(nullptr);
    OfferAccountWizardAtStart(w.get());
    ASSERT_TRUE(waitScaled([&] { return answered && !QApplication::activeModalWidget(); }, 10000))
        << "the question did not come and go";
    EXPECT_TRUE(onTopAtFirst);
    EXPECT_TRUE(stillOnTop);
    EXPECT_TRUE(ownedByWindow) << "the question belongs to the main window";
}

// A reminder that falls due while a question is open waits below it: the question stays whole and takes
// its answer; once it is answered the reminder comes to the front of the maximised window, and the
// question "Wollen Sie das Programm beenden?" asked beside it takes a click.
TEST_F(UiWalk, TheReminderWaitsBelowAQuestionAndThenComesToTheFront)
{
    EnsureCalDM();
    StatesCal.CalendarSoundPlay = 0;
    StatesCal.NoAlarmWindow = false;
    const bool askClose = States.AskClose;
    States.AskClose = true;
    const QDateTime now = QDateTime::currentDateTime();
    const int row = CalDM->CDSToDo.appendRow();
    CalDM->CDSToDo.setValue(row, "KEY", "{Q}");
    CalDM->CDSToDo.setValue(row, "SUBJECT", "Zahnarzt anrufen");
    CalDM->CDSToDo.setValue(row, "DUEDATE", now.addDays(-1));
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        std::fprintf(stderr, "the window did not become active\n");
    NkDlg::setTestHook({}); // the questions as a user gets them
    const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    auto screenShot = [&](const QString &name) {
        if (xcb && !shotsFolder().isEmpty() && QDir().mkpath(shotsFolder()))
            w->screen()->grabWindow(0).save(shotsFolder() + u'/' + name + QStringLiteral(".png"));
    };

    // The question is open when the reminder falls due.
    QPointer<QWidget> question;
    QPointer<TfmXEDialogCalAlarm> reminder;
    bool questionWhole = false, answered = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || question || !m->isVisible())
            return;
        question = m;
        look.stop();
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(question)) << "the question was not shown";
            CheckAlarms(*CalDM, now);
            reminder = fmXEDialogCalAlarm;
            EXPECT_TRUE(reminder && reminder->isVisible()) << "no reminder came";
            EXPECT_TRUE(reminder && QTest::qWaitForWindowExposed(reminder)) << "the reminder was not shown";
            questionWhole = waitScaled([&] { return question && seenOnScreen(question); }, 3000);
            screenShot(QStringLiteral("reminder-below-question"));
            if (!question)
                return;
            auto *ok = question->findChild<QPushButton *>();
            EXPECT_TRUE(ok) << "the question has no button";
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton);
            answered = !question || !question->isVisible();
            if (auto *d = qobject_cast<QDialog *>(question.data()); d && !answered)
                d->done(mrOk);
        });
    });
    look.start(20);
    NkDlg::Msg(QStringLiteral("Der Import ist beendet."), MsgDlgType::Information, mbOK, 0, w.get());
    look.stop();
    EXPECT_TRUE(questionWhole) << "the reminder covered the question";
    EXPECT_TRUE(answered) << "the question took no click";
    ASSERT_TRUE(reminder);

    // Nothing modal is open: the reminder is in front of the maximised window, with the keyboard.
    EXPECT_TRUE(waitScaled([&] { return reminder && QApplication::activeWindow() == reminder.data(); }, 30000))
        << "the reminder did not get the keyboard once the question was answered";
    EXPECT_TRUE(waitScaled([&] { return reminder && seenOnScreen(reminder); }, 30000))
        << "the reminder stayed below the main window";
    screenShot(QStringLiteral("reminder-in-front"));

    // The main window closed as Alt+F4 closes it, the reminder still open: its question takes "Nein".
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        std::fprintf(stderr, "the main window did not take the keyboard back\n");
    QPointer<QWidget> closeQuestion;
    bool closeAnswered = false;
    QTimer lookAgain;
    QObject::connect(&lookAgain, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || closeQuestion || !m->isVisible())
            return;
        closeQuestion = m;
        lookAgain.stop();
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(closeQuestion)) << "the close question was not shown";
            EXPECT_TRUE(waitScaled([&] { return closeQuestion && seenOnScreen(closeQuestion); }, 3000))
                << "the close question is not seen whole";
            screenShot(QStringLiteral("close-question-beside-reminder"));
            QPushButton *no = closeQuestion ? closeQuestion->findChild<QPushButton *>(QStringLiteral("btnNo")) : nullptr;
            EXPECT_TRUE(no) << "no button \"Nein\"";
            if (no)
                QTest::mouseClick(no, Qt::LeftButton);
            closeAnswered = !closeQuestion || !closeQuestion->isVisible();
            if (auto *d = qobject_cast<QDialog *>(closeQuestion.data()); d && !closeAnswered)
                d->done(mrNo); // the test goes on to say so
        });
    });
    lookAgain.start(20);
    bool closeDone = false;
    QTimer::singleShot(0, w.get(), [&] {
        w->close();
        closeDone = true;
    });
    ASSERT_TRUE(waitScaled([&] { return closeDone; }, 10000)) << "the close question did not come and go";
    EXPECT_TRUE(closeQuestion.isNull() || !closeQuestion->isVisible());
    EXPECT_TRUE(closeAnswered) << "the close question took no click";
    EXPECT_TRUE(w->isVisible()) << "\"Nein\" closed the program";
    States.AskClose = askClose; // the program ends without asking at the end of the test
    if (reminder)
        reminder->close();
    delete reminder.data();
    CalDM->CDSToDo.removeRow(row);
}

// The reminder window comes up by itself: with its whole frame, the title bar first, on the screen, also
// where its last place (or a window manager) would put the title bar above the screen's top.
TEST_F(UiWalk, TheReminderWindowLiesOnTheScreenWithItsTitleBar)
{
    EnsureCalDM();
    StatesCal.CalendarSoundPlay = 0;
    StatesCal.NoAlarmWindow = false;
    const QDateTime now = QDateTime::currentDateTime();
    const int row = CalDM->CDSToDo.appendRow();
    CalDM->CDSToDo.setValue(row, "KEY", "{T}");
    CalDM->CDSToDo.setValue(row, "SUBJECT", "Steuererklärung abgeben");
    CalDM->CDSToDo.setValue(row, "DUEDATE", now.addDays(-1));
    QPointer<TfmXEDialogCalAlarm> window;
    auto comeUp = [&](const char *when) {
        StatesCal.RememberBtnPressed = true; // as "Erinnerung" asks for it
        CheckAlarms(*CalDM, now);
        window = fmXEDialogCalAlarm;
        ASSERT_TRUE(window && window->isVisible()) << "no reminder window came " << when;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << "the reminder window was not shown " << when;
        const QRect screen = window->screen()->availableGeometry();
        // Under a window manager (with_window_manager.sh says so) the frame comes after the window is mapped,
        // and is read from X: Qt's frame margins were seen stale when the window came again.
        const bool managed = qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER");
        const QString id = QString::number(window->winId());
        auto frameNow = [&] { return managed ? XFrame::managedFrame(id) : window->frameGeometry(); };
        if (managed) {
            EXPECT_TRUE(waitScaled([&] { return window && !frameNow().isEmpty(); }, 10000))
                << "timed out waiting for the window manager's frame " << when;
        }
        // Waits for the place it checks: a window put back comes there through the window system.
        waitScaled([&] { return window && screen.contains(frameNow()); }, 2000);
        const QRect frame = frameNow();
        EXPECT_TRUE(screen.contains(frame)) << when << ": frame " << frame.x() << ',' << frame.y() << ' ' << frame.width()
                                            << 'x' << frame.height() << " outside the screen " << screen.x() << ','
                                            << screen.y() << ' ' << screen.width() << 'x' << screen.height();
    };
    comeUp("at first");
    shoot(window, QStringLiteral("reminder"));
    // Closed, and its place left with the title bar above the screen's top.
    window->close();
    const QRect screen = window->screen()->availableGeometry();
    window->move(window->frameGeometry().x(), screen.top() - 15);
    comeUp("again");
    delete window.data();
}

// The follow-up reminders come up by themselves, the first at the screen's top-left corner, the others
// cascaded from there: each with its whole frame, the title bar first, on the screen.
TEST_F(UiWalk, FollowUpReminderWindowsLieOnTheScreenWithTheirTitleBars)
{
    {
        TVBSMarkIdx marks(GetRememberFile());
        for (const char *id : {"<eins@example.org>", "<zwei@example.org>"}) {
            TVBSMark mark;
            mark.MessageId = QString::fromLatin1(id);
            mark.FolderFile = QStringLiteral("Posteingang");
            mark.Subject = QStringLiteral("Angebot prüfen");
            mark.Sender = QStringLiteral("Jörg <j@example.org>");
            mark.DueDate = DateTimeToDays(QDateTime::currentDateTime()) - 1;
            marks.Marks.push_back(mark);
        }
        marks.Dirty = true;
    }
    ASSERT_EQ(CheckDueReminders(w.get()), 2);
    QList<QPointer<TfmXEDialogMarkRememb>> reminders;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *reminder = qobject_cast<TfmXEDialogMarkRememb *>(top))
            reminders << reminder;
    ASSERT_EQ(reminders.size(), 2);
    QStringList faults;
    for (const QPointer<TfmXEDialogMarkRememb> &reminder : reminders) {
        ASSERT_TRUE(reminder && QTest::qWaitForWindowExposed(reminder)) << "a reminder window was not shown";
        faults << offScreen(reminder, QStringLiteral("follow-up reminder"));
        shoot(reminder, QStringLiteral("follow-up-reminder"));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    for (const QPointer<TfmXEDialogMarkRememb> &reminder : reminders)
        delete reminder.data();
}

namespace {

// A property of an X window as the xprop tool reads it ("WM_TRANSIENT_FOR(WINDOW): window id # 0x…").
QString xProperty(WId window, const char *name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name)});
    if (!xprop.waitForFinished(scaledMs(10000))) {
        ADD_FAILURE() << qPrintable(timeoutText(scaledMs(10000), QStringLiteral("xprop")));
        return {};
    }
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// A to-do due since yesterday, its reminder window allowed and silent, and "Wollen Sie das Programm
// beenden?" asked: all as it was again at the end, also where a step fails (the program then ends
// without asking).
class DueToDoWithCloseQuestion
{
public:
    DueToDoWithCloseQuestion(const char *key, const char *subject)
    {
        EnsureCalDM();
        StatesCal.CalendarSoundPlay = 0;
        StatesCal.NoAlarmWindow = false;
        States.AskClose = true;
        m_row = CalDM->CDSToDo.appendRow();
        CalDM->CDSToDo.setValue(m_row, "KEY", key);
        CalDM->CDSToDo.setValue(m_row, "SUBJECT", QString::fromUtf8(subject));
        CalDM->CDSToDo.setValue(m_row, "DUEDATE", now.addDays(-1));
    }
    ~DueToDoWithCloseQuestion()
    {
        States.AskClose = m_askClose;
        if (reminder)
            reminder->close();
        delete reminder.data();
        CalDM->CDSToDo.removeRow(m_row);
    }
    DueToDoWithCloseQuestion(const DueToDoWithCloseQuestion &) = delete;
    DueToDoWithCloseQuestion &operator=(const DueToDoWithCloseQuestion &) = delete;

    const QDateTime now = QDateTime::currentDateTime();
    QPointer<TfmXEDialogCalAlarm> reminder;

private:
    const bool m_askClose = States.AskClose;
    int m_row = -1;
};

} // namespace

// The person closes the maximised window with Alt+F4 (through the window manager, as keys and clicks come
// on a desktop), the reminder open below it. While "Wollen Sie das Programm beenden?" is open a message
// comes, named after the main window or after the reminder (as the program's windows name their
// messages): it lies above the question, where the person sees it, takes the click on its button, and
// then the question takes the click on "Nein". A message below the question would block it unseen: the
// question would show and take no input.
TEST_F(UiWalk, AMessageThatComesWhileTheCloseQuestionIsOpenLiesAboveItAndBothTakeClicks)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager that closes a window on Alt+F4";
    DueToDoWithCloseQuestion due("{A}", "Zahnarzt anrufen");
    const QDateTime &now = due.now;
    QPointer<TfmXEDialogCalAlarm> &reminder = due.reminder;
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    NkDlg::setTestHook({}); // the questions as a user gets them
    CheckAlarms(*CalDM, now);
    reminder = fmXEDialogCalAlarm;
    ASSERT_TRUE(reminder && QTest::qWaitForWindowExposed(reminder)) << "no reminder came";
    ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == reminder.data(); }, 5000))
        << "the reminder did not come to the front";
    // A click into the main window: the reminder lies below it.
    ASSERT_TRUE(input.click(w->mapToGlobal(QPoint(20, w->height() - 20))));
    ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w.get() && !seenOnScreen(reminder); }, 5000))
        << "the main window did not come over the reminder";

    const struct
    {
        const char *owner;
        QWidget *window;
    } owners[] = {{"main window", w.get()}, {"reminder", reminder.data()}};
    // Where the window manager stacks a new window depends on how far it got with the last one: each owner
    // twice.
    for (int round = 0; round < 4; ++round) {
        const auto &c = owners[round % 2];
        SCOPED_TRACE(c.owner);
        QPointer<QWidget> question, message;
        bool questionSeen = false, messageCame = false, messageSeen = false, messageClicked = false,
             questionClicked = false, done = false;
        // Each step runs in the event loop of the window open at that moment.
        auto answerQuestion = [&] {
            questionSeen = waitScaled([&] { return question && seenOnScreen(question); }, 5000);
            questionClicked = clickUntilClosed(input, question, "btnNo", 5000);
            if (auto *d = qobject_cast<QDialog *>(question.data()); d && d->isVisible())
                d->done(mrNo); // the test goes on to say so
            done = true;
        };
        QTimer lookMessage;
        QObject::connect(&lookMessage, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == question || !m->isVisible())
                return;
            message = m;
            messageCame = true;
            lookMessage.stop();
            QTimer::singleShot(0, [&] {
                // What the window manager goes by: the message is "transient for" the question, so it is kept
                // above it (and above whatever comes up with the window the message names).
                const QString transientFor = message && question ? xProperty(message->winId(), "WM_TRANSIENT_FOR") : QString();
                EXPECT_TRUE(question && transientFor.endsWith(QStringLiteral("0x") + QString::number(question->winId(), 16)))
                    << "the message is not stacked on the close question: " << transientFor.toStdString();
                messageSeen = waitScaled([&] { return message && seenOnScreen(message); }, 5000);
                if (!shotsFolder().isEmpty() && QDir().mkpath(shotsFolder()))
                    w->screen()->grabWindow(0).save(shotsFolder() + QStringLiteral("/message-over-close-question-")
                                                    + QString::fromLatin1(c.owner).replace(u' ', u'-') + QStringLiteral(".png"));
                messageClicked = clickUntilClosed(input, message, "btnOK", 5000);
                if (auto *d = qobject_cast<QDialog *>(message.data()); d && d->isVisible())
                    d->done(mrOk);
                QTimer::singleShot(0, answerQuestion);
            });
        });
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || question || !m->isVisible())
                return;
            question = m;
            look.stop();
            QTimer::singleShot(0, [&] {
                // The person reads the question, which has the keyboard, when the message comes.
                EXPECT_TRUE(waitScaled([&] { return question && QApplication::activeWindow() == question.data(); }, 5000))
                    << "the close question did not get the keyboard";
                lookMessage.start(20);
                // As a message the program shows meanwhile (a run that ends, a check that fails).
                NkDlg::Msg(QStringLiteral("Objekt nicht vorhanden"), MsgDlgType::Warning, mbOK, 0, c.window);
                if (!messageCame) {
                    ADD_FAILURE() << "the message did not come";
                    answerQuestion();
                }
            });
        });
        look.start(20);
        ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w.get(); }, 5000))
            << "the main window has not the keyboard";
        ASSERT_TRUE(input.keys({"Alt_L", "F4"}));
        ASSERT_TRUE(waitScaled([&] { return done; }, 20000)) << "the close question did not come and go";
        EXPECT_TRUE(questionSeen) << "the close question is not seen whole";
        EXPECT_TRUE(messageSeen) << "the message lies hidden below the close question";
        EXPECT_TRUE(messageClicked) << "the message took no click";
        EXPECT_TRUE(questionClicked) << "the close question took no click";
        EXPECT_TRUE(w->isVisible()) << "\"Nein\" closed the program";
    }
}

// "Backup ausführen" is kept above the other windows. The question about the day's backup that exists
// already ("Die Datei … existiert schon") comes before it (no empty backup window waits over it) and takes
// its click; a message the main window shows while the finished backup window is open lies above it, where
// the person sees it, and takes the click (real X input); then the backup window's own "Schließen" takes
// its click. Below it a question would block it unseen: the backup would stand still and "Abbrechen" do
// nothing.
TEST_F(UiWalk, QuestionsWhileTheBackupWindowIsKeptOnTopLieAboveItAndTakeClicks)
{
    XTestInput input;
    if (!input.ok())
        GTEST_SKIP() << "needs X input (XTEST)";
    NkDlg::setTestHook({}); // the questions as a user gets them
    ScopedShellServices services; // as main() installs them: the store's questions reach the screen
    // A backup of today exists already.
    const QString zip = ZipBackup::BackupFolder(GetMailRootFolder()) + ZipBackup::BaseName(CurrentUser, QDate::currentDate())
                        + QStringLiteral(".zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(zip).absolutePath()));
    {
        QFile old(zip);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("PK") == 2);
    }
    auto clickOn = [&](QWidget *button) { return button && input.click(button->mapToGlobal(button->rect().center())); };
    auto progressWindow = [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("Tfm8DialogZip") && top->isVisible())
                return top;
        return static_cast<QWidget *>(nullptr);
    };
    auto keptOnTop = [](QWidget *window) { return xProperty(window->winId(), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")); };
    const bool managed = qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER");
    // Each step looks at the question open at that moment, in its event loop, and answers it by a click.
    struct Step
    {
        QPointer<QWidget> window;
        bool came = false, seen = false, stacked = false, clicked = false, underBackupWindow = false;
        WId id = 0;
    };
    auto answer = [&](Step &step, const char *button, int fallback) {
        step.id = step.window ? step.window->winId() : 0;
        QWidget *onTop = progressWindow();
        step.underBackupWindow = onTop != nullptr;
        const QString transientFor = step.window && onTop ? xProperty(step.window->winId(), "WM_TRANSIENT_FOR") : QString();
        step.stacked = onTop && transientFor.endsWith(QStringLiteral("0x") + QString::number(onTop->winId(), 16));
        if (managed && onTop) {
            EXPECT_TRUE(waitScaled([&] { return keptOnTop(onTop); }, 30000)) << "the backup window is not kept on top";
        }
        step.seen = waitScaled([&] { return step.window && seenOnScreen(step.window); }, 30000);
        if (!shotsFolder().isEmpty() && QDir().mkpath(shotsFolder()))
            w->screen()->grabWindow(0).save(shotsFolder() + QStringLiteral("/question-over-backup-%1.png").arg(button));
        step.clicked = clickUntilClosed(input, step.window, button, 30000);
        if (auto *d = qobject_cast<QDialog *>(step.window.data()); d && d->isVisible())
            d->done(fallback); // the test goes on to say so
    };

    Step overwrite, message;
    QPointer<QDialog> select;
    bool saveClicked = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !m->isVisible())
            return;
        if (!select && m->objectName() == QStringLiteral("TfmXEDialogBackupSelect")) {
            select = qobject_cast<QDialog *>(m);
            QTimer::singleShot(0, [&] {
                EXPECT_TRUE(select && QTest::qWaitForWindowExposed(select)) << "the backup dialog was not shown";
                // Clicked where it lies once the window manager has framed and placed it, with the keyboard.
                if (managed) {
                    // The manager's own word: Qt's frame margins were seen stale with the extents set.
                    EXPECT_TRUE(waitScaled([&] { return select && xProperty(select->winId(), "_NET_FRAME_EXTENTS").contains(u'='); }, 30000))
                        << "timed out waiting for the window manager's frame";
                }
                EXPECT_TRUE(waitScaled([&] { return select && QApplication::activeWindow() == select.data(); }, 30000))
                    << "the backup dialog did not get the keyboard";
                // A click while the keeper still moves the dialog lands where the button was.
                EXPECT_TRUE(waitScaled([&] { return !select || !Platform::isBeingPlaced(select); }, 10000,
                                       QStringLiteral("the keeper's placing of the backup dialog to end")));
                saveClicked = select && clickOn(select->findChild<QPushButton *>(QStringLiteral("aSave")));
                // Where the click did not start the backup, the test still ends.
                if (!waitScaled([&] { return overwrite.came || !select || !select->isVisible(); }, 10000) && select)
                    select->reject();
            });
        } else if (select && !overwrite.came && m != select.data()) {
            overwrite.window = m;
            overwrite.came = true;
            QTimer::singleShot(0, [&] { answer(overwrite, "btnYes", mrYes); });
        }
    });
    look.start(20);
    QAction *backup = w->findChild<QAction *>(QStringLiteral("cBackup"));
    ASSERT_TRUE(backup);
    backup->trigger();
    look.stop();
    ASSERT_TRUE(saveClicked) << "no click on \"Sichern\"";
    ASSERT_TRUE(overwrite.came) << "no question about the existing backup";
    EXPECT_FALSE(overwrite.underBackupWindow) << "the backup window came before the question was answered";
    EXPECT_TRUE(overwrite.seen) << "the question is not seen";
    EXPECT_TRUE(overwrite.clicked) << "the question took no click";

    // The backup has run; its window stays open with "Schließen". A message of the main window comes.
    QPointer<QWidget> progress = progressWindow();
    ASSERT_TRUE(progress) << "the backup window is not open";
    auto *closeButton = progress->findChild<QPushButton *>(QStringLiteral("btnClose"));
    ASSERT_TRUE(closeButton && waitScaled([&] { return closeButton->isVisible(); }, 20000)) << "the backup did not end";
    QTimer lookMessage;
    QObject::connect(&lookMessage, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !m->isVisible() || message.came)
            return;
        message.window = m;
        message.came = true;
        lookMessage.stop();
        QTimer::singleShot(0, [&] { answer(message, "btnOK", mrOk); });
    });
    lookMessage.start(20);
    NkDlg::Msg(QStringLiteral("Es ist keine neue Version verfügbar."), MsgDlgType::Information, mbOK, 0, w.get());
    lookMessage.stop();
    ASSERT_TRUE(message.came) << "the message did not come";
    EXPECT_TRUE(message.stacked) << "the message is not stacked on the backup window";
    EXPECT_TRUE(message.seen) << "the message lies hidden below the backup window";
    EXPECT_TRUE(message.clicked) << "the message took no click";
    ASSERT_TRUE(progress);
    // The person clicks once the message is off the screen: until the X server has unmapped it, the click
    // may still reach the message's window.
    EXPECT_TRUE(waitScaled([&] { return !XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(message.id)})
                                             .contains(QStringLiteral("IsViewable")); },
                           30000, QStringLiteral("the message's window to leave the screen")));
    clickOn(closeButton);
    EXPECT_TRUE(waitScaled([&] { return !progress || !progress->isVisible(); }, 30000)) << "\"Schließen\" took no click";
    if (progress)
        progress->close();
}

namespace {

// The person closes the maximised window with Alt+F4 (through the window manager); while "Wollen Sie das
// Programm beenden?" is open a reminder falls due, by a look at the reminders or by the reminder's own
// timer. Once the person answers "Nein" (with a click or with Alt+N), the reminder lies in front of the
// main window with the keyboard, as one that falls due with no question open.
enum class ReminderCause { Check, Timer };
enum class NoAnswer { Click, Key };
void reminderDuringCloseQuestion(TfmBrisel *w, XTestInput &input, ReminderCause cause, NoAnswer answer)
{
    DueToDoWithCloseQuestion due("{N}", "Blumen gießen");
    QPointer<TfmXEDialogCalAlarm> &reminder = due.reminder;
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    NkDlg::setTestHook({}); // the questions as a user gets them
    w->activateWindow();
    ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w; }, 5000)) << "the main window has not the keyboard";

    QPointer<QWidget> question;
    bool reminderCame = false, questionSeen = false, questionAnswered = false, done = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || question || !m->isVisible())
            return;
        question = m;
        look.stop();
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(waitScaled([&] { return question && QApplication::activeWindow() == question.data(); }, 5000))
                << "the close question did not get the keyboard";
            if (cause == ReminderCause::Timer && w->timers())
                w->timers()->TimerCalAlarmTimer(); // the reminder's own timer comes round
            else
                CheckAlarms(*CalDM, due.now); // falls due now
            reminder = fmXEDialogCalAlarm;
            reminderCame = reminder && QTest::qWaitForWindowExposed(reminder);
            questionSeen = waitScaled([&] { return question && seenOnScreen(question); }, 5000);
            if (answer == NoAnswer::Key) {
                if (question && QApplication::activeWindow() == question.data())
                    input.keys({"Alt_L", "n"}); // the keyboard is the question's
            } else if (QPushButton *no = question ? question->findChild<QPushButton *>(QStringLiteral("btnNo")) : nullptr) {
                input.click(no->mapToGlobal(no->rect().center()));
            }
            questionAnswered = waitScaled([&] { return !question || !question->isVisible(); }, 5000);
            if (auto *d = qobject_cast<QDialog *>(question.data()); d && d->isVisible())
                d->done(mrNo); // the test goes on to say so
            done = true;
        });
    });
    look.start(20);
    ASSERT_TRUE(input.keys({"Alt_L", "F4"}));
    ASSERT_TRUE(waitScaled([&] { return done; }, 20000)) << "the close question did not come and go";
    EXPECT_TRUE(reminderCame) << "no reminder came";
    EXPECT_TRUE(questionSeen) << "the close question is not seen whole";
    EXPECT_TRUE(questionAnswered) << "the close question took no " << (answer == NoAnswer::Key ? "Alt+N" : "click");
    EXPECT_TRUE(w->isVisible()) << "\"Nein\" closed the program";
    ASSERT_TRUE(reminder);
    EXPECT_TRUE(waitScaled([&] { return reminder && seenOnScreen(reminder); }, 5000)) << "the reminder stayed below the main window";
    EXPECT_TRUE(waitScaled([&] { return reminder && QApplication::activeWindow() == reminder.data(); }, 5000))
        << "the reminder did not get the keyboard";
    if (!shotsFolder().isEmpty() && QDir().mkpath(shotsFolder()))
        w->screen()->grabWindow(0).save(shotsFolder() + QStringLiteral("/reminder-after-close-question.png"));
}

} // namespace

TEST_F(UiWalk, AReminderDueDuringTheCloseQuestionComesToTheFrontAfterNein)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager that closes a window on Alt+F4";
    reminderDuringCloseQuestion(w.get(), input, ReminderCause::Check, NoAnswer::Click);
}

// As a person meets it on a desktop: the reminder's own timer brings it, and "Nein" is answered with its key.
TEST_F(UiWalk, AReminderTheTimerBringsDuringTheCloseQuestionComesToTheFrontAfterAltN)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager that closes a window on Alt+F4";
    ASSERT_TRUE(w->timers());
    reminderDuringCloseQuestion(w.get(), input, ReminderCause::Timer, NoAnswer::Key);
}

// Where windows open: "Konteneinstellungen" (a window of its own, placed nowhere by the program) centred on
// the main window, not where a window manager finds room (a corner); a window whose kept place lies off
// this screen (from a larger one) centred on its owner, not pushed into the corner; a window that grows
// long after it came (a wizard's next page) stays on the screen.
TEST_F(UiWalk, WindowsOpenCentredOnTheirOwnerAndStayOnTheScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X screen";
    const bool managed = qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER");
    auto framed = [&](QWidget *window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << qPrintable(window->windowTitle()) << " was not shown";
        // The frame as the X server has it (Qt learns it late, for a question at times never).
        if (managed) {
            const QString id = QString::number(window->winId());
            EXPECT_TRUE(waitScaled([&] { return XFrame::managedFrame(id).isValid(); }, 5000))
                << "timed out waiting for the window manager's frame";
        }
        // Where the keeper puts it once the frame has come (on a loaded machine after the frame).
        EXPECT_TRUE(waitScaled([&] { return !Platform::isBeingPlaced(window); }, 10000, QStringLiteral("the keeper's placing to end")))
            << qPrintable(window->windowTitle());
    };
    const QRect room = w->screen()->availableGeometry();
    auto centredOn = [](QWidget *window, QWidget *owner) {
        const QPoint off = window->frameGeometry().center() - owner->frameGeometry().center();
        return off.manhattanLength() <= 40;
    };
    auto where = [](QWidget *window) {
        const QRect f = window->frameGeometry();
        return QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).toStdString();
    };
    w->showNormal();
    w->setGeometry(QRect(room.topLeft() + QPoint(300, 150), QSize(900, 600)));
    framed(w.get());

    // The frame as the X server has it (under a window manager its frame, else the window itself).
    auto xFrame = [&](QWidget *window) {
        if (!managed)
            return window->frameGeometry();
        const QString id = QString::number(window->winId());
        waitScaled([&] { return XFrame::managedFrame(id).isValid(); }, 10000, QStringLiteral("the window manager's frame"));
        return XFrame::managedFrame(id);
    };
    auto belongsTo = [](QWidget *window, QWidget *owner) {
        return xProperty(window->winId(), "WM_TRANSIENT_FOR").endsWith(QStringLiteral("0x") + QString::number(owner->winId(), 16));
    };
    auto nearCentre = [](const QRect &frame, const QRect &ownerFrame) {
        return (frame.center() - ownerFrame.center()).manhattanLength() <= 40;
    };
    auto text = [](const QRect &f) { return QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).toStdString(); };

    // "Konteneinstellungen" as the settings page opens it (a window of its own, made without an owner).
    Platform::sendMessage(w->handle(), Platform::WM_SHOWPAGE, 152);
    QPointer<TfmXESettingsAccount7> accounts = fmXESettingsAccount7;
    ASSERT_TRUE(accounts && accounts->isVisible()) << "no account list";
    framed(accounts);
    EXPECT_TRUE(waitScaled([&] { return nearCentre(xFrame(accounts), xFrame(w.get())) && room.contains(xFrame(accounts)); }, 3000))
        << "\"Konteneinstellungen\" at " << text(xFrame(accounts)) << ", the main window at " << text(xFrame(w.get()));
    EXPECT_TRUE(belongsTo(accounts, w.get())) << "\"Konteneinstellungen\" does not belong to the main window: "
                                              << xProperty(accounts->winId(), "WM_TRANSIENT_FOR").toStdString();

    // The questions opened from it and from the main window: each over the window it was opened from.
    struct Opened {
        const char *what;
        QWidget *from;
        std::function<void()> open;
    };
    const Opened questions[] = {
        {"Konto bearbeiten (from the account list)", accounts.data(),
         [&] { accounts->findChild<QAction *>(QStringLiteral("aNewDetailed"))->trigger(); }},
        {"the folder picker (from the main window)", w.get(), [] { PickFolder(QStringLiteral("Wählen Sie den Ordner aus:")); }},
        // As a person meets it: no account yet, the question asked over the main window.
        {"the first-start question (from the main window)", w.get(), [] {
             NkDlg::setTestHook({});
             ResetAccountsHint();
             CheckAccountsExist();
         }},
    };
    for (const Opened &q : questions) {
        SCOPED_TRACE(q.what);
        q.from->activateWindow();
        ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == q.from; }, 5000, QStringLiteral("the opener to be active")));
        bool seen = false, owned = false, centred = false, whole = false;
        QString place;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (seen || !m || !m->isVisible())
                return;
            seen = true;
            look.stop();
            QTimer::singleShot(0, m, [&, m] {
                framed(m);
                owned = belongsTo(m, q.from);
                centred = waitScaled([&] { return nearCentre(xFrame(m), xFrame(q.from)); }, 3000);
                whole = room.contains(xFrame(m));
                place = QString::fromStdString(text(xFrame(m)) + " over " + text(xFrame(q.from)));
                // A yes-or-no question is not cancelled: it is answered "Nein".
                auto *d = static_cast<QDialog *>(m);
                d->reject();
                if (d->isVisible())
                    d->done(mrNo);
            });
        });
        look.start(20);
        q.open();
        look.stop();
        ASSERT_TRUE(seen) << "nothing opened";
        EXPECT_TRUE(owned) << "it does not belong to the window it was opened from";
        EXPECT_TRUE(centred) << place.toStdString();
        EXPECT_TRUE(whole) << place.toStdString();
    }
    // "Konto Verbindungstest" from the express wizard: over the wizard, and belonging to it.
    {
        accounts->activateWindow();
        ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == accounts.data(); }, 5000,
                               QStringLiteral("the account list to be active")));
        // The test's own question ("Wollen Sie den Test durchführen?") is answered "Ja".
        NkDlg::setTestHook([](const DialogQuestion &q) {
            return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrCancel), false, {}};
        });
        QPointer<TfmAccountAddExpress7> wizard;
        QPointer<QDialog> check;
        bool wizardSeen = false, checkSeen = false, owned = false, centred = false, whole = false;
        QString place;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || !m->isVisible())
                return;
            if (!wizardSeen && qobject_cast<TfmAccountAddExpress7 *>(m)) {
                wizardSeen = true;
                wizard = static_cast<TfmAccountAddExpress7 *>(m);
                QTimer::singleShot(0, wizard, [&] {
                    framed(wizard);
                    wizard->eCreateAddress->setText(QStringLiteral("anna@example.org"));
                    wizard->eCreatePassword->setText(QStringLiteral("geheim"));
                    wizard->btnTest->click();
                    wizard->reject();
                });
            } else if (wizard && m != wizard.data() && !checkSeen && m->windowTitle() == QStringLiteral("Konto Verbindungstest")) {
                checkSeen = true;
                check = static_cast<QDialog *>(m);
                QTimer::singleShot(0, check, [&] {
                    framed(check);
                    owned = belongsTo(check, wizard);
                    centred = waitScaled([&] { return nearCentre(xFrame(check), xFrame(wizard)); }, 3000);
                    whole = room.contains(xFrame(check));
                    place = QString::fromStdString(text(xFrame(check)) + " over " + text(xFrame(wizard)));
                    check->reject();
                });
            }
        });
        look.start(20);
        accounts->NewExpress();
        look.stop();
        ASSERT_TRUE(wizardSeen) << "no express wizard";
        ASSERT_TRUE(checkSeen) << "no \"Konto Verbindungstest\"";
        EXPECT_TRUE(owned) << "\"Konto Verbindungstest\" does not belong to the express wizard";
        EXPECT_TRUE(centred) << "\"Konto Verbindungstest\" at " << place.toStdString();
        EXPECT_TRUE(whole) << "\"Konto Verbindungstest\" at " << place.toStdString();
    }
    accounts->close();

    // A place kept from a larger screen: its lower right part off this one.
    QWidget kept(w.get(), Qt::Window);
    kept.setWindowTitle(QStringLiteral("Rohmail"));
    kept.setGeometry(QRect(room.bottomRight() - QPoint(200, 150), QSize(500, 400)));
    kept.show();
    framed(&kept);
    EXPECT_TRUE(waitScaled([&] { return centredOn(&kept, w.get()) && room.contains(kept.frameGeometry()); }, 3000))
        << "the window at " << where(&kept) << ", the main window at " << where(w.get());

    // Long after it came (the keeper's watch of a new window has ended), the window grows past the
    // screen's foot.
    ASSERT_TRUE(waitScaled([&] { return !Platform::isBeingPlaced(&kept); }, 10000, QStringLiteral("the keeper's watch to end")));
    kept.resize(kept.width(), room.height() - 40);
    EXPECT_TRUE(waitScaled([&] { return room.contains(kept.frameGeometry()); }, 3000))
        << "the grown window at " << where(&kept) << " runs off the screen " << room.height();
}

// Every question that asks for typing takes the keys a person types into it while the X focus still lies
// on the window behind it (the main window or a reminder; a window manager's click, a race under load):
// the password prompts, the locked folder's "Passwort eingeben" and the folder name dialogs of "Neu" and
// "Umbenennen". Each typed text is read where the person meets it: the password the caller gets, the
// folder's list shown, the folder's name in the tree and its file on the disk.
TEST_F(UiWalk, QuestionsThatAskForTypingTakeTheKeysWhileTheFocusLiesBehind)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager";
    NkDlg::setTestHook({}); // the questions as a user gets them
    w->showNormal();
    w->activateWindow();
    ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w.get(); }, 5000, QStringLiteral("the main window's keyboard")));
    DueToDoWithCloseQuestion due("{F}", "Steuer abgeben");
    CheckAlarms(*CalDM, due.now);
    due.reminder = fmXEDialogCalAlarm;
    QPointer<QWidget> reminder = fmXEDialogCalAlarm;
    ASSERT_TRUE(reminder && QTest::qWaitForWindowExposed(reminder)) << "no reminder came";
    ASSERT_TRUE(w->treePane() && NodeAblage && NodeInbox);
    // A locked folder with a message: its file enciphered under its password, as "Sperren" leaves it.
    ASSERT_TRUE(w->treePane()->selectNode(NodeAblage));
    QAction *addFolder = w->findChild<QAction *>(QStringLiteral("cAddnode"));
    QAction *renameFolder = w->findChild<QAction *>(QStringLiteral("cRenameNode"));
    ASSERT_TRUE(addFolder && renameFolder);
    const auto mail = [](const char *subject) {
        return QByteArray("From: Anna <anna@example.org>\r\nTo: ich@example.org\r\nSubject: ") + subject
               + "\r\nDate: Thu, 17 Dec 2026 09:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nText\r\n";
    };
    TTreeNode *locked = AddFolderNode(FolderTree, QStringLiteral("Geheim"));
    ASSERT_TRUE(OrdnerDataOf(locked));
    ASSERT_TRUE(WritePasswordCheckFile(GetMailRootFolder() + OrdnerDataOf(locked)->sFileName + QStringLiteral(".msc"), QStringLiteral("geheim")));
    OrdnerDataOf(locked)->bEnCrypted = true;
    OrdnerDataOf(locked)->FolderPassword = QStringLiteral("geheim");
    ClearFolderPassword = false;
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(locked), mail("Kontoauszug"), QStringLiteral("K"), 0, nullptr, 1), 0);
    OrdnerDataOf(locked)->FolderPassword.clear();
    ClearFolderPassword = true;
    // The folder under "Ablage" of that name, with its file on the disk: its name, or a word of what is not so.
    const auto folderOnDisk = [](const QString &name) -> QString {
        for (TTreeNode *c = NodeAblage->getFirstChild(); c; c = c->getNextSibling())
            if (c->text() == name && OrdnerDataOf(c))
                return QFileInfo::exists(GetFolderFilePath(c)) ? name : QStringLiteral("no file for ") + name;
        return QStringLiteral("no folder ") + name;
    };
    struct Question {
        const char *what;
        std::function<QString()> ask; // what the person meets of the typed text
        QList<const char *> keys;
        QString typed;
    };
    // A folder with a message for each round's "Umbenennen" (an empty one gives way to "Ablage" when selected).
    QList<TTreeNode *> toRename;
    for (const char *name : {"Alt", "Vorher"}) {
        toRename << AddFolderNode(FolderTree, QString::fromLatin1(name));
        ASSERT_TRUE(OrdnerDataOf(toRename.constLast()));
        ASSERT_GE(AddMailToOrdner(OrdnerDataOf(toRename.constLast()), mail(name), QStringLiteral("K"), 0, nullptr, 1), 0);
    }
    for (QWidget *behind : {static_cast<QWidget *>(w.get()), reminder.data()}) {
        // Names of their own for each round: the first round's folders stay.
        const bool first = behind == w.get();
        TTreeNode *renamedNode = toRename.value(first ? 0 : 1);
        const QList<const char *> newName = first ? QList<const char *>{"s", "t", "e", "u", "e", "r"}
                                                  : QList<const char *>{"r", "e", "i", "s", "e", "n"};
        const QString newText = QString::fromLatin1(first ? "steuer" : "reisen");
        const QList<const char *> renamed = first ? QList<const char *>{"Control_L+a", "b", "e", "l", "e", "g", "e", "Return"}
                                                  : QList<const char *>{"Control_L+a", "u", "r", "l", "a", "u", "b", "Return"};
        const QString renamedText = QString::fromLatin1(first ? "belege" : "urlaub");
        const Question questions[] = {
            {"Passwort eingeben", [] { return AskPassword(); }, {"g", "e", "h", "e", "i", "m", "Return"}, QStringLiteral("geheim")},
            {"Passworteingabe", [] { return AskNewPassword().value_or(QString()); },
             {"g", "e", "h", "e", "i", "m", "Tab", "g", "e", "h", "e", "i", "m", "Return"}, QStringLiteral("geheim")},
            // A click on the locked folder in the tree: unlocked, its list is shown.
            {"Passwort eingeben des Ordners",
             [&] {
                 w->treePane()->selectNode(NodeInbox);
                 w->treePane()->selectNode(locked);
                 return waitScaled([&] { return FolderTree->selected() == locked && MailList && MailList->folder() == locked
                                                && w->listPane()->list().count() == 1; }, 5000)
                            ? QStringLiteral("geheim")
                            : QStringLiteral("not shown");
             },
             {"g", "e", "h", "e", "i", "m", "Return"}, QStringLiteral("geheim")},
            {"Neu",
             [&] {
                 w->treePane()->selectNode(NodeAblage);
                 addFolder->trigger();
                 return folderOnDisk(newText);
             },
             newName + QList<const char *>{"Return"}, newText},
            {"Umbenennen",
             [&] {
                 w->treePane()->selectNode(renamedNode);
                 // As a person renames it: once its list is shown.
                 if (!waitScaled([&] { return FolderTree->selected() == renamedNode && !FolderBusy(renamedNode); }, 5000))
                     return QStringLiteral("not selected, or busy: ") + FolderTree->selected()->text();
                 const QString oldFile = GetFolderFilePath(FolderTree->selected());
                 renameFolder->trigger();
                 return QFileInfo::exists(oldFile) ? QStringLiteral("the old file stays") : folderOnDisk(renamedText);
             },
             renamed, renamedText},
        };
        for (const Question &q : questions) {
            SCOPED_TRACE(std::string(q.what) + " over " + behind->windowTitle().toStdString());
            QPointer<QWidget> prompt;
            QString title;
            bool typed = false;
            QStringList others; // questions that came after it (a refusal's box), closed to say so
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                QWidget *m = QApplication::activeModalWidget();
                if (!m || !m->isVisible() || m == prompt)
                    return;
                if (prompt) {
                    others << m->windowTitle();
                    if (auto *d = qobject_cast<QDialog *>(m))
                        d->reject();
                    return;
                }
                prompt = m;
                title = m->windowTitle();
                QTimer::singleShot(0, m, [&] {
                    if (!waitScaled([&] { return prompt && QApplication::activeWindow() == prompt.data(); }, 10000))
                        ADD_FAILURE() << "the question did not get the keyboard";
                    input.focus(behind->winId());
                    for (const char *key : q.keys) {
                        const QList<QByteArray> chord = QByteArray(key).split('+');
                        if (chord.size() == 2)
                            input.keys({chord[0].constData(), chord[1].constData()});
                        else
                            input.keys({key});
                    }
                    typed = true;
                    if (!waitScaled([&] { return !prompt || !prompt->isVisible(); }, 10000) && prompt)
                        static_cast<QDialog *>(prompt.data())->reject(); // the check below says so
                });
            });
            look.start(20);
            const QString answer = q.ask();
            look.stop();
            ASSERT_TRUE(typed) << "no question came: " << answer.toStdString();
            EXPECT_EQ(answer, q.typed) << "the keys went elsewhere; asked by \"" << title.toStdString() << "\", then the window shows "
                                       << w->windowTitle().toStdString();
            EXPECT_TRUE(others.isEmpty()) << "then came: " << others.join(QStringLiteral(", ")).toStdString();
        }
    }
}

namespace {

// How many colours the screen shows over a part of a window (in the window's coordinates), as far as
// the part lies on the screen (a window larger than a small screen runs past its edge).
int coloursOnScreen(QWidget *window, const QRect &part)
{
    const QRect area = QRect(window->mapToGlobal(part.topLeft()), part.size()) & window->screen()->geometry();
    const QImage shown = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    return int(colours.size());
}

// The window that has the keyboard, as the window manager says.
WId xActiveWindow()
{
    const QString out = XFrame::runX(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    return WId(out.section(u'#', 1).trimmed().toULongLong(nullptr, 16));
}

} // namespace

// The person types into the main window's search field when a reminder (a to-do due, or a message's
// follow-up) comes up by itself: every key typed reaches the field, none goes to the reminder, which
// lies in front of the main window where the person sees it and takes the keyboard with a click.
TEST_F(UiWalk, AReminderThatComesWhileThePersonTypesLeavesTheKeysInTheField)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager that gives new windows the keyboard";
    w->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto *field = w->findChild<QLineEdit *>(QStringLiteral("EditBtnSearch"));
    ASSERT_TRUE(field && field->isVisible()) << "no search field";
    const char *kinds[] = {"to-do", "follow-up"};
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        const bool toDo = kind == kinds[0];
        w->activateWindow();
        // The window manager's word: Qt's active window was seen set before the keys went there.
        ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w.get() && xActiveWindow() == w->winId(); }, 5000))
            << "the main window has not the keyboard";
        field->clear();
        ASSERT_TRUE(input.click(field->mapToGlobal(field->rect().center())));
        ASSERT_TRUE(waitScaled([&] { return field->hasFocus(); }, 5000)) << "the click gave the field no keyboard";
        ASSERT_TRUE(input.keys({"a"}) && input.keys({"b"}));
        ASSERT_TRUE(waitScaled([&] { return field->text() == QStringLiteral("ab"); }, 5000))
            << "the first keys did not come: \"" << field->text().toStdString() << '"';

        std::optional<DueToDoWithCloseQuestion> due;
        QPointer<QWidget> reminder;
        if (toDo) {
            due.emplace("{K}", "Blumen gießen");
            CheckAlarms(*CalDM, due->now);
            reminder = due->reminder = fmXEDialogCalAlarm;
        } else {
            addDueFollowUp("<tippen@example.org>", "Rückruf");
            ASSERT_EQ(CheckDueReminders(w.get()), 1);
            for (QWidget *top : QApplication::topLevelWidgets())
                if (qobject_cast<TfmXEDialogMarkRememb *>(top) && top->isVisible())
                    reminder = top;
        }
        ASSERT_TRUE(reminder && QTest::qWaitForWindowExposed(reminder)) << "no reminder came";
        // The window manager has mapped and stacked it: from here on a keyboard it took would take the keys.
        ASSERT_TRUE(waitScaled([&] { return reminder && XFrame::managedFrame(QString::number(reminder->winId())).isValid(); }, 10000))
            << "timed out waiting for the window manager's frame of the reminder";
        ASSERT_TRUE(input.keys({"c"}) && input.keys({"d"}));
        EXPECT_TRUE(waitScaled([&] { return field->text() == QStringLiteral("abcd"); }, 5000))
            << "the field holds \"" << field->text().toStdString() << "\": keys went to the reminder";
        EXPECT_EQ(QApplication::activeWindow(), w.get()) << "the reminder took the keyboard";
        EXPECT_TRUE(waitScaled([&] { return reminder && XFrame::stackedAbove(reminder, w.get()) && seenOnScreen(reminder); }, 5000))
            << "the reminder lies below the main window";
        if (!shotsFolder().isEmpty() && QDir().mkpath(shotsFolder()))
            w->screen()->grabWindow(0).save(shotsFolder() + QStringLiteral("/reminder-while-typing-%1.png").arg(QString::fromLatin1(kind)));
        // A click on it gives it the keyboard.
        if (reminder)
            input.click(reminder->mapToGlobal(QPoint(reminder->width() / 2, reminder->height() / 3)));
        EXPECT_TRUE(waitScaled([&] { return reminder && QApplication::activeWindow() == reminder.data(); }, 5000))
            << "a click gave the reminder no keyboard";
        if (reminder)
            reminder->close();
        if (due)
            due->reminder = nullptr;
        delete reminder.data();
    }
}

// The person minimises the window with a master password set (the program locks) and brings it back from
// the task bar: "Passwort eingeben" comes above the window, with the keyboard, the window's mail stays
// out of sight until the password is typed, and the typed password opens the program again. Reminders
// that fall due while it is locked wait unseen and come with the password.
TEST_F(UiWalk, TheMasterPasswordAfterMinimisingComesAboveTheWindowWithTheKeyboard)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager";
    NkDlg::setTestHook({}); // the questions as a user gets them
    ScopedShellServices services;
    TKonto account;
    account.AccountName = QStringLiteral("Post");
    account.Address = QStringLiteral("anna@tolvar.test");
    Konten = {account};
    MasterPassword = QStringLiteral("geheim");
    const auto cleanUp = qScopeGuard([] {
        Konten.clear();
        MasterPassword.clear();
    });
    ASSERT_TRUE(SaveAccountsXML()); // enciphered with the master password
    TAppEvents *events = w->findChild<TAppEvents *>();
    ASSERT_TRUE(events);
    w->showNormal();
    w->activateWindow();
    ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w.get(); }, 5000)) << "the main window has not the keyboard";
    w->showMinimized();
    ASSERT_TRUE(waitScaled([&] { return events->userLock(); }, 5000)) << "minimised, the program did not lock";
    ASSERT_TRUE(waitScaled([&] { return xProperty(w->winId(), "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }, 5000))
        << "the window manager did not minimise the window";
    // Meanwhile a to-do and a message's follow-up fall due: they wait, unseen, for the password.
    DueToDoWithCloseQuestion due("{L}", "Zahnarzt anrufen");
    CheckAlarms(*CalDM, due.now);
    due.reminder = fmXEDialogCalAlarm;
    QPointer<QWidget> toDo = fmXEDialogCalAlarm;
    addDueFollowUp("<gesperrt@example.org>", "Kündigung");
    ASSERT_EQ(CheckDueReminders(w.get()), 1);
    QPointer<QWidget> followUp = w->findChild<TfmXEDialogMarkRememb *>();
    ASSERT_TRUE(toDo && followUp) << "the reminders were not made";
    const auto deleteFollowUp = qScopeGuard([&] { delete followUp.data(); });
    auto mapped = [](QWidget *window) {
        return window && XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())})
                             .contains(QLatin1String("IsViewable"));
    };
    // What the reminders set going has run and the X server has every request of the program: a window
    // shown now would be asked to map (Qt's own word) and, unmanaged, be mapped.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the program to have nothing left to do")));
    QGuiApplication::sync();
    EXPECT_FALSE(toDo->isVisible()) << "the to-do's reminder was shown while the program is locked";
    EXPECT_FALSE(followUp->isVisible()) << "the follow-up reminder was shown while the program is locked";
    EXPECT_FALSE(mapped(toDo)) << "the to-do's reminder shows while the program is locked";
    EXPECT_FALSE(mapped(followUp)) << "the follow-up reminder shows while the program is locked";

    QPointer<QWidget> prompt;
    bool viewable = false, above = false, keyboard = false, seen = false, answered = false, coveredMail = false;
    QString transientFor;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || prompt || !m->isVisible())
            return;
        prompt = m;
        look.stop();
        QTimer::singleShot(0, [&] {
            const QString id = prompt ? QString::number(prompt->winId()) : QString();
            viewable = waitScaled([&] { return prompt && XFrame::managedFrame(id).isValid(); }, 10000);
            transientFor = prompt ? xProperty(prompt->winId(), "WM_TRANSIENT_FOR") : QString();
            above = waitScaled([&] { return prompt && XFrame::stackedAbove(prompt, w.get()); }, 5000);
            keyboard = waitScaled([&] { return prompt && QApplication::activeWindow() == prompt.data(); }, 5000);
            seen = waitScaled([&] { return prompt && seenOnScreen(prompt); }, 5000);
            // The window is back on the screen, its mail not: the screen shows one plain colour over its
            // left part (the ribbon, the folder tree and the navigation bar), far from the prompt.
            coveredMail = waitScaled([&] { return coloursOnScreen(w.get(), QRect(0, 0, w->width() / 5, w->height())) == 1; }, 5000);
            if (!shotsFolder().isEmpty() && QDir().mkpath(shotsFolder()))
                w->screen()->grabWindow(0).save(shotsFolder() + QStringLiteral("/master-password-after-minimising.png"));
            for (const char *key : {"g", "e", "h", "e", "i", "m", "Return"})
                input.keys({key});
            if (!waitScaled([&] { return !prompt || !prompt->isVisible(); }, 5000))
                if (auto *d = qobject_cast<QDialog *>(prompt.data()))
                    d->reject(); // the test goes on to say so
            answered = true;
        });
    });
    look.start(20);
    w->showNormal(); // as the task bar brings it back
    EXPECT_TRUE(waitScaled([&] { return answered; }, 30000)) << "no password prompt came and went";
    look.stop();
    EXPECT_TRUE(viewable) << "the prompt was not mapped";
    EXPECT_TRUE(above) << "the prompt lies below the main window";
    EXPECT_TRUE(keyboard) << "the prompt did not get the keyboard";
    EXPECT_TRUE(seen) << "the prompt is not seen on the screen";
    EXPECT_TRUE(transientFor.endsWith(QStringLiteral("0x") + QString::number(w->winId(), 16)))
        << "the prompt does not belong to the main window: " << transientFor.toStdString();
    EXPECT_TRUE(coveredMail) << "the locked window shows its mail beside the prompt";
    EXPECT_TRUE(waitScaled([&] { return !events->userLock() && !w->isMinimized() && w->isVisible(); }, 10000))
        << "the typed password did not open the program again";
    EXPECT_TRUE(waitScaled([&] { return coloursOnScreen(w.get(), QRect(0, 0, w->width() / 5, w->height())) > 1; }, 5000))
        << "the window stayed covered";
    EXPECT_TRUE(waitScaled([&] { return mapped(toDo) && mapped(followUp); }, 10000)) << "the reminders did not come after the password";
    EXPECT_TRUE(waitScaled([&] { return toDo && XFrame::stackedAbove(toDo, w.get()); }, 5000)) << "the to-do's reminder lies below the window";
}


namespace {

// The outer place of a shown window as the X server has it: under a window manager its frame, on bare X
// the window itself. Waited for until viewable (and framed); empty when it never was.
QRect xScreenFrame(QWidget *window)
{
    const bool managed = qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER");
    const QString id = QString::number(window->winId());
    auto read = [&] {
        if (managed)
            return XFrame::managedFrame(id);
        const QString info = XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (!info.contains(QLatin1String("IsViewable")))
            return QRect();
        return QRect(XFrame::xwininfoValue(info, QStringLiteral("Absolute upper-left X")),
                     XFrame::xwininfoValue(info, QStringLiteral("Absolute upper-left Y")),
                     XFrame::xwininfoValue(info, QStringLiteral("Width")), XFrame::xwininfoValue(info, QStringLiteral("Height")));
    };
    QRect frame;
    waitScaled([&] { return (frame = read()).isValid(); }, 10000, QStringLiteral("the window's frame on the X server"));
    return frame;
}

std::string rectText(const QRect &f)
{
    return QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).toStdString();
}

// Shown, and the screen keeper done with its first placement: what moves it now is the person.
bool settled(QWidget *window)
{
    return window && QTest::qWaitForWindowExposed(window)
           && waitScaled([&] { return !Platform::isBeingPlaced(window); }, 10000,
                         QStringLiteral("the screen keeper to have placed the window"));
}

// The values of a section of FormSize9.ini as Python's configparser reads them: "Left Top Width Height".
QString storedFormSize(const QString &file, const QString &section)
{
    return ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                                               "s=c['%1'] if c.has_section('%1') else None\n"
                                               "print(s['Left'],s['Top'],s['Width'],s['Height']) if s else print('none')")
                                    .arg(section),
                                file);
}

} // namespace

// A dialog the keeper centres on its owner as it is shown keeps the size its layout gave it: the move at
// its show may not hand the window system the smaller size the native window was made with (a window
// manager granting that one kept "Nachrichten archivieren" at 203x125 for good).
TEST_F(UiWalk, ADialogCentredOnItsOwnerAtItsShowKeepsItsLayoutsSize)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X screen";
    const QRect room = w->screen()->availableGeometry();
    w->showNormal();
    w->setGeometry(QRect(room.topLeft() + QPoint(100, 80), QSize(800, 560)));
    ASSERT_TRUE(settled(w.get()));

    TfmXEDialogStorage dialog(w.get(), nullptr, {});
    // Every size the dialog is given from its show on, as its widgets are laid out in it.
    struct Sizes : QObject {
        QSize atShow;
        QList<QSize> given;
        bool eventFilter(QObject *, QEvent *event) override
        {
            auto *dialog = static_cast<QWidget *>(parent());
            if (event->type() == QEvent::Show && !atShow.isValid()) {
                atShow = dialog->size();
                // A loaded machine: what the X server answers to the keeper's placing reaches the window
                // before Qt maps it.
                const QString id = QString::number(dialog->winId());
                const QPoint place = dialog->geometry().topLeft();
                waitScaled([&] {
                    const QString info = XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
                    return QRect(XFrame::xwininfoValue(info, QStringLiteral("Absolute upper-left X")),
                                 XFrame::xwininfoValue(info, QStringLiteral("Absolute upper-left Y")),
                                 XFrame::xwininfoValue(info, QStringLiteral("Width")),
                                 XFrame::xwininfoValue(info, QStringLiteral("Height")))
                           == QRect(place, dialog->size());
                }, 5000, QStringLiteral("the window as the X server has it after the keeper placed it"));
            } else if (event->type() == QEvent::Resize && atShow.isValid()) {
                given << static_cast<QResizeEvent *>(event)->size();
            }
            return false;
        }
    } sizes;
    sizes.setParent(&dialog);
    dialog.installEventFilter(&sizes);
    dialog.show();
    ASSERT_TRUE(settled(&dialog));
    const QSize wanted = sizes.atShow;
    ASSERT_TRUE(wanted.isValid());
    const QSize hint = dialog.sizeHint();
    EXPECT_GE(wanted.width(), hint.width());
    EXPECT_GE(wanted.height(), hint.height());
    for (const QSize &given : sizes.given)
        EXPECT_TRUE(given.width() >= wanted.width() && given.height() >= wanted.height())
            << "given " << given.width() << "x" << given.height() << " after its show at " << wanted.width() << "x"
            << wanted.height();
    // The size the X server has for it, as it stays.
    const QString info = XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(dialog.winId())});
    const QSize onServer(XFrame::xwininfoValue(info, QStringLiteral("Width")), XFrame::xwininfoValue(info, QStringLiteral("Height")));
    EXPECT_TRUE(onServer.width() >= wanted.width() && onServer.height() >= wanted.height())
        << "the X server has it at " << onServer.width() << "x" << onServer.height() << ", its layout "
        << wanted.width() << "x" << wanted.height();
    EXPECT_GE(dialog.width(), wanted.width());
    EXPECT_GE(dialog.height(), wanted.height());
    dialog.close();
}

// The folder commands' dialogs, each opened as a person opens it (from the main window, or from the
// dialog that asks for it), read from the X server once placed: centred on the window it was opened
// from, whole on the screen, belonging to it, at least as large as its layout needs in the fonts it shows,
// and at the size it had when it was shown (a dialog that took its fonts only at its show changed size
// after the keeper had centred it, while a window manager placed it).
TEST_F(UiWalk, FolderDialogsOpenCentredOnTheirOpenerAtTheirLayoutsSize)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X screen";
    const QRect room = w->screen()->availableGeometry();
    w->showNormal();
    w->setGeometry(QRect(room.topLeft() + QPoint(300, 150), QSize(900, 600)));
    ASSERT_TRUE(settled(w.get()));
    ASSERT_TRUE(w->treePane() && NodeInbox && w->treePane()->selectNode(NodeInbox));
    const auto trigger = [this](const char *name) {
        return [this, name] {
            QAction *a = w->findChild<QAction *>(QString::fromLatin1(name));
            ASSERT_TRUE(a && a->isEnabled()) << name << " is not there or not enabled";
            a->trigger();
        };
    };
    struct Opened {
        const char *what;
        std::function<void()> open;
        std::function<bool(QWidget *)> isIt;
        // The dialog the person passes on the way, what they do there, and whether it is the opener.
        std::function<bool(QWidget *)> isWay;
        std::function<void(QWidget *)> onWay;
        bool wayOpens;
    };
    const Opened dialogs[] = {
        {"Komprimieren", trigger("cCompressDlg"), [](QWidget *m) { return qobject_cast<TfmXEDialogCompress *>(m); }, {}, {}, true},
        // "Ordner komprimieren....", shown while the folder is compressed after "Komprimieren" was answered.
        {"the compression's progress", trigger("cCompressDlg"), [](QWidget *m) { return qobject_cast<TfmXEToolsCompressForm *>(m); },
         [](QWidget *m) { return qobject_cast<TfmXEDialogCompress *>(m); },
         [](QWidget *m) {
             auto *d = static_cast<TfmXEDialogCompress *>(m);
             d->setItemIndex(0);
             d->accept();
         },
         false},
        {"Eigenschaften", trigger("cProperty"), [](QWidget *m) { return qobject_cast<TfmXEDialogProperty *>(m); }, {}, {}, true},
        {"Gelöschte Mails wiederherstellen", trigger("cUndeleteNode"),
         [](QWidget *m) { return qobject_cast<TfmXEDialogMailUndelete *>(m); }, {}, {}, true},
        {"the folder picker of \"Einzelne Nachrichten wiederherstellen\"", trigger("cStorageImport"),
         [](QWidget *m) { return qobject_cast<TfmXEDialogFolderSelect *>(m); },
         [](QWidget *m) { return qobject_cast<TfmXEDialogStorageDlgImport *>(m); },
         [](QWidget *m) {
             m->findChild<QPushButton *>(QStringLiteral("btnBrowse"))->click();
             static_cast<QDialog *>(m)->reject();
         },
         true},
        {"the folder choice of \"Ordner archivieren\"", trigger("aArchiveFolder"),
         [](QWidget *m) { return qobject_cast<TfmXEDialogArchiveFolderSelect *>(m); },
         [](QWidget *m) { return qobject_cast<TfmXEDialogArchiveFolder *>(m); },
         [](QWidget *m) {
             auto *wizard = static_cast<TfmXEDialogArchiveFolder *>(m);
             wizard->AdvORG[2]->setChecked(true);
             static_cast<QDialog *>(wizard)->reject();
         },
         true},
    };
    // What is seen of a dialog, read while it is open.
    struct Look {
        bool seen = false, owned = false, centred = false, whole = false, large = false, kept = false;
        QSize atShow; // the size it had as it was shown, which the keeper centred
        std::string place, size, owner;
    };
    auto look = [&](QWidget *dialog, QWidget *from, Look &out) {
        out.seen = true;
        if (!settled(dialog))
            return;
        const QRect ownerFrame = xScreenFrame(from);
        out.centred = waitScaled([&] { return (xScreenFrame(dialog).center() - xScreenFrame(from).center()).manhattanLength() <= 40; }, 3000);
        out.whole = room.contains(xScreenFrame(dialog));
        out.place = rectText(xScreenFrame(dialog)) + " over " + rectText(ownerFrame);
        const QString transient = xProperty(dialog->winId(), "WM_TRANSIENT_FOR");
        out.owned = transient.endsWith(QStringLiteral("0x") + QString::number(from->winId(), 16));
        out.owner = transient.toStdString();
        // The window as the X server has it, against what its layout needs in its fonts.
        const QSize needed = dialog->layout() ? dialog->layout()->totalMinimumSize() : QSize();
        const QString info = XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(dialog->winId())});
        const QSize onServer(XFrame::xwininfoValue(info, QStringLiteral("Width")), XFrame::xwininfoValue(info, QStringLiteral("Height")));
        out.large = needed.isValid() && onServer.width() >= needed.width() && onServer.height() >= needed.height();
        out.kept = onServer == out.atShow;
        out.size = QStringLiteral("%1x%2 on the X server, its layout needs %3x%4, shown at %5x%6")
                       .arg(onServer.width())
                       .arg(onServer.height())
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(out.atShow.width())
                       .arg(out.atShow.height())
                       .toStdString();
    };
    for (const Opened &d : dialogs) {
        SCOPED_TRACE(d.what);
        w->activateWindow();
        ASSERT_TRUE(waitScaled([&] { return QApplication::activeWindow() == w.get(); }, 5000, QStringLiteral("the main window to be active")));
        Look seen;
        QPointer<QWidget> way;
        // Each window as it is shown; what is done with it once its show has ended (a modal one in its
        // own loop, the progress window in the events the compression lets through).
        struct Shown : QObject {
            std::function<void(QWidget *)> on;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                    on(static_cast<QWidget *>(o));
                return false;
            }
        } shown;
        shown.on = [&](QWidget *m) {
            if (!seen.seen && d.isIt(m)) {
                seen.seen = true;
                seen.atShow = m->size();
                QPointer<QWidget> dialog = m;
                QTimer::singleShot(0, m, [&, dialog] {
                    look(dialog, way && d.wayOpens ? way.data() : w.get(), seen);
                    if (auto *modal = qobject_cast<QDialog *>(dialog.data()); modal && modal->isModal())
                        modal->reject();
                });
            } else if (!way && d.isWay && d.isWay(m)) {
                way = m;
                QTimer::singleShot(0, m, [&, m] { d.onWay(m); });
            }
        };
        qApp->installEventFilter(&shown);
        d.open();
        qApp->removeEventFilter(&shown);
        ASSERT_TRUE(seen.seen) << "it did not open";
        EXPECT_TRUE(seen.owned) << "it does not belong to the window it was opened from: " << seen.owner;
        EXPECT_TRUE(seen.centred) << seen.place;
        EXPECT_TRUE(seen.whole) << seen.place;
        EXPECT_TRUE(seen.large) << seen.size;
        // A size that changes once it is shown was not the one it was placed by (and a window manager
        // placing it meanwhile may keep the first).
        EXPECT_TRUE(seen.kept) << seen.size;
    }
}

// The note window and the search window, moved and sized as a person does (through the X server, after
// the keeper's first placement), come back where they were left: when shown again, and after the
// program was ended and started again. Without a stored place they open centred on the main window; a
// size given in a run that began without one is what the file keeps, not the window's first size.
TEST_F(UiWalk, NoteAndSearchWindowsOpenWhereThePersonLeftThem)
{
    XTestInput input;
    if (!input.ok())
        GTEST_SKIP() << "needs a real X screen";
    const QString sizes = ToolsDeps::formSizeFile();
    ASSERT_FALSE(sizes.isEmpty());
    QFile::remove(sizes);
    const QByteArray mail = "From: Anna Beispiel <anna@example.org>\r\nTo: ich@example.org\r\n"
                            "Subject: =?UTF-8?Q?Pr=C3=BCfung_der_Notiz?=\r\nMessage-ID: <notiz-1@example.org>\r\n"
                            "Date: Mon, 14 Dec 2026 09:30:00 +0100\r\n\r\nText\r\n";
    ASSERT_TRUE(NodeInbox);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), mail, QStringLiteral("K"), 0, nullptr, 1);
    const QRect room = w->screen()->availableGeometry();

    auto placeMain = [&] {
        w->showNormal();
        w->setGeometry(QRect(room.topLeft() + QPoint(300, 150), QSize(900, 600)));
        return settled(w.get());
    };
    auto openSearch = [&]() -> QWidget * {
        QAction *open = w->findChild<QAction *>(QStringLiteral("cSearchAdvanced"));
        if (!open || !open->isEnabled())
            return nullptr;
        open->trigger();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TfmXEDialogSearchAdvanced *>(top); s && s->isVisible())
                return s;
        return nullptr;
    };
    auto openNote = [&]() -> QWidget * {
        if (!w->treePane()->selectNode(NodeInbox))
            return nullptr;
        // The message (the start may have filed its greeting beside it).
        auto row = [] {
            for (int r = 0; r < MailList->count(); ++r)
                if (MailList->model().entryAt(r)->markKey() == "<notiz-1@example.org>")
                    return r;
            return -1;
        };
        if (row() < 0)
            w->treePane()->OrdnerChange(NodeInbox);
        if (row() < 0) {
            ADD_FAILURE() << "the inbox does not list the message";
            return nullptr;
        }
        QTreeView *view = w->listPane()->view();
        view->selectionModel()->setCurrentIndex(w->listPane()->proxy()->mapFromSource(MailList->model().index(row(), 0)),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QAction *note = w->findChild<QAction *>(QStringLiteral("aNotesMail"));
        if (!note || !note->isEnabled()) {
            ADD_FAILURE() << "\"Anmerkung\" is not enabled for the message";
            return nullptr;
        }
        note->trigger();
        for (TfmXEDialogNotes *n : w->findChildren<TfmXEDialogNotes *>())
            if (n->isVisible())
                return n;
        return nullptr;
    };
    struct Kind {
        const char *what;
        QString section;
        std::function<QWidget *()> open;
    };
    const Kind kinds[] = {{"the note window", QStringLiteral("fmXEDialogNotes"), openNote},
                          {"the search window", QStringLiteral("fmXEDialogSearchAdvanced"), openSearch}};
    // Where the person puts each: far from the middle of the main window, at a size of their own.
    const QRect left[] = {QRect(room.topLeft() + QPoint(40, 50), QSize(460, 300)),
                          QRect(room.topLeft() + QPoint(980, 300), QSize(560, 520))};
    QRect frames[2];
    ASSERT_TRUE(placeMain());
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kinds[k].what);
        QPointer<QWidget> window = kinds[k].open();
        ASSERT_TRUE(window && settled(window)) << "it did not open";
        const QRect first = xScreenFrame(window), owner = xScreenFrame(w.get());
        EXPECT_LE((first.center() - owner.center()).manhattanLength(), 40)
            << "opened at " << rectText(first) << ", the main window at " << rectText(owner);
        if (auto *note = qobject_cast<TfmXEDialogNotes *>(window.data())) {
            note->activateWindow();
            QTest::keyClicks(note->findChild<QPlainTextEdit *>(QStringLiteral("RE")), QStringLiteral("Rueckruf bis Freitag"));
        }
        ASSERT_TRUE(input.moveResize(window->winId(), left[k]));
        ASSERT_TRUE(waitScaled([&] { return window && window->size() == left[k].size() && xScreenFrame(window) != first; }, 10000,
                               QStringLiteral("the window at the place and size the person gave")));
        // The frame once it has stopped moving (a window manager may follow the request in steps).
        QRect now = xScreenFrame(window);
        waitScaled([&] {
            const QRect was = now;
            QTest::qWait(100);
            return (now = xScreenFrame(window)) == was;
        }, 5000);
        frames[k] = now;
        window->close();
        ASSERT_TRUE(waitScaled([&] { return !window || !window->isVisible(); }, 5000, QStringLiteral("the window to close")));
        window = kinds[k].open();
        ASSERT_TRUE(window && settled(window)) << "it did not open again";
        EXPECT_EQ(rectText(xScreenFrame(window)), rectText(frames[k])) << "shown again, it does not stand where it was left";
        EXPECT_EQ(rectText(QRect(QPoint(), window->size())), rectText(QRect(QPoint(), left[k].size())));
        window->close();
        EXPECT_EQ(storedFormSize(sizes, kinds[k].section).section(u' ', 2),
                  QStringLiteral("%1 %2").arg(left[k].width()).arg(left[k].height()))
            << "the size the person gave is not what the file keeps";
    }

    // Ended and started again: both come back where they were left.
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(placeMain());
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kinds[k].what);
        QPointer<QWidget> window = kinds[k].open();
        ASSERT_TRUE(window && settled(window)) << "it did not open after the start";
        EXPECT_EQ(rectText(xScreenFrame(window)), rectText(frames[k]))
            << "after a new start, it does not stand where it was left (stored: " << storedFormSize(sizes, kinds[k].section).toStdString() << ")";
        EXPECT_EQ(rectText(QRect(QPoint(), window->size())), rectText(QRect(QPoint(), left[k].size())));
        window->close();
    }
}

// A stored place whose middle lies off the screen (kept from a larger one), for a window the keeper
// centres on the main window near the screen's corner and that grows while it is being framed: the
// program goes on and the window lies whole on the screen.
TEST_F(UiWalk, AStoredPlaceOffTheScreenGivesAWindowWholeOnIt)
{
    XTestInput input;
    if (!input.ok())
        GTEST_SKIP() << "needs a real X screen";
    const QString sizes = ToolsDeps::formSizeFile();
    ASSERT_FALSE(sizes.isEmpty());
    const QRect room = w->screen()->availableGeometry();
    {
        QFile file(sizes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[fmXEDialogSearchAdvanced]\r\nLeft=%1\r\nTop=%2\r\nWidth=600\r\nHeight=450\r\nMaximized=0\r\n")
                       .arg(room.right() - 150)
                       .arg(room.bottom() - 120)
                       .toLatin1());
    }
    w->showNormal();
    w->setGeometry(QRect(room.bottomRight() - QPoint(700, 520), QSize(680, 480)));
    ASSERT_TRUE(settled(w.get()));
    QAction *open = w->findChild<QAction *>(QStringLiteral("cSearchAdvanced"));
    ASSERT_TRUE(open && open->isEnabled());
    open->trigger();
    QPointer<TfmXEDialogSearchAdvanced> search;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TfmXEDialogSearchAdvanced *>(top); s && s->isVisible())
            search = s;
    ASSERT_TRUE(search);
    ASSERT_TRUE(Platform::isBeingPlaced(search)) << "the keeper is not placing the window it just showed";
    // Granted a larger size while it is framed, as a window manager does in steps.
    search->resize(900, 700);
    ASSERT_TRUE(settled(search));
    const QRect frame = xScreenFrame(search);
    EXPECT_TRUE(room.contains(frame)) << "the window at " << rectText(frame) << " on the screen " << rectText(room);
    search->close();
}
