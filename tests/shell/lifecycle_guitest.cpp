#include "support/TestTime.h"
#include "support/Eventually.h"
#include "ShellTestEnv.h"

#include "core/AccountsFile.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "shell/app/ShellServices.h"
#include "store/CopyThreads.h"
#include "transport/HRules.h"
#include "shell/list/MailListPane.h"
#include "store/MailList.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderArchive.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "store/StartIndexRead.h"
#include "store/ZipRestore.h"
#include "message/render/MessageFiles.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QCursor>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <thread>

namespace {

void whenShown(const QString &name, std::function<void(QDialog *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void typePassword(const QString &password)
{
    whenShown(QStringLiteral("fmXEDialogPassWord"), [password](QDialog *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("editPasswort")), password);
        d->findChild<QPushButton *>(QStringLiteral("aOk"))->click();
    });
}

// Two users ("Hauptbenutzer" in Mails, "Zweiter" in Zweiter) below one base folder, a folder tree for
// each, and for "Zweiter" an enciphered account table.
class LifeEnv
{
public:
    LifeEnv()
    {
        m_base = QDir(m_core.rootPath()).filePath(QStringLiteral("base"));
        for (const char *folder : {"Mails", "Zweiter"})
            QDir(m_base).mkpath(QString::fromLatin1(folder));
        QFile ini(GetMainIniName());
        QDir().mkpath(QFileInfo(ini).path());
        ini.open(QIODevice::WriteOnly);
        ini.write("[Benutzer]\r\nName=Hauptbenutzer\r\nOrdner=Mails\r\n[Benutzer Dateien]\r\nHauptbenutzer=" + m_base.toUtf8()
                  + "/\r\nZweiter=" + m_base.toUtf8() + "/\r\n");
        ini.close();
        ResetMainIniCache();
    }
    ~LifeEnv()
    {
        NkDlg::setTestHook({});
        Konten.clear();
        MasterPassword.clear();
        CopyThreadRunning = 0;
        ShuttingDown = false;
        FolderTree = nullptr;
    }
    void twoUsers()
    {
        CoreTestEnv::writeUsersFile(GetUsersFileName(), {{"1", "Hauptbenutzer", "Mails"}, {"2", "Zweiter", "Zweiter"}});
    }
    void encipheredAccounts(const QString &user, const QString &folder, const QString &password)
    {
        CurrentUser = user;
        UserFolderName = folder;
        UserBaseFolder = m_base + QLatin1Char('/');
        TKonto k;
        k.AccountName = QStringLiteral("Arbeit");
        k.Address = QStringLiteral("ich@example.org");
        Konten = {k};
        MasterPassword = password;
        ASSERT_TRUE(SaveAccountsXML());
        Konten.clear();
        MasterPassword.clear();
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
    }
    // A tree with the local folders, saved into the user's folder.
    void folderTree(const QString &folder)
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
        ASSERT_TRUE(SaveTreeToXml(&tree, QDir(m_base).filePath(folder + QStringLiteral("/Folder7.xml"))));
    }
    QString base() const { return m_base; }
    QStringList messages;
    void recordMessages()
    {
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            messages << q.text;
            return DialogAnswer{mrOk, false, {}};
        });
    }

private:
    CoreTestEnv m_core;
    QString m_base;
};

} // namespace

TEST(LifeCycle, TwoUsersAndTheMasterPassword)
{
    LifeEnv env;
    env.twoUsers();
    env.encipheredAccounts(QStringLiteral("Zweiter"), QStringLiteral("Zweiter"), QStringLiteral("richtig"));
    env.recordMessages();
    ScopedShellServices services;
    {
        // The user dialog lists both users; "Zweiter" is picked, then the right password.
        whenShown(QStringLiteral("fmXEDialogUserSelect"), [](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("ListView1"));
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Hauptbenutzer"));
            list->setCurrentRow(1);
            d->findChild<QPushButton *>(QStringLiteral("aOk"))->click();
        });
        typePassword(QStringLiteral("richtig"));
        TfmBrisel w;
        ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
        EXPECT_EQ(CurrentUser, QStringLiteral("Zweiter"));
        ASSERT_EQ(Konten.size(), 1u);
        EXPECT_EQ(Konten.front().AccountName, QStringLiteral("Arbeit"));
        EXPECT_TRUE(w.multiUser());
        EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("cUserChange"))->isVisible());
        EXPECT_TRUE(QFile::exists(env.base() + QStringLiteral("/Zweiter/Options9.ini")));
    }
    // A wrong password ends the start: the message, no window, no tree written.
    Konten.clear();
    MasterPassword.clear();
    env.messages.clear();
    typePassword(QStringLiteral("falsch"));
    {
        TfmBrisel w;
        EXPECT_EQ(w.FormCreate({QStringLiteral("-u"), QStringLiteral("Zweiter")}), TfmBrisel::StartResult::Failed);
        EXPECT_TRUE(w.startFailed());
        EXPECT_FALSE(w.isVisible());
    }
    // One box, in German.
    EXPECT_EQ(env.messages, QStringList{QStringLiteral("Das Passwort ist falsch. Programmende.")});
    EXPECT_FALSE(QFile::exists(env.base() + QStringLiteral("/Zweiter/Folder7.xml")));
}

TEST(LifeCycle, LoginSwitchPicksTheUserWithoutTheDialog)
{
    LifeEnv env;
    env.twoUsers();
    for (auto [login, user, dialog] : {std::tuple{"user=zweiter", "Zweiter", false}, std::tuple{"user=Niemand", "Zweiter", true}}) {
        bool shown = false;
        if (dialog)
            whenShown(QStringLiteral("fmXEDialogUserSelect"), [&](QDialog *d) {
                shown = true;
                d->reject();
            });
        CurrentUser = QStringLiteral("Hauptbenutzer");
        TfmBrisel w;
        const auto result = w.FormCreate({QStringLiteral("-login"), QString::fromLatin1(login)});
        EXPECT_EQ(result, dialog ? TfmBrisel::StartResult::Cancelled : TfmBrisel::StartResult::Run) << login;
        EXPECT_EQ(shown, dialog) << login;
        EXPECT_EQ(CurrentUser, QString::fromLatin1(user)) << login; // an unknown name keeps the stored user
    }
}

namespace {
const char *const kHolderVar = "TOLVAR_MAILFOLDER_HOLDER";
}

