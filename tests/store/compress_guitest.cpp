/*
 * Drives the compaction windows and the background run the way a user would: a dialog offers one
 * folder or all, a question on leaving a large folder can lead to that dialog, and a thread
 * compacts once per program run. The calls under test block in modal loops, so a timer inside
 * those loops operates the dialog while a hook answers the questions. Program-wide state such as
 * FolderTree, OptionsIni and States is pointed at the fixture's objects and put back after each
 * test.
 */
#include "support/TestTime.h"
#include "store/TfmXEDialogCompress.h"
#include "store/TfmXEToolsCompressForm.h"
#include "store/TfmXEToolsCompressThread.h"

#include "core/SystemTools.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"

#include "StoreFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Owns the options file and a copy of the settings that the globals are reset from; two folders
// are there so a test can see that the other one stayed untouched.
class CompressUi : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ablage = addFolder(nullptr, "Ablage", "Ablage");
        kunden = addFolder(nullptr, "Kunden", "Kunden");
        FolderTree = &tree;
        ini = std::make_unique<Platform::IniFile>(dir.filePath("Options9.ini"));
        OptionsIni = ini.get();
        // Tests change the limits in States directly, so the values from before are kept for
        // TearDown.
        saved = States;
    }
    void TearDown() override
    {
        NkDlg::setTestHook(nullptr);
        // The thread has to end before the globals and the folder tree it may use are taken away
        // below.
        StopBackgroundCompaction();
        // A finished run blocks any further one in this process; clearing the flag lets the next
        // test start its own.
        CompressThreadDone = false;
        States = saved;
        OptionsIni = nullptr;
        FolderTree = nullptr;
        NodeArchivedFolders = nullptr;
        StoreFixture::TearDown();
    }

    // Runs work while drive handles the "Komprimieren" dialog once it is shown; progress windows seen
    // meanwhile are recorded with the folder caption they showed.
    bool runWithDialog(const std::function<void(TfmXEDialogCompress *)> &drive, const std::function<void()> &work)
    {
        bool dialogSeen = false;
        QTimer poll;
        // With interval 0 the timer fires whenever the running event loop has nothing else to do,
        // so it also fires inside the modal loop that work() blocks in.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<TfmXEDialogCompress *>(QApplication::activeModalWidget());
                d && !dialogSeen) {
                // Set before drive is called: should drive let events through, the next tick must
                // not handle the same dialog again.
                dialogSeen = true;
                drive(d);
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<TfmXEToolsCompressForm *>(w); form && form->isVisible())
                    progressCaptions.insert(form->LOrdner->text());
        });
        poll.start();
        work();
        // Tells whether the dialog appeared at all, which some tests expect not to happen.
        return dialogSeen;
    }
    // Item 0 is the current folder and any other value means all folders, the same numbering
    // itemIndex() returns.
    static void pick(TfmXEDialogCompress *d, int item, bool ok)
    {
        (item == 0 ? d->rbCurrent : d->rbAll)->setChecked(true);
        (ok ? d->aOk : d->aCancel)->click();
    }

    TTreeNode *ablage = nullptr;
    TTreeNode *kunden = nullptr;
    std::unique_ptr<Platform::IniFile> ini;
    TStates saved;
    QSet<QString> progressCaptions;
};

TEST_F(CompressUi, DialogCompactsTheCurrentFolderOrAllOrNothing)
{
    const QList<StoredMail> mails = sampleMails(9);
    writeFolder(root + "Ablage.ms1", mails);
    writeFolder(root + "Kunden.ms1", mails);

    // A value no radio button has, so the check below fails if the dialog was never driven.
    int preselected = -1;
    ASSERT_TRUE(runWithDialog(
        [&](TfmXEDialogCompress *d) {
            preselected = d->itemIndex();
            EXPECT_EQ(d->windowTitle(), "Komprimieren");
            EXPECT_EQ(d->rbCurrent->text(), "Aktuellen Ordner komprimieren");
            EXPECT_EQ(d->rbAll->text(), "Alle Ordner komprimieren");
            EXPECT_EQ(d->aOk->text(), "OK");
            // Cancels although the current folder is chosen; the records compared below must be
            // the untouched ones.
            pick(d, 0, false);
        },
        [&] { CompressOrdner(nullptr, ablage); }));
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(readFolder(root + "Ablage.ms1"), mails) << "Abbrechen changes nothing";

    ASSERT_TRUE(runWithDialog([&](TfmXEDialogCompress *d) { pick(d, 0, true); },
                              [&] { CompressOrdner(nullptr, ablage); }));
    EXPECT_EQ(readFolder(root + "Ablage.ms1"), live(mails));
    EXPECT_EQ(readFolder(root + "Kunden.ms1"), mails);
    // Equality and not contains: a progress window for "Kunden" would show that the wrong folder
    // was worked on.
    EXPECT_EQ(progressCaptions, QSet<QString>{"Ablage"});

    // Without a node, all folders are offered first.
    progressCaptions.clear();
    ASSERT_TRUE(runWithDialog(
        [&](TfmXEDialogCompress *d) {
            preselected = d->itemIndex();
            d->aOk->click();
        },
        [&] { CompressOrdner(nullptr, nullptr); }));
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(readFolder(root + "Kunden.ms1"), live(mails));
    EXPECT_TRUE(progressCaptions.contains("Kunden"));
}

TEST_F(CompressUi, RestoredArchivesAreNeverOffered)
{
    NodeArchivedFolders = addFolder(nullptr, "Archivierte Ordner", "Archiv");
    // If the dialog did appear, reject() would close it, so the test fails on the result and does
    // not hang in the modal loop.
    EXPECT_FALSE(runWithDialog([](TfmXEDialogCompress *d) { d->reject(); },
                               [&] { CompressOrdner(nullptr, NodeArchivedFolders); }));
}

