// The reader of Outlook data files over the real test files (fetched by tests/store/fetch_pst_fixture.sh):
// every mail of every mail folder with its read state, as readpst counts them; folders of other items
// are not offered. Runs headless, so the sanitizer build reads the files too.
#include "store/OutlookImport.h"
#include "store/OutlookReader.h"

#include "core/CoreTestEnv.h"
#include "core/FileTools.h"

#include <QStorageInfo>

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include <map>

#ifndef TOLVAR_PST_FIXTURES
#define TOLVAR_PST_FIXTURES ""
#endif

namespace {

struct FolderCount
{
    const char *name;
    int mails;
    int read;
};

struct ReaderCase
{
    const char *file;
    std::vector<FolderCount> folders; // readpst -M -D: files and "Status: RO" lines per folder
};

TEST(OutlookReader, TakesEveryMailOfTheMailFoldersWithItsReadState)
{
    const ReaderCase cases[] = {
        {"enron.pst",
         {{"MLOKAY (Non-Privileged)", 1, 1}, {"TW-Commercial Group", 14, 14}, {"Systems", 7, 7}, {"Sent Items", 2, 2},
          {"Personal", 47, 47}, {"Deleted Items", 0, 0}, {"lokay-m", 0, 0}}},
        {"pstextractortest@outlook.com.ost",
         {{"Deleted Items", 1, 1}, {"Sync Issues", 1, 0}, {"Sent Items", 2, 2}, {"Inbox", 10, 9}}},
        {"pstextractortestpdf@outlook.com.ost", {{"Inbox", 2, 0}}},
    };
    int read = 0;
    for (const ReaderCase &c : cases) {
        const QString path = QStringLiteral(TOLVAR_PST_FIXTURES "/") + QString::fromLatin1(c.file);
        if (!QFileInfo(path).isFile())
            GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): " << qPrintable(path);
        ++read;
        SCOPED_TRACE(c.file);
        Outlook::Reader reader;
        QString error;
        ASSERT_TRUE(reader.open(path, &error)) << qPrintable(error);
        std::map<QString, quint64> ids;
        for (const Outlook::FolderInfo &f : reader.folders())
            ids[f.name] = f.id;
        EXPECT_FALSE(ids.count(QStringLiteral("Calendar")));
        EXPECT_FALSE(ids.count(QStringLiteral("United States holidays")));
        for (const FolderCount &f : c.folders) {
            ASSERT_TRUE(ids.count(QString::fromUtf8(f.name))) << f.name;
            int mails = 0, readMails = 0, unreadable = 0;
            EXPECT_TRUE(reader.forEachMail(ids[QString::fromUtf8(f.name)], [&](const Outlook::MailItem &m) {
                ++mails;
                readMails += m.read ? 1 : 0;
                EXPECT_TRUE(m.message.contains("\r\nMIME-Version: 1.0\r\n")) << f.name;
                return true;
            }, &unreadable));
            EXPECT_EQ(mails, f.mails) << f.name;
            EXPECT_EQ(readMails, f.read) << f.name;
            EXPECT_EQ(unreadable, 0) << f.name;
        }
    }
    EXPECT_EQ(read, 3);
}

// A run larger than the disk holding the temp folder is refused before anything is written.
TEST(OutlookImportSpace, RefusesARunLargerThanTheDisk)
{
    CoreTestEnv env; // the mail folder of the test's own, not beside the test program
    const qint64 free = QStorageInfo(GetTempDir()).bytesAvailable();
    ASSERT_GT(free, 0);
    const QString refusal = OutlookImport::CheckSpace(free);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Auf dem Datenträger ist nicht genug Platz für den Import."))) << qPrintable(refusal);
    EXPECT_TRUE(refusal.contains(QStringLiteral("\nBenötigt werden etwa "))) << qPrintable(refusal);
    EXPECT_EQ(OutlookImport::CheckSpace(1 << 20), QString());
}

} // namespace
