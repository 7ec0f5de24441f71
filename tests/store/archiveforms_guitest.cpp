// The archive, restore, storage and export forms, driven as a user would.
#include "StoreFixture.h"
#include "support/TestShots.h"
#include "support/TestTime.h"
#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "store/CDBurn.h"
#include "store/MailIndex.h"
#include "store/StorageFiles.h"
#include "store/Tfm8DialogZip.h"
#include "store/TfmXEDialogArchiveFolder.h"
#include "store/TfmXEDialogArchiveFolderRestore.h"
#include "store/TfmXEDialogCDBurn.h"
#include "store/TfmXEDialogExportMail.h"
#include "store/TfmXEDialogRestore.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "store/FolderTreeFile.h"
#include "store/TfmXEDialogStorage.h"
#include "store/TfmXEDialogStorageDlgImport.h"
#include "store/ZipRestore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Drives the archive, restore, storage, export and burn dialogs through their own widgets and
// checks what they leave in folder files, archive files, the folder tree and disc images. Tests
// start from a folder with two messages and a global FolderTree that points at the fixture's tree.
// Several tests run one dialog first and feed its files to another, which finds them through
// globals such as States.ArchiveDir and NodeArchivedFolders, so these must be set before the
// second dialog is constructed. Disc tests give a "stdio:" address, so that an image file takes
// the place of a drive. TearDown puts back the tree pointer, the node globals and the active
// recorder, while States.ArchiveDir is cleared by the tests that set it.
class ArchiveFormsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The first body starts with "From ", which in an mbox file looks like the start of a new
        // message. A trip through archive or storage must therefore protect that line on writing
        // and give it back unchanged on reading. The two messages also differ in their last value,
        // 1 and 0.
        mails = {{false, "Message-ID: <f1@test>\r\nSubject: eins\r\n\r\nFrom the team\r\n", "k", 1},
                 {false, "Message-ID: <f2@test>\r\nSubject: zwei\r\n\r\nzwei\r\n", "k", 0}};
        writeFolder(QDir(root).filePath("Inbox.ms1"), mails);
        inbox = addFolder(nullptr, QStringLiteral("Posteingang"), QStringLiteral("Inbox"));
        // The pointer is kept before it is replaced, because the dialogs look up folders through
        // the global tree and TearDown must hand the old one back.
        savedTree = FolderTree;
        FolderTree = &tree;
        archiveDir = dir.filePath("Archiv/");
        // The active recorder is held outside the dialogs, so it is emptied here and again in
        // TearDown. A recorder chosen in one test would otherwise be the starting point of the
        // next.
        CdBurn::SetActiveRecorder(QString());
    }
    void TearDown() override
    {
        // What one test leaves open or chose does not reach the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmXEDialogCDBurn *>(w); d && d->testAttribute(Qt::WA_DeleteOnClose))
                d->close();
        // Closing a widget with WA_DeleteOnClose merely queues its deletion. No event loop runs at
        // this point, so the queued deletions are carried out by hand, before the tree and the
        // node globals are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CdBurn::SetActiveRecorder(QString());
        FolderTree = savedTree;
        // The node globals point at folders that a test added to the fixture's tree. They are
        // dropped before the base class tears down, so that they do not carry over to the next
        // test.
        NodeArchivedFolders = nullptr;
        NodeAblage = nullptr;
        StoreFixture::TearDown();
    }
    // Gives the positions of the inbox's index entries, in the order the index walks them. The
    // storage dialog takes this list as its selection, so passing it whole means that both
    // messages are stored.
    QList<qint32> positions()
    {
        QList<qint32> list;
        MailIndexOf(inbox->data())->forEachEntry([&](const TMIdx &e) { list << e.Position; });
        return list;
    }

    // What SetUp wrote to Inbox.ms1, kept as the expected value when a test reads the folder or a
    // restored copy back.
    QList<StoredMail> mails;
    TTreeNode *inbox = nullptr;
    TFolderTree *savedTree = nullptr;
    // Ends with a slash, because the tests append file names to it directly, as in archiveDir +
    // "Inbox.mbx".
    QString archiveDir;
};

} // namespace

// Both rounds use a new wizard on the same archive directory, so the second can know of the first
// only through the files on disk. It must recognise both messages and write 0, not add them a
// second time.
TEST_F(ArchiveFormsTest, ArchiveWizardRunsAndASecondRunFindsTheMessages)
{
    for (int run = 0; run < 2; ++run) {
        TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
        wizard.SetArchiveDir(archiveDir);
        EXPECT_FALSE(wizard.btnBack->isEnabled());
        EXPECT_FALSE(wizard.btnFinish->isEnabled());
        ASSERT_EQ(wizard.LV->topLevelItemCount(), 1);
        EXPECT_EQ(wizard.LV->topLevelItem(0)->text(0), QStringLiteral("Posteingang"));
        wizard.btnNext->click();
        wizard.btnNext->click();
        // Finish was disabled on the first page and is enabled after two steps forward, so this
        // shows that the clicks on Next arrived at the page from which the run can start.
        ASSERT_TRUE(wizard.btnFinish->isEnabled());
        wizard.btnFinish->click();
        EXPECT_EQ(wizard.LV->topLevelItem(0)->text(1),
                  run == 0 ? QStringLiteral("2 geschrieben") : QStringLiteral("0 geschrieben"));
        EXPECT_EQ(wizard.LAll->text(), QStringLiteral("Archivierung beendet"));
        // In the first round the protocol must contain the word for archiving. In the second it
        // must count 2 messages as present, which explains the 0 in the row.
        EXPECT_TRUE(wizard.RE->toPlainText().contains(run == 0 ? QStringLiteral("archiviere") : QStringLiteral("2 vorhanden")));
        EXPECT_EQ(wizard.btnCancel->text(), QStringLiteral("Schließen"));
        EXPECT_TRUE(wizard.AdvPBOne->isHidden()); // reset and hidden, not two bars at 0 %
        EXPECT_TRUE(wizard.AdvPBAll->isHidden());
        if (run == 0)
            wizard.grab().save(dir.filePath("archive.png"));
    }
    Platform::IniFile ini(archiveDir + "Tolvar Archive.ini");
    // The index file maps the base name of the folder's file to its display name, here Inbox to
    // Posteingang. The restore wizard shows that display name next to Inbox.mbx.
    EXPECT_EQ(ini.readString(QStringLiteral("FOLDER"), QStringLiteral("Inbox")), QStringLiteral("Posteingang"));
    QFile protocol(archiveDir + "Tolvar Archive.txt");
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    // Two rounds leave two end lines in one file, so a later run adds to the protocol and does not
    // replace it.
    EXPECT_EQ(protocol.readAll().count("Archivierung beendet"), 2);
    // Archiving to a directory is a plain copy here: after two runs the source folder must still
    // read back equal to the list it was written from.
    EXPECT_TRUE(readFolder(QDir(root).filePath("Inbox.ms1")) == mails);
}

