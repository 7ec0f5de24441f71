// The mail editor as a new user opens it ("Neue Mail"): every action of its ribbon pages and menus that a
// user can see has a caption or a tooltip and no English word of the known list. (What each action does is
// the editor's own tests' matter.) TOLVAR_WALK_SHOTS=<folder> also saves a picture of each ribbon page.
#include "support/TestTime.h"
#include "ShellRoadFixture.h"
#include "../message/EditorWindows.h"
#include "UiWalkWords.h"

#include "message/write/web/TfmMainWrite7.h"
#include "shell/actions/web/EditorOpeners.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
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
    editor->resize(1280, 760);
    QTest::qWait(50);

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
            if (const QString word = englishWordIn(t); !word.isEmpty())
                faults << name + QStringLiteral(": English \"") + word + QStringLiteral("\" in \"") + t + u'"';
    };
    const QString shots = qEnvironmentVariable("TOLVAR_WALK_SHOTS");
    // Every bar, brought up through the tab widget or stack that holds it.
    for (QToolBar *bar : editor->findChildren<QToolBar *>()) {
        for (QWidget *c = bar; c && c != editor; c = c->parentWidget())
            if (auto *stack = qobject_cast<QStackedWidget *>(c->parentWidget())) {
                if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                    tabs->setCurrentWidget(c);
                else
                    stack->setCurrentWidget(c);
            }
        QTest::qWait(10);
        if (!bar->isVisible())
            continue;
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            editor->grab().save(shots + QStringLiteral("/editor-") + bar->objectName() + QStringLiteral(".png"));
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
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}
