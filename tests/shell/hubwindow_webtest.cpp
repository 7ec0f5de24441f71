// The main window put together as the program does it (start, tray icon, update check, preview): no
// message code ends up with two handlers, the later one silently dropping the earlier.
#include "support/TestTime.h"
#include "ShellRoadFixture.h"
#include "core/CoreTestEnv.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/app/MessageHub.h"
#include "shell/app/TrayIcon.h"
#include "shell/app/UpdateCheck.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/web/PreviewInstall.h"
#include "transport/imap/IMAPSettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

TEST(HubWindow, NoCodeHasTwoHandlers)
{
    CoreTestEnv core;
    EnsureDataModule();
    const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
    ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nDoLastNode=0\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
    QList<std::pair<unsigned, quintptr>> reported;
    TMessageHub::setReplacementHook([&](unsigned id, quintptr code) { reported.append({id, code}); });
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });

    {
        TfmBrisel w;
        ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
        InstallTrayIcon(&w);
        InstallUpdateCheck(&w);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(InstallPreviewPane(&w));
        ASSERT_TRUE(waitScaled([&] { return w.firstIdleDone(); }, 60000, QStringLiteral("the window's first idle call")));
        EXPECT_TRUE(w.hub()->replacedCodes().isEmpty());
        for (auto [id, code] : std::as_const(reported))
            ADD_FAILURE() << "message " << id << ", code " << code << " has two handlers";
        // The start opened the IMAP settings file of the mail folder.
        ASSERT_NE(IMAPXMLConfig, nullptr);
        EXPECT_EQ(QFileInfo(IMAPXMLConfig->fileName()), QFileInfo(base + QStringLiteral("/Mails/IMAPOpt.xml")));
        w.SkipCloseConfirm = true;
        w.close();
    }
    // Freed with the window, and written.
    EXPECT_EQ(IMAPXMLConfig, nullptr);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/Mails/IMAPOpt.xml")));
    TMessageHub::setReplacementHook({});
    NkDlg::setTestHook({});
    Konten.clear();
    FolderTree = nullptr;
}
