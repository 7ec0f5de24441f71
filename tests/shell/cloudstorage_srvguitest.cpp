// The cloud storage's upload through a signed-in service (the stand-in of tests/servers/oauthserver.py)
// when no sync folder is there: the server folder cleaned of "..", every file streamed, a file the
// service refuses kept in "Temp Cloud" and named in the result "n von m".
#include "ShellTestEnv.h"
#include "support/TestShots.h"

#include "core/uToolsCompStyle.h"
#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "shell/online/CloudStorage.h"
#include "shell/online/TfmXEDialogCloud.h"
#include "support/StandInService.h"

#include <QButtonGroup>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace Platform;

namespace {

void putCloudFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The stand-in service running and signed in; the questions asked are kept.
class CloudStorageService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TOLVAR_REQUIRE_SERVERS(found);
        info = found;
        base = standIn.start(info->address, info->root, info->caFile, dir.path());
        ASSERT_FALSE(base.isEmpty());
        token = standInSignIn();
        ASSERT_FALSE(token.isEmpty());
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            messages << q.text;
            return DialogAnswer{mrOk, false, {}};
        });
    }
    void TearDown() override { NkDlg::setTestHook({}); }

    const TestServers::Info *info = nullptr;
    ShellTestEnv env;
    QTemporaryDir dir;
    StandInService standIn;
    QString base, token;
    QStringList messages;
};

} // namespace

TEST_F(CloudStorageService, UploadKeepsRefusedFilesAndNamesThem)
{
    QTemporaryDir home;

    // Google Drive chosen, a server folder typed with "../", three files waiting; the service refuses one.
    env.writeOptions("CloudID=1\r\nCloudServerFolder=../Ablage/./Rechnungen\r\n");
    env.openOptions();
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');
    putCloudFile(GetTempCloudFolder() + QStringLiteral("/rechnung.pdf"), "%PDF-1.4 Rechnung");
    putCloudFile(GetTempCloudFolder() + QStringLiteral("/fehler.txt"), "bleibt hier");
    putCloudFile(GetTempCloudFolder() + QStringLiteral("/groß.bin"), big);
    QNetworkAccessManager net;
    standInGet(net, QUrl(base + QStringLiteral("/control?fail_upload=fehler.txt")))->deleteLater();

    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8()); // no sync client installed
    auto *dialog = new TfmXEDialogCloud(true);
    qputenv("HOME", oldHome);
    dialog->show();
    ASSERT_TRUE(dialog->bConnect->isEnabled());
    EXPECT_TRUE(dialog->Connect()); // the stored sign-in
    ASSERT_TRUE(dialog->bUpload->isEnabled());
    QSignalSpy done(dialog, &TfmXEDialogCloud::uploadFinished);
    EXPECT_EQ(dialog->Upload(), QString()); // runs on
    EXPECT_TRUE(dialog->uploading());
    ASSERT_TRUE(done.wait(30000));
    const QString result = done.at(0).at(0).toString();
    EXPECT_EQ(result, QStringLiteral("2 von 3 Datei(en) erfolgreich übertragen, nicht übertragen: fehler.txt. "
                                     "Der Cloud Speicher meldet einen Fehler (HTTP 500)."));
    EXPECT_EQ(dialog->lInfo->text(), result);
    EXPECT_EQ(messages, QStringList{result});
    dialog->grab().save(TestShots::path(QStringLiteral("tolvar_cloud_service.png")));

    // What the service holds, by its own MD5: the two files whole, in the cleaned folder only.
    QNetworkReply *listed = standInGet(net, QUrl(base + QStringLiteral("/files?folder=Ablage/Rechnungen")), token);
    const QJsonArray items = QJsonDocument::fromJson(listed->readAll()).object().value(QStringLiteral("items")).toArray();
    listed->deleteLater();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0][QStringLiteral("name")].toString(), QStringLiteral("groß.bin"));
    EXPECT_EQ(items[0][QStringLiteral("md5")].toString(), QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(items[1][QStringLiteral("name")].toString(), QStringLiteral("rechnung.pdf"));
    EXPECT_EQ(items[1][QStringLiteral("md5")].toString(),
              QString::fromLatin1(QCryptographicHash::hash("%PDF-1.4 Rechnung", QCryptographicHash::Md5).toHex()));
    // Only the refused file stays for the next attempt.
    EXPECT_EQ(QDir(GetTempCloudFolder()).entryList(QDir::Files), QStringList{QStringLiteral("fehler.txt")});

    // A token the service no longer knows: nothing leaves "Temp Cloud", the German reason is given.
    saveTokens(QStringLiteral("GTokens"), {QStringLiteral("AT-falsch"), QString(), {}});
    QSignalSpy refused(dialog, &TfmXEDialogCloud::uploadFinished);
    dialog->Upload();
    ASSERT_TRUE(refused.wait(10000));
    EXPECT_EQ(refused.at(0).at(0).toString(),
              QStringLiteral("0 von 1 Datei(en) erfolgreich übertragen, nicht übertragen: fehler.txt. Zugriff verweigert"));
    EXPECT_EQ(QDir(GetTempCloudFolder()).entryList(QDir::Files), QStringList{QStringLiteral("fehler.txt")});

    dialog->close();
    QApplication::processEvents();
}