TEST_F(ArchiveFormsTest, RestoreWizardShowsTheArchiveAsAFolder)
{
    {
        TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
        wizard.SetArchiveDir(archiveDir);
        // Starts the run directly, without going through the pages. The block then ends the
        // wizard's life before the restore wizard looks at the directory.
        wizard.aStartExecute();
    }
    TTreeNode *archived = addFolder(nullptr, QStringLiteral("Archiverte Ordner"), QString());
    // The restore wizard hangs what it brings back under this node, and it reads States.ArchiveDir
    // for its list. Both are set before it is constructed, since its list is checked straight
    // afterwards.
    NodeArchivedFolders = archived;
    States.ArchiveDir = archiveDir;
    TfmXEDialogArchiveFolderRestore wizard;
    ASSERT_EQ(wizard.AdvLV->topLevelItemCount(), 1);
    EXPECT_EQ(wizard.AdvLV->topLevelItem(0)->text(0), QStringLiteral("Posteingang"));
    EXPECT_EQ(wizard.AdvLV->topLevelItem(0)->text(1), QStringLiteral("Inbox.mbx"));
    wizard.btnNext->click();
    wizard.btnFinish->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(archived->count(), 1);
    EXPECT_EQ(archived->item(0)->text(), QStringLiteral("Posteingang"));
    // The file name of the restored folder is chosen by the restore, so it is taken from the new
    // node and not assumed. The data holds the base name, and the extension is added here.
    const QList<StoredMail> restored = readFolder(QDir(root).filePath(archived->item(0)->data()->sFileName + ".ms1"));
    ASSERT_EQ(restored.size(), 2);
    // Message 0 is the one whose body starts with "From ", so equal text means that the line came
    // back as it was and did not split the message in two. The size of 2 above checks the same
    // from the other side.
    EXPECT_EQ(restored[0].text, mails[0].text);
    // TearDown does not reset this global, so the test empties it itself.
    States.ArchiveDir.clear();
}

