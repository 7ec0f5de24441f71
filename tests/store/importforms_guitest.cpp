// The backup, restore and import forms, driven offscreen as a user would.
#include "support/TestTime.h"
#include "MailRootFixture.h"
#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "store/Tfm8DialogZip.h"
#include "platform/Folders.h"
#include "store/TfmXEDialogBackupSelect.h"
#include "store/TfmXEDialogImportMessages.h"
#include "store/TfmXEDialogImportMessagesMBOX.h"
#include "store/TfmXEDialogImportMessagesThunderbird.h"
#include "store/TfmXEDialogImportMessagesWindowsMail.h"
#include "core/uToolsCompStyle.h"
#include "store/TfmXEDialogImportOEExpress.h"
#include "store/TfmXEDialogRestore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Creates the missing parent directories first, so a test can lay out a deep profile tree with one
// call per file. A failed open ends only this helper: ASSERT_TRUE returns from put, marks the test
// failed, and the caller runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty file. Callers compare against
// text that is not empty, so a missing file fails their check without a separate test for
// existence.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A spool file with its second line as older files have it: the placeholder alone. The words after it
// are checked here: the folder name is UTF-8 and the file names the import that wrote it.
QByteArray spoolOf(const QString &path)
{
    QByteArray bytes = get(path);
    const qsizetype a = bytes.indexOf("\r\n"), b = bytes.indexOf("\r\n", a + 2);
    const QByteArray line2 = bytes.mid(a + 2, b - a - 2);
    EXPECT_TRUE(line2.startsWith("Dummyname utf-8 run=")) << line2.constData();
    return bytes.replace(a + 2, b - a - 2, "Dummyname");
}

// Shared ground for the form tests: a mail root, a headless service object that records messages
// and hands out prepared answers, and a copy of the global States. gtest builds a new fixture for
// each test, but States and the temp directory outlive it, so SetUp and TearDown have to put those
// in order.
class ImportForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole structure is copied before the first change, so TearDown also undoes whatever
        // a form writes into States during the test.
        saved = States;
        States.BackUpDir.clear();
        // Spool files lie in the common temp directory. Tests compare the complete list of them,
        // so one left by an earlier test would make the next fail.
        for (const QString &f : QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files))
            QFile::remove(GetTempDir() + f);
    }
    void TearDown() override { States = saved; }
    // Sorted by name as text: Import10.txt would come before Import2.txt. The tests here write at
    // most three files, so name order is also number order.
    QStringList spoolFiles() const { return QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files, QDir::Name); }

    ScopedMailRoot mailRoot;
    ScopedHeadlessServices services;
    TStates saved;
};

// A folder tree of only "Ablage", the program's tree while it lives (the Windows Mail import files below it).
struct AblageTree
{
    AblageTree()
    {
        // The node gets its data before the globals are pointed at the tree, so code reading
        // FolderTree or NodeAblage finds a complete "Ablage".
        ablage = tree.addTop("Ablage");
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = "Ablage";
        data->sOrgText = "Ablage";
        ablage->setData(data);
        FolderTree = &tree;
        NodeAblage = ablage;
    }
    ~AblageTree()
    {
        // The destructor body runs before the members are destroyed, so the globals have let go of
        // this tree by the time it is gone.
        FolderTree = savedTree;
        NodeAblage = savedAblage;
    }
    TFolderTree tree;
    TTreeNode *ablage = nullptr;
    // These initialisers run before the constructor body, which is why they still see the old
    // globals. Assigning them in the body after FolderTree = &tree would save the wrong pointers.
    TFolderTree *const savedTree = FolderTree;
    TTreeNode *const savedAblage = NodeAblage;
};