// The other program: started on the base folder it is given (its runtime folder is its own, as on another
// machine), it holds the mail folder until it is killed.
TEST(LifeCycle, MailFolderHolderChild)
{
    const QByteArray base = qgetenv(kHolderVar);
    if (base.isEmpty())
        GTEST_SKIP() << "started by SecondProgramOnOneMailFolderSaysSoAndEnds only";
    LifeEnv env;
    env.recordMessages();
    QFile ini(GetMainIniName());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Benutzer]\r\nName=Hauptbenutzer\r\nOrdner=Mails\r\n[Benutzer Dateien]\r\nHauptbenutzer=" + base + "/\r\n");
    ini.close();
    ResetMainIniCache();
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run) << env.messages.join(u'|').toStdString();
    printf("bereit\n");
    fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// Two programs on one mail folder (a home on a network disk used from two machines: each has its own
// runtime folder) would both send the same outbox message: the second says so and ends. A killed holder
// does not keep the next start out.
TEST(LifeCycle, SecondProgramOnOneMailFolderSaysSoAndEnds)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    env.recordMessages();
    QProcess holder;
    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    penv.insert(QString::fromLatin1(kHolderVar), env.base());
    holder.setProcessEnvironment(penv);
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LifeCycle.MailFolderHolderChild")});
    bool ready = false;
    ASSERT_TRUE(waitScaled(
        [&] {
            while (holder.canReadLine())
                ready = ready || holder.readLine().trimmed() == "bereit";
            return ready || holder.state() == QProcess::NotRunning;
        },
        60000, QStringLiteral("the first program to hold the mail folder")));
    ASSERT_TRUE(ready) << "the first program ended";
    {
        TfmBrisel w;
        EXPECT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Failed);
        EXPECT_FALSE(w.isVisible());
    }
    ASSERT_EQ(env.messages.size(), 1) << env.messages.join(u'|').toStdString();
    EXPECT_EQ(env.messages[0], QStringLiteral("Tolvar arbeitet bereits mit dem Mailordner %1, auf diesem oder einem anderen "
                                              "Rechner. Zwei Programme auf einem Mailordner würden Nachrichten doppelt senden "
                                              "und Ordner beschädigen.\n\nProgramm wird beendet.")
                                  .arg(QDir::toNativeSeparators(env.base() + QStringLiteral("/Mails"))));

    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(finishProcess(holder, QStringLiteral("the killed holder"), 30000));
    env.messages.clear();
    TfmBrisel w;
    EXPECT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run) << env.messages.join(u'|').toStdString();
}

TEST(LifeCycle, CloseWaitsForACopyThreadThatReportsMeanwhile)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    w.show();
    EXPECT_EVENTUALLY(w.firstIdleDone());
    ASSERT_TRUE(NodeInbox);
    w.SkipCloseConfirm = true;

    // The worker sends to the main window every 10 ms and reads its folder's data until it ends.
    std::atomic<bool> stop{false};
    std::atomic<qint64> workerEnd{0};
    QElapsedTimer clock;
    clock.start();
    CopyThreadRunning = 1;
    TOrdnerData *data = OrdnerDataOf(NodeInbox);
    std::thread worker([&] {
        for (int i = 0; i < 40 && !stop; ++i) {
            Platform::sendMessage(w.handle(), Platform::WM_MAINCOMMAND, 106, QStringLiteral("Kopiere %1").arg(i));
            EXPECT_EQ(data->sFileName, QStringLiteral("Posteingang")); // still there
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        workerEnd = clock.elapsed();
        CopyThreadRunning = 0;
    });
    // With too short a limit the window stays open rather than freeing data under the worker.
    w.setCopyWaitLimit(50);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.setCopyWaitLimit(10000);
    EXPECT_TRUE(w.close());
    const qint64 closed = clock.elapsed();
    EXPECT_LT(closed, 8000);
    EXPECT_GE(closed, workerEnd.load());
    EXPECT_TRUE(w.StatusLabel1->text().startsWith(QStringLiteral("Kopiere")));
    stop = true;
    worker.join();
}

TEST(LifeCycle, EveryWayOutDeletesTempFilesAndSavesWhatItShould)
{
    enum class Way { Close, SessionEnd, QuietEnd, UserChange, MovedFolder };
    const struct { Way way; bool treeSaved; } ways[] = {
        {Way::Close, true}, {Way::SessionEnd, true}, {Way::QuietEnd, true}, {Way::UserChange, true}, {Way::MovedFolder, false}};
    for (const auto &c : ways) {
        LifeEnv env;
        env.twoUsers();
        env.folderTree(QStringLiteral("Mails"));
        const QString treeFile = env.base() + QStringLiteral("/Mails/Folder7.xml");
        QString indexFile, viewFile, staleView;
        const QString temp = Platform::createTempFile(QStringLiteral("anh"), QStringLiteral(".pdf"));
        ASSERT_FALSE(temp.isEmpty());
        // A listed file outside the private temp folder is never deleted.
        const QString users = env.base() + QStringLiteral("/Mails/eigene.txt");
        QFile(users).open(QIODevice::WriteOnly);
        {
            auto w = std::make_unique<TfmBrisel>();
            ASSERT_EQ(w->FormCreate({QStringLiteral("-u"), QStringLiteral("Hauptbenutzer")}), TfmBrisel::StartResult::Run);
            w->setRestartProgram(QStringLiteral("/bin/true"));
            w->setMultiUser(true);
            w->show();
            EXPECT_EVENTUALLY(w->firstIdleDone());
            TempFileList->append(QStringLiteral("a=") + temp);
            TempFileList->append(users);
            // A shown attachment's display folder of this run, and one a killed run left (read-only file).
            TMessageFiles shown("Subject: Anhang\r\n\r\nx\r\n");
            viewFile = shown.file(1, QStringLiteral("bericht.pdf"), [] { return QByteArray("%PDF-1.4\n"); });
            ASSERT_FALSE(viewFile.isEmpty());
            staleView = Platform::privateTempFolder() + QStringLiteral("/view-0123456789abcdef01234567");
            ASSERT_TRUE(QDir().mkpath(staleView + QStringLiteral("/2")));
            {
                QFile old(staleView + QStringLiteral("/2/alt.txt"));
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("alt");
            }
            QFile::setPermissions(staleView + QStringLiteral("/2/alt.txt"), QFile::ReadOwner);
            ASSERT_TRUE(QFile::remove(treeFile)); // read at start; written again only by a saving way out
            // A colour mark lives in the folder's index alone: the end writes it.
            ASSERT_TRUE(NodeInbox);
            ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), "Subject: x\r\nMessage-ID: <x@y>\r\n\r\nx\r\n",
                                      QStringLiteral("K"), -1, nullptr, 0),
                      0);
            TMailIndex *index = MailIndexOf(OrdnerDataOf(NodeInbox));
            ASSERT_TRUE(index && index->Flush());
            index->SetEntryMark(index->entry(0), 3);
            indexFile = index->indexFilePath();
            switch (c.way) {
            case Way::Close:
                w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
                break;
            case Way::SessionEnd:
                QTimer::singleShot(0, w.get(), [&] { w->SessionEnd(); });
                QApplication::exec();
                break;
            case Way::QuietEnd:
                QTimer::singleShot(0, w.get(), [&] { Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 115); });
                QApplication::exec();
                w.reset();
                break;
            case Way::UserChange:
                QTimer::singleShot(0, w.get(), [&] { w->findChild<QAction *>(QStringLiteral("cUserChange"))->trigger(); });
                QApplication::exec();
                break;
            case Way::MovedFolder:
                ASSERT_TRUE(QDir().rename(env.base() + QStringLiteral("/Mails"), env.base() + QStringLiteral("/Verschoben")));
                w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
                w.reset();
                break;
            }
        }
        const int way = int(c.way);
        EXPECT_FALSE(QFile::exists(temp)) << way;
        EXPECT_FALSE(QFileInfo(viewFile).dir().exists()) << way << " " << viewFile.toStdString();
        EXPECT_FALSE(QDir(staleView).exists()) << way;
        EXPECT_TRUE(QDir(Platform::privateTempFolder()).entryList({QStringLiteral("view-*")}, QDir::Dirs).isEmpty()) << way;
        EXPECT_EQ(QFile::exists(treeFile), c.treeSaved) << way;
        if (c.treeSaved) { // the mark of the first entry (offset 18), as Python reads the index file
            EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import struct,sys\nprint(struct.unpack('<i', open(sys.argv[1],'rb').read()[18:22])[0])"),
                                           indexFile),
                      QStringLiteral("3"))
                << way;
        }
        if (c.way == Way::MovedFolder) {
            EXPECT_FALSE(QDir(env.base() + QStringLiteral("/Mails")).exists()); // not made again
            EXPECT_TRUE(QFile::exists(env.base() + QStringLiteral("/Verschoben/eigene.txt")));
        } else {
            EXPECT_TRUE(QFile::exists(users)) << way;
        }
        ShuttingDown = false;
    }
}