// "Erweiterte Suche" over the whole tree looks into a restored archive folder as into any other.
TEST_F(ArchiveFormsTest, ARestoredFolderIsSearchedLikeAnyOther)
{
    {
        TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
        wizard.SetArchiveDir(archiveDir);
        wizard.aStartExecute();
    }
    TTreeNode *archived = addFolder(nullptr, QStringLiteral("Archiverte Ordner"), QString());
    archived->data()->ArchivedFolder = true;
    NodeArchivedFolders = archived;
    States.ArchiveDir = archiveDir;
    {
        TfmXEDialogArchiveFolderRestore wizard;
        wizard.btnNext->click();
        wizard.btnFinish->click();
    }
    States.ArchiveDir.clear();
    ASSERT_EQ(archived->count(), 1);
    // Kept for two checks below: the search must name this file as a source, and the saved tree
    // must not mention it.
    const QString restoredFile = archived->item(0)->data()->sFileName;

    TfmXEDialogSearchAdvanced search;
    search.show();
    // The word is the subject of the first message alone. That message now exists twice, in the
    // inbox and in the restored copy, so one hit is expected from each of the two folders.
    search.cbSubject->setEditText(QStringLiteral("eins"));
    search.btnStart->click();
    TTreeNode *result = search.search().ResultNode;
    ASSERT_TRUE(result) << "nothing found";
    QStringList sources;
    // An entry in the result folder names in its Spare text the folder file it was found in, which
    // is how the hits can be traced to their sources.
    MailIndexOf(result->data())->forEachEntry([&](const TMIdx &e) { sources << e.text(TMIdx::Spare); });
    // Sorting makes the check independent of the order in which the folders are searched. The
    // expected list is written with Inbox first.
    sources.sort();
    EXPECT_EQ(sources, (QStringList{QStringLiteral("Inbox"), restoredFile})) << sources.join(u',').toStdString();
    // The restored folder stays out of the tree file.
    ASSERT_TRUE(SaveTreeToXml(&tree, dir.filePath(QStringLiteral("Folder7.xml"))));
    QFile saved(dir.filePath(QStringLiteral("Folder7.xml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Looks for the bare file name in the saved XML, so the check holds whatever element or
    // attribute would have carried it.
    EXPECT_FALSE(saved.readAll().contains(restoredFile.toUtf8()));
    search.close();
}

// A folder's caption shows its unread count; archive, storage and restore record its name.
TEST_F(ArchiveFormsTest, AFolderIsRecordedByItsNameNotByItsCaptionWithTheCount)
{
    // The stored name and the caption are set apart on purpose: the caption has "(3)" at its end.
    // If any writer took the caption, the count would turn up in the index, in a separator or in a
    // restored folder's name.
    inbox->data()->sOrgText = QStringLiteral("MBOX Testpost");
    inbox->setText(QStringLiteral("MBOX Testpost(3)"));
    {
        TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
        wizard.SetArchiveDir(archiveDir);
        ASSERT_EQ(wizard.LV->topLevelItemCount(), 1);
        EXPECT_EQ(wizard.LV->topLevelItem(0)->text(0), QStringLiteral("MBOX Testpost"));
        wizard.aStartExecute();
    }
    TfmXEDialogStorage writer(nullptr, inbox, positions());
    writer.findChild<QPushButton *>(QStringLiteral("aOk"))->click();
    ASSERT_EQ(writer.result().written, 2);
    // The files as Python reads them: the index of names, and the folder name at the end of each separator.
    const QByteArray read = runPythonOracle(QStringLiteral(R"(
import configparser, sys
ini = configparser.ConfigParser(); ini.optionxform = str
ini.read(sys.argv[1], encoding='cp1252')
print(ini['FOLDER']['Inbox'])
for path in sys.argv[2:]:
    for line in open(path, 'rb').read().split(b'\n'):
        if line.startswith(b'From '):
            print(line.rstrip(b'\r').split(b'\t')[-1].decode('cp1252'))
)"),
                                            {archiveDir + "Tolvar Archive.ini", archiveDir + "Inbox.mbx",
                                             writer.storageFile()});
    // Five lines are 1 name from the index, 2 separators from the archive file and 2 from the
    // storage file. The body line "From the team" would add further lines if it stood unprotected
    // in either file, so the number also proves that it was protected there.
    EXPECT_EQ(QString::fromUtf8(read).trimmed().split(u'\n'), QStringList(5, QStringLiteral("MBOX Testpost")));

    TTreeNode *archived = addFolder(nullptr, QStringLiteral("Archiverte Ordner"), QString());
    NodeArchivedFolders = archived;
    States.ArchiveDir = archiveDir;
    TfmXEDialogArchiveFolderRestore restore;
    ASSERT_EQ(restore.AdvLV->topLevelItemCount(), 1);
    // The restore wizard and the folder it creates take their name from the archive, so they show
    // it without the count as well.
    EXPECT_EQ(restore.AdvLV->topLevelItem(0)->text(0), QStringLiteral("MBOX Testpost"));
    restore.btnNext->click();
    restore.btnFinish->click();
    ASSERT_EQ(archived->count(), 1);
    EXPECT_EQ(archived->item(0)->text(), QStringLiteral("MBOX Testpost"));
    States.ArchiveDir.clear();
}

TEST_F(ArchiveFormsTest, StorageDialogsWriteAndBringBack)
{
    TfmXEDialogStorage writer(nullptr, inbox, positions());
    writer.findChild<QPushButton *>(QStringLiteral("aOk"))->click();
    EXPECT_EQ(writer.result().written, 2);
    // With no directory chosen, the storage goes to the default one, and the file is named after
    // the folder's file name Inbox, not after its caption Posteingang.
    EXPECT_EQ(writer.storageFile(), StorageFiles::DefaultStorageDir() + "Inbox.mbx");

    TTreeNode *ablage = addFolder(nullptr, QStringLiteral("Ablage"), QStringLiteral("Ablage"));
    // The reader offers this folder as its destination, as the check of eFolder below shows, so it
    // must be set before the reader is constructed.
    NodeAblage = ablage;
    TfmXEDialogStorageDlgImport reader;
    ASSERT_EQ(reader.lvStorage->topLevelItemCount(), 1);
    EXPECT_EQ(reader.lvStorage->topLevelItem(0)->text(0), QStringLiteral("Posteingang"));
    EXPECT_EQ(reader.eFolder->text(), QStringLiteral("Ablage"));
    // Nothing has been selected by hand at this point: the single storage and the preset
    // destination are enough for the button to be enabled.
    ASSERT_TRUE(reader.btnApply->isEnabled());
    reader.btnApply->click();
    const QList<StoredMail> restored = readFolder(QDir(root).filePath("Ablage.ms1"));
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[0].text, mails[0].text);
}

// A click into the storage dialog's folder field chooses the folder; the dialog keeps its size.
TEST_F(ArchiveFormsTest, StorageDialogFolderFieldChoosesAndTheSizeIsKept)
{
    QTemporaryDir other;
    QString startedIn;
    // The hook answers the folder question in place of a user and records the text it came with.
    // Other questions get a plain OK with no path. The lambda refers to local variables, so it has
    // to be taken out again before they go.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        if (q.kind == DialogQuestion::Kind::Folder) {
            startedIn = q.text;
            return DialogAnswer{mrOk, false, other.path()};
        }
        return DialogAnswer{mrOk, false, QString()};
    });
    {
        TfmXEDialogStorage writer(nullptr, inbox, positions());
        writer.show();
        QTest::mouseClick(writer.eDir, Qt::LeftButton);
        // The choice need not have opened by the time the mouse click returns, so the test waits
        // until the hook has recorded a starting folder. An empty start text would count as no
        // choice at all.
        ASSERT_TRUE(waitScaled([&] { return !startedIn.isEmpty(); }, 5000)) << "no folder choice after the click";
        // The field may show the path with the platform's own separators, so both sides are
        // brought to one form before they are compared.
        EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(writer.eDir->text())), QDir::cleanPath(other.path()));
        writer.resize(530, 333);
        // The dialog is left by rejecting it, so the size must be kept on cancelling too. The
        // second dialog is a new object and can only get 530 by 333 from what the first one saved.
        writer.reject();
    }
    NkDlg::setTestHook({});
    TfmXEDialogStorage again(nullptr, inbox, positions());
    again.show();
    EXPECT_EQ(again.size(), QSize(530, 333));
    again.reject();
}