TEST_F(CompressUi, ClosingOffersCompactionAboveTheLimitUntilTurnedOff)
{
    const QList<StoredMail> mails = sampleMails(30);
    writeFolder(root + "Ablage.ms1", mails);
    const qint64 size = QFileInfo(root + "Ablage.ms1").size();
    // Makes sure that the limit of 1000 set below is exceeded and that the size has a thousands
    // separator to check.
    ASSERT_GT(size, 1000);

    QList<DialogQuestion> asked;
    DialogAnswer answer;
    // The hook reads answer by reference, so assigning to it later changes the reply to the next
    // question.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        asked.append(q);
        return answer;
    });

    States.MaxFolderSize = int(size); // not larger than the limit: no question
    CheckOrdnerSize(nullptr, ablage);
    EXPECT_TRUE(asked.isEmpty());

    States.MaxFolderSize = 1000;
    // The first value is the button pressed, the second whether the box in the question is ticked.
    answer = {mrNo, false, {}};
    CheckOrdnerSize(nullptr, ablage);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Information");
    EXPECT_EQ(asked[0].text, QStringLiteral("Der Ordner Ablage ist %1 byte groß.\nWollen Sie diesen Ordner "
                                            "komprimieren?")
                                 .arg(InsertThousandSeparator(QString::number(size), '.')));
    EXPECT_TRUE(asked[0].text.contains('.'));
    // The fallback 0 would show up if nothing had been stored; without the tick the limit is kept
    // as it was.
    EXPECT_EQ(ini->readInteger("Size", "Max FolderSize", 0), 1000);
    EXPECT_EQ(readFolder(root + "Ablage.ms1"), mails);

    // Yes leads to the dialog.
    answer = {mrYes, false, {}};
    // The question is answered by the hook, but the dialog after it is a real window and needs the
    // timer.
    EXPECT_TRUE(runWithDialog([&](TfmXEDialogCompress *d) { pick(d, 0, true); },
                              [&] { CheckOrdnerSize(nullptr, ablage); }));
    EXPECT_EQ(readFolder(root + "Ablage.ms1"), live(mails));

    // The ticked box turns the question off for good.
    writeFolder(root + "Ablage.ms1", mails);
    answer = {mrNo, true, {}};
    CheckOrdnerSize(nullptr, ablage);
    // Ticking the box stores -1 in place of the limit, and that value stops the question even for
    // a folder above 1000 bytes.
    EXPECT_EQ(ini->readInteger("Size", "Max FolderSize", 0), -1);
    asked.clear();
    CheckOrdnerSize(nullptr, ablage);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CompressUi, BackgroundRunOncePerProgramRun)
{
    // One deleted record of the given size and one live one, so the number of records left tells
    // whether the folder was compacted.
    auto withDeleted = [](qint64 bytes) {
        return QList<StoredMail>{{true, QByteArray(bytes, 'x'), "a", 0}, {false, "Subject: bleibt\r\n", "a", 1}};
    };
    TTreeNode *exact = addFolder(nullptr, "Genau", "Genau");
    writeFolder(root + "Ablage.ms1", withDeleted(1025));
    writeFolder(root + "Kunden.ms1", withDeleted(1025));
    writeFolder(root + "Genau.ms1", withDeleted(1024));
    // "Kunden" exceeds the limit just as "Ablage" does, so being selected is the one reason for it
    // to be spared.
    tree.setSelected(kunden);

    States.Compress_kb_active = false;
    // A start refused because the option is off must not use up the single run; the start below
    // still succeeds.
    EXPECT_FALSE(StartBackgroundCompaction(0, &tree, 0));
    States.Compress_kb_active = true;
    States.Compress_kb = 1;
    ASSERT_TRUE(StartBackgroundCompaction(0, &tree, 0));
    EXPECT_TRUE(CompressThreadRunning);
    ASSERT_TRUE(waitScaled([] { return CompressThreadDone.load(); }, 60000, QStringLiteral("the end of the compaction")));
    // By the time the done flag is seen, the running flag must already be down.
    EXPECT_FALSE(CompressThreadRunning);
    EXPECT_EQ(readFolder(root + "Ablage.ms1").size(), 1);
    EXPECT_EQ(readFolder(root + "Kunden.ms1").size(), 2) << "the selected folder is left alone";
    // 1024 deleted bytes equal the limit of 1 KB and do not exceed it.
    EXPECT_EQ(readFolder(root + "Genau.ms1").size(), 2);
    EXPECT_FALSE(StartBackgroundCompaction(0, &tree, 0)) << "once per program run";
    Q_UNUSED(exact);
}

TEST_F(CompressUi, ClosingDuringThePauseEndsTheRunWithoutWork)
{
    writeFolder(root + "Ablage.ms1", {{true, QByteArray(5000, 'x'), "a", 0}});
    States.Compress_kb_active = true;
    States.Compress_kb = 1;
    // The last argument is the pause before the work begins, far longer than the test should take.
    ASSERT_TRUE(StartBackgroundCompaction(0, &tree, 60000));
    StopBackgroundCompaction();
    // Checked with no waiting in between: the stop call returns after the thread has ended,
    // cutting the pause short.
    EXPECT_TRUE(CompressThreadDone);
    // 5000 deleted bytes are above the limit, so a run that had worked would have dropped this
    // record.
    EXPECT_EQ(readFolder(root + "Ablage.ms1").size(), 1);
}

} // namespace
