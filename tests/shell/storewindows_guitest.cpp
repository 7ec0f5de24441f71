// The store's windows as the main window opens them from the ribbon page "Archiv", the main menu and the
// list's popup; the language switch (524) and CD burning (416) by message.
#include "ActionsFixture.h"

#include "core/FileTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "shell/actions/SenderActions.h"
#include "shell/actions/StoreWindows.h"
#include "shell/app/ShellServices.h"
#include "shell/frame/ToolbarPager.h"
#include "store/CopyThreads.h"
#include "store/TfmXEDialogArchiveFolder.h"
#include "store/TfmXEDialogCDBurn.h"
#include "store/TfmXEDialogImportMessagesMBOX.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "support/FileSizeLimit.h"
#include "support/TestTime.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>

using namespace actions_test;

namespace {

class StoreWindowsWindow : public ActionsWindow
{
};

// The shell's services as in the program, with every status text the lower code hands over noted.
class NotingServices : public NkDlgServiceHook
{
public:
    using NkDlgServiceHook::NkDlgServiceHook;
    qintptr mainStatusText(int code, const QString &text, bool send) override
    {
        texts << text;
        return NkDlgServiceHook::mainStatusText(code, text, send);
    }
    void statusProgress(quint64 run, const QString &text) override
    {
        texts << text;
        NkDlgServiceHook::statusProgress(run, text);
    }
    QStringList texts;
};

// Calls `act` with the modal window of that name once it is the active one; the test fails naming it
// when it does not come.
void whenModal(const QString &name, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QDeadlineTimer deadline(scaledMs(10000));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, name, deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the window " << name.toStdString() << " did not open";
        }
    });
    timer->start();
}

} // namespace

TEST_F(StoreWindowsWindow, EachCommandOpensItsWindow)
{
    selectPositions({inboxPositions[0]});
    const struct
    {
        const char *action;
        const char *window;
    } cases[] = {
        {"cStorageExport", "TfmXEDialogStorage"},
        {"cStorageImport", "TfmXEDialogStorageDlgImport"},
        {"aArchiveFolder", "TfmXEDialogArchiveFolder"},
        {"aArchiveFolderRestore", "TfmXEDialogArchiveFolderRestore"},
        {"cBackup", "TfmXEDialogBackupSelect"},
        {"cImportMails", "TfmXEDialogImportMessages"},
        {"cImportOutlook", "TfmXEDialogImportMessagesOutlook"},
        {"aSyncFolder", "TfmXEDialogSyncFolder"},
        {"cProperty", "TfmXEDialogProperty"},
        {"cExportMail", "TfmXEDialogExportMail"},
    };
    QMenu *main = menu("PMMainMenu");
    ASSERT_TRUE(main);
    for (const auto &c : cases) {
        QAction *a = action(c.action);
        ASSERT_TRUE(a) << c.action;
        ASSERT_TRUE(a->isEnabled()) << c.action;
        QString opened;
        onNextModal([&opened](QWidget *modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        a->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(c.window)) << c.action;
    }
    for (const char *name : {"cImportMails", "cImportOutlook", "cBackup", "cSearchAdvanced", "aSaveMail", "aProtocolShow"})
        EXPECT_TRUE(main->actions().contains(action(name))) << name;

    // A restore asks for the backup first; cancelled, nothing happens.
    questions.clear();
    savePath.clear();
    action("cRestoreSelectWhiteList")->trigger();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions[0].kind, DialogQuestion::Kind::OpenFile);
}

TEST_F(StoreWindowsWindow, SearchWindowIsMadeOnceAndTakesTheSubject)
{
    selectPositions({inboxPositions[1]});
    action("cSearchAdvanced")->trigger();
    auto *search = w->findChild<TfmXEDialogSearchAdvanced *>();
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible());
    action("cSearchAdvancedSubject")->trigger();
    EXPECT_EQ(w->findChildren<TfmXEDialogSearchAdvanced *>().size(), 1);
    EXPECT_EQ(search->cbSubject->currentText(), QStringLiteral("Zwei"));
    search->cBreakExecute();
    search->close();
}

