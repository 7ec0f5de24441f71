// Follow-up reminders and the task file, against stream files made byte by byte by data/make_rb1.py.
#include "MailRootFixture.h"
#include "core/ServiceHook.h"
#include "store/FollowUpReminders.h"
#include "store/MailIndex.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reads a file from the test data directory. A file that cannot be opened gives an empty array and
// no failure here, so a test has to check for that if it matters.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TOLVAR_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's content. The function returns void because ASSERT_TRUE needs that, and a
// failed assertion leaves only this helper: the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test works in its own mail root. The directory is created first because the reminder and
// task files are written straight into it.
class FollowUpTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir().mkpath(mailRoot.root); }
    ScopedMailRoot mailRoot;
    ScopedHeadlessServices services;
};

} // namespace

TEST_F(FollowUpTest, ReadsAndWritesTheFileByteForByte)
{
    const QByteArray bytes = fixture("remember.rb1");
    ASSERT_FALSE(bytes.isEmpty());
    writeFile(GetRememberFile(), bytes);
    // The constructor already loads the file, so no call to Load() is needed before the marks are
    // read.
    TVBSMarkIdx marks(GetRememberFile());
    ASSERT_EQ(marks.Marks.size(), 2u);
    const TVBSMark &first = marks.Marks[0];
    EXPECT_EQ(first.MessageId, QStringLiteral("<a1@example.org>"));
    EXPECT_EQ(first.FolderFile, QStringLiteral("Posteingang"));
    EXPECT_EQ(first.Subject, QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(first.Sender, QStringLiteral("Jörg Müller <jm@example.org>"));
    EXPECT_EQ(first.Recipients, QStringLiteral("a@example.org, b@example.org"));
    EXPECT_EQ(first.Note, QStringLiteral("Anrufen"));
    // The fraction is the time of day: 0.75 of a day is 18 hours.
    EXPECT_DOUBLE_EQ(first.DueDate, 46000.75);
    EXPECT_TRUE(first.Shown);
    EXPECT_TRUE(first.Done);
    EXPECT_EQ(first.Kind, 0);
    // Only the ID and the always-written kind: no empty texts, no date 0, no false flags.
    const TVBSMark &second = marks.Marks[1];
    EXPECT_EQ(second.MessageId, QStringLiteral("<b2@example.org>"));
    EXPECT_EQ(second.Kind, 1);
    EXPECT_EQ(second.DueDate, 0);
    EXPECT_FALSE(second.Shown);
    // The bytes are made in memory and compared with the whole file, so a field written in another
    // order, or an empty one written at all, would fail here.
    EXPECT_EQ(marks.SaveToBytes(), bytes);
}

// Two reminders whose IDs differ only in case make it visible which one an operation takes. Each
// operation works on the file itself, so the result is read back through a new TVBSMarkIdx.
TEST_F(FollowUpTest, OperationsFindTheFirstMatchWithoutRegardToCase)
{
    TVBSMarkIdx marks(GetRememberFile());
    EXPECT_FALSE(marks.Load()); // no file: empty
    for (const char *id : {"<Same@Example.org>", "<same@example.org>"}) {
        TVBSMark mark;
        mark.MessageId = QString::fromLatin1(id);
        mark.DueDate = 1000;
        mark.Shown = true;
        marks.Marks.push_back(mark);
    }
    ASSERT_TRUE(marks.Save());
    EXPECT_FALSE(marks.Dirty);

    // Moves the date of the first match and clears its Shown flag, so that it can come up again.
    // The second reminder keeps 1000 and stays shown.
    EXPECT_TRUE(PostponeReminder(QStringLiteral("<SAME@example.ORG>"), 2000));
    EXPECT_FALSE(MarkReminderDone(QStringLiteral("<other@example.org>")));
    {
        TVBSMarkIdx reread(GetRememberFile());
        ASSERT_EQ(reread.Marks.size(), 2u);
        EXPECT_EQ(reread.Marks[0].DueDate, 2000);
        EXPECT_FALSE(reread.Marks[0].Shown);
        EXPECT_EQ(reread.Marks[1].DueDate, 1000);
        EXPECT_TRUE(reread.Marks[1].Shown);
    }
    EXPECT_TRUE(MarkReminderDone(QStringLiteral("<same@example.org>")));
    // The ID is spelled exactly like the second entry, yet the first match is removed, and the one
    // left over is the second.
    EXPECT_TRUE(RemoveMessageReminder(QStringLiteral("<same@example.org>")));
    TVBSMarkIdx reread(GetRememberFile());
    ASSERT_EQ(reread.Marks.size(), 1u);
    EXPECT_EQ(reread.Marks[0].MessageId, QStringLiteral("<same@example.org>"));
}

// Of fifteen stored reminders twelve qualify. The other three each fail for one reason: not yet
// due, already shown, or done.
TEST_F(FollowUpTest, DueRemindersAreTakenOnceAndCappedPerCheck)
{
    const QDateTime now = QDateTime::currentDateTime();
    const double nowDays = DateTimeToDays(now);
    {
        TVBSMarkIdx marks(GetRememberFile());
        auto add = [&](const QString &id, double due, bool shown, bool done) {
            TVBSMark mark;
            mark.MessageId = id;
            mark.DueDate = due;
            mark.Shown = shown;
            mark.Done = done;
            marks.Marks.push_back(mark);
        };
        add("<future@x>", nowDays + 1, false, false);
        add("<shown@x>", nowDays - 1, true, false);
        add("<done@x>", nowDays - 1, false, true);
        for (int i = 0; i < 12; ++i)
            add(QStringLiteral("<due%1@x>").arg(i), nowDays - 0.5, false, false);
        // Makes the index write itself at the end of the block, before TakeDueReminders() reads
        // the file.
        marks.Dirty = true;
    }
    const TVBSMarks first = TakeDueReminders(now);
    ASSERT_EQ(int(first.size()), MaxReminderWindowsPerCheck);
    EXPECT_EQ(first[0].MessageId, QStringLiteral("<due0@x>"));
    // The same time is passed again, so only what the first call stored can change the result.
    // Twelve due less the ten already taken leaves two, starting with number 10.
    const TVBSMarks second = TakeDueReminders(now);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].MessageId, QStringLiteral("<due10@x>"));
    EXPECT_TRUE(TakeDueReminders(now).empty());

    // Of these three combinations only the one with both flags set gives the short interval.
    EXPECT_EQ(ReminderTimerInterval(false, true), 240000);
    EXPECT_EQ(ReminderTimerInterval(true, true), 30000);
    EXPECT_EQ(ReminderTimerInterval(true, false), 240000);
    EXPECT_DOUBLE_EQ(ReminderSpanDays(10), 7.0);
    // Spans are returned in days, so five minutes are 5/1440. An index of -1, as a combo box gives
    // with nothing selected, yields 0.
    EXPECT_DOUBLE_EQ(ReminderSpanDays(0), 5.0 / 1440);
    EXPECT_EQ(ReminderSpanDays(-1), 0);
}

