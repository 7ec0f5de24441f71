// The mail editor as a new user opens it ("Neue Mail"): every action of its ribbon pages and menus that a
// user can see has a caption or a tooltip and no English word of the known list. (What each action does is
// the editor's own tests' matter.) TOLVAR_WALK_SHOTS=<folder> also saves a picture of each ribbon page.
#include "support/TestTime.h"
#include "support/XFrame.h"
#include "support/XTestInput.h"
#include "shell/app/ShellServices.h"
#include "platform/ModalStacking.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "ShellRoadFixture.h"
#include "../message/EditorWindows.h"
#include "UiWalkWords.h"
#include "UiWalkCut.h"

#include "message/write/web/TfmMainWrite7.h"
#include "shell/actions/web/EditorOpeners.h"
#include "message/write/web/TfmXEDialogSignatureAdd.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "platform/web/WebView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QDir>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QToolBar>
#include <QWidgetAction>

#include <set>

namespace {

class UiWalkEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrCancel, false, {}}; });
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n", w, tree));
        TKonto k;
        k.AccountName = QStringLiteral("K");
        k.Address = QStringLiteral("ich@example.org");
        k.SignOn = QStringLiteral("Ich");
        k.Standard = true;
        Konten = {k};
        InstallEditorOpeners(w.get());
    }
    void TearDown() override
    {
        closeEditorWindows();
        detachTree(w.get());
        tree.reset();
        w.reset();
        Konten.clear();
        NkDlg::setTestHook({});
    }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
};

} // namespace