// "Mit diesem Betreff" is one action, in the main menu and the list popup alike, and takes every reply
// and forward prefix out of the subject, wherever it stands.
TEST_F(StoreWindowsWindow, OneSubjectSearchWithoutPrefixesAnywhere)
{
    InstallSenderActions(w.get());
    const QList<QAction *> named = w->findChildren<QAction *>(QStringLiteral("cSearchAdvancedSubject"));
    ASSERT_EQ(named.size(), 1);
    QMenu *searchMenu = menu("PMSearch");
    ASSERT_TRUE(searchMenu);
    EXPECT_TRUE(searchMenu->actions().contains(named.first()));
    const qint32 position = AddMailToOrdner(OrdnerDataOf(NodeInbox), datedMessage("Projekt aw: Plan RE: Termin", 9),
                                            QStringLiteral("K"), 0, nullptr, 1);
    list()->ReadMailsInFolder();
    selectPositions({position});
    named.first()->trigger();
    const QList<TfmXEDialogSearchAdvanced *> dialogs = w->findChildren<TfmXEDialogSearchAdvanced *>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->cbSubject->currentText(), QStringLiteral("Projekt Plan Termin"));
    dialogs.first()->cBreakExecute();
    dialogs.first()->close();
}

TEST_F(StoreWindowsWindow, LanguageSwitchIsWrittenAndApplied)
{
    QFile ini(GetMainIniName());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Language]\r\nLanguage=0\r\n");
    ini.close();
    const QString title = w->windowTitle();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - Posteingang - lokale Ordner"))) << title.toStdString();
    action("aLanguageEnglish")->trigger();
    EXPECT_EQ(LanguageIndex, 1);
    // The title names the shown folder in the new language, not the form's own title.
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral(" - ") + w->treePane()->displayName(NodeInbox) + QStringLiteral(" - ")))
        << w->windowTitle().toStdString();
    EXPECT_TRUE(action("aLanguageEnglish")->isChecked());
    const QString written = ShellTestEnv::python(
        QStringLiteral("import configparser, sys; c = configparser.ConfigParser(); c.read(sys.argv[1]); "
                       "print(c['Language']['Language'])"),
        GetMainIniName());
    EXPECT_EQ(written, QStringLiteral("1"));
    action("aLanguageGerman")->trigger();
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(w->treePane()->displayName(NodeInbox), QStringLiteral("Posteingang"));
    EXPECT_EQ(w->windowTitle(), title);
}

// "Einzelne Nachrichten archivieren": after the storage file is written the question comes; Yes removes
// exactly the stored messages, No keeps them; without a selection the whole folder is offered.
TEST_F(StoreWindowsWindow, StorageExportOffersRemovalOfTheStoredMessages)
{
    // The store's questions reach the dialogs as in the program.
    ScopedHeadlessServices headless;
    NkDlgServiceHook adapter(&*headless);
    SetServiceHook(&adapter);
    const QString file = GetMailRootFolder() + QStringLiteral("storage/") + OrdnerDataOf(NodeInbox)->sFileName
                         + QStringLiteral(".mbx");
    // The subjects in the storage file, as Python's mailbox reads it.
    auto storedSubjects = [&] {
        return ShellTestEnv::python(
            QStringLiteral("import mailbox, sys\nprint(','.join(sorted(m['Subject'] for m in mailbox.mbox(sys.argv[1]))))"),
            file);
    };
    auto pressOk = [] {
        onNextModal([](QWidget *modal) {
            if (auto *ok = modal->findChild<QPushButton *>(QStringLiteral("aOk")))
                ok->click();
        });
    };
    const QString question = QStringLiteral("Die Nachrichten wurden erfolgreich in die Datei:\n%1 abgelegt.\nWollen Sie die "
                                            "abgelegten Nachrichten aus Tolvar entfernen?")
                                 .arg(QDir::toNativeSeparators(file));

    auto seen = [&] {
        std::string all;
        for (const DialogQuestion &q : questions)
            all += q.text.toStdString() + " | ";
        return all;
    };

    // No: written, kept.
    answer = mrNo;
    selectPositions({inboxPositions[0]});
    pressOk();
    action("cStorageExport")->trigger();
    EXPECT_TRUE(asked(question)) << seen();
    EXPECT_EQ(storedSubjects(), QStringLiteral("Eins"));
    EXPECT_EQ(liveTexts(NodeInbox).size(), 3);

    // Yes: the two stored messages leave the folder, the third stays.
    answer = mrYes;
    questions.clear();
    selectPositions({inboxPositions[0], inboxPositions[1]});
    pressOk();
    action("cStorageExport")->trigger();
    EXPECT_TRUE(asked(question)) << seen();
    EXPECT_EQ(storedSubjects(), QStringLiteral("Eins,Zwei")); // "Eins" not written twice
    // As the delete action does: the rows go at once, the messages into "gelöschte Mails".
    EXPECT_EQ(MailList->count(), 1);
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000)) << "the move to the deleted items";
    QCoreApplication::processEvents();
    const QList<QByteArray> left = liveTexts(NodeInbox);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().contains("Subject: Drei"));
    const QList<QByteArray> trash = liveTexts(NodeDeleted);
    ASSERT_EQ(trash.size(), 2);
    EXPECT_TRUE(trash[0].contains("Subject: Eins") || trash[1].contains("Subject: Eins"));
    EXPECT_EQ(MailList->count(), 1);

    // Cancelled dialog: no question, nothing removed.
    questions.clear();
    selectPositions({inboxPositions[2]});
    onNextModal([](QWidget *modal) { modal->close(); });
    action("cStorageExport")->trigger();
    EXPECT_FALSE(asked(question));
    EXPECT_EQ(liveTexts(NodeInbox).size(), 1);

    // No selection: asked first; Yes takes the whole folder.
    ASSERT_TRUE(select(project));
    list()->view()->selectionModel()->clearSelection();
    questions.clear();
    answer = mrYes;
    pressOk();
    action("cStorageExport")->trigger();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front().text, QStringLiteral("Sie haben keine Nachrichten selektiert.\nWollen Sie alle Nachrichten des "
                                                     "Datenordners\n\"Projekt\" exportieren?"));
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000)) << "the move to the deleted items";
    EXPECT_TRUE(liveTexts(project).isEmpty());
    SetServiceHook(nullptr);
}