// Saving after a partial read would lose whatever could not be read. The damaged bytes therefore
// have to survive under another name beginning with the original one, while the new file reads
// without damage.
TEST_F(FollowUpTest, DamagedFileIsKeptAsideWhenAChangeIsSaved)
{
    const QByteArray bytes = fixture("remember.rb1");
    // Cut inside the second reminder: the first one reads whole.
    const QByteArray cut = bytes.left(bytes.size() - 12);
    writeFile(GetRememberFile(), cut);
    {
        TVBSMarkIdx marks(GetRememberFile());
        EXPECT_TRUE(marks.damaged());
        TVBSMark added;
        added.MessageId = QStringLiteral("<new@x>");
        marks.Marks.push_back(added);
        marks.Dirty = true;
    }
    const QStringList files = QDir(mailRoot.root).entryList(QDir::Files);
    QString aside;
    for (const QString &f : files)
        if (f.startsWith(QStringLiteral("remember.rb1")) && f != QStringLiteral("remember.rb1"))
            aside = f;
    ASSERT_FALSE(aside.isEmpty()) << files.join(',').toStdString();
    EXPECT_EQ(readFile(QDir(mailRoot.root).filePath(aside)), cut);
    TVBSMarkIdx reread(GetRememberFile());
    EXPECT_FALSE(reread.damaged());
    // At least two, because the test leaves open whether anything of the cut reminder is kept
    // between the whole first one and the added one.
    ASSERT_GE(reread.Marks.size(), 2u);
    EXPECT_EQ(reread.Marks.front().MessageId, QStringLiteral("<a1@example.org>"));
    EXPECT_EQ(reread.Marks.back().MessageId, QStringLiteral("<new@x>"));
}

// Compares whole files before and after, so a change to anything but the reminder of the one task
// would show.
TEST_F(FollowUpTest, TaskReminderClearsOnlyThatValue)
{
    writeFile(GetTaskFile(), fixture("task_before.rb1"));
    {
        TVBSTasks tasks(GetTaskFile());
        ASSERT_EQ(tasks.Tasks.size(), 2u);
        // The lower-case spelling checks that tasks, too, are found without regard to case.
        const TVBSTask *t1 = tasks.FindTask(QStringLiteral("t-1"));
        ASSERT_TRUE(t1);
        EXPECT_EQ(t1->Subject, QStringLiteral("Angebot prüfen"));
        EXPECT_EQ(t1->Status, 258);
        EXPECT_EQ(t1->StoredStatus, 2);
        EXPECT_DOUBLE_EQ(t1->ReminderDate, 46009.5);
        EXPECT_EQ(t1->TimeIndex, 3);
        EXPECT_EQ(t1->Interval, -1);
        EXPECT_FALSE(t1->Reminder); // the flag lies under a generated name beside the date
        const TVBSTask *t2 = tasks.FindTask(QStringLiteral("T-2"));
        ASSERT_TRUE(t2);
        EXPECT_TRUE(t2->Reminder);
        EXPECT_TRUE(t2->TaskDone);
    }
    // An unknown ID is reported as false and must leave the file as it was, byte for byte.
    EXPECT_FALSE(ClearTaskReminder(QStringLiteral("T-9")));
    EXPECT_EQ(readFile(GetTaskFile()), fixture("task_before.rb1"));
    EXPECT_TRUE(ClearTaskReminder(QStringLiteral("T-1")));
    EXPECT_EQ(readFile(GetTaskFile()), fixture("task_after.rb1"));

    // A task file that does not read whole is never rewritten.
    const QByteArray cut = fixture("task_before.rb1").left(120);
    writeFile(GetTaskFile(), cut);
    // The result is ignored on purpose: what counts is that the cut file stays exactly as it is.
    ClearTaskReminder(QStringLiteral("T-1"));
    EXPECT_EQ(readFile(GetTaskFile()), cut);
}