TEST_F(UiWalkEditor, EveryVisibleActionIsLabelledInGerman)
{
    TfmMainWrite7 *before = LastOpenedEditor();
    QAction *send = w->findChild<QAction *>(QStringLiteral("cSend"));
    ASSERT_TRUE(send && send->isEnabled());
    send->trigger();
    TfmMainWrite7 *editor = LastOpenedEditor();
    ASSERT_TRUE(editor && editor != before) << "no editor opened";
    ASSERT_TRUE(editor->waitForBody(scaledMs(30000)));
    // At its first size every ribbon page shows all its commands: none lies behind a scroll bar. Only a
    // page wider than the screen's free width (the offscreen screen is 800 pixels wide) scrolls.
    QStringList hidden;
    if (auto *pages = editor->findChild<QTabWidget *>(QStringLiteral("MenuPager"))) {
        const int was = pages->currentIndex();
        const int room = editor->screen()->availableGeometry().width() - (editor->frameGeometry().width() - pages->width());
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // The page laid out as shown, before it is looked at.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            auto *scroll = qobject_cast<QScrollArea *>(pages->widget(i));
            if (!scroll || !scroll->widget())
                continue;
            // Its rows may go on in further lines; only a group wider than the window scrolls.
            const int wide = scroll->widget()->minimumSizeHint().width();
            if ((scroll->horizontalScrollBar()->isVisible() || wide > scroll->viewport()->width())
                && wide + 2 * scroll->frameWidth() <= room)
                hidden << pages->tabText(i);
        }
        pages->setCurrentIndex(was);
    } else {
        ADD_FAILURE() << "no ribbon";
    }
    EXPECT_TRUE(hidden.isEmpty()) << "pages that scroll at the first size (" << editor->width() << " pixels): "
                                  << hidden.join(u' ').toStdString();
    // TOLVAR_WALK_ENGLISH: the captions' cuts looked for in the English interface (its English words
    // are then no fault).
    const bool english = qEnvironmentVariableIsSet("TOLVAR_WALK_ENGLISH");
    const auto toGerman = qScopeGuard([english] {
        if (english) {
            LanguageIndex = 0;
            ApplyLanguage(0);
            RetranslateAllForms();
        }
    });
    if (english) {
        SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
        LanguageIndex = 1;
        ApplyLanguage(1);
        RetranslateAllForms();
    }
    // Walked at 1280 pixels, and on a smaller screen as a person there has it: filling the screen.
    if (smallScreen()) {
        ASSERT_TRUE(fillTheScreen(editor));
    } else {
        editor->resize(1280, 760);
    }
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the editor to be laid out")));
    QStringList cut = cutTitle(editor, QStringLiteral("editor"));

    QStringList faults;
    std::set<const QAction *> done;
    auto check = [&](QAction *a, const QString &where) {
        if (!a || a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction *>(a) || done.count(a))
            return;
        done.insert(a);
        const QString text = a->text().remove(u'&').trimmed();
        const QString tip = a->toolTip().remove(u'&').trimmed();
        const QString name = where + u'/' + (a->objectName().isEmpty() ? text : a->objectName());
        if (text.isEmpty() && tip.isEmpty())
            faults << name + QStringLiteral(": neither caption nor tooltip");
        for (const QString &t : {text, tip})
            if (const QString word = englishWordIn(t); !word.isEmpty() && !english)
                faults << name + QStringLiteral(": English \"") + word + QStringLiteral("\" in \"") + t + u'"';
    };
    const QString shots = qEnvironmentVariable("TOLVAR_WALK_SHOTS");
    std::set<QScrollArea *> pagesLookedAt;
    // Every bar, brought up through the tab widget or stack that holds it.
    for (QToolBar *bar : editor->findChildren<QToolBar *>()) {
        for (QWidget *c = bar; c && c != editor; c = c->parentWidget())
            if (auto *stack = qobject_cast<QStackedWidget *>(c->parentWidget())) {
                if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                    tabs->setCurrentWidget(c);
                else
                    stack->setCurrentWidget(c);
            }
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the bar's page to be shown")));
        if (!bar->isVisible())
            continue;
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            editor->grab().save(shots + QStringLiteral("/editor-") + bar->objectName() + QStringLiteral(".png"));
        }
        // Every caption of the page whole and in sight: none cut, none beyond the page's right or lower
        // edge (the ribbon's height is its pages' lines at the window's width).
        for (QWidget *c = bar; c; c = c->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(c)) {
                if (!pagesLookedAt.insert(scroll).second)
                    break;
                const QString where = QStringLiteral("editor-") + scroll->objectName();
                cut << settledCutControls(editor, where);
                QPointer<QWidget> view = scroll->viewport();
                const auto outside = [&] {
                    QStringList out;
                    for (QWidget *shown : scroll->widget()->findChildren<QWidget *>()) {
                        if (!view || !shown->isVisible() || !(qobject_cast<QAbstractButton *>(shown) || qobject_cast<QLabel *>(shown)
                                                                || qobject_cast<QComboBox *>(shown)))
                            continue;
                        const QRect place(shown->mapTo(view, QPoint(0, 0)), shown->size());
                        if (!view->rect().contains(place))
                            out << QStringLiteral("%1/%2 \"%3\": at %4,%5 %6x%7 outside the page's %8x%9")
                                       .arg(where, shown->objectName(), shown->property("text").toString().simplified())
                                       .arg(place.x())
                                       .arg(place.y())
                                       .arg(place.width())
                                       .arg(place.height())
                                       .arg(view->width())
                                       .arg(view->height());
                    }
                    return out;
                };
                QStringList out;
                waitScaled([&] {
                    out = outside();
                    return out.isEmpty();
                }, 3000);
                cut << out;
                break;
            }
        for (QAction *a : bar->actions()) {
            check(a, QStringLiteral("editor-") + bar->objectName());
            if (QMenu *menu = a->menu())
                for (QAction *entry : menu->actions())
                    check(entry, QStringLiteral("editor-") + bar->objectName() + u'/' + menu->objectName());
        }
    }
    for (QMenu *menu : editor->findChildren<QMenu *>()) {
        emit menu->aboutToShow();
        for (QAction *a : menu->actions())
            check(a, QStringLiteral("editor/") + menu->objectName());
    }
    EXPECT_GT(done.size(), 40u);
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut controls at " << editor->width() << " pixels:\n"
                               << cut.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// "Signatur bearbeiten", opened from the account list as a user opens it (the account's signature, then