TEST_F(ImportForms, BackupSelectionSavesAndTheProgressWindowStaysUntilClosed)
{
    // A folder file is laid down only so that it can be left out: with "no messages" chosen below,
    // the archive must not contain it.
    put(mailRoot.root + "Posteingang.ms1", "records");
    put(mailRoot.root + "accounts.xml", "<accounts/>");
    TfmXEDialogBackupSelect dialog("Anna", mailRoot.root);
    // Proposed outside the mail folder it saves.
    const QString base = Platform::documentsFolder() + "/Tolvar Backup/Tolvar Backup Anna " + QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(dialog.eFileName->text(), base);
    EXPECT_FALSE(base.startsWith(mailRoot.root));
    EXPECT_TRUE(dialog.eFileName->isReadOnly());
    EXPECT_TRUE(dialog.rgMailItems[1]->isChecked());
    for (QCheckBox *cb : {dialog.cbAccounts, dialog.cbFilter, dialog.cbBooks, dialog.cbCalendar, dialog.cbTemplates,
                          dialog.cbSignature})
        EXPECT_TRUE(cb->isChecked());
    dialog.rgMailItems[2]->setChecked(true); // no messages
    dialog.show();
    dialog.aSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(QFileInfo::exists(base + ".zip"));
    QProcess unzip;
    // -Z1 prints the bare entry names, one per line. The exact comparison below therefore proves
    // two things: Posteingang.ms1 was left out, and the other ticked kinds, which have no file
    // here, added no entry.
    unzip.start("/usr/bin/unzip", {"-Z1", base + ".zip"});
    ASSERT_TRUE(finishProcess(unzip, {}, 30000));
    EXPECT_EQ(unzip.readAllStandardOutput(), "accounts.xml\n");

    Tfm8DialogZip *progress = dialog.progressDialog();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->btnClose->isHidden());
    EXPECT_TRUE(progress->btnCancel->isHidden());
    // A whole run shows both bars full, the file's and the total.
    EXPECT_EQ(progress->ProgressBar1->value(), 100);
    EXPECT_EQ(progress->ProgressBar2->value(), 100);
    EXPECT_EQ(progress->StatusPanel2->text(), "1 Dateien");
    // The pattern demands German thousands dots: "12 KB" and "1.234 KB" match, "1234 KB" does not,
    // because at most three digits may stand before a dot or the unit.
    EXPECT_TRUE(QRegularExpression("^Insgesamt: \\d{1,3}(\\.\\d{3})* KB$").match(progress->StatusPanel1->text()).hasMatch())
        << progress->StatusPanel1->text().toStdString(); // with its unit
    EXPECT_TRUE(progress->RichEdit1->toPlainText().contains(".zip"));
    // The two pictures are for looking at by eye; no check reads them.
    progress->grab().save(QDir::tempPath() + "/backup_progress.png");
    dialog.grab().save(QDir::tempPath() + "/backup_select.png");
    // A QPointer turns null when its object is destroyed, so it can be asked after the close, when
    // the plain pointer may no longer be used.
    QPointer<Tfm8DialogZip> alive(progress);
    progress->btnClose->click();
    // A deferred delete waits for an event loop, and none runs in the test body. Sending these
    // events by hand carries out the deletion before the next line checks it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A second backup on the same day asks first; "Backup ausführen" is not up (on top of everything) while
// the question waits, and after "Nein" nothing is written and the selection stays open.
TEST_F(ImportForms, OverwriteQuestionComesBeforeTheProgressWindow)
{
    put(mailRoot.root + "accounts.xml", "<accounts/>");
    TfmXEDialogBackupSelect dialog("Anna", mailRoot.root);
    dialog.rgMailItems[2]->setChecked(true);
    const QString zip = dialog.eFileName->text() + ".zip";
    // Content that is no archive at all, so the comparison after "Nein" would notice even a file
    // that was replaced by a valid backup.
    put(zip, "older backup");
    // Puts a hook around the headless services that passes questions on to NkDlg, where the test
    // hook below can answer them and look at the screen in the meantime.
    NkDlgServiceHook boxes(&*services);
    SetServiceHook(&boxes);
    QStringList asked;
    int progressUp = 0;
    // Runs while the question is still waiting for its answer, the one moment at which a progress
    // window on top would matter. It only counts; the checks follow once the click has returned.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        asked << q.text;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tfm8DialogZip *>(w) && w->isVisible())
                ++progressUp;
        return DialogAnswer{mrNo, false, {}};
    });
    dialog.show();
    dialog.aSave->click();
    // Both hooks are taken back before the first ASSERT, which may leave the test early. The
    // lambda refers to local variables and boxes is a local itself, so neither may stay registered
    // after the test.
    NkDlg::setTestHook({});
    SetServiceHook(&*services);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Die Datei " + zip + " existiert schon.")) << asked[0].toStdString();
    EXPECT_EQ(progressUp, 0);
    EXPECT_EQ(get(zip), "older backup");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.aSave->isEnabled());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<Tfm8DialogZip *>(w) && w->isVisible()) << "no progress window after \"Nein\"";
    // The proposed name is made of the account name and the day, so a file left here could raise
    // the overwrite question in another test that saves for "Anna".
    QFile::remove(zip);
}

