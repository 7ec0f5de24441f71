// Hits of the advanced search against the test servers: listed in the result folder; clicked, a hit in an
// IMAP mailbox is fetched from the mailbox it was found in, a hit in a local folder read from its file.
#include "support/TestTime.h"
#include "RoadWebFixture.h"

namespace {

class SearchHitRoad : public RoadWebFixture
{
};

} // namespace

#include "shell/actions/SearchResults.h"
#include "shell/frame/web/PreviewInstall.h"
#include "store/AdvancedSearch.h"
#include "store/MailIndex.h"

TEST_F(SearchHitRoad, HitsShowFromTheirSourceFolders)
{
    SERVERS_OR_SKIP();
    const QString popUser = TestServers::reserveUser(), imapUser = TestServers::reserveUser();
    ASSERT_FALSE(popUser.isEmpty() || imapUser.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser + "@tolvar.test", "Neu Treffer", "Gruss vom Treffer")));
    ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser + "@tolvar.test", "Neu Anderes", "Nichts")));
    ASSERT_TRUE(TestServers::putMessage(popUser, mail(popUser + "@tolvar.test", "Neu Lokal Treffer", "Gruss aus dem Posteingang")));
    writeAccountsAndTree(popUser, imapUser);

    TTreeNode *mailbox = nullptr;
    ASSERT_NO_FATAL_FAILURE(startAndReceiveAll(mailbox));
    InstallSearchResults(w.get());
    ASSERT_TRUE(w->treePane()->selectNode(mailbox));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 2; }, 20000)) << listed().join(u'|').toStdString();
    TIMAPConnection *c = OrdnerDataOf(GetRootNode(mailbox))->Connection;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
    EXPECT_TRUE(folderRecords(GetFolderFilePath(mailbox)).isEmpty());

    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("treffer");
    ASSERT_EQ(search.StartFind(), 2);
    ASSERT_TRUE(IsSearchResultFolder(search.ResultNode));
    // The search selected its result folder; the list follows.
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 2; }, 5000))
        << listed().join(u'|').toStdString() << " rows " << MailList->count() << " folder " << (MailList->folder() == search.ResultNode)
        << " entries " << MailIndexOf(OrdnerDataOf(search.ResultNode))->withEntries([](const auto &all) { return all.size(); });
    ASSERT_TRUE(clickRow(QStringLiteral("Neu Treffer")));
    ASSERT_TRUE(waitScaled([this] { return w->Preview->EWBText->property("tag").toInt() > 0; }, 15000));
    EXPECT_TRUE(showsText(QStringLiteral("Gruss vom Treffer"))) << shownText().toStdString();
    // The copy lies in the mailbox's own cache file.
    waitScaled([&] { return !folderRecords(GetFolderFilePath(mailbox)).isEmpty(); }, 5000);
    const QStringList records = folderRecords(GetFolderFilePath(mailbox));
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records.first().endsWith(QStringLiteral("Neu Treffer")));

    // A hit in a local folder shows from that folder's file.
    ASSERT_TRUE(clickRow(QStringLiteral("Neu Lokal Treffer")));
    ASSERT_TRUE(showsText(QStringLiteral("Gruss aus dem Posteingang"))) << shownText().toStdString();
    DeleteSearchResultFiles();
}