// What an import left when it was killed (its spool files) is filed when the program starts next:
// into its own folder under its own name, with its read mark, and the spool file is gone.
TEST(LifeCycle, AnImportAKillEndedIsFiledAtTheNextStart)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    const QString spool = GetTempDir() + QStringLiteral("Import3.txt");
    {
        QFile f(spool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Outlook \xD0\xA1\xD0\xB8\xD1\x81\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0\r\nDummyname utf-8 run=k1 read\r\n"
                "From: a@example.org\r\nSubject: Liegengeblieben\r\nMessage-ID: <left@example.org>\r\n\r\nText\r\n");
    }
    {
        TfmBrisel w;
        ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
        w.show();
        EXPECT_EVENTUALLY(w.firstIdleDone());
        EXPECT_FALSE(QFile::exists(spool));
        TTreeNode *folder = nullptr;
        for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
            if (n->text() == QStringLiteral("Outlook Система"))
                folder = n;
        ASSERT_TRUE(folder);
        TMailIndex *index = MailIndexOf(OrdnerDataOf(folder));
        ASSERT_EQ(index->count(), 1);
        EXPECT_EQ(index->entry(0)->textString(TMIdx::Subject), QStringLiteral("Liegengeblieben"));
        EXPECT_TRUE(index->entry(0)->Status & msRead);
        w.findChild<QAction *>(QStringLiteral("cClose"))->trigger();
    }
    ShuttingDown = false;
}

// A folder file that no tree node names is attached below "Ablage" at the start and is in the tree file
// at once: the folder picker offers it, and a program killed afterwards does not find it lost again.
TEST(LifeCycle, LostFolderAttachedAtTheStartIsInTheTreeFileAtOnce)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    const QString tree = env.base() + QStringLiteral("/Mails/Folder7.xml");
    ASSERT_TRUE(QFile(env.base() + QStringLiteral("/Mails/Verloren Köln.ms1")).open(QIODevice::WriteOnly));
    QStringList asked;
    NkDlg::setTestHook([&asked](const DialogQuestion &q) {
        asked << q.text;
        return DialogAnswer{mrYes, false, {}};
    });
    // The parent's folder file of every node whose folder file is "Verloren Köln".
    static const char *parentsOf = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(",".join(p.get('sFileName') for p in root.iter('item') for c in p if c.get('sFileName') == 'Verloren Köln'))
)";
    ASSERT_EQ(ShellTestEnv::python(QString::fromUtf8(parentsOf), tree), QString());
    ScopedShellServices services; // the store's questions as the program asks them
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    w.show();
    EXPECT_EVENTUALLY(w.firstIdleDone());
    EXPECT_EQ(asked.filter(QStringLiteral("Verloren Köln.ms1")).size(), 1) << asked.join(u'|').toStdString();
    // Read while the program still runs: what a kill would leave.
    EXPECT_EQ(ShellTestEnv::python(QString::fromUtf8(parentsOf), tree), QStringLiteral("Ablage"));
    NkDlg::setTestHook({});
    w.findChild<QAction *>(QStringLiteral("cClose"))->trigger();
    ShuttingDown = false;
}

// The rule engine is there from the start, on this user's rule file, and reads the rules before its
// first use: the sender commands and the filing of sent mail need no receive run first.
TEST(LifeCycle, TheRuleEngineLivesFromTheStart)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    HRules.reset();
    RulesChanged = false;
    {
        TfmBrisel w;
        ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
        ASSERT_TRUE(HRules);
        EXPECT_EQ(QFileInfo(HRules->RulesPath).absoluteFilePath(),
                  QFileInfo(env.base() + QStringLiteral("/Mails/Rules.da1")).absoluteFilePath());
        EXPECT_TRUE(RulesChanged.load());
    }
    HRules.reset();
}