TEST_F(ImportForms, RestoreWindowOffersOnlyFolderFiles)
{
    // Three paths, two rows: the extension counts in either case (.ms1, .MS1) and Rules.da1 is not
    // offered. The files need not exist, as the window is only given their names.
    TfmXEDialogRestore window({"/t/Posteingang.ms1", "/t/Alt.MS1", "/t/Rules.da1"});
    ASSERT_EQ(window.lvRestore->topLevelItemCount(), 2);
    EXPECT_EQ(window.lvRestore->topLevelItem(0)->text(0), "Posteingang");
    EXPECT_TRUE(window.aRestore->isEnabled());
    window.btnNone->click();
    EXPECT_TRUE(window.checkedFiles().isEmpty());
    window.btnAll->click();
    // The rows show the bare name, but checkedFiles gives back the full paths as they were passed
    // in, in the same order.
    EXPECT_EQ(window.checkedFiles(), QStringList({"/t/Posteingang.ms1", "/t/Alt.MS1"}));
    TfmXEDialogRestore empty({});
    EXPECT_FALSE(empty.aRestore->isEnabled());
}

TEST_F(ImportForms, DbxDialogWritesTheMarkedMessagesAsSpoolFiles)
{
    QTemporaryDir store;
    QProcess py;
    // The script builds the mail store in the temporary directory. Its exit code is asserted
    // because the counts below mean nothing without a complete store.
    py.start("/usr/bin/python3", {TOLVAR_TEST_DATA "/make_dbx.py", store.path()});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    ASSERT_EQ(py.exitCode(), 0);
    TfmXEDialogImportOEExpress dialog(store.path());
    dialog.show();
    ASSERT_EQ(dialog.ListBox1->count(), 3);
    dialog.ListBox1->setCurrentRow(1);
    ASSERT_EQ(dialog.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.ListView1->topLevelItem(2)->text(2), "Nachricht 2");

    // Nothing marked: the dialog stays on its first page.
    EXPECT_FALSE(dialog.Finish());
    EXPECT_EQ(dialog.currentPage(), 0);
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_EQ(services->callsOf("msg")[0].text, "Sie haben keine Nachrichten ausgewählt!");

    dialog.btnSelectAll->click();
    EXPECT_TRUE(dialog.Finish());
    EXPECT_EQ(dialog.LMailCount->text(), "Mail 3 von 3");
    const QStringList files = spoolFiles();
    ASSERT_EQ(files, QStringList({"Import0.txt", "Import1.txt", "Import2.txt"}));
    const QByteArray spool = spoolOf(GetTempDir() + "Import2.txt");
    EXPECT_EQ(spool, "OE Posteingang\r\nDummyname\r\n" + get(store.filePath("m2.eml")));
    // A folder whose file name pointed outside the store reads only inside it.
    dialog.ListBox1->setCurrentRow(2);
    EXPECT_EQ(dialog.ListView1->topLevelItemCount(), 0);
}