TEST_F(ArchiveFormsTest, ExportWizardWritesTheChosenFormat)
{
    TfmXEDialogExportMail wizard;
    // Both records have the same subject and so ask for the same file name. The second must get a
    // number, Gleich(1).txt, and not overwrite the first.
    wizard.records = {{QStringLiteral("Gleich"), "Subject: Gleich\r\n\r\na\r\n", QDateTime::currentDateTime()},
                      {QStringLiteral("Gleich"), "Subject: Gleich\r\n\r\nb\r\n", QDateTime::currentDateTime()}};
    wizard.LSourceFolder->setText(QStringLiteral("Posteingang"));
    EXPECT_TRUE(wizard.formatButtons[0]->isChecked());
    wizard.btnNext->click();
    wizard.eFolderName->setText(dir.filePath("export"));
    wizard.btnNext->click();
    wizard.btnFinish->click();
    EXPECT_EQ(wizard.result().files,
              (QStringList{dir.filePath("export/Gleich.txt"), dir.filePath("export/Gleich(1).txt")}));

    TfmXEDialogExportMail mbox;
    mbox.records = wizard.records;
    mbox.LSourceFolder->setText(QStringLiteral("Posteingang"));
    // With this format the two records share one file, which takes its name from the source folder
    // label, where the text format made one file for each message.
    mbox.formatButtons[1]->setChecked(true);
    mbox.eFolderName->setText(dir.filePath("export"));
    mbox.showPage(2);
    mbox.btnFinish->click();
    EXPECT_EQ(mbox.result().files, QStringList{dir.filePath("export/Posteingang.mbx")});
}