// "Vollständige lokale Ordner archivieren" onto a disc: the wizard stages the archive and closes; the main
// window (code 416) opens "Archiv brennen", which burns it and stays open with "Fertig".
TEST_F(StoreWindowsWindow, ArchiveOnDiscIsBurntByTheMainWindowsBurnDialog)
{
    QTemporaryDir discs;
    const QString image = discs.filePath(QStringLiteral("archiv.iso"));
    bool started = false;
    QString stayed;
    onNextModal([&](QWidget *modal) {
        auto *wizard = qobject_cast<TfmXEDialogArchiveFolder *>(modal);
        if (!wizard) {
            modal->close();
            return;
        }
        wizard->cdAddress = QStringLiteral("stdio:") + image;
        wizard->RGDest[1]->setChecked(true);
        started = true;
        wizard->aStartExecute();
        if (wizard->isVisible()) { // not handed over: what it says, and away with it
            stayed = wizard->findChild<QPlainTextEdit *>(QStringLiteral("RE"))->toPlainText();
            wizard->close();
        }
    });
    action("aArchiveFolder")->trigger();
    ASSERT_TRUE(started) << "no archive wizard came up";
    ASSERT_TRUE(stayed.isEmpty()) << stayed.toStdString();
    TfmXEDialogCDBurn *burn = nullptr;
    ASSERT_TRUE(waitScaled(
        [&] {
            burn = w->window()->findChild<TfmXEDialogCDBurn *>();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TfmXEDialogCDBurn *>(top); d && d->isVisible())
                    burn = d;
            return burn && burn->isVisible() && burn->BtnClose->text() == QStringLiteral("Fertig");
        },
        60000, QStringLiteral("\"Archiv brennen\" to finish")));
    EXPECT_EQ(burn->windowTitle(), QStringLiteral("Archiv brennen"));
    QProcess xorriso;
    xorriso.setProcessChannelMode(QProcess::MergedChannels);
    xorriso.start(QStringLiteral("xorriso"), {QStringLiteral("-indev"), image, QStringLiteral("-ls"), QStringLiteral("/")});
    ASSERT_TRUE(finishProcess(xorriso, QStringLiteral("xorriso listing the disc")));
    const QString listed = QString::fromUtf8(xorriso.readAll());
    EXPECT_TRUE(listed.contains(QStringLiteral("'Tolvar Archive.ini'"))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral(".mbx'"))) << listed.toStdString();
    burn->BtnClose->click();
}