// "-t" opens the window on the screen the user works on: with none of the program's windows active, the
// one under the mouse pointer. Needs two screens (the offscreen platform's configuration of
// tests/support/two_screens.json, as its ctest entry gives it).
TEST(LifeCycle, TheSwitchTOpensOnTheScreenOfThePointer)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two screens";
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    QScreen *right = screens.at(1);
    QCursor::setPos(right->geometry().center());
    ASSERT_EQ(QGuiApplication::screenAt(QCursor::pos()), right);
    for (bool withSwitch : {false, true}) {
        SCOPED_TRACE(withSwitch ? "-t" : "without -t");
        TfmBrisel w;
        QStringList arguments;
        if (withSwitch)
            arguments << QStringLiteral("-t");
        ASSERT_EQ(w.FormCreate(arguments), TfmBrisel::StartResult::Run);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(right->availableGeometry().contains(w.geometry()), withSwitch) << w.geometry().x();
    }
    QCursor::setPos(screens.at(0)->geometry().center());
}

// "Beenden" closes every window of the program, also those made without a parent (the account list), so
// the program ends; a window that refuses to close keeps the program and its own content.
TEST(LifeCycle, EveryWindowClosesWithTheProgram)
{
    for (const bool refuse : {false, true}) {
        LifeEnv env;
        env.folderTree(QStringLiteral("Mails"));
        auto w = std::make_unique<TfmBrisel>();
        ASSERT_EQ(w->FormCreate({}), TfmBrisel::StartResult::Run);
        w->show();
        EXPECT_EVENTUALLY(w->firstIdleDone());
        w->findChild<QAction *>(QStringLiteral("aShowAccounts"))->trigger();
        QWidget *accounts = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("fmXESettingsAccount7") && top->isVisible())
                accounts = top;
        ASSERT_TRUE(accounts) << "the account list did not open";
        ASSERT_EQ(accounts->parentWidget(), nullptr);
        // A window of its own that will not close while it holds something.
        struct Holding : QWidget
        {
            bool refuse = false;
            void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
        };
        auto *holding = new Holding;
        holding->refuse = refuse;
        holding->setAttribute(Qt::WA_DeleteOnClose, false);
        holding->show();

        bool timedOut = false;
        QTimer::singleShot(0, w.get(), [&] { w->findChild<QAction *>(QStringLiteral("cClose"))->trigger(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(refuse ? 1500 : 15000);
        QApplication::exec();
        if (!refuse) {
            EXPECT_FALSE(timedOut) << "the program did not end: a window stayed open";
            EXPECT_FALSE(accounts->isVisible());
            EXPECT_FALSE(holding->isVisible());
        } else {
            EXPECT_TRUE(timedOut);
            EXPECT_TRUE(holding->isVisible());
            EXPECT_TRUE(w->isVisible()) << "the main window closed under a window that holds its content";
            holding->refuse = false;
            w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
            EXPECT_FALSE(w->isVisible());
            EXPECT_FALSE(holding->isVisible());
        }
        delete holding;
        w.reset();
        ShuttingDown = false;
    }
}

TEST(LifeCycle, SuspendAndResume)
{
    LifeEnv env;
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    ASSERT_TRUE(States.ActivateInterval);
    w.Suspend();
    EXPECT_FALSE(States.ActivateInterval);
    EXPECT_FALSE(States.Awake); // offline until the resume
    w.Resume();
    EXPECT_TRUE(States.ActivateInterval);
    EXPECT_TRUE(States.Awake);
    // A second resume without a suspend changes nothing.
    States.ActivateInterval = false;
    w.Resume();
    EXPECT_FALSE(States.ActivateInterval);
}

// ---- closing work: backup, "gelöschte Mails", view nodes ----

namespace {

// One folder-file record as its layout stands: deleted byte, length, start marker, account (24),
// status, text, end marker.
QByteArray folderRecord(const QByteArray &text, quint8 deleted = 0, quint8 status = 0)
{
    QByteArray r;
    r += char(deleted);
    const qint32 n = qint32(text.size());
    for (int i = 0; i < 4; ++i)
        r += char((n >> (8 * i)) & 0xFF);
    r += "\r\nBrisel----<\r\n";
    r += QByteArray("Konto").leftJustified(24, '\0');
    r += char(status);
    r += text;
    r += "\r\nBrisel---->\r\n";
    return r;
}

QByteArray mailDated(const QString &subject, const QDateTime &date)
{
    return "From: a@example.org\r\nTo: b@example.org\r\nSubject: " + subject.toUtf8() + "\r\nDate: "
           + QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toUtf8()
           + " +0000\r\nMessage-ID: <" + subject.toUtf8() + "@example.org>\r\n\r\nText\r\n";
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString lifecyclePython(const QString &code, const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + arguments);
    finishProcess(p, {}, 20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// Subject and deleted byte of every record, read by an outside parser of the layout; then whether the
// records fill the file exactly.
QString folderRecords(const QString &path)
{
    return lifecyclePython(QStringLiteral(
                         "import sys,email\n"
                         "b=open(sys.argv[1],'rb').read();pos=0;out=[]\n"
                         "while pos+60<=len(b):\n"
                         "  n=int.from_bytes(b[pos+1:pos+5],'little')\n"
                         "  assert b[pos+5:pos+20]==b'\\r\\nBrisel----<\\r\\n' and b[pos+45+n:pos+60+n]==b'\\r\\nBrisel---->\\r\\n'\n"
                         "  out.append('%s=%d'%(email.message_from_bytes(b[pos+45:pos+45+n])['Subject'],b[pos]));pos+=60+n\n"
                         "print(' '.join(out), pos==len(b))"),
                     {path});
}

// The window of the main user on its own tree, options and an inbox with one message.
struct ClosingWindow
{
    LifeEnv env;
    QString mails;
    std::unique_ptr<TfmBrisel> w;

    explicit ClosingWindow(const QByteArray &userOptions, const QByteArray &backupOptions = {})
    {
        mails = env.base() + QStringLiteral("/Mails/");
        env.folderTree(QStringLiteral("Mails"));
        writeBytes(mails + QStringLiteral("Options9.ini"),
                   "[Hauptbenutzer]\r\n" + userOptions + "\r\n[Backup]\r\n" + backupOptions + "\r\n");
        writeBytes(mails + QStringLiteral("Posteingang.ms1"), folderRecord(mailDated(QStringLiteral("eins"), QDateTime::currentDateTime())));
    }
    bool open()
    {
        w = std::make_unique<TfmBrisel>();
        if (w->FormCreate({}) != TfmBrisel::StartResult::Run)
            return false;
        w->show();
        return waitScaled([&] { return w->firstIdleDone(); }, 60000, QStringLiteral("the window's first idle call")) && NodeDeleted;
    }
    void close()
    {
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        w.reset();
    }
    QString options() const
    {
        QFile f(mails + QStringLiteral("Options9.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Today and a day offset in the option file's day numbers, counted by Python's calendar.
qint64 dayNumber(int offset)
{
    return lifecyclePython(QStringLiteral("import datetime,sys\n"
                                    "print((datetime.date.today()-datetime.date(1899,12,30)).days+int(sys.argv[1]))"),
                     {QString::number(offset)})
        .toLongLong();
}

} // namespace

TEST(LifeCycleClosing, AutomaticBackup)
{
    enum class Answer { Skip, Ok, Cancel, NeverAsked };
    const struct
    {
        Answer answer;
        const char *afterDays;
        bool backupMade;
        int nextDate; // days from today
    } cases[] = {
        {Answer::Skip, "28", false, 28},
        {Answer::Ok, "28", true, 28},
        {Answer::Cancel, "28", false, -1}, // asked again at the next close
        {Answer::NeverAsked, "-1", false, -1},
    };
    for (const auto &c : cases) {
        const int n = int(c.answer);
        QTemporaryDir backupDir;
        ClosingWindow cw({}, QByteArray("Backup After Days=") + c.afterDays + "\r\nBackup Ask=1\r\nBackUp Dir="
                                 + backupDir.path().toUtf8() + "/\r\nBackUp Next Date="
                                 + QByteArray::number(dayNumber(-1)));
        ASSERT_TRUE(cw.open()) << n;
        bool asked = false;
        QString shownFolder;
        if (c.answer == Answer::NeverAsked) {
            NkDlg::setTestHook([&](const DialogQuestion &q) {
                asked = asked || q.title == QStringLiteral("Datensicherung");
                return DialogAnswer{mrCancel, false, {}};
            });
        } else {
            whenShown(QStringLiteral("NkDlgTaskDialog"), [&](QDialog *d) {
                asked = d->windowTitle() == QStringLiteral("Datensicherung");
                EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("lblInstruction"))->text(),
                          QStringLiteral("Die Datensicherung wird durchgeführt."));
                shownFolder = d->findChild<QLabel *>(QStringLiteral("lblContent"))->text();
                auto *box = d->findChild<QCheckBox *>(QStringLiteral("cbVerification"));
                ASSERT_TRUE(box);
                EXPECT_EQ(box->text(), QStringLiteral("Diese Datensicherung überspringen"));
                box->setChecked(c.answer == Answer::Skip);
                d->findChild<QPushButton *>(c.answer == Answer::Cancel ? QStringLiteral("btnCancel") : QStringLiteral("btnOK"))
                    ->click();
            });
        }
        cw.close();
        NkDlg::setTestHook({});
        EXPECT_EQ(asked, c.answer != Answer::NeverAsked) << n;
        if (c.answer != Answer::NeverAsked) {
            EXPECT_EQ(shownFolder, QStringLiteral("Alle Daten werden gespeichert im Ordner:\n") + backupDir.path() + u'/') << n;
        }

        const QString zip = backupDir.filePath(QStringLiteral("Tolvar Backup Hauptbenutzer %1.zip")
                                                   .arg(QDate::currentDate().toString(Qt::ISODate)));
        EXPECT_EQ(QFile::exists(zip), c.backupMade) << n;
        if (c.backupMade) {
            // An outside reader takes the archive whole, with the inbox file as it stands.
            EXPECT_EQ(lifecyclePython(QStringLiteral("import sys,zipfile\n"
                                               "z=zipfile.ZipFile(sys.argv[1])\n"
                                               "print(z.testzip(), z.read('Posteingang.ms1')==open(sys.argv[2],'rb').read())"),
                                {zip, cw.mails + QStringLiteral("Posteingang.ms1")}),
                      QStringLiteral("None True"));
        }
        EXPECT_TRUE(cw.options().contains(QStringLiteral("BackUp Next Date=%1").arg(dayNumber(c.nextDate))))
            << n << cw.options().toStdString();
    }
}

TEST(LifeCycleClosing, FailedBackupStillCloses)
{
    QTemporaryDir backupDir;
    // A folder where the archive would go: it cannot be replaced by the archive file.
    const QString zip = backupDir.filePath(QStringLiteral("Tolvar Backup Hauptbenutzer %1.zip")
                                               .arg(QDate::currentDate().toString(Qt::ISODate)));
    ASSERT_TRUE(QDir().mkpath(zip + QStringLiteral("/drin")));
    ClosingWindow cw({}, "Backup After Days=28\r\nBackup Ask=0\r\nBackUp Dir=" + backupDir.path().toUtf8()
                             + "/\r\nBackUp Next Date=" + QByteArray::number(dayNumber(-3)));
    ASSERT_TRUE(cw.open());
    QStringList questions;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        questions << q.text;
        return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrOk), false, {}};
    });
    TfmBrisel *window = cw.w.get();
    window->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
    EXPECT_FALSE(window->isVisible());
    cw.w.reset();
    NkDlg::setTestHook({});
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions.last().startsWith(QStringLiteral("Die Datensicherung ist fehlgeschlagen.")))
        << questions.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(zip).isDir());
    // Tried again at the next close.
    EXPECT_TRUE(cw.options().contains(QStringLiteral("BackUp Next Date=%1").arg(dayNumber(-3))));
    EXPECT_TRUE(QFile::exists(cw.mails + QStringLiteral("Folder7.xml")));
}