TEST_F(ImportForms, MboxWizardListsTheMailboxesAndSplitsTheTickedOnes)
{
    QTemporaryDir folder;
    // Two messages with bare line feeds. The spool check at the end expects "\r\n", so the test
    // also covers the conversion of line ends.
    put(folder.filePath("b.mbox"), "From a Mon Dec 14 08:00:00 2026\nSubject: b1\n\nx\n\nFrom a Mon Dec 14 08:00:00 2026\nSubject: b2\n\ny\n");
    put(folder.filePath("a.mbx"), "From a Mon Dec 14 08:00:00 2026\nSubject: a1\n\nx\n");
    // Neither of the next two files may be listed: this one has a mailbox extension but no
    // content, the other starts like a mailbox but ends in .txt.
    put(folder.filePath("leer.mbs"), "");
    put(folder.filePath("notiz.txt"), "From x\n");
    TfmXEDialogImportMessagesMBOX wizard;
    // The name given here becomes the first word of each spool file's first line, followed by the
    // mailbox name without its extension: "MBOX b".
    wizard.ReadFolderMBoxProgram("MBOX");
    wizard.ReadFolder(folder.path());
    ASSERT_EQ(wizard.lbFiles->count(), 2);
    EXPECT_EQ(wizard.lbFiles->item(0)->text(), "a.mbx");
    EXPECT_EQ(wizard.lbFiles->item(1)->text(), "b.mbox");
    EXPECT_FALSE(wizard.btnFinish->isEnabled());
    wizard.btnNext->click();
    wizard.btnNext->click();
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    // With a.mbx unticked only the two messages of b.mbox remain. Finish returns the number of
    // messages, not of mailboxes, hence 2 from one file.
    wizard.lbFiles->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(wizard.Finish(), 2);
    EXPECT_EQ(wizard.LMailCount->text(), "Mail: 2");
    ASSERT_EQ(spoolFiles(), QStringList({"Import0.txt", "Import1.txt"}));
    // Numbering starts at 0, so Import1.txt holds the second message. Its "From " separator line
    // is gone and the header follows the placeholder directly.
    EXPECT_TRUE(spoolOf(GetTempDir() + "Import1.txt").startsWith("MBOX b\r\nDummyname\r\nSubject: b2\r\n"));
}

