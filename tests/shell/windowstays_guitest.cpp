// The main window stays where the person was and shows what it does: a sent draft leaves its emptied
// folder shown, the export leaves no half-selected row, a restored archive folder is shown, and a search
// "Mit diesem Absender" after one "Mit diesem Betreff" asks for the sender alone.
#include "support/TestTime.h"
#include "ActionsFixture.h"
#include "support/TestShots.h"

#include "shell/actions/SenderActions.h"
#include "shell/app/ShellServices.h"
#include "shell/frame/PaneHosts.h"
#include "shell/preview/InterimPreview.h"
#include "store/MailIndex.h"
#include "store/TfmXEDialogArchiveFolderRestore.h"
#include "store/TfmXEDialogExportMail.h"
#include "store/TfmXEDialogImportMessagesOutlook.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "support/Eventually.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

using namespace actions_test;

#ifndef TOLVAR_PST_FIXTURES
#define TOLVAR_PST_FIXTURES ""
#endif

namespace {

using WindowStays = ActionsWindow;

TTreeNode *selectedFolder()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

} // namespace

// A reopened draft, sent: its copy in "Entwurf" is removed as the sent filing does it, and the window
// keeps showing "Entwurf", now empty.
TEST_F(WindowStays, ASentDraftLeavesItsEmptiedFolderShown)
{
    const qint32 draft = AddMailToOrdner(OrdnerDataOf(NodeDrafts), datedMessage("Entwurf eins", 7), QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_GE(draft, 0);
    ASSERT_TRUE(select(NodeDrafts));
    ASSERT_EQ(MailList->count(), 1);
    selectPositions({draft});
    ASSERT_TRUE(DeleteMailRecord(MakeMailOrigin(OrdnerDataOf(NodeDrafts), draft, 0), nullptr, 0));
    Platform::postMessage(w->handle(), Platform::WM_MAINCOMMAND, 712, NodeDrafts);
    EXPECT_EVENTUALLY_EQ(MailList->count(), 0);
    // The list emptied, then the event loop past what the filing set going: a folder change it asked for
    // has happened by then.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the filing's work to be done")));
    EXPECT_EQ(selectedFolder(), NodeDrafts);
    EXPECT_TRUE(w->windowTitle().contains(OrdnerDataOf(NodeDrafts)->sOrgText + " - ")) << w->windowTitle().toStdString();
    EXPECT_TRUE(liveTexts(NodeDrafts).isEmpty());
    w->grab().save(TestShots::path(QStringLiteral("drafts_after_send.png")));
}

// After the export wizard no row is selected, and the preview and the message commands say the same.
TEST_F(WindowStays, AfterTheExportNothingHalfSelectedStays)
{
    TInterimPreview *preview = InstallInterimPreview(w.get());
    ASSERT_TRUE(preview);
    list()->SelectMailItem(MailList->model().rowOfPosition(inboxPositions[1]));
    ASSERT_EQ(preview->subjectLabel()->text(), "Zwei");
    ASSERT_TRUE(action("cDelete")->isEnabled());
    bool shown = false;
    onNextModal([&](QWidget *modal) {
        shown = qobject_cast<TfmXEDialogExportMail *>(modal) != nullptr;
        modal->close();
    });
    action("cExportMail")->trigger();
    ASSERT_TRUE(shown);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list()->view()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(list()->currentRow(), -1);
    EXPECT_TRUE(preview->subjectLabel()->text().isEmpty()) << preview->subjectLabel()->text().toStdString();
    EXPECT_FALSE(action("cDelete")->isEnabled());
}

// "Fertigstellen" of the archive restore shows the restored folder: selected, listed, named in the title.
TEST_F(WindowStays, TheRestoredArchiveFolderIsShown)
{
    ScopedShellServices services;
    QTemporaryDir archive;
    QFile mbx(archive.filePath("Inbox.mbx"));
    ASSERT_TRUE(mbx.open(QIODevice::WriteOnly));
    mbx.write("From a@example.org Mon, 14 Dec 2026 10:00:00 +0100\t<r1@example.org>\t1\t0\tPosteingang\r\n"
              "From: a@example.org\r\nSubject: Aus dem Archiv\r\nMessage-ID: <r1@example.org>\r\n\r\nText\r\n\r\n"
              "From b@example.org Mon, 14 Dec 2026 11:00:00 +0100\t<r2@example.org>\t0\t0\tPosteingang\r\n"
              "From: b@example.org\r\nSubject: Noch eins\r\nMessage-ID: <r2@example.org>\r\n\r\nText\r\n\r\n");
    mbx.close();
    States.ArchiveDir = archive.path() + "/";
    bool finished = false;
    onNextModal([&](QWidget *modal) {
        if (auto *wizard = qobject_cast<TfmXEDialogArchiveFolderRestore *>(modal)) {
            wizard->btnNext->click();
            wizard->btnFinish->click();
            finished = true;
        }
        modal->close();
    });
    action("aArchiveFolderRestore")->trigger();
    States.ArchiveDir.clear();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(NodeArchivedFolders);
    ASSERT_EQ(NodeArchivedFolders->count(), 1);
    TTreeNode *restored = NodeArchivedFolders->item(0);
    EXPECT_EVENTUALLY_EQ(selectedFolder(), restored);
    EXPECT_EQ(MailList->count(), 2);
    EXPECT_TRUE(w->windowTitle().contains("Inbox.mbx - ")) << w->windowTitle().toStdString();
    w->grab().save(TestShots::path(QStringLiteral("archive_restored.png")));
}

// The sender's search after the subject's asks for the sender alone, and the subject's after the
// sender's for the subject alone; in both menus that offer them.
TEST_F(WindowStays, SearchWithThisSenderForgetsTheSubjectBefore)
{
    InstallSenderActions(w.get());
    QMenu *find = menu("PMSearch");
    ASSERT_TRUE(find);
    QList<std::pair<QAction *, QAction *>> pairs{{action("cSearchAdvancedSubject"), action("cSearchAdvancedAddress")}};
    QAction *menuSubject = nullptr, *menuSender = nullptr;
    for (QAction *a : find->actions()) {
        if (a->objectName() == "cSearchAdvancedSubject")
            menuSubject = a;
        if (a->objectName() == "cSearchAdvancedAddress")
            menuSender = a;
    }
    ASSERT_TRUE(menuSubject && menuSender);
    pairs.append(std::make_pair(menuSubject, menuSender));
    for (const auto &[bySubject, bySender] : pairs) {
        selectPositions({inboxPositions[0]});
        bySubject->trigger();
        TfmXEDialogSearchAdvanced *search = nullptr;
        for (auto *d : w->findChildren<TfmXEDialogSearchAdvanced *>())
            if (d->isVisible())
                search = d;
        ASSERT_TRUE(search);
        EXPECT_EQ(search->cbSubject->currentText(), "Eins");
        EXPECT_EQ(search->cbFrom->currentText(), "");

        ASSERT_TRUE(select(NodeInbox));
        selectPositions({inboxPositions[1]});
        bySender->trigger();
        EXPECT_EQ(search->cbFrom->currentText(), "a@example.org");
        EXPECT_EQ(search->cbSubject->currentText(), "");
        ASSERT_TRUE(search->search().ResultNode);
        int hits = 0;
        MailIndexOf(search->search().ResultNode->data())->forEachEntry([&](const TMIdx &) { ++hits; });
        EXPECT_EQ(hits, 5); // every message of this sender in the local folders, not only "Eins"

        ASSERT_TRUE(select(NodeInbox));
        selectPositions({inboxPositions[2]});
        bySubject->trigger();
        EXPECT_EQ(search->cbSubject->currentText(), "Drei");
        EXPECT_EQ(search->cbFrom->currentText(), "");
        search->close();
        ASSERT_TRUE(select(NodeInbox));
    }
}

// "Outlook importieren" ends with a closing word that counts the messages now in their folders, read
// and unread alike (the .ost holds two unread among its 14).
TEST_F(WindowStays, TheOutlookImportSaysWhatItFiled)
{
    const struct
    {
        const char *file;
        int mails;
    } cases[] = {{"enron.pst", 71}, {"pstextractortest@outlook.com.ost", 14}};
    const auto filedSoFar = [this] {
        int filed = 0;
        for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
            if (n->text().startsWith("Outlook "))
                for (const FolderFileRecord &r : records(n))
                    filed += r.deleted == 0;
        return filed;
    };
    for (const auto &c : cases) {
        const QString pst = QStringLiteral(TOLVAR_PST_FIXTURES "/") + QString::fromLatin1(c.file);
        if (!QFileInfo(pst).isFile())
            GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): " << qPrintable(pst);
        const int before = filedSoFar();
        bool imported = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfmXEDialogImportMessagesOutlook *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            dialog->OpenFile(pst);
            if (waitScaled([&] { return !dialog->busy() && dialog->listed(); }, 60000, "the folder list")
                && dialog->btnImport->isEnabled()) {
                dialog->btnImport->click();
                imported = true;
            } else {
                dialog->close();
            }
        });
        questions.clear();
        action("cImportOutlook")->trigger();
        ASSERT_TRUE(imported) << c.file;
        const int filed = filedSoFar() - before;
        EXPECT_EQ(filed, c.mails) << c.file;
        ASSERT_EQ(questions.size(), 1u) << c.file;
        EXPECT_EQ(questions[0].text, QStringLiteral("Der Import ist beendet: %1 Nachrichten wurden übernommen.").arg(c.mails));
    }
}
