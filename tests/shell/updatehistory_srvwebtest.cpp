// "Historie Online": the program history, served over HTTPS by the online stand-in
// (tests/servers/oauthserver.py), shown in the raw-text viewer, fetched with the update server's credentials.
#include "ShellTestEnv.h"
#include "servers/TestServers.h"
#include "support/StandInService.h"
#include "support/TestTime.h"

#include "core/MessageCipher.h"
#include "core/UnitMainIni.h"
#include "message/output/web/TfmXEDialogShowText.h"
#include "shell/actions/web/OutputActions.h"
#include "shell/app/UpdateCheck.h"
#include "shell/frame/TfmBrisel.h"
#include "transport/OnlineState.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextEdit>

TEST(UpdateHistory, HistoryOnlineShowsTheServersTextInTheRawTextViewer)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    ShellTestEnv env;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(srv->address, srv->root, srv->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    // The umlauts are sent as UTF-8 bytes, so a viewer decoding them as another character set
    // would fail the comparison below.
    const QByteArray history = "Version 0.2\r\n- Größere Ordner öffnen schneller\r\n- Nachrichten aus Köln\r\n";
    ASSERT_TRUE(standInPutSiteFile(base, QStringLiteral("whatsnew.txt"), history));
    {
        QFile ini(GetMainIniName());
        // Append keeps the settings already in the file, and the leading line break ends a last
        // line that may lack one. The password is stored encoded, as the program expects to read
        // it.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Append));
        ini.write(QStringLiteral("\r\n[Update]\r\nServer=%1/site\r\nUser=upd\r\nPassword=%2\r\n")
                      .arg(base, EncodeIniPassword(QStringLiteral("geheim")))
                      .toUtf8());
    }
    // Makes the program believe it is online whatever the state of the machine; the last line of
    // the test takes this back, since the override outlives the window.
    SetSystemOnlineOverride(true);
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallUpdateCheck(w.get());
    InstallOutputActions(w.get());
    QAction *historyAction = w->findChild<QAction *>(QStringLiteral("cHistory"));
    ASSERT_TRUE(historyAction);
    historyAction->trigger();

    TfmXEDialogShowText *viewer = nullptr;
    // The text arrives over the network after trigger() has returned, so the top-level windows are
    // polled until a visible viewer turns up. The assertion also guards the pointer used below.
    ASSERT_TRUE(waitScaled(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *v = qobject_cast<TfmXEDialogShowText *>(top); v && v->isVisible())
                    viewer = v;
            return viewer != nullptr;
        },
        20000))
        << "the raw-text viewer with the history";
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("History"));
    const QString shown = viewer->MemoRaw->toPlainText();
    // The lines are looked for one by one because toPlainText() separates them with a bare line
    // feed, while the server sent CR LF.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Version 0.2")) && shown.contains(QStringLiteral("- Größere Ordner öffnen schneller"))
                && shown.contains(QStringLiteral("- Nachrichten aus Köln")))
        << shown.toStdString();

    QNetworkAccessManager net;
    QNetworkReply *log = standInGet(net, QUrl(base + QStringLiteral("/site_log")));
    const QJsonArray requests = QJsonDocument::fromJson(log->readAll()).array();
    log->deleteLater();
    // One request in total means the credentials went along at once, without a first attempt that
    // the server had to turn down.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).toArray().at(0).toString(), QStringLiteral("/site/whatsnew.txt"));
    // The header carries the plain password, so the encoded form from the settings file was
    // decoded before use.
    EXPECT_EQ(requests.at(0).toArray().at(1).toString(), QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("upd:geheim").toBase64()));
    viewer->close();
    SetSystemOnlineOverride(std::nullopt);
}