TEST_F(ArchiveFormsTest, ArchiveToDiscRemovesOnlyAfterTheBurnAndTheBurnDialogKeepsAFailedFolder)
{
    TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
    wizard.cdAddress = "stdio:" + dir.filePath("disc.iso");
    wizard.RGDest[1]->setChecked(true);
    wizard.AdvOCB->setChecked(true);
    QList<int> bars;
    bool busyShown = false;
    // The slot runs inside aStartExecute, so it sees the wizard in the middle of its work. It
    // notes the bar's values and whether the busy indicator was visible then. In Qt a progress bar
    // with a maximum of 0 shows endless activity, not a share of the work.
    QObject::connect(wizard.AdvPBOne, &QProgressBar::valueChanged, [&](int v) {
        bars << v;
        busyShown = busyShown || (wizard.busyIndicator->isVisible() && wizard.busyIndicator->maximum() == 0);
    });
    // The wizard must be shown before the run, because isVisible is false for children of a hidden
    // window and busyShown could then not become true.
    wizard.show();
    wizard.aStartExecute();
    EXPECT_EQ(wizard.LAll->text(), QStringLiteral("Archivierung beendet"));
    // The folder's row tells its own count, the protocol how the folder was taken, and the bar moved.
    ASSERT_EQ(wizard.LV->topLevelItemCount(), 1);
    EXPECT_EQ(wizard.LV->topLevelItem(0)->text(1), QStringLiteral("%1 geschrieben").arg(mails.size()));
    EXPECT_EQ(wizard.LV->topLevelItem(0)->checkState(0), Qt::Checked);
    const QString protocol = wizard.RE->toPlainText();
    EXPECT_TRUE(protocol.contains(QStringLiteral("analysiere"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("archiviere"))) << protocol.toStdString();
    // The bar counts messages, so with two messages in the folder the value 2 must have been among
    // those seen.
    EXPECT_TRUE(bars.contains(int(mails.size()))) << "the folder's bar never moved";
    EXPECT_TRUE(busyShown) << "no activity indicator while the run went on";
    EXPECT_FALSE(wizard.busyIndicator->isVisible());
    // No window takes over the burn in this test, and the image exists once aStartExecute has
    // returned. The messages may therefore be marked as deleted by now.
    for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
        EXPECT_TRUE(m.deleted);
    EXPECT_TRUE(QFileInfo(dir.filePath("disc.iso")).size() > 0);

    // The burn dialog: a folder that could not be burnt stays, a burnt one goes.
    const QString staging = dir.filePath("staging");
    QDir().mkpath(staging);
    QFile file(staging + "/Inbox.mbx");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("From x\r\n");
    file.close();
    TfmXEDialogCDBurn failing;
    // The directory "missing" does not exist, so the image cannot be created there and the burn
    // has to fail.
    failing.extraAddress = "stdio:" + dir.filePath("missing/disc.iso");
    // The extra address enters the list when the recorders are updated, and it is added at the
    // end. That is why it is set first and the last row is selected afterwards.
    failing.UpdateRecorders();
    failing.lbRecorders->setCurrentRow(failing.lbRecorders->count() - 1);
    EXPECT_EQ(failing.Burn(staging), CdBurn::E_MEDIUM_NOTPRESENT);
    // After a failure the staged file is the copy still to be burnt, so it must survive. The next
    // dialog burns this same folder and then removes it.
    EXPECT_TRUE(QFileInfo::exists(staging + "/Inbox.mbx"));
    EXPECT_EQ(failing.BtnClose->text(), QStringLiteral("Fertig"));
    EXPECT_EQ(services->callsOf(QStringLiteral("msg")).last().text, QStringLiteral("Keine CD im Gerät.\n( IMAPI_E_MEDIUM_NOTPRESENT )"));

    TfmXEDialogCDBurn burning;
    burning.extraAddress = "stdio:" + dir.filePath("second.iso");
    burning.UpdateRecorders();
    burning.lbRecorders->setCurrentRow(burning.lbRecorders->count() - 1);
    EXPECT_EQ(burning.Burn(staging), 0);
    EXPECT_FALSE(QFileInfo::exists(staging));
    // The report tells how the burn goes.
    const QString burnReport = burning.memMessages->toPlainText();
    for (const char *line : {"Vorgang kann einige Minuten dauern", "Bitte warten...", "Vorgang beginnt in 0 Sekunden", "Brennen beendet"})
        EXPECT_TRUE(burnReport.contains(QString::fromUtf8(line))) << line << "\n" << burnReport.toStdString();
    // A recorder that comes or goes between two looks is told.
    burning.extraAddress = "stdio:" + dir.filePath("third.iso");
    // The address was changed after the last update, so this second look finds third.iso where
    // second.iso was and must report a changed list.
    burning.UpdateRecorders();
    EXPECT_TRUE(burning.memMessages->toPlainText().contains(QStringLiteral("Liste der Recorder geändert")));
    // The burn shows "Vorgang": the data read in whole, then burnt.
    EXPECT_EQ(burning.pcPages->currentWidget(), burning.AdvOP2);
    EXPECT_EQ(burning.prbData->maximum(), 1);
    EXPECT_EQ(burning.prbData->value(), 1);
    EXPECT_EQ(burning.prbBurn->value(), burning.prbBurn->maximum());
}

// "Eigenschaften CD-Laufwerk" on the wizard's destination page: the burn dialog's "Einstellungen" with
// the format, the recorders and the properties of the selected one; the recorder chosen there with
// "Brenner wählen" takes the archive, which an outside reader finds on the image.
TEST_F(ArchiveFormsTest, RecorderChosenInTheSettingsTakesTheArchive)
{
    TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
    const QString image = dir.filePath("gewaehlt.iso");
    wizard.cdAddress = "stdio:" + image;
    QStringList formats, recorders, properties, told;
    bool onSettings = false;
    // The click on the properties button opens a modal dialog and does not return until that
    // closes. This code is queued beforehand so that the dialog's own event loop runs it, and it
    // has to close the dialog at its end or the test would hang.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfmXEDialogCDBurn *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        onSettings = d->pcPages->currentWidget() == d->AdvOP1 && d->pcPages->tabText(0) == QStringLiteral("Einstellungen");
        for (int i = 0; i < d->lbFormats->count(); ++i)
            formats << d->lbFormats->item(i)->text();
        for (int i = 0; i < d->lbRecorders->count(); ++i)
            recorders << d->lbRecorders->item(i)->text();
        // Nothing selected: "Brenner wählen" says so.
        d->lbRecorders->setCurrentRow(-1);
        // Drops the messages recorded so far, so that the list holds just what the click with no
        // row selected brings up.
        services->clear();
        d->aSelect->click();
        for (const auto &call : services->callsOf(QStringLiteral("msg")))
            told << call.text;
        // The last row is the image address handed over by the wizard. Selecting it fills the
        // property list, which is why the properties are read after this line.
        d->lbRecorders->setCurrentRow(d->lbRecorders->count() - 1);
        for (int i = 0; i < d->lbProps->count(); ++i)
            properties << d->lbProps->item(i)->text();
        d->grab().save(TestShots::path(QStringLiteral("tolvar-cdburn-settings.png")));
        d->aSelect->click();
        d->BtnClose->click();
    });
    wizard.findChild<QPushButton *>(QStringLiteral("btnCDProperties"))->click();
    EXPECT_TRUE(onSettings);
    EXPECT_EQ(formats, QStringList{QStringLiteral("Joilet Daten CD")});
    ASSERT_FALSE(recorders.isEmpty());
    EXPECT_EQ(recorders.last(), wizard.cdAddress);
    EXPECT_EQ(told, QStringList{QStringLiteral("Kein Brenner in Liste gewählt\n( IMAPI_NO_RECORDER_FOUND )")});
    EXPECT_TRUE(properties.contains(QStringLiteral("Status : Idle"))) << properties.join(u'|').toStdString();
    EXPECT_TRUE(properties.contains(QStringLiteral("special format"))) << properties.join(u'|').toStdString();
    // The chosen recorder is the wizard's own image, so the address must come back from the dialog
    // unchanged. The run below then writes to it.
    EXPECT_EQ(wizard.cdAddress, "stdio:" + image);

    wizard.RGDest[1]->setChecked(true);
    wizard.aStartExecute();
    EXPECT_EQ(wizard.LAll->text(), QStringLiteral("Archivierung beendet"));
    QProcess xorriso;
    xorriso.start(QStringLiteral("xorriso"), {QStringLiteral("-indev"), image, QStringLiteral("-find"), QStringLiteral("/"),
                                              QStringLiteral("-type"), QStringLiteral("f")});
    ASSERT_TRUE(xorriso.waitForFinished(30000));
    const QString listed = QString::fromUtf8(xorriso.readAllStandardOutput());
    EXPECT_TRUE(listed.contains(QStringLiteral("Inbox"))) << listed.toStdString();
}

