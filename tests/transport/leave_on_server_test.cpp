/*
 * Checks how ids of fetched mails are remembered so that a mail kept on the server is not fetched
 * twice. IsNew claims an id for the current run, ConfirmStored writes it to the account's ".ids"
 * file, and Withdraw gives up the claim when storing failed. RemoveMessage takes a stored id out
 * again. A fresh THandleLeaveOnServer stands for the next program start, because it knows only
 * what the file holds.
 */
#include "transport/HandleLeaveOnServer.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "store/IdMessage.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

class LeaveOnServer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Mail root, log folder and id files all lie in a temporary directory that goes with the
        // fixture, so no ids carry over between tests.
        UserBaseFolder = m_dir.path();
        UserFolderName = QStringLiteral("Mails");
        const QString logFolder = m_dir.path();
        setLogEnvironment({[logFolder](const QString &name) { return logFolder + QLatin1Char('/') + name; }, {}, {}, {}});
        Konten.clear();
        TKonto keep;
        keep.AccountName = QStringLiteral("keep");
        keep.LeaveOnServer = true;
        TKonto take;
        // LeaveOnServer is not set here, so this account keeps the default and serves as the
        // counterpart to "keep".
        take.AccountName = QStringLiteral("take");
        Konten = {keep, take};
    }
    void TearDown() override
    {
        Konten.clear();
        FreeLogs(); // while Qt is still up
    }

    // An empty id leaves the Message-ID header out. The date is the same for all messages, so two
    // without an id differ only by subject.
    static void message(TIdMessage &m, const char *id, const char *subject = "Betreff")
    {
        m.Clear();
        if (*id)
            m.setHeader(QStringLiteral("Message-ID"), QString::fromLatin1(id));
        m.setHeader(QStringLiteral("Date"), QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100"));
        m.setHeader(QStringLiteral("Subject"), QString::fromLatin1(subject));
    }
    QByteArray idFile(const QString &account) const
    {
        QFile file(GetMailRootFolder() + account + QStringLiteral(".ids"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LeaveOnServer, IdsAreRecordedOnlyOnceStored)
{
    TIdMessage a, b;
    message(a, "<a@x>");
    message(b, "<b@x>");
    {
        THandleLeaveOnServer ids;
        ids.Select(QStringLiteral("keep"));
        ids.Select(QStringLiteral("keep"));
        EXPECT_TRUE(ids.IsNew(QStringLiteral("keep"), true, a));
        EXPECT_FALSE(ids.IsNew(QStringLiteral("keep"), true, a)); // the same id later in the run
        // Claiming an id must not write it: if the program ended before the mail was stored, the
        // mail would otherwise be lost to the next run.
        EXPECT_EQ(idFile(QStringLiteral("keep")), QByteArray("<none>"));
        EXPECT_TRUE(ids.ConfirmStored(QStringLiteral("keep"), a));
        EXPECT_EQ(idFile(QStringLiteral("keep")), QByteArray("<a@x>\r\n"));

        EXPECT_TRUE(ids.IsNew(QStringLiteral("keep"), true, b));
        ids.Withdraw(QStringLiteral("keep"), b); // storing failed
    }
    // The first object is gone by now, so a is known from the file alone, and b is new again.
    THandleLeaveOnServer nextRun;
    nextRun.Select(QStringLiteral("keep"));
    nextRun.Select(QStringLiteral("keep"));
    EXPECT_FALSE(nextRun.IsNew(QStringLiteral("keep"), true, a));
    EXPECT_TRUE(nextRun.IsNew(QStringLiteral("keep"), true, b));
    EXPECT_EQ(idFile(QStringLiteral("keep")), QByteArray("<a@x>\r\n"));
}

TEST_F(LeaveOnServer, AccountsWithoutTheFlagFetchEverything)
{
    THandleLeaveOnServer ids;
    TIdMessage a;
    message(a, "<a@x>");
    ids.Select(QStringLiteral("take"));
    ids.Select(QStringLiteral("take"));
    // The second round repeats the first with the same message: even after ConfirmStored it counts
    // as new, and no id file is made.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ids.IsNew(QStringLiteral("take"), false, a));
        EXPECT_TRUE(ids.IsNew(QStringLiteral("take"), true, a));
        EXPECT_TRUE(ids.ConfirmStored(QStringLiteral("take"), a));
    }
    EXPECT_EQ(idFile(QStringLiteral("take")), QByteArray("<none>"));
}

TEST_F(LeaveOnServer, MessagesWithoutIdAndLocalDeletion)
{
    THandleLeaveOnServer ids;
    TIdMessage first, twin, other;
    message(first, "", "Hallo");
    message(twin, "", "Hallo");
    message(other, "", "Anders");
    ids.Select(QStringLiteral("keep"));
    ids.Select(QStringLiteral("keep"));
    // Without a Message-ID a substitute is formed that ends in the subject, so twin counts as the
    // same mail and "Anders" as another.
    EXPECT_EQ(THandleLeaveOnServer::MessageId(first), THandleLeaveOnServer::MessageId(twin));
    EXPECT_TRUE(THandleLeaveOnServer::MessageId(first).endsWith(QStringLiteral(" Hallo")));
    EXPECT_TRUE(ids.IsNew(QStringLiteral("keep"), true, first));
    EXPECT_TRUE(ids.ConfirmStored(QStringLiteral("keep"), first));
    EXPECT_FALSE(ids.IsNew(QStringLiteral("keep"), true, twin));
    EXPECT_TRUE(ids.IsNew(QStringLiteral("keep"), true, other));

    // Deleting the last stored mail empties the file; at the end the file goes.
    EXPECT_TRUE(ids.RemoveMessage(QStringLiteral("keep"), first));
    EXPECT_EQ(idFile(QStringLiteral("keep")), QByteArray());
    EXPECT_TRUE(ids.SaveAll());
    EXPECT_EQ(idFile(QStringLiteral("keep")), QByteArray("<none>"));
    // With its id removed, the message counts as new again.
    EXPECT_TRUE(ids.IsNew(QStringLiteral("keep"), true, first));
}

// The first call of a run already knows the account's stored ids: without it a program start would fetch
// a kept message again, or a local delete would leave its id behind.
TEST_F(LeaveOnServer, FirstCallOfARunKnowsTheStoredIds)
{
    TIdMessage a;
    message(a, "<a@x>");
    {
        THandleLeaveOnServer ids;
        // No Select comes before this call, unlike in the other tests, so IsNew has to load the
        // stored ids itself.
        EXPECT_TRUE(ids.IsNew(QStringLiteral("keep"), true, a));
        EXPECT_TRUE(ids.ConfirmStored(QStringLiteral("keep"), a));
    }
    EXPECT_EQ(idFile(QStringLiteral("keep")), QByteArray("<a@x>\r\n"));
    {
        THandleLeaveOnServer ids;
        EXPECT_FALSE(ids.IsNew(QStringLiteral("keep"), true, a));
    }
    THandleLeaveOnServer ids;
    // RemoveMessage is the very first call on this object and can succeed only if it reads the
    // file first.
    EXPECT_TRUE(ids.RemoveMessage(QStringLiteral("keep"), a));
    // Only the disappearance of the id matters here; whether the file is empty or gone is left
    // open.
    EXPECT_NE(idFile(QStringLiteral("keep")), QByteArray("<a@x>\r\n"));
}