// A folder typed into a wizard's path field, then "Weiter" (with the focus still in the field, or after
// it left): the next page lists that folder's mailboxes and "Fertigstellen" comes on at the end and
// imports them.
TEST_F(ImportForms, WizardsReadATypedFolder)
{
    QTemporaryDir root;
    // Each run its own subject: a run that imports nothing cannot pass on the one before.
    QByteArray subject;
    // Lays out all three sources anew for each run; put truncates, so nothing of the previous
    // run's text stays. The variable subject is changed along with them because the checks below
    // read it by reference.
    const auto lay = [&](const QByteArray &run) {
        subject = "Subject: " + run;
        const QByteArray mbox = "From a Mon Dec 14 08:00:00 2026\n" + subject + "\n\nx\n";
        put(root.filePath("mbox/Posteingang.mbox"), mbox);
        put(root.filePath("Thunderbird Profile/abc.default-release/Mail/Local Folders/Inbox"), mbox);
        // An index file beside the mailbox; the wizard must not list it, or the count of one file
        // below would fail.
        put(root.filePath("Thunderbird Profile/abc.default-release/Mail/Local Folders/Inbox.msf"), "summary");
        // The Message-ID carries the run name as well: both Windows Mail runs file into the same
        // tree, and the second must bring a message that the folder does not hold yet.
        put(root.filePath("Windows Mail/Local Folders/Inbox/a.eml"),
            "Message-ID: <" + run + "@x>\r\n" + subject + "\r\n\r\nText\r\n");
    };
    // The Windows Mail import files into folders below the tree's "Ablage".
    AblageTree own;
    TTreeNode *ablage = own.ablage;
    // Demands exactly one spool file with the current run's subject, so leftovers and additional
    // files both count as failure.
    const auto spooled = [&] {
        return spoolFiles() == QStringList{"Import0.txt"} && get(GetTempDir() + "Import0.txt").contains(subject);
    };
    // One row per wizard: how to make it, the object name of its path field, the folder to type,
    // the one entry then listed, and how to tell that the import arrived. Keeping the checks as
    // functions lets one loop serve wizards that store their result in different places.
    const struct {
        const char *wizard;
        std::function<WizardFrame *()> make;
        const char *field;
        QString typed;
        QString listed;
        std::function<bool()> imported;
    } cases[] = {
        {"MBOX",
         [] {
             auto *w = new TfmXEDialogImportMessagesMBOX;
             w->ReadFolderMBoxProgram("MBOX");
             return w;
         },
         "eFolderName", root.filePath("mbox"), "Posteingang.mbox", spooled},
        {"Thunderbird", [] { return new TfmXEDialogImportMessagesThunderbird; }, "eProfileFolder",
         root.filePath("Thunderbird Profile"), "Inbox", spooled},
        {"Windows Mail", [] { return new TfmXEDialogImportMessagesWindowsMail; }, "eProfileFolder",
         root.filePath("Windows Mail"), "Inbox",
         [&] {
             // The count must still be 1 after the second run: the import has to reuse its folders
             // instead of adding new ones beside them.
             TTreeNode *top = ablage->count() == 1 ? ablage->item(0) : nullptr;
             return top && top->count() == 1 && get(GetFolderFilePath(top->item(0))).contains(subject);
         }},
    };
    for (const auto &c : cases) {
        for (const bool leaveField : {false, true}) {
            SCOPED_TRACE(std::string(c.wizard) + (leaveField ? ", field left with Tab" : ", focus still in the field"));
            for (const QString &f : spoolFiles())
                QFile::remove(GetTempDir() + f);
            // "Windows Mail" becomes "Windows-Mail-eins" and then "Windows-Mail-zwei", because the
            // text also goes into a Message-ID, where a space does not belong.
            lay(QByteArray(c.wizard).replace(' ', '-') + (leaveField ? "-zwei" : "-eins"));
            std::unique_ptr<WizardFrame> wizard(c.make());
            auto *field = wizard->findChild<QLineEdit *>(c.field);
            auto *files = wizard->findChild<QListWidget *>("lbFiles");
            ASSERT_TRUE(field && files);
            wizard->show();
            // Focus and key events need a window that is really up, so typing waits for it.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
            wizard->activateWindow();
            field->setFocus();
            // Selects the proposed folder so that the typed one replaces it instead of being added
            // to it.
            field->selectAll();
            QTest::keyClicks(field, c.typed);
            if (leaveField)
                QTest::keyClick(field, Qt::Key_Tab);
            // click() does not move the focus. Without the Tab above, the field is still being
            // edited here, and the wizard has to take over its text on "Weiter" itself.
            wizard->btnNext->click();
            ASSERT_EQ(wizard->currentPage(), 1);
            ASSERT_EQ(files->count(), 1);
            EXPECT_EQ(files->item(0)->text(), c.listed);
            wizard->btnNext->click();
            EXPECT_TRUE(wizard->btnFinish->isEnabled());
            wizard->btnFinish->click();
            EXPECT_TRUE(c.imported());
        }
    }
}

} // namespace