// The left status field after a run that showed its progress there: what it showed before, whether the
// run filed its messages, found nothing to file or was cancelled.
TEST_F(StoreWindowsWindow, StatusFieldIsHandedBackWhenTheWorkEnds)
{
    ScopedShellServices shell;
    ServiceHook *const installed = &Services();
    NotingServices noting(installed);
    SetServiceHook(&noting);
    const auto unhook = qScopeGuard([installed] { SetServiceHook(installed); });
    // The temp folder is the process's: what the full disk leaves for the next import would be filed by
    // the next test's start.
    const auto removeLeftImports = qScopeGuard([] {
        const QDir temp(GetTempDir());
        for (const QString &name : temp.entryList({QStringLiteral("Import*.txt")}, QDir::Files))
            QFile::remove(temp.filePath(name));
    });

    // 60 messages a mailbox: the import shows its count at 50. Subject and sender as encoded words.
    QTemporaryDir dir, second;
    const auto layMbox = [](const QString &path, const QByteArray &tag) {
        QByteArray mbox;
        for (int i = 0; i < 60; ++i)
            mbox += "From jurgen@example.org Mon Dec 14 08:00:00 2026\n"
                    "From: =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <jurgen@example.org>\n"
                    "To: k@example.org\n"
                    "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?= " + QByteArray::number(i) + "\n"
                    "Message-ID: <" + tag + QByteArray::number(i) + "@example.org>\n"
                    "Date: Mon, 14 Dec 2026 08:00:00 +0100\n\n"
                    "Eine Zeile.\n\n";
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(mbox) == mbox.size();
    };
    ASSERT_TRUE(layMbox(dir.filePath(QStringLiteral("Posteingang.mbox")), "m"));
    ASSERT_TRUE(layMbox(second.filePath(QStringLiteral("Voll.mbox")), "v"));
    const auto importMbox = [&](const QString &folder, bool finish) {
        whenModal(QStringLiteral("TfmXEDialogImportMessages"), [&, folder, finish](QWidget *chooser) {
            chooser->findChild<QRadioButton *>(QStringLiteral("RadioGroup1_2"))->setChecked(true);
            whenModal(QStringLiteral("TfmXEDialogImportMessagesMBOX"), [&, folder, finish](QWidget *modal) {
                auto *wizard = static_cast<TfmXEDialogImportMessagesMBOX *>(modal);
                wizard->eFolderName->setText(folder);
                wizard->btnNext->click();
                wizard->btnNext->click();
                if (finish && wizard->btnFinish->isEnabled())
                    wizard->btnFinish->click();
                else
                    wizard->btnCancel->click();
            });
            chooser->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        action("cImportMails")->trigger();
    };
    qint64 perMessage = 0; // what one imported message takes in its folder file
    const QString target = dir.filePath(QStringLiteral("export.txt"));
    const struct
    {
        const char *run;
        std::function<void()> drive;
        const char *progress; // a text the run showed on its way
        const char *end = nullptr; // what the field shows at the end when not what it showed before
    } cases[] = {
        {"MBOX import of 60 messages", [&] { importMbox(dir.path(), true); }, "Bitte warten.... schreibe Mail 50"},
        {"MBOX import cancelled", [&] { importMbox(dir.path(), false); }, nullptr},
        // The disk fills after the count was shown: the failure is the run's closing word.
        {"MBOX import onto a full disk",
         [&] {
             ASSERT_GT(perMessage, 0);
             const FileSizeLimit full(55 * perMessage);
             importMbox(second.path(), true);
         },
         "Bitte warten.... schreibe Mail 50", "Fehler beim Schreiben in Datei "},
        {"text export of the folder",
         [&] {
             selectPositions(inboxPositions);
             savePath = target;
             answer = mrYes;
             action("cExportText")->trigger();
         },
         "In Textdatei: 3 von 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.run);
        noting.texts.clear();
        w->StatusLabel1->setText(QStringLiteral("Vorher"));
        w->StatusLabel2->clear();
        c.drive();
        // Posted after the run's own texts: once it is shown, the window has taken them all.
        Platform::postMessage(w->handle(), Platform::WM_MAINCOMMAND, 107, QStringLiteral("Marke"));
        ASSERT_TRUE(waitScaled([this] { return w->StatusLabel2->text() == QStringLiteral("Marke"); }, 10000,
                               QStringLiteral("the window to take the run's status texts")));
        if (c.progress) {
            EXPECT_TRUE(noting.texts.contains(QString::fromUtf8(c.progress))) << noting.texts.join(u'|').toStdString();
        }
        if (c.end) {
            EXPECT_TRUE(w->StatusLabel1->text().startsWith(QString::fromUtf8(c.end))) << w->StatusLabel1->text().toStdString();
        } else {
            EXPECT_EQ(w->StatusLabel1->text(), QStringLiteral("Vorher"));
        }
        if (TTreeNode *node = FindNodeByFolderName(FolderTree, QStringLiteral("MBOX Posteingang")); node && !perMessage)
            perMessage = QFileInfo(path(node)).size() / 60;
    }
    // The import filed every message once.
    TTreeNode *imported = FindNodeByFolderName(FolderTree, QStringLiteral("MBOX Posteingang"));
    ASSERT_TRUE(imported);
    EXPECT_EQ(liveTexts(imported).size(), 60);
    // On the full disk the messages before it, the rest stays for the next import.
    TTreeNode *full = FindNodeByFolderName(FolderTree, QStringLiteral("MBOX Voll"));
    ASSERT_TRUE(full);
    const qsizetype filed = liveTexts(full).size();
    EXPECT_GT(filed, 50);
    EXPECT_LT(filed, 60);
    EXPECT_EQ(QDir(GetTempDir()).entryList({QStringLiteral("Import*.txt")}, QDir::Files).size(), 60 - filed);
    EXPECT_TRUE(QFileInfo(target).size() > 0);
}