TEST(LifeCycleClosing, DeletedItemsFolder)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray records = folderRecord(mailDated(QStringLiteral("zehn"), now.addDays(-10)))
                               + folderRecord(mailDated(QStringLiteral("sieben"), now.addDays(-7).addSecs(-7200)), 0, 1)
                               + folderRecord(mailDated(QStringLiteral("sechs"), now.addDays(-6).addSecs(-79200)))
                               + folderRecord(mailDated(QStringLiteral("heute"), now.addSecs(-3600)), 0, 1)
                               + folderRecord(mailDated(QStringLiteral("schon"), now.addDays(-20)), 1);
    const struct
    {
        QByteArray options;
        bool listShown; // the folder is shown in the list when the program closes
        QString expected;
    } cases[] = {
        {"Delete After Days=1\r\nDelete Days=7", true, QStringLiteral("zehn=1 sieben=1 sechs=0 heute=0 schon=1 True")},
        {"Delete After Days=1\r\nDelete Days=7", false, QStringLiteral("zehn=1 sieben=1 sechs=0 heute=0 schon=1 True")},
        {"Delete After Days=0\r\nDelete Days=7", false, QStringLiteral("zehn=0 sieben=0 sechs=0 heute=0 schon=1 True")},
        {"Empty Delete Node=1\r\nDelete After Days=1", true, QStringLiteral("True")},
    };
    for (const auto &c : cases) {
        ClosingWindow cw(c.options);
        const QString deleted = cw.mails + QStringLiteral("gelöschte Mails.ms1");
        writeBytes(deleted, records);
        ASSERT_TRUE(cw.open()) << c.options.constData();
        if (c.listShown) {
            ASSERT_TRUE(cw.w->treePane()->selectNode(NodeDeleted));
            EXPECT_EVENTUALLY_EQ(cw.w->listPane()->list().count(), 4);
        }
        const qint64 inboxSize = QFileInfo(cw.mails + QStringLiteral("Posteingang.ms1")).size();
        cw.close();
        EXPECT_TRUE(QFile::exists(deleted)) << c.options.constData();
        EXPECT_EQ(folderRecords(deleted), c.expected) << c.options.constData();
        EXPECT_EQ(QFileInfo(cw.mails + QStringLiteral("Posteingang.ms1")).size(), inboxSize);
    }
}

