// The copy of expunged IMAP messages into the local trash: every readable record arrives with its
// status byte (also one already marked deleted), a record that cannot be read is skipped.
#include "support/TestTime.h"
#include "store/StoreTestTree.h"

#include "core/FileTools.h"
#include "store/MailFolder.h"
#include "transport/imap/IMAPSync.h"

#include <QFileInfo>

namespace {

class ImapCopyToTrash : public StoreTestTree
{
};

TEST_F(ImapCopyToTrash, ReadableRecordsArriveWithTheirStatus)
{
    TTreeNode *mailbox = addNode(nullptr, QStringLiteral("Konto IMAP"));
    const QString path = GetFolderFilePath(mailbox);
    struct Case
    {
        QByteArray text;
        int status;
        bool deleteFirst;
    };
    const Case cases[] = {
        {"Subject: eins\r\n\r\ngelesen\r\n", 0x01, false},
        {"Subject: zwei\r\n\r\nbeantwortet und markiert\r\n", 0x12, false},
        {"Subject: drei\r\n\r\nschon als entfernt markiert\r\n", 0x00, true},
    };
    std::vector<TImapTempRecord9> records;
    for (const Case &c : cases) {
        const qint32 position = AppendMailRecord(path, c.text, QStringLiteral("Konto"), nullptr, c.status);
        ASSERT_GE(position, 0);
        if (c.deleteFirst) {
            ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(mailbox), position, false));
        }
        records.push_back({nullptr, position, QString(), nullptr});
    }
    // Past the end of the file (a folder compacted meanwhile): skipped.
    records.insert(records.begin() + 1, {nullptr, qint32(QFileInfo(path).size()) + 100, QString(), nullptr});

    StartImapCopyThread(mailbox, records);
    ASSERT_TRUE(waitScaled([&] { return this->records(NodeDeleted).size() >= 3; }, 10000));
    waitScaled([] { return false; }, 200);

    const auto trash = this->records(NodeDeleted);
    ASSERT_EQ(trash.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(trash[i].text, cases[i].text) << i;
        EXPECT_EQ(trash[i].status, cases[i].status) << i;
        EXPECT_EQ(trash[i].deleted, 0) << i;
        EXPECT_EQ(trash[i].accountName, QStringLiteral("Konto")) << i;
    }
}

} // namespace
