// The mail editor with the English interface: its ribbon, menus, fields and panels show no German text.
#include "support/GermanText.h"
#include "support/TestShots.h"
#include "support/TestTime.h"
#include "message/write/web/TfmMainWrite7.h"

#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "store/MailRootFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTest>
#include <QMenu>
#include <QScopeGuard>

using namespace german_text;

TEST(EditorEnglish, TheEditorShowsNoGermanText)
{
    ScopedMailRoot mail; // the editor's folders in a temp folder, never the program's
    States = TStates{};
    Konten.clear();
    TKonto k;
    k.AccountName = QStringLiteral("Privat");
    k.Address = QStringLiteral("ich@example.org");
    k.Standard = true;
    Konten.push_back(k);
    RegisterTranslationIgnores();
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    // The catalogue folder and the language are the process's: the next test starts German, without it.
    const auto backToGerman = qScopeGuard([] {
        ApplyLanguage(0);
        SetCatalogueFolder({});
    });
    ApplyLanguage(1);
    ASSERT_TRUE(EnglishInForce());

    auto *e = new TfmMainWrite7;
    e->NewMailTo(QStringLiteral("bob@example.org"));
    e->InitWindow(true, false);
    e->resize(1000, 700);
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    QStringList texts = widgetTexts(e);
    for (QAction *a : e->findChildren<QAction *>())
        if (!a->isSeparator())
            texts << QStringLiteral("action/") + a->objectName() + QStringLiteral(": ") + plain(a->text()).simplified();
    EXPECT_GT(texts.size(), 50);
    EXPECT_EQ(germanOf(texts), QStringList());
    // The ribbon's page "Einfügen" and its entry in the main menu insert: "Insert", not "Paste".
    QStringList pages;
    for (int i = 0; i < e->MenuPager->count(); ++i)
        pages << e->MenuPager->tabText(i);
    EXPECT_EQ(pages.join(u'|').toStdString(), "Start|Search|View|Insert|Format|Message|S/MIME|Tools");
    QStringList menus;
    if (auto *main = e->findChild<QMenu *>(QStringLiteral("PMMainMenu")))
        for (QAction *a : main->actions())
            if (a->menu())
                menus << a->text();
    EXPECT_EQ(menus.join(u'|').toStdString(), pages.join(u'|').toStdString());
    // "Wiederherstellen" in the editor takes back an undo: "Redo", not the store windows' "Restore".
    auto *redo = e->findChild<QAction *>(QStringLiteral("cRedo"));
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(plain(redo->text()).toStdString(), "Redo");
    if (QDir().mkpath(TestShots::path(QStringLiteral("tolvar_shots"))))
        e->grab().save(TestShots::path(QStringLiteral("tolvar_shots/english_editor.png")));

    e->SetModified(false);
    e->close();
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the closed editor to go")));
    ApplyLanguage(0);
    QLocale::setDefault(QLocale::c());
    Konten.clear();
}