namespace {

TEST_F(ImportForms, ThunderbirdWizardFindsTheProfileInTheHomeFolder)
{
    const QString account = QDir::homePath() + "/.thunderbird/abc.default-release/Mail/Local Folders/";
    put(account + "Inbox", "From a Mon Dec 14 08:00:00 2026\nSubject: eins\n\nx\n");
    put(account + "Inbox.msf", "summary");
    TfmXEDialogImportMessagesThunderbird wizard;
    // Compared after cleanPath, so a trailing slash or a doubled one in the field makes no
    // difference.
    EXPECT_EQ(QDir::cleanPath(wizard.eProfileFolder->text()), QDir::homePath() + "/.thunderbird");
    ASSERT_TRUE(wizard.ReadProfiles());
    EXPECT_EQ(wizard.lbProfiles->item(0)->text(), "abc.default-release");
    EXPECT_EQ(wizard.lbKonten->item(0)->text(), "Local Folders");
    ASSERT_EQ(wizard.lbFiles->count(), 1);
    EXPECT_EQ(wizard.lbFiles->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(wizard.Finish(), 1);
    EXPECT_TRUE(spoolOf(GetTempDir() + "Import0.txt").startsWith("Thunderbird  Inbox\r\nDummyname\r\nSubject: eins"));
}

// "Thunderbird" in the chooser opens the wizard on a profile of a packaged install even beside an empty
// "~/.thunderbird", and with no profile anywhere it opens with its field, which takes a typed folder.
TEST_F(ImportForms, ThunderbirdChoiceOpensTheWizardWhereverTheProfileLies)
{
    const QString home = QDir::homePath();
    QTemporaryDir elsewhere;
    const struct
    {
        const char *name;
        QString profileRoot; // where the profile lies
        QString typed;       // what the person types into the wizard's field, when anything
    } cases[] = {{"flatpak", home + "/.var/app/org.mozilla.Thunderbird/.thunderbird", {}},
                 {"snap", home + "/snap/thunderbird/common/.thunderbird", {}},
                 {"own folder", elsewhere.filePath("Profile"), elsewhere.filePath("Profile")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with none of the known places present, so a profile from the case
        // before cannot be the one found. These calls delete whole trees under the home folder:
        // the test needs a home of its own.
        for (const char *place : {"/.thunderbird", "/.var", "/snap"})
            QDir(home + place).removeRecursively();
        QDir().mkpath(home + "/.thunderbird"); // left behind by an old install
        put(c.profileRoot + "/xyz.default/Mail/Local Folders/Inbox", "From a Mon Dec 14 08:00:00 2026\nSubject: eins\n\nx\n");
        services->clear();

        TfmXEDialogImportMessages chooser;
        chooser.show();
        QStringList profilesSeen;
        bool wizardSeen = false;
        QTimer poll;
        // The click on OK further down opens the wizard modally and returns only when it is
        // closed. The timer fires inside that nested loop and is the only way for the test to
        // reach the wizard.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *wizard = qobject_cast<TfmXEDialogImportMessagesThunderbird *>(QApplication::activeModalWidget());
            if (!wizard || !wizard->isVisible())
                return;
            // Stopped before anything is typed, so that no further tick can start the same steps
            // again while events are being handled.
            poll.stop();
            wizardSeen = true;
            if (!c.typed.isEmpty()) {
                // Nothing found: the field has the focus and takes the folder as typed.
                EXPECT_EQ(wizard->lbProfiles->count(), 0);
                EXPECT_EQ(QApplication::focusWidget(), wizard->eProfileFolder);
                // If the focus check has failed, there may be no focus widget at all; falling back
                // to the field keeps the key events from going to a null pointer.
                QWidget *field = QApplication::focusWidget() ? QApplication::focusWidget() : wizard->eProfileFolder;
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, c.typed);
                QTest::keyClick(field, Qt::Key_Tab);
            }
            // The names are copied while the wizard is open and compared only after the chooser
            // has returned.
            for (int i = 0; i < wizard->lbProfiles->count(); ++i)
                profilesSeen << wizard->lbProfiles->item(i)->text();
            // Ends the modal loop without importing, and so lets the click on OK return.
            wizard->reject();
        });
        poll.start(20);
        chooser.RadioGroup1[1]->click();
        QTest::mouseClick(chooser.btnOk, Qt::LeftButton);
        // Also needed when the wizard never appeared: the timer would otherwise still be running
        // with wizardSeen false.
        poll.stop();
        EXPECT_TRUE(wizardSeen);
        EXPECT_EQ(profilesSeen, QStringList{"xyz.default"});
        EXPECT_TRUE(services->callsOf("msg").isEmpty()) << services->callsOf("msg").value(0).text.toStdString();
        QDir(c.profileRoot).removeRecursively();
    }
    for (const char *place : {"/.thunderbird", "/.var", "/snap"})
        QDir(home + place).removeRecursively();
}