// "Bearbeiten"): at its first size every command of its tool bars shows, none behind a bar's "»", each
// labelled in German.
TEST_F(UiWalkEditor, SignatureDialogShowsEveryCommandAtItsFirstSize)
{
    TfmXESettingsAccount7 *list = AccountListWindow();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    list->pcPages->setCurrentWidget(list->lvSignature);
    ASSERT_GT(list->lvSignature->topLevelItemCount(), 0) << "no account in the signature list";
    QTreeWidgetItem *item = list->lvSignature->topLevelItem(0);
    const QPoint at = list->lvSignature->visualItemRect(item).center();
    QStringList hidden, faults;
    int commands = 0;
    bool seen = false;
    whenModal<TfmXEDialogSignatureAdd>([&](TfmXEDialogSignatureAdd *d) {
        seen = true;
        if (!QTest::qWaitForWindowExposed(d))
            ADD_FAILURE() << "the signature dialog was not shown";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        for (QToolBar *bar : d->findChildren<QToolBar *>())
            for (QAction *a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                ++commands;
                const QString text = a->text().remove(u'&');
                QWidget *button = bar->widgetForAction(a);
                if (!button || !button->isVisible() || !bar->rect().contains(button->geometry()))
                    hidden << text;
                if (const QString word = englishWordIn(text); !word.isEmpty())
                    faults << text + QStringLiteral(": English \"") + word + u'"';
            }
        if (const QString shots = qEnvironmentVariable("TOLVAR_WALK_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            d->grab().save(shots + QStringLiteral("/signature-dialog.png"));
        }
        d->reject();
    });
    QTest::mouseClick(list->lvSignature->viewport(), Qt::LeftButton, {}, at);
    auto *edit = list->findChild<QAction *>(QStringLiteral("aSignatureEdit"));
    ASSERT_TRUE(edit && edit->isEnabled()) << "\"Bearbeiten\" is not offered for the account's signature";
    QWidget *button = list->tbSignature->widgetForAction(edit);
    ASSERT_TRUE(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitScaled([&] { return seen && !QApplication::activeModalWidget(); }, 30000,
                           QStringLiteral("the signature dialog to open and close")));
    list->close();
    EXPECT_EQ(commands, 14); // with "Absatzwechsel" and "Zeilenvorschub"
    EXPECT_TRUE(hidden.isEmpty()) << "behind the bar's \u00bb: " << hidden.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The person writes a mail when an automatic receive asks for an account's password: the prompt comes
// over the editor, belongs to it, and stays above it when the person clicks into the editor again. The
// keys typed then reach its field, also when the X focus still lies on the editor the prompt blocks (a
// window manager gives a click's focus to the window clicked before the prompt takes it back; under load
// the person types in between).
TEST_F(UiWalkEditor, TheAccountPasswordPromptWhileWritingStaysAboveTheEditor)
{
    XTestInput input;
    if (!input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager";
    Platform::keepModalWindowsOnTop();
    NkDlg::setTestHook({});
    ScopedShellServices services;
    w->findChild<QAction *>(QStringLiteral("cSend"))->trigger();
    QPointer<TfmMainWrite7> editor = LastOpenedEditor();
    ASSERT_TRUE(editor && editor->waitForBody(scaledMs(30000)));
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, scaledMs(10000)));

    QPointer<QWidget> prompt;
    QString transientFor;
    bool came = false, aboveAfterClick = false, keyboardAfterClick = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (prompt || !m || !m->isVisible())
            return;
        prompt = m;
        came = true;
        look.stop();
        QTimer::singleShot(0, [&] {
            waitScaled([&] { return prompt && QApplication::activeWindow() == prompt.data(); }, 10000);
            transientFor = prompt ? XFrame::runX(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(prompt->winId()),
                                                                           QStringLiteral("WM_TRANSIENT_FOR")}) : QString();
            // The person clicks into the text, where the writing was, beside the prompt.
            QRect body(editor->EWB->mapToGlobal(QPoint(0, 0)), editor->EWB->size());
            const QRect over = prompt ? prompt->frameGeometry() : QRect();
            QPoint at = body.topLeft() + QPoint(20, 20);
            if (over.contains(at))
                at = body.bottomLeft() + QPoint(20, -20);
            input.click(at);
            QTest::qWait(scaledMs(500)); // nothing of the program shows the manager's restack; it has its moment
            aboveAfterClick = prompt && waitScaled([&] { return XFrame::stackedAbove(prompt, editor); }, 5000);
            keyboardAfterClick = prompt && waitScaled([&] { return QApplication::activeWindow() == prompt.data(); }, 5000);
            // The focus on the editor and the keys typed at once, before the program has seen either.
            input.focus(editor->winId());
            for (const char *key : {"g", "e", "h", "e", "i", "m", "Return"})
                input.keys({key});
            if (!waitScaled([&] { return !prompt || !prompt->isVisible(); }, 10000) && prompt)
                static_cast<QDialog *>(prompt.data())->reject();
        });
    });
    look.start(20);
    const std::optional<QString> password = Services().askAccountPassword(QStringLiteral("Passwort für K"));
    look.stop();
    ASSERT_TRUE(came) << "no prompt came";
    EXPECT_TRUE(transientFor.contains(QStringLiteral("0x") + QString::number(editor->winId(), 16))) << transientFor.toStdString();
    EXPECT_TRUE(aboveAfterClick) << "the prompt went under the editor";
    EXPECT_TRUE(keyboardAfterClick) << "the prompt lost the keyboard";
    EXPECT_EQ(password.value_or(QString()), QStringLiteral("geheim"));
    EXPECT_TRUE(waitScaled([&] { return QApplication::activeWindow() == editor.data(); }, 10000)) << "the editor did not get the keyboard back";
}