namespace {

// The names in the root of an image's last session, as xorriso reads them.
QStringList imageRoot(const QString &image)
{
    QProcess xorriso;
    // Both output channels are read as one, so reports are mixed in with the listing, and the loop
    // below has to pick out the names.
    xorriso.setProcessChannelMode(QProcess::MergedChannels);
    xorriso.start(QStringLiteral("xorriso"), {QStringLiteral("-indev"), image, QStringLiteral("-ls"), QStringLiteral("/")});
    if (!xorriso.waitForFinished(scaledMs(30000)))
        ADD_FAILURE() << timeoutText(scaledMs(30000), QStringLiteral("xorriso listing ") + image).toStdString();
    QStringList names;
    // xorriso prints listed names in single quotes, one to a line. Lines without a quote at both
    // ends are reports and are skipped. For 'Alt.txt', which is 9 characters long, the 7 between
    // the quotes are kept.
    for (const QByteArray &line : xorriso.readAll().split('\n'))
        if (line.startsWith('\'') && line.endsWith('\''))
            names << QString::fromUtf8(line.mid(1, line.size() - 2));
    // The sorted order lets callers compare with a fixed list.
    names.sort();
    return names;
}

// Finds the burn dialog among the application's windows, since BurnFilesToCD does not hand it out.
// Returns null when none is visible, which the caller also uses to show that the dialog is gone.
// The dialog is not the caller's to delete.
TfmXEDialogCDBurn *openBurnDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfmXEDialogCDBurn *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

// "Sicherung auf CD/DVD": the wizard stages the archive, closes and hands the folder to the main window
// (code 416), whose "Archiv brennen" burns it. What the user set under "Einstellungen" holds for that
// burn: without multi-session the disc takes only the new content, without "Dateien im temporären
// Ordner löschen" the staged folder stays; the archived messages leave their folder only after the burn.
TEST_F(ArchiveFormsTest, TheWizardHandsItsBurnToTheBurnDialogWhoseBoxesAct)
{
    const QString image = dir.filePath("handover.iso");
    const QString address = "stdio:" + image;
    const QString older = dir.filePath("older");
    QDir().mkpath(older);
    QFile alt(older + "/Alt.txt");
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alte Sitzung");
    alt.close();
    // Gives the disc an earlier session with one file. Whether Alt.txt is still listed later tells
    // if a burn kept the older content.
    ASSERT_EQ(CdBurn::BurnFolder(older, address), 0);
    ASSERT_EQ(imageRoot(image), QStringList{"Alt.txt"});

    // Stands in for the main window: takes what the wizard posts.
    QWidget mainWindow;
    QStringList handed;
    // The wizard's command reaches this window by way of the registered name. The text of command
    // 416 is the path of the staged folder, and the list shows how often it was sent.
    const Platform::WindowHandle handle = Platform::registerWindow(
        &mainWindow,
        [&handed](const Platform::Message &m) {
            if (m.id == Platform::WM_MAINCOMMAND && m.code() == 416)
                handed << m.text();
            return Platform::MessageResult(0);
        },
        QStringLiteral("TfmBrisel"));

    struct Run
    {
        bool multiSession;
        bool deleteTemp;
        QStringList disc; // the last session's root after the burn
    };
    // The first run unticks both boxes: Alt.txt must vanish from the disc and the staged folder
    // must stay. The second ticks both: Alt.txt must remain next to the three new files and the
    // staged folder must go.
    const Run runs[] = {
        {false, false, {"Inbox.mbx", "Tolvar Archive.ini", "Tolvar Archive.txt"}},
        {true, true, {"Alt.txt", "Inbox.mbx", "Tolvar Archive.ini", "Tolvar Archive.txt"}},
    };
    // The order of the runs matters to the set-up: the first leaves the inbox messages marked as
    // deleted and the disc without Alt.txt, so the second restores both before it starts.
    for (const Run &run : runs) {
        SCOPED_TRACE(run.multiSession ? "boxes ticked" : "boxes unticked");
        if (run.multiSession) { // a fresh message and the older session again
            writeFolder(QDir(root).filePath("Inbox.ms1"),
                        {{false, "Message-ID: <f3@test>\r\nSubject: drei\r\n\r\ndrei\r\n", "k", 0}});
            // The folder file was replaced behind the index's back, so the index is rebuilt before
            // the wizard reads the folder.
            RebuildFolderIndex(inbox->data());
            ASSERT_EQ(CdBurn::BurnFolder(older, address), 0);
        }
        {
            // The boxes are set in one dialog, which is destroyed at the end of the block, while
            // the burn happens in another. The values must therefore outlive the dialog, without
            // any button being pressed.
            TfmXEDialogCDBurn settings; // "Einstellungen", as "Eigenschaften CD-Laufwerk" shows it
            settings.showSettings();
            settings.AdvcbMultiSession->setChecked(run.multiSession);
            settings.AdvOCB_DelTempTree->setChecked(run.deleteTemp);
        }
        handed.clear();
        TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
        wizard.cdAddress = address;
        wizard.RGDest[1]->setChecked(true);
        wizard.AdvOCB->setChecked(true);
        wizard.show();
        wizard.aStartExecute();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_FALSE(wizard.isVisible());
        // The command is posted and not delivered at once, so the queue has to be worked off
        // before the list can be checked.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(handed.size(), 1);
        const QString staged = handed[0];
        EXPECT_TRUE(QFileInfo::exists(staged + "Inbox.mbx"));
        // The disc's protocol is the one the window shows: dated lines, each folder with its count, the
        // end of the run and the dashes.
        QFile protocolFile(staged + "Tolvar Archive.txt");
        ASSERT_TRUE(protocolFile.open(QIODevice::ReadOnly));
        // The file has Windows line ends and the text widget gives plain newlines, so they are
        // made equal before the comparison.
        const QString onDisc = QString::fromLatin1(protocolFile.readAll()).replace("\r\n", "\n");
        const QString shown = wizard.RE->toPlainText();
        // The file must end with the text shown, a line of 70 dashes and a newline. Comparing the
        // end leaves room for something before it.
        EXPECT_TRUE(onDisc.endsWith(shown + "\n" + QString(70, u'-') + "\n")) << onDisc.toStdString();
        // A line starts with date and time, then comes a column of exactly 30 characters for the
        // folder, a space and the text. A name that was not padded to that width would shift the
        // text and could fail the match.
        const QRegularExpression dated(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d .{30} \\S"));
        for (const QString &l : shown.split(u'\n'))
            EXPECT_TRUE(dated.match(l).hasMatch()) << l.toStdString();
        EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("Posteingang +\\d+ geschrieben\n"))));
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Archivierung beendet"))) << shown.toStdString();
        // Handed over, not yet burnt: the disc and the folder are as they were.
        EXPECT_TRUE(imageRoot(image).contains("Alt.txt"));
        for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
            EXPECT_FALSE(m.deleted);