TEST_F(ImportForms, WindowsMailWizardAsksForTheProfileAndFillsItsFolders)
{
    AblageTree own;
    TTreeNode *ablage = own.ablage;

    QTemporaryDir partition;
    put(partition.filePath("Local Folders/Inbox/a.eml"), "Message-ID: <a@x>\r\nSubject: a\r\n\r\nText\r\n");
    put(partition.filePath("Local Folders/News/n.nws"), "Message-ID: <n@x>\r\nSubject: n\r\n\r\nText\r\n");
    QDir().mkpath(partition.filePath("Local Folders/Leer"));
    // Two answers are needed in turn: this one accepts the offer to look for the folder by hand,
    // and the hook below then supplies the path when the folder question comes.
    services->addMessageAnswer(mrYes); // search for the profile folder myself
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        DialogAnswer a;
        a.result = mrOk;
        if (q.kind == DialogQuestion::Kind::Folder)
            a.text = partition.path();
        return a;
    });
    TfmXEDialogImportMessagesWindowsMail wizard;
    const bool shown = wizard.ReadProfiles();
    // Removed before the ASSERT for the same reason as above: the lambda refers to partition,
    // which ends with the test.
    NkDlg::setTestHook({});
    ASSERT_TRUE(shown);
    EXPECT_EQ(wizard.lbProfiles->currentItem()->text(), "Local Folders");
    // All three folders are listed, the empty one included, but only those with messages are
    // ticked. That is why just two folders arrive in the tree below; "News" shows that .nws files
    // count as messages too.
    ASSERT_EQ(wizard.lbFiles->count(), 3);
    EXPECT_EQ(wizard.lbFiles->item(0)->checkState(), Qt::Checked);   // Inbox
    EXPECT_EQ(wizard.lbFiles->item(1)->checkState(), Qt::Unchecked); // Leer
    EXPECT_EQ(wizard.lbFiles->item(2)->checkState(), Qt::Checked);   // News
    wizard.btnNext->click();
    wizard.btnNext->click();
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    wizard.Finish();
    ASSERT_EQ(ablage->count(), 1);
    TTreeNode *top = ablage->item(0);
    EXPECT_EQ(top->text(), "Import Windows Mail");
    ASSERT_EQ(top->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_GT(QFileInfo(GetFolderFilePath(top->item(i))).size(), 0) << top->item(i)->text().toStdString();
    // The folders are in the tree file, not only in memory until the tree is next saved.
    const QStringList saved = SavedTreeFolderNames();
    for (const QString &name : {QStringLiteral("Import Windows Mail"), top->item(0)->text(), top->item(1)->text()})
        EXPECT_TRUE(saved.contains(name)) << name.toStdString() << " not in " << saved.join(u',').toStdString();
}

} // namespace

// "Format MBX und MBOX" through the chooser ends with one line of what arrived where, also when a second
// import of the same mailbox files nothing.
TEST_F(ImportForms, MboxImportSaysWhatArrivedWhere)
{
    AblageTree tree;
    QTemporaryDir folder;
    put(folder.filePath("b.mbox"), "From a Mon Dec 14 08:00:00 2026\nSubject: =?ISO-8859-1?Q?Gr=FC=DFe?=\nMessage-ID: <b1@x>\n\nx\n\n"
                                   "From a Mon Dec 14 08:00:00 2026\nSubject: b2\nMessage-ID: <b2@x>\n\ny\n");
    // Goes through the whole path from the chooser once and returns the last message shown, or an
    // empty string when there was none. Calling it twice on the same mailbox gives the first
    // import and the repeated one.
    auto importOnce = [&] {
        services->clear();
        TfmXEDialogImportMessages chooser;
        chooser.show();
        bool wizardSeen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *wizard = qobject_cast<TfmXEDialogImportMessagesMBOX *>(QApplication::activeModalWidget());
            if (!wizard || !wizard->isVisible())
                return;
            poll.stop();
            wizardSeen = true;
            wizard->ReadFolder(folder.path());
            wizard->btnNext->click();
            wizard->btnNext->click();
            // Closes the wizard, after which the chooser carries on with the import; its result
            // line is there when the click on OK returns.
            wizard->btnFinish->click();
        });
        poll.start(20);
        chooser.RadioGroup1[2]->click();
        QTest::mouseClick(chooser.btnOk, Qt::LeftButton);
        poll.stop();
        EXPECT_TRUE(wizardSeen);
        const QList<HeadlessServices::Call> said = services->callsOf("msg");
        return said.isEmpty() ? QString() : said.last().text;
    };
    EXPECT_EQ(importOnce(), "2 Nachrichten in den Ordner \"MBOX b\" importiert.");
    // The spool files are only a stopover: once the messages are in their folder, none may be left
    // to be imported again.
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_EQ(importOnce(), "Keine neue Nachricht: 2 Nachrichten lagen schon im Zielordner und wurden nicht noch einmal abgelegt.");
}
