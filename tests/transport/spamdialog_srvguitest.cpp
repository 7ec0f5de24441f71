// The spam settings dialog's section drives the blacklist check of a receive run against the dnsmasq
// of the test servers: a listed address is marked, a list's error code is not.
#include "ServerTestUtil.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "store/IdMessage.h"
#include "transport/SpamCheck.h"
#include "transport/SpamLocalList.h"
#include "transport/SpamThread.h"
#include "transport/rules/SpamDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Gives the dialog and the check one temporary ini through the global OptionsIni, and sends the
// lookups to the test DNS server.
class SpamDialogDns : public ServerTest
{
protected:
    void SetUp() override
    {
        // Comes first because srv is used further down.
        ServerTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        UserBaseFolder = m_dir.path();
        UserFolderName = QStringLiteral("Mails");
        const QString folder = m_dir.path();
        setLogEnvironment({[folder](const QString &name) { return folder + QLatin1Char('/') + name; }, {}, {}, {}});
        States = TStates();
        m_ini = std::make_unique<Platform::IniFile>(m_dir.filePath(QStringLiteral("Options9.ini")));
        // The old pointer is kept, since OptionsIni must not point to m_ini once the fixture is
        // gone.
        m_saved = OptionsIni;
        OptionsIni = m_ini.get();
        // Answers any question of the dialog with No, so that no message box waits for a user.
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrNo, false, {}}; });
        // SetUp runs to its end even without servers; the test itself skips later.
        if (srv)
            SetDnsblServer(srv->address, srv->dns);
    }
    // Undoes SetUp while m_ini and m_dir still exist, and leaves the base class for last.
    void TearDown() override
    {
        NkDlg::setTestHook(nullptr);
        SetDnsblServer(QString(), 0);
        FreeSpamLocalList();
        OptionsIni = m_saved;
        FreeLogs();
        ServerTest::TearDown();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Platform::IniFile> m_ini;
    Platform::IniFile *m_saved = nullptr;
};

} // namespace

TEST_F(SpamDialogDns, DialogSettingsMarkAListedAddress)
{
    SERVERS_OR_SKIP();
    const QString services = m_dir.filePath(QStringLiteral("spam_default.ini"));
    {
        // The block closes the file, so its content is on disk before the dialog reads it.
        QFile file(services);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Test-Liste]\r\ndnsbl=%1\r\nUrl=https://example.test/\r\n[Leer]\r\ndnsbl=\r\n")
                       .arg(srv->dnsZone)
                       .toUtf8());
    }
    {
        TfmXEDialogSpamCheck d(QStringLiteral("Konto"), nullptr, services);
        // This also takes in [Leer], whose zone is empty; the list read back below must hold the
        // one real zone and no blank entry.
        d.rgServer->button(2)->click(); // every entry
        d.cbDoCheck->setChecked(true);
        d.EIdentifier->setText(QStringLiteral("[WERBUNG]"));
        d.eTimeOut->setText(QStringLiteral("5"));
        d.bOk->click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    // A second IniFile on the same name reads what OK saved to disk, not what m_ini holds in
    // memory.
    Platform::IniFile written(m_ini->fileName());
    EXPECT_EQ(written.readString(QStringLiteral("SPAM Konto"), QStringLiteral("DNSBLACKLIST")), srv->dnsZone);

    TSpamCheck check;
    check.LoadSettings(QStringLiteral("Konto"));
    ASSERT_TRUE(check.isOn());
    EXPECT_EQ(check.TimeOut, 5);
    // The test never sets the hours: 8 comes from the dialog, as a missing key would give -1.
    EXPECT_EQ(check.CacheHours, 8);
    TIdMessage listed;
    listed.Headers.append({QStringLiteral("Received"), QStringLiteral("from relay (relay [%1]) by mx").arg(srv->dnsListedIp2)});
    listed.Headers.append({QStringLiteral("Subject"), QStringLiteral("Angebot")});
    check.CheckMessage(QStringLiteral("Konto"), listed);
    // The score is the last number of the server's 127.x.x.x answer, so 2 stands for an answer
    // ending in 2.
    EXPECT_EQ(check.Score, 2);
    EXPECT_EQ(listed.Subject(), QStringLiteral("[WERBUNG] Angebot"));

    TIdMessage error;
    error.Headers.append({QStringLiteral("Received"), QStringLiteral("from relay (relay [%1]) by mx").arg(srv->dnsErrorIp)});
    error.Headers.append({QStringLiteral("Subject"), QStringLiteral("Hallo")});
    // The same check object goes on, so the 2 from the listed mail must not remain. An answer in
    // 127.255.255.x scores 0 and leaves the subject as it was.
    check.CheckMessage(QStringLiteral("Konto"), error);
    EXPECT_EQ(check.Score, 0);
    EXPECT_EQ(error.Subject(), QStringLiteral("Hallo"));
}