        ASSERT_TRUE(BurnFilesToCD(staged)); // what the main window does with code 416
        TfmXEDialogCDBurn *burn = openBurnDialog();
        ASSERT_TRUE(burn);
        EXPECT_EQ(burn->pcPages->currentWidget(), burn->AdvOP2);
        EXPECT_TRUE(burn->memMessages->toPlainText().contains("Brennen beendet")) << burn->memMessages->toPlainText().toStdString();
        EXPECT_EQ(burn->BtnClose->text(), QStringLiteral("Fertig"));
        burn->grab().save(TestShots::path(QStringLiteral("tolvar-cdburn-handover.png")));
        // The session on the disc, the staged folder and the messages are looked at after the burn
        // has ended, and each must now have changed as the boxes demand.
        EXPECT_EQ(imageRoot(image), run.disc);
        EXPECT_EQ(QFileInfo::exists(staged), !run.deleteTemp);
        for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
            EXPECT_TRUE(m.deleted);
        burn->BtnClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openBurnDialog(), nullptr);
        // With the box unticked the burn leaves the staged folder behind, so the test removes it.
        if (!run.deleteTemp)
            QDir(staged).removeRecursively();
    }
    // The callback refers to local variables, so it is taken out of the registry before they go
    // out of scope.
    Platform::unregisterWindow(handle);
}

// A restore shows its extraction in "Backup ausführen" (file in hand, totals, moving bars), which closes
// itself at the end; "Abbrechen" there stops the restore without an error box and touches no live file.
TEST_F(ArchiveFormsTest, RestoreShowsItsExtractionAndCanBeStopped)
{
    // Two signature files that do not pack, written by Python's zipfile.
    const QString zip = dir.filePath("Sicherung.zip");
    QProcess python;
    // Random bytes hardly compress, so 3 MiB stay large in the archive and the extraction lasts
    // long enough to be watched and stopped within the first file. The second file is tiny and
    // shows whether the work went on.
    python.start("/usr/bin/python3", {"-c", "import os,sys,zipfile\n"
                                            "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                            "z.writestr('u/Gruss.eml',os.urandom(3*1024*1024))\n"
                                            "z.writestr('u/Kurz.eml',b'Kurz')\n"
                                            "z.close()",
                                      zip});
    ASSERT_TRUE(python.waitForFinished(scaledMs(30000)));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    NkDlg::setTestHook([zip](const DialogQuestion &q) {
        return q.kind == DialogQuestion::Kind::OpenFile ? DialogAnswer{mrOk, false, zip} : DialogAnswer{mrOk, false, {}};
    });

    struct Seen
    {
        QString title, files;
        QStringList names; // the files named while they were extracted
        // Starts below any bar value, so -1 would mean that the window was not seen at work.
        int total = -1;
        bool stop = false;
    };
    // Runs one restore and returns what its window showed. RestoreBackupPart comes back only at
    // the end, so a timer with interval 0 looks at the window whenever the extraction lets events
    // through, and clicks Abbrechen if asked to.
    const auto restore = [&](bool stop) {
        Seen seen;
        seen.stop = stop;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<Tfm8DialogZip *>(w);
                if (!d || !d->isVisible() || d->FileBeingZipped->text().isEmpty())
                    continue;
                seen.title = d->windowTitle();
                // The timer fires many times for one file, so a name is added when it is first
                // seen. The size after adding numbers the picture, giving 1 for the first file and
                // 2 for the second.
                if (!seen.names.contains(d->FileBeingZipped->text())) {
                    seen.names << d->FileBeingZipped->text();
                    d->grab().save(TestShots::path(QStringLiteral("restore-extract-%1.png").arg(seen.names.size())));
                }
                seen.files = d->StatusPanel2->text();
                seen.total = std::max(seen.total, d->ProgressBar2->value());
                if (seen.stop && d->btnCancel->isVisible())
                    d->btnCancel->click();
            }
        });
        watch.start();
        // One answer is queued for each restore, before the call that asks the question.
        services->addMessageAnswer(mrOk); // "Alle vorhandenen Daten ... Wollen Sie fortfahren?"
        RestoreBackupPart(ZipRestore::Signatures);
        watch.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return seen;
    };

    const Seen stopped = restore(true);
    EXPECT_EQ(stopped.title, QStringLiteral("Backup ausführen"));
    // The stop comes while the first file is in hand, so the second must not be named at all.
    EXPECT_EQ(stopped.names, QStringList{QStringLiteral("Gruss.eml")});
    EXPECT_FALSE(QFileInfo::exists(root + "Gruss.eml")) << "a stopped restore puts nothing back";
    EXPECT_FALSE(QFileInfo::exists(root + "Kurz.eml"));
    QStringList shown;
    for (const auto &call : services->callsOf("msg"))
        shown << call.text;
    // The one message is the question asked before the start. A second would be an error box,
    // which a stop by the user must not bring up.
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();

    const Seen whole = restore(false);
    EXPECT_EQ(whole.names, (QStringList{QStringLiteral("Gruss.eml"), QStringLiteral("Kurz.eml")}));
    EXPECT_EQ(whole.files, QStringLiteral("2 Dateien"));
    EXPECT_GT(whole.total, 1) << "the whole's bar moves";
    QFile restored(root + "Gruss.eml");
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.size(), 3 * 1024 * 1024);
    EXPECT_TRUE(QFileInfo::exists(root + "Kurz.eml"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<Tfm8DialogZip *>(w), nullptr) << "the window closes itself";
    NkDlg::setTestHook({});
}

