// The modes of the files a run of the program leaves, read with lstat: under umask 022, on a mail folder
// and an archive that an earlier version left open to others, every folder is 0700 and every file 0600
// once the run has ended — what it found as well as what it made ("Neu", an archive run, the files the
// end writes).
#include "support/TestTime.h"
#include "support/Eventually.h"
#include "ActionsFixture.h"

#include "core/CoreTestEnv.h"
#include "core/Protocol.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/TfmXEDialogArchiveFolder.h"
#include "transport/imap/IMAPAccountPage.h"
#include "calendar/NotesStore.h"
#include "calendar/notes/NotesPageLogic.h"
#include "contacts/TfmXEDialogvCard.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/TWriteToMsg.h"
#include "store/FolderConversion.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <sys/stat.h>

using actions_test::onNextModal;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Every folder and file below the folders (and they themselves) that others may enter or read.
QStringList openToOthers(const QStringList &folders)
{
    QStringList open;
    auto check = [&open](const QString &path) {
        const mode_t mode = modeOf(path);
        if (S_ISLNK(mode) || (mode & 077) != 0 || (S_ISDIR(mode) ? (mode & 0700) != 0700 : (mode & 0600) != 0600))
            open << QStringLiteral("%1 %2").arg(mode & 07777, 4, 8, QLatin1Char('0')).arg(path);
    };
    for (const QString &folder : folders) {
        check(folder);
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            check(it.next());
    }
    return open;
}

void writeOpenFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
}

struct UmaskScope
{
    explicit UmaskScope(mode_t mask) : before(::umask(mask)) {}
    ~UmaskScope() { ::umask(before); }
    mode_t before;
};

} // namespace

TEST(FileModes, ARunLeavesEveryFileItFoundOrMadeToTheUserAlone)
{
    UmaskScope mask(022);
    CoreTestEnv core;
    const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
    const QString mails = base + QStringLiteral("/Mails");
    ASSERT_TRUE(QDir().mkpath(mails));
    {
        QFile ini(GetMainIniName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Benutzer]\r\nName=Hauptbenutzer\r\nOrdner=Mails\r\n[Benutzer Dateien]\r\nHauptbenutzer=" + base.toUtf8()
                  + "/\r\n");
    }
    ResetMainIniCache();
    CoreTestEnv::writeUsersFile(GetUsersFileName(), {{"1", "Hauptbenutzer", "Mails"}});
    // The data folder is one the test names, which the start leaves as it is but for its archive folder: the
    // program files this version wrote there before are private already.
    for (const QString &file : {GetMainIniName(), GetUsersFileName()})
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(GetMainIniName()).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        TFolderTree tree;
        TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
        root->setData(NewOrdnerData());
        root->data()->sFileName = QStringLiteral("lokale Ordner");
        for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"}) {
            TTreeNode *n = root->addChild(QString::fromUtf8(name));
            n->setData(NewOrdnerData());
            n->data()->sFileName = QString::fromUtf8(name);
        }
        ASSERT_TRUE(SaveTreeToXml(&tree, mails + QStringLiteral("/Folder7.xml")));
    }
    // What an earlier version left: an open mail folder with an open file, an open archive.
    const QString archive = core.dataFolder() + QStringLiteral("Folder Archive");
    ASSERT_TRUE(QDir().mkpath(archive));
    writeOpenFile(mails + QStringLiteral("/Alt.ms1"), QByteArray());
    writeOpenFile(archive + QStringLiteral("/Alt.mbx"), "From x Mon, 14 Dec 2026 10:00:00 +0100\r\nSubject: alt\r\n\r\nalt\r\n");
    writeOpenFile(archive + QStringLiteral("/Tolvar Archive.ini"), "[FOLDER]\r\nAlt=Alt\r\n");
    for (const QString &folder : {mails, archive})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_FALSE(openToOthers({mails, archive}).isEmpty());

    {
        auto w = std::make_unique<TfmBrisel>();
        ASSERT_EQ(w->FormCreate({QStringLiteral("-u"), QStringLiteral("Hauptbenutzer")}), TfmBrisel::StartResult::Run);
        w->show();
        EXPECT_EVENTUALLY(w->firstIdleDone());
        EXPECT_EQ(openToOthers({mails, archive}), QStringList()) << "closed at the start";
        ASSERT_TRUE(NodeInbox && NodeAblage);
        ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), "Subject: x\r\nMessage-ID: <x@y>\r\n\r\nx\r\n", QStringLiteral("K"), -1,
                                  nullptr, 0),
                  0);

        // "Ordner" -> "Neu".
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<TfmXEAdvNodeName *>(modal);
            ASSERT_TRUE(dialog) << modal->metaObject()->className();
            dialog->eOrdner->setText(QStringLiteral("Neuer Ordner"));
            dialog->aOk->click();
        });
        ASSERT_TRUE(w->treePane()->selectNode(NodeAblage));
        w->findChild<QAction *>(QStringLiteral("cAddnode"))->trigger();
        TTreeNode *added = NodeAblage->getFirstChild();
        ASSERT_TRUE(added && OrdnerDataOf(added));
        const QString addedFile = GetFolderFilePath(added);
        EXPECT_TRUE(QFile::exists(addedFile));

        // "In Archivordner": the selected inbox into the program's own archive folder.
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        bool archived = false;
        onNextModal([&archived](QWidget *modal) {
            auto *wizard = qobject_cast<TfmXEDialogArchiveFolder *>(modal);
            ASSERT_TRUE(wizard) << modal->metaObject()->className();
            wizard->btnNext->click();
            wizard->btnNext->click();
            wizard->btnFinish->click();
            archived = wizard->LV->topLevelItemCount() == 1 && wizard->LV->topLevelItem(0)->text(1) == QStringLiteral("1 geschrieben");
            wizard->btnCancel->click();
        });
        w->findChild<QAction *>(QStringLiteral("aArchiveFolder"))->trigger();
        EXPECT_TRUE(archived);
        EXPECT_TRUE(QFile::exists(archive + u'/' + OrdnerDataOf(NodeInbox)->sFileName + QStringLiteral(".mbx")));

        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
    }
    ShuttingDown = false;
    FolderTree = nullptr;
    FreeLogs(); // the logs name files of this test's mail folder
    EXPECT_TRUE(QFile::exists(mails + QStringLiteral("/Options9.ini")));
    EXPECT_EQ(openToOthers({mails, archive, core.dataFolder().chopped(1)}), QStringList());
}

