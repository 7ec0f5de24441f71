// The main window's online contact and calendar commands: the page is made but not shown, its action
// runs; a service without settings answers with the German reason instead of a dialog.
#include "ShellTestEnv.h"
#include "support/TestTime.h"

#include "calendar/CalDM.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/AddrDataBase.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AddressBookService.h"
#include "core/ServiceHook.h"
#include "platform/OnlineAuth.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(ShellOnlinePages, OnlineCommandsRunThePagesActionsWithoutShowingThem)
{
    ShellTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    {
        // Only Google is set up, its API on a closed port: the dialogs open, the Windows Live ones do not.
        QFile f(dir.filePath(QStringLiteral("Online.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[GTokens]\r\nClientId=tolvar-test\r\nAuthorizeUrl=https://127.0.0.1:9/a\r\nTokenUrl=https://127.0.0.1:9/t\r\n"
                "ApiUrl=https://127.0.0.1:9\r\n");
    }
    Platform::setOnlineSettingsFile(dir.filePath(QStringLiteral("Online.ini")));
    Platform::setTokenFolder(dir.filePath(QStringLiteral("tokens")));
    ASSERT_TRUE(Platform::saveTokens(QStringLiteral("GTokens"), {QStringLiteral("AT-test"), QString(), {}}));
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());

    const QString reason = QStringLiteral("Kann mit der Anwendungs-IDs keine Verbindung vornehmen");
    for (quintptr code : {677u, 680u}) {
        services->clear();
        EXPECT_EQ(Platform::sendMessage(w->handle(), Platform::WM_SHOWPAGE, code, 1), 0) << code;
        ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1) << code;
        EXPECT_EQ(services->callsOf(QStringLiteral("msg")).at(0).text, reason);
    }
    EXPECT_EQ(w->currentContentPage(), 0);
    ASSERT_TRUE(fmMainContacts8);
    ASSERT_TRUE(fmMainCalendar);

    // Google: the dialog of each page opens modally (closed here at once; the contacts' one once its stored
    // sign-in has connected it), the mail page stays in front.
    for (auto [code, title] : {std::pair{675u, "Tolvar Kontakte mit Google Kontakten synchronisieren"},
                               std::pair{679u, "Kalender Synchronisieren"}}) {
        QString seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&seen] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                seen = modal->windowTitle();
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }
        });
        look.start(20);
        EXPECT_EQ(Platform::sendMessage(w->handle(), Platform::WM_SHOWPAGE, code, 1), 1) << code;
        EXPECT_TRUE(waitScaled([&] { return !seen.isEmpty(); }, 10000,
                               QStringLiteral("the dialog of page command %1").arg(code)));
        look.stop();
        EXPECT_EQ(seen, QString::fromUtf8(title));
    }
    EXPECT_EQ(w->currentContentPage(), 0);

    w->close();
    w.reset();
    SetAddressBookService(nullptr);
    FreeAddressBook();
    FreeCalDM();
    Platform::setOnlineSettingsFile({});
    Platform::setTokenFolder({});
}