// A sync folder that does not take a file (another file of that name is there): the file goes up through
// the signed-in service instead, and leaves "Temp Cloud".
TEST_F(CloudStorageService, WhatTheSyncFolderRefusesGoesUpThroughTheService)
{
    QTemporaryDir sync;
    env.writeOptions(QStringLiteral("CloudID=1\r\nCloudServerFolder=Rechnungen\r\n%1=%2\r\n")
                         .arg(CloudSyncFolderKey(1), sync.path())
                         .toUtf8());
    env.openOptions();
    putCloudFile(sync.filePath(QStringLiteral("Rechnungen/rechnung.pdf")), "eine andere Rechnung");
    putCloudFile(GetTempCloudFolder() + QStringLiteral("/rechnung.pdf"), "%PDF-1.4 Rechnung");

    auto *dialog = new TfmXEDialogCloud(true);
    dialog->show();
    ASSERT_TRUE(dialog->Connect()); // the stored sign-in
    QSignalSpy done(dialog, &TfmXEDialogCloud::uploadFinished);
    EXPECT_EQ(dialog->Upload(), QString()); // runs on through the service
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done.at(0).at(0).toString(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    QNetworkAccessManager net;
    QNetworkReply *listed = standInGet(net, QUrl(base + QStringLiteral("/files?folder=Rechnungen")), token);
    const QJsonArray items = QJsonDocument::fromJson(listed->readAll()).object().value(QStringLiteral("items")).toArray();
    listed->deleteLater();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][QStringLiteral("md5")].toString(),
              QString::fromLatin1(QCryptographicHash::hash("%PDF-1.4 Rechnung", QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(QDir(GetTempCloudFolder()).entryList(QDir::Files).isEmpty());
    QFile kept(sync.filePath(QStringLiteral("Rechnungen/rechnung.pdf")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("eine andere Rechnung"));

    dialog->close();
    QApplication::processEvents();
}

// Connected, the dialog lists the storage's folders; a click on one takes it as the folder the files go to.
TEST_F(CloudStorageService, TheStoragesFoldersAreListedOnceConnected)
{
    QTemporaryDir home;
    env.writeOptions("CloudID=1\r\nCloudServerFolder=Belege\r\n");
    env.openOptions();
    putCloudFile(GetTempCloudFolder() + QStringLiteral("/beleg.pdf"), "%PDF-1.4 Beleg");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8()); // no sync client installed
    auto *dialog = new TfmXEDialogCloud(true);
    dialog->show();
    ASSERT_TRUE(dialog->Connect());
    QSignalSpy done(dialog, &TfmXEDialogCloud::uploadFinished);
    dialog->Upload();
    ASSERT_TRUE(done.wait(30000));
    auto listed = [](TfmXEDialogCloud *d) {
        QStringList names;
        for (int i = 0; i < d->tvFolders->topLevelItemCount(); ++i)
            names << d->tvFolders->topLevelItem(i)->text(0);
        return names;
    };
    EXPECT_TRUE(waitScaled([&] { return listed(dialog) == QStringList{QStringLiteral("Belege")}; }, 10000,
                           QStringLiteral("the folder list after the upload")));
    dialog->close();
    QApplication::processEvents();

    auto *again = new TfmXEDialogCloud(true);
    qputenv("HOME", oldHome);
    again->show();
    again->eServerFolder->clear();
    ASSERT_TRUE(again->Connect());
    ASSERT_TRUE(waitScaled([&] { return again->tvFolders->topLevelItemCount() == 1; }, 10000,
                           QStringLiteral("the folder list on connecting")));
    QTreeWidgetItem *item = again->tvFolders->topLevelItem(0);
    const QRect at = again->tvFolders->visualItemRect(item);
    QTest::mouseClick(again->tvFolders->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(again->eServerFolder->text(), QStringLiteral("Belege"));
    again->Disconnect();
    EXPECT_EQ(again->tvFolders->topLevelItemCount(), 0);
    again->close();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}