// The writers that once made their files 0644 under umask 022 and relied on the folder above: the vCard
// saved from the account list, the plain folder file of "Entsperren", a draft's pictures and a note's body.
TEST(FileModes, TheProgramsOwnWritersMakeFilesForTheUserAlone)
{
    UmaskScope mask(022);
    CoreTestEnv core;
    const QString mails = GetMailRootFolder();
    ASSERT_FALSE(mails.isEmpty());
    ASSERT_TRUE(QDir().mkpath(mails));
    QStringList written;

    // A vCard from the account list, named in the input box.
    NkDlg::setTestHook([](const DialogQuestion &) {
        DialogAnswer a;
        a.result = mrOk;
        a.text = QStringLiteral("Karte");
        return a;
    });
    {
        TfmXEDialogvCard card;
        card.FN->setText(QStringLiteral("Jürgen Müller"));
        card.eMail->setText(QStringLiteral("jm@example.org"));
        card.aOkExecute();
        ASSERT_FALSE(card.CardFileName.isEmpty());
        EXPECT_TRUE(card.CardFileName.startsWith(mails)) << qPrintable(card.CardFileName);
        written << card.CardFileName;
    }
    NkDlg::setTestHook({});

    // "Entsperren": the plain file made from an encrypted folder.
    {
        TFolderTree tree;
        TTreeNode *node = tree.addTop(QStringLiteral("Geheim"));
        node->setData(NewOrdnerData());
        node->data()->sFileName = QStringLiteral("Geheim");
        ASSERT_TRUE(WritePasswordCheckFile(mails + QStringLiteral("Geheim.msc"), QStringLiteral("pass")));
        QFile msc(mails + QStringLiteral("Geheim.msc"));
        ASSERT_TRUE(msc.open(QIODevice::ReadWrite | QIODevice::Append));
        QByteArray text("Subject: geheim\r\n\r\nText\r\n");
        EncryptData(text, QStringLiteral("pass"));
        ASSERT_TRUE(WriteMailRecord(msc, nullptr, text, 0, QStringLiteral("K"), false));
        msc.close();
        node->data()->bEnCrypted = true;
        node->data()->FolderPassword = QStringLiteral("pass");
        ASSERT_TRUE(ConvertOrdnerCrypt(node, false));
        written << mails + QStringLiteral("Geheim.ms1");
        FreeFolderIndex(node->data());
    }

    // A draft's picture, copied from a picture that others may read.
    {
        QTemporaryDir desk;
        const QString picture = desk.filePath(QStringLiteral("bild.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
        ASSERT_TRUE(QFile::setPermissions(picture, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        TMailDocument d;
        d.format = TMailDocument::Format::Html;
        d.html = QStringLiteral("<html><body><img src=\"%1\"></body></html>").arg(QUrl::fromLocalFile(picture).toString());
        d.plainText = QStringLiteral("x");
        d.placedPictures = {picture};
        d.to = QStringLiteral("a@example.org");
        d.from = QStringLiteral("b@example.org");
        const TBuildResult r = TWriteToMsg().BuildMessage(d, TBuildTarget::Drafts);
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        const QFileInfoList copies = QDir(DraftPicturesFolder()).entryInfoList(QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        written << copies[0].filePath();
    }

    // A note's body.
    {
        TNoteData note;
        note.ID = 7;
        note.Group = QStringLiteral("Allgemein");
        const QString body = GetNoteBodyFile(note);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(body).path()));
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Notiz"));
        ASSERT_TRUE(WriteNoteBody(body, doc));
        written << body;
    }

    for (const QString &file : std::as_const(written)) {
        const mode_t mode = modeOf(file);
        EXPECT_TRUE(S_ISREG(mode)) << qPrintable(file);
        EXPECT_EQ(mode & 07777, mode_t(0600)) << qPrintable(file);
    }
}