// "Ablage wiederherstellen" wears the program's style as its sibling "Nachrichten archivieren" does: with
// the larger font chosen, its window, list and buttons are in the same font as the sibling's.
TEST_F(ArchiveFormsTest, TheStorageReaderIsStyledLikeItsSibling)
{
    const int savedSize = States.DefaultFontSize;
    States.DefaultFontSize = 3;
    TfmXEDialogStorage writer(nullptr, inbox, positions());
    // Both dialogs are constructed while the larger size is set, and it is put back straight
    // afterwards. A failed check further down can then not leave it changed for other tests.
    TfmXEDialogStorageDlgImport reader;
    States.DefaultFontSize = savedSize;
    const QFont styled = writer.findChild<QPushButton *>(QStringLiteral("aOk"))->font();
    // Guards the comparisons below: if the style had no effect, an unstyled reader would match its
    // sibling as well and the test would prove nothing.
    ASSERT_NE(styled, QApplication::font()) << "the style changes the font";
    EXPECT_EQ(reader.font(), writer.font());
    EXPECT_EQ(reader.btnApply->font(), styled);
    EXPECT_EQ(reader.lvStorage->font(), writer.font());
}

// "Abbrechen" during a run to a disc: the run stops in the folder in hand, no later folder is begun,
// every row says that its folder is not archived (nothing of a stopped run is burnt), the protocol ends
// with the run's end, and nothing is handed to the burn nor leaves its folder.
TEST_F(ArchiveFormsTest, AStoppedRunToADiscSaysSoInEveryRowAndBurnsNothing)
{
    // 400 messages give the bar room to reach 10 with most of the folder still to do, so the click
    // lands in the middle of the work.
    QList<StoredMail> many;
    for (int i = 0; i < 400; ++i)
        many.append({false, "Message-ID: <m" + QByteArray::number(i) + "@test>\r\nSubject: m\r\n\r\ntext\r\n", "k", 0});
    writeFolder(QDir(root).filePath("Zwei.ms1"), many);
    writeFolder(QDir(root).filePath("Drei.ms1"), many);
    addFolder(nullptr, QStringLiteral("Zwei"), QStringLiteral("Zwei"));
    addFolder(nullptr, QStringLiteral("Drei"), QStringLiteral("Drei"));
    QWidget mainWindow;
    int handed = 0;
    const Platform::WindowHandle handle = Platform::registerWindow(
        &mainWindow,
        [&handed](const Platform::Message &m) {
            // The condition counts as 1 or 0, so the sum is the number of burn commands received.
            handed += m.id == Platform::WM_MAINCOMMAND && m.code() == 416;
            return Platform::MessageResult(0);
        },
        QStringLiteral("TfmBrisel"));

    TfmXEDialogArchiveFolder wizard(nullptr, &tree, inbox);
    wizard.AdvORG[0]->setChecked(true); // "Alle Ordner"
    // The three rows are the inbox, Zwei and Drei in that order, which the row numbers below rely
    // on.
    ASSERT_EQ(wizard.LV->topLevelItemCount(), 3);
    wizard.cdAddress = "stdio:" + dir.filePath("stopped.iso");
    wizard.RGDest[1]->setChecked(true);
    wizard.AdvOCB->setChecked(true);
    bool clicked = false;
    QObject::connect(wizard.AdvPBOne, &QProgressBar::valueChanged, [&](int v) {
        // In the second folder, with messages of it written: a person clicks "Abbrechen".
        if (!clicked && v >= 10 && wizard.LV->topLevelItem(1)->text(1) == QStringLiteral("archiviere")) {
            // Set before the click, because the bar can change again while the run winds down and
            // the button should be pressed once. A value of 10 cannot come from the inbox with its
            // 2 messages, and the text of row 1 confirms that Zwei is in hand.
            clicked = true;
            QTest::mouseClick(wizard.btnCancel, Qt::LeftButton);
        }
    });
    wizard.show();
    wizard.aStartExecute();
    ASSERT_TRUE(clicked) << "the second folder was never seen at work";
    EXPECT_EQ(wizard.LAll->text(), QStringLiteral("Fehler. Archivierung unvollständig"));
    for (int row = 0; row < 3; ++row) {
        // Row 0 had already been gone through when the stop came, yet it must read as not archived
        // too, because its staged copy is not burnt.
        EXPECT_EQ(wizard.LV->topLevelItem(row)->text(1).toStdString(), "Fehler. Archivierung unvollständig") << row;
        EXPECT_EQ(wizard.LV->topLevelItem(row)->checkState(0), Qt::Unchecked) << row;
    }
    const QString protocol = wizard.RE->toPlainText();
    // Drei may appear in the protocol with the failure text, so the pattern looks for its name
    // followed by one of the two working words.
    EXPECT_FALSE(protocol.contains(QRegularExpression(QStringLiteral("Drei +(analysiere|archiviere)"))))
        << "a later folder was begun:\n" << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QRegularExpression(QStringLiteral("Zwei +Fehler. Archivierung unvollständig"))));
    EXPECT_TRUE(protocol.endsWith(QStringLiteral("Archivierung beendet"))) << protocol.toStdString();
    // A command that was wrongly posted would still be waiting in the queue. Delivering it first
    // makes the 0 below a real proof.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handed, 0);
    // After a complete handover the wizard closes itself. Here it has to stay open so that the
    // failed rows can be read.
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stopped.iso")));
    for (const char *file : {"Inbox.ms1", "Zwei.ms1", "Drei.ms1"})
        for (const StoredMail &m : readFolder(QDir(root).filePath(QString::fromLatin1(file))))
            EXPECT_FALSE(m.deleted) << file;
    Platform::unregisterWindow(handle);
}