TEST(LifeCycleClosing, ViewNodesGoWithTheirFiles)
{
    // Both orders: the first view node's walk must not reach the one after it.
    for (const bool archiveFirst : {true, false}) {
        ClosingWindow cw({});
        ASSERT_TRUE(cw.open());
        QString archived;
        const auto restoreArchive = [&] {
            // A restored archive: its folder file lies in the mail folder.
            QTemporaryDir archive;
            const QString mbx = archive.filePath(QStringLiteral("MBOX test.mbx"));
            writeBytes(mbx, "From a@example.org Mon Jan 01 00:00:00 2024\tid1\t0\t0\tAlt\r\n"
                                + mailDated(QStringLiteral("alt"), QDateTime::currentDateTime()) + "\r\n");
            ASSERT_TRUE(cw.w->treePane()->ShowArchivedFoldersNode());
            TTreeNode *restored = FolderArchive::RestoreArchiveToNode(NodeArchivedFolders, QStringLiteral("Alt"), mbx);
            ASSERT_TRUE(restored);
            archived = cw.mails + restored->data()->sFileName + QStringLiteral(".ms1");
            ASSERT_TRUE(QFile::exists(archived));
            // Looked at: its index is made.
            ASSERT_TRUE(cw.w->treePane()->selectNode(restored));
            EXPECT_EVENTUALLY_EQ(cw.w->listPane()->list().count(), 1);
        };
        const QString backupFolder = Platform::privateTempFolder() + QStringLiteral("/Gesichert.ms1");
        const auto restoreBackup = [&] {
            // A restored backup folder in the private temp folder.
            ASSERT_TRUE(cw.w->treePane()->ShowBackupFoldersNode());
            writeBytes(backupFolder, folderRecord(mailDated(QStringLiteral("gesichert"), QDateTime::currentDateTime())));
            ASSERT_TRUE(ZipRestore::AddBackupFolderNode(cw.w->folderTree(), QStringLiteral("Gesichert"), backupFolder));
        };
        if (archiveFirst) {
            restoreArchive();
            restoreBackup();
        } else {
            restoreBackup();
            restoreArchive();
            // The archive stays on show at the close.
        }
        ASSERT_FALSE(archived.isEmpty());
        cw.close();
        EXPECT_FALSE(NodeArchivedFolders);
        EXPECT_FALSE(NodeBackupFolders);
        EXPECT_FALSE(QFile::exists(archived)) << archiveFirst;
        EXPECT_FALSE(QFile::exists(backupFolder)) << archiveFirst;
        EXPECT_TRUE(QFile::exists(cw.mails + QStringLiteral("Posteingang.ms1")));
        // Nothing of either view is left in the mail folder to come back as a lost folder.
        const QStringList left = QDir(cw.mails).entryList({QStringLiteral("_ARCHIVE_*"), QStringLiteral("Archiverte Ordner.*"),
                                                            QStringLiteral("BackUp Ordner.*")},
                                                           QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << archiveFirst << " " << left.join(u' ').toStdString();
        const QByteArray tree = [&] {
            QFile f(cw.mails + QStringLiteral("Folder7.xml"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_FALSE(tree.isEmpty());
        EXPECT_FALSE(tree.contains("_ARCHIVE_"));
    }
}

// "Sperren" killed after the encrypted file took the folder's place and before the tree file was written:
// the tree still says plain. The start takes the form from the file before it reads the folder, so the
// folder is not indexed without its password, and the corrected tree is written.
TEST(LifeCycleStart, AFolderLockedByAKilledRunIsTakenAsEncrypted)
{
    ClosingWindow cw({});
    {
        TFolderTree tree;
        TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
        root->setData(NewOrdnerData());
        root->data()->sFileName = QStringLiteral("lokale Ordner");
        TTreeNode *ablage = nullptr;
        for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"}) {
            TTreeNode *n = root->addChild(QString::fromUtf8(name));
            n->setData(NewOrdnerData());
            n->data()->sFileName = QString::fromUtf8(name);
            ablage = n;
        }
        TTreeNode *locked = ablage->addChild(QStringLiteral("Projekte"));
        locked->setData(NewOrdnerData());
        locked->data()->sFileName = QStringLiteral("Projekte");
        locked->data()->sOrgText = QStringLiteral("Projekte");
        ASSERT_TRUE(SaveTreeToXml(&tree, cw.mails + QStringLiteral("Folder7.xml")));
    }
    const QString msc = cw.mails + QStringLiteral("Projekte.msc");
    ASSERT_TRUE(WritePasswordCheckFile(msc, QStringLiteral("geheim")));
    {
        QFile file(msc);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
        QByteArray text = mailDated(QStringLiteral("verschlüsselt"), QDateTime::currentDateTime());
        EncryptData(text, QStringLiteral("geheim"));
        ASSERT_TRUE(WriteMailRecord(file, nullptr, text, 0, QStringLiteral("K"), false));
    }
    // Written since the tree file: the start would count it again from its index.
    QFile(msc).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);

    ASSERT_TRUE(cw.open());
    TTreeNode *node = FindNodeByFileName(cw.w->folderTree(), QStringLiteral("Projekte"), true);
    ASSERT_TRUE(node && node->data());
    EXPECT_TRUE(node->data()->bEnCrypted);
    EXPECT_EQ(node->imageIndex(), 8);
    EXPECT_FALSE(node->data()->MailIndex) << "not indexed without its password";
    EXPECT_FALSE(QFile::exists(cw.mails + QStringLiteral("Projekte.idx")));
    cw.close();

    // The tree file says so now.
    TFolderTree again;
    ASSERT_NE(LoadTreeFromXml(&again, cw.mails + QStringLiteral("Folder7.xml"), false), TreeLoadResult::Failed);
    TTreeNode *saved = FindNodeByFileName(&again, QStringLiteral("Projekte"), true);
    ASSERT_TRUE(saved && saved->data());
    EXPECT_TRUE(saved->data()->bEnCrypted);
}

// A folder of the user's own that bears the name of a view node ("BackUp Ordner", "Archiverte Ordner")
// keeps its messages: showing the view again and closing clear only the view's own files.
TEST(LifeCycleClosing, ViewNodesLeaveFoldersOfTheSameNameAlone)
{
    ClosingWindow cw({});
    ASSERT_TRUE(cw.open());
    QStringList files;
    for (const char *name : {"BackUp Ordner", "Archiverte Ordner"}) {
        TTreeNode *own = CreateFolderNode(cw.w->folderTree(), QString::fromUtf8(name), false);
        ASSERT_TRUE(own);
        files << cw.mails + own->data()->sFileName + QStringLiteral(".ms1");
        writeBytes(files.last(), folderRecord(mailDated(QStringLiteral("behalten"), QDateTime::currentDateTime())));
    }
    for (int shown = 0; shown < 2; ++shown) {
        ASSERT_TRUE(cw.w->treePane()->ShowBackupFoldersNode());
        ASSERT_TRUE(cw.w->treePane()->ShowArchivedFoldersNode());
        for (const QString &file : files)
            EXPECT_EQ(folderRecords(file), QStringLiteral("behalten=0 True"))
                << qPrintable(file) << " after showing the views " << shown + 1 << " times";
    }
    cw.close();
    for (const QString &file : files)
        EXPECT_EQ(folderRecords(file), QStringLiteral("behalten=0 True")) << qPrintable(file);
}

TEST(LifeCycleDrops, MessageFilesGoIntoTheSelectedFolder)
{
    ClosingWindow cw({});
    ASSERT_TRUE(cw.open());
    QTemporaryDir desk;
    const QString eml = desk.filePath(QStringLiteral("gezogen.eml"));
    const QString nws = desk.filePath(QStringLiteral("beitrag.nws"));
    const QString txt = desk.filePath(QStringLiteral("notiz.txt"));
    // Line ends as a file saved on Linux has them; the folder record holds CR LF.
    writeBytes(eml, "From: c@example.org\nSubject: gezogen\nMessage-ID: <g@example.org>\n\nZeile\n");
    writeBytes(nws, mailDated(QStringLiteral("beitrag"), QDateTime::currentDateTime()));
    writeBytes(txt, "nur Text\n");

    ASSERT_TRUE(cw.w->treePane()->selectNode(NodeInbox));
    EXPECT_EVENTUALLY_EQ(cw.w->listPane()->list().count(), 1);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(eml)});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cw.w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cw.w.get(), &drop);
    EXPECT_EVENTUALLY_EQ(cw.w->listPane()->list().count(), 2);
    const QString inbox = cw.mails + QStringLiteral("Posteingang.ms1");
    EXPECT_EQ(folderRecords(inbox), QStringLiteral("eins=0 gezogen=0 True"));
    EXPECT_TRUE(lifecyclePython(QStringLiteral("import sys\nprint(b'Subject: gezogen\\r\\nMessage-ID' in open(sys.argv[1],'rb').read())"),
                          {inbox})
                    .startsWith(QStringLiteral("True")));

    // On the local root the inbox takes them; a file that is not a message stays for the editor.
    // (An empty root gives way to "Ablage" when clicked; the drop sees it as the selection it is.)
    cw.w->folderTree()->setSelected(NodeLocalFolders);
    EXPECT_EQ(cw.w->DropFiles({txt, nws}), QStringList{txt});
    EXPECT_EQ(folderRecords(inbox), QStringLiteral("eins=0 gezogen=0 beitrag=0 True"));
    // Nothing selected: nothing stored.
    cw.w->folderTree()->setSelected(nullptr);
    EXPECT_EQ(cw.w->DropFiles({eml}), QStringList{eml});
    cw.close();
    EXPECT_EQ(folderRecords(inbox), QStringLiteral("eins=0 gezogen=0 beitrag=0 True"));
}

