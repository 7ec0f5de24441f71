// The news of the update server, served over HTTPS by the online stand-in (tests/servers/oauthserver.py),
// filed for the standard account: an IMAP account's news land in its INBOX, not in the local inbox.
#include "ImapWindowFixture.h"
#include "support/StandInService.h"

#include "core/MessageCipher.h"
#include "core/UnitMainIni.h"
#include "shell/app/UpdateCheck.h"
#include "store/MailFolder.h"
#include "store/OrdnerFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class UpdateNews : public ImapWindowFixture
{
};

// "account|subject line" of every record of the folder's file.
QStringList accountsAndSubjects(TTreeNode *node)
{
    QStringList out;
    QFile file(FolderFileOf(OrdnerDataOf(node)));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    qint64 pos = 0;
    while (const std::optional<MailRecord> record = ReadMailRecord(file, pos, true)) {
        // Each record tells where the following one starts; the loop ends when no further record
        // can be read.
        pos = record->next;
        QByteArray subject;
        for (const QByteArray &line : record->text.split('\n'))
            if (line.startsWith("Subject:"))
                subject = line.trimmed();
        out << record->accountName + u'|' + QString::fromLatin1(subject);
    }
    return out;
}

} // namespace

TEST_F(UpdateNews, NewsGoIntoTheInboxOfAnImapStandardAccount)
{
    SERVERS_OR_SKIP();
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(srv->address, srv->root, srv->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    // The encoded word must reach the folder unchanged; the comparison below uses these same
    // bytes.
    const QByteArray subject = "Subject: =?UTF-8?Q?Neuigkeiten_f=C3=BCr_K=C3=B6ln?=";
    // The entry is dated the day before the check, which runs on 3 January, a due day.
    ASSERT_TRUE(standInPutSiteFile(base, QStringLiteral("news9.ini"),
                            "[N1]\r\nDate=02.01.2026\r\nFile=news1.eml\r\nDescription=all\r\n"));
    ASSERT_TRUE(standInPutSiteFile(base, QStringLiteral("news1.eml"),
                            "From: Tolvar <news@tolvar.test>\r\n" + subject
                                + "\r\nMessage-ID: <news1@tolvar.test>\r\n\r\nEine neue Version.\r\n"));
    {
        QFile ini(GetMainIniName());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Append));
        ini.write(QStringLiteral("\r\n[Update]\r\nServer=%1/site\r\nUser=upd\r\nPassword=%2\r\n")
                      .arg(base, EncodeIniPassword(QStringLiteral("geheim")))
                      .toUtf8());
    }
    ASSERT_EQ(Konten.size(), 1u);
    // The standard account decides where news are filed, so it is set before the check starts.
    Konten[0].Standard = true;
    Konten[0].Address = QStringLiteral("imap-news@tolvar.test");
    const QString accountName = Konten[0].AccountName;
    // Taken before the check, so messages already in the local inbox do not count as news.
    const QStringList localBefore = accountsAndSubjects(NodeInbox);

    TUpdateCheck check(w.get());
    // The spy must exist before the check starts, or an early signal would be lost. Its wait also
    // runs the event loop that the network replies need.
    QSignalSpy finished(&check, &TUpdateCheck::finished);
    check.CheckNews(QDate(2026, 1, 3));
    ASSERT_TRUE(finished.wait(scaledMs(20000))) << "the news check to end";

    // An exact match of the list: one record, filed under the account's name, and no duplicate.
    EXPECT_EQ(accountsAndSubjects(inbox), QStringList{accountName + u'|' + QString::fromLatin1(subject)});
    EXPECT_EQ(accountsAndSubjects(NodeInbox), localBefore) << "nothing in the local inbox";
    // The update server's credentials went with each request.
    QNetworkAccessManager net;
    QNetworkReply *log = standInGet(net, QUrl(base + QStringLiteral("/site_log")));
    const QJsonArray requests = QJsonDocument::fromJson(log->readAll()).array();
    log->deleteLater();
    // One request for the list and one for the message it names; putting the files on the server
    // is not logged here.
    ASSERT_EQ(requests.size(), 2);
    for (const QJsonValue &r : requests)
        EXPECT_EQ(r.toArray().at(1).toString(), QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("upd:geheim").toBase64()));
}
