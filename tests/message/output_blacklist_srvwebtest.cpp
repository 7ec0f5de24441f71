// The raw-text viewer's "Blacklist prüfen" against the dnsmasq zones of the test servers.
#include "message/output/web/TfmXEDialogShowText.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "servers/TestServers.h"
#include "transport/SpamThread.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

TEST(OutputBlacklist, FirstListingZoneIsShownAndLogged)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    QTemporaryDir dir;
    UserBaseFolder = dir.path();
    UserFolderName = QStringLiteral("Mails");
    ResetMainIniCache();
    const QString folder = dir.path();
    // The function holds its own copy of the folder, so it does not depend on the local variable.
    // All log files it names lie in the temporary folder.
    setLogEnvironment({[folder](const QString &name) { return folder + QLatin1Char('/') + name; }, {}, {}, {}});
    SetDnsblServer(srv->address, srv->dns);
    // Answers every dialog with OK, so that no modal window stops the test.
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });

    const QString ini = dir.filePath(QStringLiteral("spam_default.ini"));
    {
        // The block ends the life of the file object, which closes it and writes out its buffer
        // before the check reads the ini.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The expected answer names the zone of the last section, so the check has to go on past a
        // zone that does not list the address and past an empty entry.
        f.write(QStringLiteral("[Zwei]\r\ndnsbl=%1\r\n[Leer]\r\ndnsbl=\r\n[Eins]\r\ndnsbl=%2\r\n")
                    .arg(srv->dnsZone2, srv->dnsZone)
                    .toUtf8());
    }
    // The header ends at the first empty line: the address in the body is not checked.
    const QString text = QStringLiteral("Received: from relay (relay [%1]) by mx.tolvar.test\r\nSubject: x\r\n\r\n"
                                        "Received: from b (b [%2]) by mx\r\n")
                             .arg(srv->dnsListedIp, srv->dnsZone2ListedIp);
    auto *w = ShowText(nullptr, QStringLiteral("Rohmail"), text, true, QString());
    w->setBlacklistTimeout(5);
    // The spy is connected before the check starts, so the answer cannot be missed.
    QSignalSpy spy(w, &TfmXEDialogShowText::blacklistChecked);
    w->CheckBlacklist(ini);
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.first().first().toString(), QStringLiteral("SPAM Result=2 - IP:%1 - %2").arg(srv->dnsListedIp, srv->dnsZone));
    // The log line carries the same result as the answer, but without the dashes between its
    // parts.
    EXPECT_TRUE(LogLines(LogGeneral).join(u'\n').contains(QStringLiteral("SPAM Result=2 IP:%1 %2").arg(srv->dnsListedIp, srv->dnsZone)));

    // Nothing listed: the answer names the addresses and the zones that were asked.
    w->MemoRaw->setPlainText(QStringLiteral("Received: from a (a [192.0.2.1]) by mx\r\nReceived: from c (c [192.0.2.9]) by a\r\n"));
    // The viewer is used again: each check reads the text that MemoRaw holds at that moment.
    w->CheckBlacklist(ini);
    // wait() returns true only for a new signal. The spy keeps the earlier answers as well, so the
    // current one is read with last().
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.last().first().toString(),
              QStringLiteral("Keine der Adressen ist gelistet.\nGeprüfte Adressen: 192.0.2.1, 192.0.2.9\nGeprüfte Blacklists: %1, %2")
                  .arg(srv->dnsZone2, srv->dnsZone));
    // A header without an address: nothing is asked, and the answer says so.
    w->MemoRaw->setPlainText(QStringLiteral("Received: from a (a [unknown]) by mx\r\nSubject: x\r\n"));
    w->CheckBlacklist(ini);
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.last().first().toString(),
              QStringLiteral("Nichts geprüft: Die \"Received:\"-Zeilen des Nachrichtenkopfs nennen keine IPv4-Adresse."));
    w->close();
    // The dialog hook and the DNS server outlive this test, so they are reset for the tests that
    // follow.
    NkDlg::setTestHook({});
    SetDnsblServer(QString(), 0);
    FreeLogs();
}