// "Kalender und Aufgaben" restored from a backup and killed at a step: the next start has both files
// whole, from the backup when the kill came after the restore was committed, as they were when before,
// and says which.
TEST(LifeCycleStart, ARestoreAKillCutShortIsFinishedOrUndoneAndSaid)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    env.recordMessages();
    ScopedShellServices services;
    const QString calendar = env.base() + QStringLiteral("/Mails/Calendar/");
    const QString zip = env.base() + QStringLiteral("/backup.zip");
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                "z.writestr('Calendar/Calendar4.xml','<backup cal/>')\n"
                                                "z.writestr('Calendar/Todo4.xml','<backup todo/>')\nz.close()"),
                                 zip}),
              0);
    const auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const struct
    {
        const char *step;
        bool finished;
    } kills[] = {{"restore-staged-1", false}, {"restore-replaced-1", true}};
    for (const auto &kill : kills) {
        SCOPED_TRACE(kill.step);
        QDir().mkpath(calendar);
        for (const char *name : {"Calendar4.xml", "Todo4.xml"}) {
            QFile f(calendar + QString::fromLatin1(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("<live ") + name + "/>");
        }
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
        UserBaseFolder = env.base() + QLatin1Char('/');
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qputenv("TOLVAR_KILL_AT", kill.step);
            ZipRestore::RestoreBackupPart(ZipRestore::Calendar, {[zip] { return zip; }, {}, {}}, nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the restore never reached its step";
        env.messages.clear();
        {
            TfmBrisel w;
            ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
            const QStringList said = env.messages.filter(QStringLiteral("\"Kalender und Aufgaben\""));
            ASSERT_EQ(said.size(), 1) << env.messages.join(u'|').toStdString();
            EXPECT_TRUE(said[0].contains(kill.finished ? QStringLiteral("abgeschlossen") : QStringLiteral("rückgängig")))
                << said[0].toStdString();
        }
        EXPECT_EQ(read(calendar + "Calendar4.xml"), kill.finished ? "<backup cal/>" : "<live Calendar4.xml/>");
        EXPECT_EQ(read(calendar + "Todo4.xml"), kill.finished ? "<backup todo/>" : "<live Todo4.xml/>");
    }
}

namespace {

// Where each entry of an index file starts, walked by its layout (a fixed part of 30 bytes, then nine
// strings, each a little-endian byte count and the bytes).
std::vector<qsizetype> indexEntryStarts(const QByteArray &image)
{
    std::vector<qsizetype> starts;
    qsizetype pos = 0;
    while (pos + 30 <= image.size()) {
        starts.push_back(pos);
        pos += 30;
        for (int t = 0; t < 9 && pos + 4 <= image.size(); ++t)
            pos += 4 + qFromLittleEndian<qint32>(image.constData() + pos);
    }
    return starts;
}

// The entries of an index file and their deleted bytes, read by an outside parser of the layout.
QString indexEntries(const QString &path)
{
    return lifecyclePython(QStringLiteral("import sys,struct\n"
                                          "b=open(sys.argv[1],'rb').read();pos=0;out=[]\n"
                                          "while pos<len(b):\n"
                                          "  assert b[pos:pos+4]==b'FIDX' and pos+30<=len(b)\n"
                                          "  d=b[pos+9];p=pos+30;t=[]\n"
                                          "  for i in range(9):\n"
                                          "    n=struct.unpack('<i',b[p:p+4])[0];t.append(b[p+4:p+4+n]);p+=4+n\n"
                                          "  assert p<=len(b)\n"
                                          "  out.append('%s=%d'%(t[2].decode(),d));pos=p\n"
                                          "print(' '.join(out))"),
                           {path});
}

} // namespace

// The inbox's index is read on a thread while the window starts. What the list shows is the file as it is
// when the list fills: a file that another program changed in the meantime, or replaced, or damaged, is
// read again; a damaged one is built anew from the folder file as before.
TEST(LifeCycleStart, TheInboxIndexReadAheadIsTakenOnlyWhileItsFileIsUnchanged)
{
    enum class Change { None, MarkedInPlace, Replaced, DamagedAfterTheRead, DamagedBefore };
    const struct
    {
        Change change;
        int rows;
        QString index; // the index file after the start, by the outside parser
    } cases[] = {
        {Change::None, 3, QStringLiteral("eins=0 zwei=0 drei=0")},
        {Change::MarkedInPlace, 2, QStringLiteral("eins=0 zwei=1 drei=0")},
        {Change::Replaced, 2, QStringLiteral("eins=0 zwei=1 drei=0")},
        {Change::DamagedAfterTheRead, 3, QStringLiteral("eins=0 zwei=0 drei=0")},
        {Change::DamagedBefore, 3, QStringLiteral("eins=0 zwei=0 drei=0")},
    };
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray first = folderRecord(mailDated(QStringLiteral("eins"), now.addDays(-3)));
    const QByteArray records = first + folderRecord(mailDated(QStringLiteral("zwei"), now.addDays(-2)))
                               + folderRecord(mailDated(QStringLiteral("drei"), now.addDays(-1)));
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.change));
        ClosingWindow cw({});
        const QString folder = cw.mails + QStringLiteral("Posteingang.ms1");
        const QString index = cw.mails + QStringLiteral("Posteingang.idx");
        writeBytes(folder, records);
        // A first run builds the index and ends as a person ends it.
        ASSERT_TRUE(cw.open());
        EXPECT_EVENTUALLY_EQ(cw.w->listPane()->list().count(), 3);
        cw.close();
        ShuttingDown = false;
        ASSERT_EQ(indexEntries(index), QStringLiteral("eins=0 zwei=0 drei=0"));
        QByteArray image;
        {
            QFile f(index);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            image = f.readAll();
        }
        const std::vector<qsizetype> entries = indexEntryStarts(image);
        ASSERT_EQ(entries.size(), 3u);
        if (c.change == Change::DamagedBefore)
            writeBytes(index, image.left(entries[1] + 12)); // cut inside the second entry
        // Written long ago: a read ahead is made only of a file that has been quiet for a while.
        {
            QFile f(index);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime));
        }

        cw.w = std::make_unique<TfmBrisel>();
        ASSERT_EQ(cw.w->FormCreate({}), TfmBrisel::StartResult::Run);
        EXPECT_EVENTUALLY(StartIndexRead::ended());
        // Another program's work on the folder between the read and the list's fill: the second message
        // marked deleted in the folder file and its index (in place, or an index written anew and renamed
        // over the old one), or the index damaged.
        const auto markSecondInFolder = [&] {
            QFile f(folder);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(first.size()));
            ASSERT_EQ(f.write("\x01", 1), 1);
        };
        switch (c.change) {
        case Change::None:
        case Change::DamagedBefore:
            break;
        case Change::MarkedInPlace: {
            markSecondInFolder();
            QFile f(index);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(entries[1] + 9));
            ASSERT_EQ(f.write("\x01", 1), 1);
            break;
        }
        case Change::Replaced: {
            markSecondInFolder();
            QByteArray marked = image;
            marked[entries[1] + 9] = '\x01';
            writeBytes(index + QStringLiteral(".neu"), marked);
            ASSERT_EQ(::rename(QFile::encodeName(index + QStringLiteral(".neu")).constData(),
                               QFile::encodeName(index).constData()),
                      0);
            break;
        }
        case Change::DamagedAfterTheRead: {
            QFile f(index);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(entries[2] + 30));
            ASSERT_EQ(f.write("\xff\xff\xff\x7f", 4), 4); // a string longer than the file
            break;
        }
        }
        // The tree file was written last, as at a normal end: the start does not count the inbox anew.
        {
            QFile tree(cw.mails + QStringLiteral("Folder7.xml"));
            ASSERT_TRUE(tree.open(QIODevice::ReadWrite));
            ASSERT_TRUE(tree.setFileTime(now.addSecs(3600), QFileDevice::FileModificationTime));
        }
        cw.w->show();
        ASSERT_TRUE(waitScaled([&] { return cw.w->firstIdleDone(); }, 60000, QStringLiteral("the window's first idle call")));
        EXPECT_EQ(cw.w->folderTree()->selected(), NodeInbox);
        EXPECT_EVENTUALLY_EQ(cw.w->listPane()->list().count(), c.rows);
        EXPECT_EQ(indexEntries(index), c.index);
        cw.close();
        ShuttingDown = false;
    }
}
